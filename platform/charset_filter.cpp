/*
 * Converts one byte or character at a time between CP437 and UTF-8. The output side keeps nothing
 * between calls; the input side leaves an unfinished character in the decoder until its last byte
 * arrives.
 */
#include "platform/charset_filter.h"

#include <cstdint>
#include <optional>

namespace vanto {

void AppendCp437AsUtf8(std::string& out, std::string_view cp437) {
  for (char c : cp437) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      AppendUtf8(out, Cp437ToUnicode(byte));
    }
  }
}

void Utf8OutputEncoder::Encode(std::string_view cp437, std::string& out) {
  AppendCp437AsUtf8(out, cp437);
}

void Utf8InputDecoder::Feed(std::string_view utf8, std::string& out) {
  for (char c : utf8) {
    char32_t character = 0;
    if (!decoder.Feed(static_cast<uint8_t>(c), character)) continue;
    if (character < 0x80) {
      out.push_back(static_cast<char>(character));
      continue;
    }
    const std::optional<uint8_t> byte = UnicodeToCp437(character);
    // ASCII has already gone out above, so a result below 80h here is a control byte's glyph. An é
    // (U+00E9) gives 82h and passes.
    if (byte && *byte >= 0x80) out.push_back(static_cast<char>(*byte));
  }
}

}  // namespace vanto
