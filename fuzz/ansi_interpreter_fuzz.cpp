// Bytes written to CON, whole and in pieces: both give the same screen and driver
// state, the cursor and the saved cursor stay on the 80 x 25 screen, and the driver
// leaves the direct-video attribute as it found it.
#include <tuple>

#include "fuzz/fuzz_support.h"
#include "screen/ansi_interpreter.h"

namespace {

auto Fields(const vanto::AnsiInterpreter& a) {
  return std::tie(a.state, a.parameters, a.count, a.unsupported, a.attribute, a.reversed,
                  a.saved_column, a.saved_row);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vanto;
  fuzz::FuzzInput input{{data, size}};
  const uint8_t seed = input.Byte();
  const uint8_t direct_video = input.Byte();
  ScreenModel whole;
  whole.attribute = direct_video;
  ScreenModel split = whole;
  AnsiInterpreter whole_ansi;
  AnsiInterpreter split_ansi;
  const std::string_view bytes = input.RestText();
  AnsiFeed(whole_ansi, whole, bytes);
  fuzz::ForEachPiece(bytes, seed, [&](std::string_view piece) { AnsiFeed(split_ansi, split, piece); });
  FUZZ_CHECK(whole == split && Fields(whole_ansi) == Fields(split_ansi));
  FUZZ_CHECK(whole.attribute == direct_video);
  FUZZ_CHECK(whole.cursor_column >= 1 && whole.cursor_column <= kScreenColumns);
  FUZZ_CHECK(whole.cursor_row >= 1 && whole.cursor_row <= kScreenRows);
  FUZZ_CHECK(whole_ansi.saved_column >= 1 && whole_ansi.saved_column <= kScreenColumns);
  FUZZ_CHECK(whole_ansi.saved_row >= 1 && whole_ansi.saved_row <= kScreenRows);
  return 0;
}
