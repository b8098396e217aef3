// Two frames drawn through the CON driver, the second going on from the first: the
// diff's bytes, read by libvterm from the first frame's picture, give the second frame
// cell for cell, glyph and colour; no byte of a cell reaches it as a control: libvterm
// is fed as a VT terminal set to code page 437, which acts on or drops every C0 byte.
#include <vterm.h>

#include "e2e/cp437_glyphs.h"
#include "fuzz/fuzz_support.h"
#include "screen/ansi_interpreter.h"
#include "terminal/frame_diff.h"

namespace {

using namespace vanto;

void CheckShows(VTermScreen* screen, const ScreenModel& frame) {
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const ScreenCell& want = frame.cells[static_cast<size_t>(row)][static_cast<size_t>(column)];
      VTermScreenCell got{};
      vterm_screen_get_cell(screen, VTermPos{row, column}, &got);
      const uint32_t glyph = got.chars[0] == 0 ? ' ' : got.chars[0];
      FUZZ_CHECK(glyph == e2e::Cp437Glyph(ShownByte(want.character)));
      // ANSI colour numbers 1 and 4, 3 and 6 are PC colours 4 and 1, 6 and 3.
      FUZZ_CHECK(VTERM_COLOR_IS_INDEXED(&got.fg) && VTERM_COLOR_IS_INDEXED(&got.bg));
      if (glyph != ' ')  // a blank shows no foreground
        FUZZ_CHECK(AnsiToPcColour(got.fg.indexed.idx) + (got.attrs.bold ? 8 : 0) == (want.attribute & 0x0F));
      FUZZ_CHECK(AnsiToPcColour(got.bg.indexed.idx) == ((want.attribute >> 4) & 7));
      FUZZ_CHECK((got.attrs.blink != 0) == ((want.attribute & 0x80) != 0));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::FuzzInput input{{data, size}};
  const size_t first_part = input.Word();
  AnsiInterpreter ansi;
  CallerFrame last;
  AnsiFeed(ansi, last.screen, input.TakeText(first_part));
  CallerFrame next = last;
  AnsiFeed(ansi, next.screen, input.RestText());
  VTerm* vt = vterm_new(kScreenRows, kScreenColumns);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  const FrameBytes first = FrameDiff(SentFrame{}, last);
  const FrameBytes second =
      FrameDiff(SentFrame{true, last, first.pen, first.cursor_row, first.cursor_column}, next);
  for (const std::string& bytes : {first.bytes, second.bytes}) {
    const std::string stream = e2e::VtCp437Stream(bytes);
    vterm_input_write(vt, stream.data(), stream.size());
  }
  CheckShows(screen, next.screen);
  vterm_free(vt);
  return 0;
}
