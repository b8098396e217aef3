// A description file as any bytes, read whole and block by block: both give the same
// five lines, each of at most thirty bytes and none holding a line end or Ctrl-Z.
#include "door/descriptions.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vanto;
  fuzz::FuzzInput input{{data, size}};
  const uint8_t seed = input.Byte();
  const DescriptionText whole = ReadDescriptionLines(input.bytes);
  DescriptionReader reader;
  fuzz::ForEachPiece(fuzz::AsText(input.bytes), seed, [&](std::string_view piece) {
    reader.Feed({reinterpret_cast<const uint8_t*>(piece.data()), piece.size()});
  });
  FUZZ_CHECK(reader.lines == whole);
  for (const std::string& line : whole) {
    FUZZ_CHECK(line.size() <= kDescriptionWidth);
    FUZZ_CHECK(line.find_first_of("\r\n\x1A") == std::string::npos);
  }
  return 0;
}
