// VANTO.CFG and VANTO.COL as any bytes: numbers and texts read in the door's order
// until the file ends. A text is one line of at most 255 bytes, a bad number names a
// line of the file and a shown text of one line, every scan moves on, the end gives 0
// and an empty text, and nothing is read once the file has ended.
#include "door/settings_reader.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vanto;
  size_t next = 0;
  bool ended = false;  // the end or a Ctrl-Z has been handed out
  SettingsScanner scanner{[&]() -> int {
    FUZZ_CHECK(!ended);
    if (next == size || data[next] == 0x1A) ended = true;
    return next == size ? -1 : data[next++];
  }};
  // The fourteen values of VANTO.CFG, then the sixteen numbers of VANTO.COL.
  constexpr std::string_view kOrder = "NNNNNNNNTTNNTNNNNNNNNNNNNNNNNNNNNNNNNN";
  for (size_t i = 0;; ++i) {
    const size_t before = next;
    if (kOrder[i % kOrder.size()] == 'N') {
      const ScannedNumber number = ScanNumber(scanner);
      if (!number.value) {
        FUZZ_CHECK(number.line >= 1 && number.line <= scanner.line);
        FUZZ_CHECK(number.line_text.size() <= kShownLineText + 3);
        FUZZ_CHECK(number.line_text.find_first_of("\r\n\x1A") == std::string::npos);
      }
    } else {
      std::string text = ScanText(scanner);
      FUZZ_CHECK(text.size() <= 255);
      FUZZ_CHECK(text.find_first_of("\r\n\x1A") == std::string::npos);
    }
    if (scanner.Peek() < 0) break;
    FUZZ_CHECK(next > before);
  }
  // At the end a number is 0 and a text empty.
  FUZZ_CHECK(ScanNumber(scanner).value == uint8_t{0} && ScanText(scanner).empty());
  return 0;
}
