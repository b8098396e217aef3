/*
 * Checks the Telnet layer between a door and its caller, with byte strings in and byte strings
 * out. Start gives the opening offer, Receive splits incoming bytes into data and replies, and
 * AppendTelnetEscaped prepares outgoing data. What Receive answers depends on what the filter has
 * already offered or agreed to, so each test begins with a new filter, and calling Start first
 * changes the expected replies.
 */
#include "platform/telnet_filter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vanto::testing {
namespace {

// Builds the string byte by byte, since a literal passed as a C string would end at the first
// zero, and zero is a valid option number here.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr int NOP = 241, AYT = 246, BINARY = 0, ECHO_ = 1, SGA = 3, TTYPE = 24, NAWS = 31;

TEST(TelnetFilter, StartOffersEchoAndSuppressGoAheadAndBinaryBothWays) {
  TelnetFilter filter;
  EXPECT_EQ(filter.Start(), Bytes({IAC, WILL, ECHO_, IAC, WILL, SGA, IAC, WILL, BINARY, IAC, DO,
                                   BINARY, IAC, DO, SGA}));
}

TEST(TelnetFilter, OutgoingDataDoublesIac) {
  std::string out;
  AppendTelnetEscaped(out, Bytes({'a', IAC, 'b', IAC, IAC}));
  // Two IACs in a row become four: each is doubled on its own, whatever its neighbour is.
  EXPECT_EQ(out, Bytes({'a', IAC, IAC, 'b', IAC, IAC, IAC, IAC}));
}

struct ReceiveCase {
  std::string name;
  // Decides how an agreement is read: after the offer, DO ECHO merely acknowledges it and gets no
  // reply, but without the offer it is a request and is answered with WILL ECHO.
  bool started;  // the door's own offer went out first
  std::string in;
  std::string data;
  std::string replies;
};

TEST(TelnetFilter, ReceiveTakesOutCommandsAndAnswersEachChangeOnce) {
  // Replies follow changes of state. In "an agreed option turned off", DO ECHO acknowledges the
  // offer, the first DONT switches echo off and gets WONT, and the second changes nothing and gets
  // no reply. A CR is remembered too: in CR CR LF the second CR absorbs the LF, and in CR IAC NOP
  // NUL the NUL is still dropped after the command.
  const std::vector<ReceiveCase> cases = {
      {"plain data", true, "hello", "hello", ""},
      {"doubled IAC is one data byte", true, Bytes({'a', IAC, IAC, 'b'}), Bytes({'a', IAC, 'b'}),
       ""},
      {"CR NUL and CR LF are one CR", true, Bytes({'a', '\r', 0, 'b', '\r', '\n', 'c'}), "a\rb\rc",
       ""},
      {"CR CR LF", true, "\r\r\n", "\r\r", ""},
      {"LF and NUL alone stay", true, Bytes({'\n', 0}), Bytes({'\n', 0}), ""},
      {"CR NUL across a command", true, Bytes({'\r', IAC, NOP, 0}), "\r", ""},
      {"acknowledgements of the offer get no answer", true,
       Bytes({IAC, DO, ECHO_, IAC, DO, SGA, IAC, DO, BINARY, IAC, WILL, BINARY, IAC, WILL, SGA}),
       "", ""},
      {"a repeated agreement gets no answer", true, Bytes({IAC, DO, ECHO_, IAC, DO, ECHO_}), "",
       ""},
      {"other DO is refused with WONT", true, Bytes({IAC, DO, TTYPE}), "",
       Bytes({IAC, WONT, TTYPE})},
      {"other WILL is refused with DONT", true, Bytes({IAC, WILL, NAWS, 'x'}), "x",
       Bytes({IAC, DONT, NAWS})},
      {"client echo is refused", true, Bytes({IAC, WILL, ECHO_}), "", Bytes({IAC, DONT, ECHO_})},
      {"refusals of what is off get no answer", true, Bytes({IAC, WONT, NAWS, IAC, DONT, TTYPE}),
       "", ""},
      {"refusal of the offer gets no answer", true, Bytes({IAC, DONT, ECHO_, IAC, WONT, BINARY}),
       "", ""},
      {"an agreed option turned off is confirmed once", true,
       Bytes({IAC, DO, ECHO_, IAC, DONT, ECHO_, IAC, DONT, ECHO_}), "", Bytes({IAC, WONT, ECHO_})},
      {"unasked DO of a supported option is agreed", false, Bytes({IAC, DO, ECHO_, IAC, DO, ECHO_}),
       "", Bytes({IAC, WILL, ECHO_})},
      {"unasked WILL BINARY is agreed", false, Bytes({IAC, WILL, BINARY}), "",
       Bytes({IAC, DO, BINARY})},
      {"subnegotiation is removed", true,
       Bytes({'a', IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE, 'b'}), "ab", ""},
      {"IAC IAC inside a subnegotiation", true, Bytes({IAC, SB, TTYPE, IAC, IAC, 1, IAC, SE, 'z'}),
       "z", ""},
      {"unclosed subnegotiation ends at the next command", true,
       Bytes({IAC, SB, TTYPE, 0, 'q', IAC, WILL, NAWS, 'k'}), "k", Bytes({IAC, DONT, NAWS})},
      {"other commands are removed", true, Bytes({'a', IAC, NOP, 'b', IAC, AYT, IAC, SE, 'c'}),
       "abc", ""},
  };
  for (const ReceiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    TelnetFilter whole;
    TelnetFilter split;
    if (c.started) {
      whole.Start();
      split.Start();
    }
    std::string data, replies;
    whole.Receive(c.in, data, replies);
    EXPECT_EQ(data, c.data);
    EXPECT_EQ(replies, c.replies);
    std::string split_data, split_replies;
    // Feeds the same input one byte per call, as a network may split it anywhere. Receive appends
    // to both strings, so the totals must match the single call, and a half-read command, CR or
    // subnegotiation must survive between calls.
    for (char byte : c.in) split.Receive(std::string(1, byte), split_data, split_replies);
    EXPECT_EQ(split_data, c.data);
    EXPECT_EQ(split_replies, c.replies);
  }
}

// Two filters talking to each other settle instead of answering forever.
TEST(TelnetFilter, TwoSidesSettle) {
  TelnetFilter door;
  TelnetFilter client;
  std::string to_client = door.Start();
  std::string to_door = client.Start();
  int rounds = 0;
  // Both sides send the full offer. In the first round each refuses the other's WILL ECHO with
  // DONT ECHO and takes the rest as acknowledgements; in the second the refusals get no answer and
  // both strings are empty. The limit of ten stops an endless exchange.
  while ((!to_client.empty() || !to_door.empty()) && rounds < 10) {
    std::string data, client_replies, door_replies;
    client.Receive(to_client, data, client_replies);
    door.Receive(to_door, data, door_replies);
    EXPECT_EQ(data, "");
    to_client = door_replies;
    to_door = client_replies;
    ++rounds;
  }
  EXPECT_LT(rounds, 10);
}

// inetutils telnet answers every DO TIMING-MARK with WILL, PuTTY with WONT: both count,
// neither is answered; a WILL nobody asked for is refused as any other option.
TEST(TelnetFilter, TimingMarksAreCountedAndNeverAnswered) {
  constexpr int TM = 6;
  TelnetFilter filter;
  filter.Start();
  EXPECT_EQ(filter.TimingMark(), Bytes({IAC, DO, TM}));
  EXPECT_EQ(filter.TimingMark(), Bytes({IAC, DO, TM}));
  std::string data, replies;
  // The WONT is cut off before its option byte, which arrives with the next call. It must still
  // count as the second answer.
  filter.Receive(Bytes({'a', IAC, WILL, TM, 'b', IAC, WONT}), data, replies);
  filter.Receive(Bytes({TM, IAC, WILL, TM}), data, replies);
  EXPECT_EQ(data, "ab");
  EXPECT_EQ(replies, Bytes({IAC, DONT, TM}));
  // Two marks were asked for and two answers came, one WILL and one WONT. The last WILL had no
  // request left to match, so it was refused and not counted.
  EXPECT_EQ(filter.marks_answered, 2u);
}

}  // namespace
}  // namespace vanto::testing
