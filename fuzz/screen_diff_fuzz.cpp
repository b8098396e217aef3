// Two screens drawn through the CON driver, the second going on from the first: the
// diff's runs lie on the screen, begin and end with a changed cell, and copying them
// from the new screen onto the old one gives the new picture.
#include "fuzz/fuzz_support.h"
#include "screen/ansi_interpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vanto;
  fuzz::FuzzInput input{{data, size}};
  const size_t first_part = input.Word();
  AnsiInterpreter ansi;
  ScreenModel last;
  AnsiFeed(ansi, last, input.TakeText(first_part));
  ScreenModel next = last;
  AnsiFeed(ansi, next, input.RestText());
  ScreenModel rebuilt = last;
  for (const ScreenSpan& span : ScreenDiff(last, next)) {
    FUZZ_CHECK(span.row >= 1 && span.row <= kScreenRows && span.column >= 1 && span.length >= 1);
    FUZZ_CHECK(span.column + span.length - 1 <= kScreenColumns);
    const auto& before = last.cells[span.row - 1u];
    const auto& after = next.cells[span.row - 1u];
    const size_t begin = span.column - 1u;
    const size_t end = begin + span.length;
    FUZZ_CHECK(!(before[begin] == after[begin]) && !(before[end - 1] == after[end - 1]));
    for (size_t column = begin; column < end; ++column) rebuilt.cells[span.row - 1u][column] = after[column];
  }
  FUZZ_CHECK(rebuilt.cells == next.cells);
  return 0;
}
