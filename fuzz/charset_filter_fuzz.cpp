// The caller's UTF-8 input and the door's CP437 output, each whole and in pieces:
// pieces change nothing, no input byte yields more than one CP437 byte and only ASCII
// comes through below 80h; the output is valid UTF-8, and without escapes every byte
// is its glyph or, for the bytes that act, itself.
#include <string>

#include "fuzz/fuzz_support.h"
#include "screen/charset_filter.h"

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

  Utf8OutputEncoder encoder, split_encoder;
  std::string utf8, split_utf8;
  encoder.Encode(bytes, utf8);
  fuzz::ForEachPiece(bytes, seed, [&](std::string_view piece) { split_encoder.Encode(piece, split_utf8); });
  FUZZ_CHECK(utf8 == split_utf8);
  std::u32string characters;
  Utf8Decoder decoder;
  std::string reencoded;
  for (char c : utf8) {
    char32_t character = 0;
    if (!decoder.Feed(static_cast<uint8_t>(c), character)) continue;
    characters.push_back(character);
    AppendUtf8(reencoded, character);
  }
  FUZZ_CHECK(reencoded == utf8);  // nothing malformed was dropped
  if (bytes.find('\x1B') != std::string_view::npos) return 0;
  FUZZ_CHECK(characters.size() == bytes.size());
  for (size_t i = 0; i < bytes.size() && i < characters.size(); ++i) {
    const auto byte = static_cast<uint8_t>(bytes[i]);
    const bool acts = byte == 0 || byte == 7 || byte == 8 || byte == 9 || byte == 10 || byte == 13;
    FUZZ_CHECK(characters[i] == (acts ? char32_t{byte} : Cp437ToUnicode(byte)));
  }
  return 0;
}
