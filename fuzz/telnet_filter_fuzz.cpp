// The telnet filter on any bytes, whole and in pieces, and on the caller's data sent
// escaped with commands and subnegotiations mixed in: pieces change nothing, only the
// data comes through (a doubled 0xFF as one, CR NUL and CR LF as CR), every reply is
// one three-byte negotiation answering one received, and two filters agree at once.
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/telnet_filter.h"

namespace {

using vanto::TelnetFilter;

bool SameState(const TelnetFilter& a, const TelnetFilter& b) {
  return a.parse == b.parse && a.verb == b.verb && a.after_cr == b.after_cr &&
         a.local == b.local && a.remote == b.remote;
}

void CheckReplies(const std::string& replies, size_t received) {
  FUZZ_CHECK(replies.size() % 3 == 0 && replies.size() <= received);
  for (size_t i = 0; i < replies.size(); i += 3)
    FUZZ_CHECK(static_cast<uint8_t>(replies[i]) == 255 && static_cast<uint8_t>(replies[i + 1]) >= 251);
}

// The data as the door receives it: a NUL or LF right after a CR is dropped.
std::string DoorData(std::string_view sent) {
  std::string data;
  bool after_cr = false;
  for (char c : sent) {
    if (after_cr && (c == '\0' || c == '\n')) {
      after_cr = false;
      continue;
    }
    after_cr = c == '\r';
    data.push_back(c);
  }
  return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vanto;
  fuzz::FuzzInput input{{data, size}};
  const uint8_t seed = input.Byte();
  const std::string_view bytes = input.RestText();

  TelnetFilter whole, split;
  std::string whole_data, whole_replies, split_data, split_replies;
  whole.Receive(bytes, whole_data, whole_replies);
  fuzz::ForEachPiece(bytes, seed, [&](std::string_view piece) { split.Receive(piece, split_data, split_replies); });
  FUZZ_CHECK(whole_data == split_data && whole_replies == split_replies && SameState(whole, split));
  FUZZ_CHECK(whole_data.size() <= bytes.size());
  CheckReplies(whole_replies, bytes.size());

  // The same bytes as the caller's data, with a command after each piece.
  std::string wire;
  fuzz::ForEachPiece(bytes, seed, [&](std::string_view piece) {
    AppendTelnetEscaped(wire, piece);
    const uint8_t choice = static_cast<uint8_t>(piece[0]);
    const char kIac = '\xFF';
    if (choice % 4 == 1) wire += {kIac, static_cast<char>(251 + choice / 4 % 4), piece[0]};
    if (choice % 4 == 2) {
      wire += {kIac, '\xFA'};
      AppendTelnetEscaped(wire, piece);
      wire += {kIac, '\xF0'};
    }
    if (choice % 4 == 3) wire += {kIac, '\xF1'};
  });
  TelnetFilter door;
  std::string received, replies;
  door.Receive(wire, received, replies);
  FUZZ_CHECK(received == DoorData(bytes));
  CheckReplies(replies, wire.size());

  // The door's opening against a filter left in any state settles within a few rounds.
  std::string to_peer = door.Start(), to_door;
  for (int round = 0; !to_peer.empty(); ++round) {
    FUZZ_CHECK(round < 4);
    std::string ignored;
    to_door.clear();
    whole.Receive(to_peer, ignored, to_door);
    to_peer.clear();
    door.Receive(to_door, ignored, to_peer);
  }
  return 0;
}
