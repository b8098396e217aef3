// The caller's UTF-8 input, whole and in pieces, and the door's CP437 sent as UTF-8 and
// read back: pieces change nothing, no input byte yields more than one CP437 byte,
// only ASCII comes through below 80h, and every CP437 string survives the round trip.
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/charset_filter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vanto;
  fuzz::FuzzInput input{{data, size}};
  const uint8_t seed = input.Byte();
  const std::string_view bytes = input.RestText();
  Utf8InputDecoder whole, split;
  std::string whole_out, split_out;
  whole.Feed(bytes, whole_out);
  fuzz::ForEachPiece(bytes, seed, [&](std::string_view piece) { split.Feed(piece, split_out); });
  FUZZ_CHECK(whole_out == split_out && whole_out.size() <= bytes.size());
  for (char c : whole_out)  // a byte below 80h comes only from that byte itself
    FUZZ_CHECK(static_cast<uint8_t>(c) >= 0x80 || bytes.find(c) != std::string_view::npos);

  std::string utf8;
  AppendCp437AsUtf8(utf8, bytes);
  Utf8InputDecoder back;
  std::string cp437;
  back.Feed(utf8, cp437);
  FUZZ_CHECK(cp437 == bytes);
  return 0;
}
