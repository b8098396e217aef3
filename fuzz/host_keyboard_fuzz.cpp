// Terminal key bytes, whole and in pieces, and once more with time passing between the
// pieces: the keys are CP437 bytes or 0 and a scan code of the PC's extended keys, a
// split changes nothing, a held sequence stays short, and a lone Esc gives up in time.
#include <chrono>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/host_keyboard.h"

namespace {

bool IsScanCode(uint8_t code) {
  return (code >= 59 && code <= 68) || code == 71 || code == 72 || code == 73 || code == 75 ||
         code == 77 || (code >= 79 && code <= 83) || code == 133 || code == 134;
}

void CheckKeys(const vanto::HostKeyboardDecoder& decoder) {
  const auto& keys = decoder.keys;
  for (size_t i = 0; i < keys.size(); ++i)
    if (keys[i] == 0) FUZZ_CHECK(++i < keys.size() && IsScanCode(keys[i]));
  FUZZ_CHECK(decoder.sequence.size() <= 32);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vanto;
  using std::chrono::milliseconds;
  fuzz::FuzzInput input{{data, size}};
  const uint8_t seed = input.Byte();
  const std::string_view bytes = input.RestText();
  HostKeyboardDecoder whole, split, timed;
  HostKeyboardFeed(whole, bytes);
  fuzz::ForEachPiece(bytes, seed, [&](std::string_view piece) {
    HostKeyboardFeed(split, piece);
    HostKeyboardFeed(timed, piece);
    HostKeyboardExpire(timed, milliseconds(static_cast<uint8_t>(piece[0]) % 100));
    FUZZ_CHECK(timed.sequence.size() <= 32);
  });
  CheckKeys(timed);
  FUZZ_CHECK(whole.keys == split.keys && whole.sequence == split.sequence);
  CheckKeys(whole);
  HostKeyboardExpire(whole, kLoneEscapeDelay - milliseconds(1));
  FUZZ_CHECK(whole.keys == split.keys);
  HostKeyboardExpire(whole, kLoneEscapeDelay);
  FUZZ_CHECK(!HostKeyboardPending(whole));
  CheckKeys(whole);
  return 0;
}
