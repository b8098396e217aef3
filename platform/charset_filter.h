// The caller's character set on a channel that carries UTF-8: the door's CP437 stream
// goes out as UTF-8 and the caller's UTF-8 typing comes back as CP437 bytes.
#pragma once

#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace vanto {

// CP437 bytes as UTF-8 for the caller's terminal. ASCII, control bytes and escape
// sequences included, goes as it stands, so the terminal still obeys them; every byte
// from 80h up goes as its glyph.
void AppendCp437AsUtf8(std::string& out, std::string_view cp437);

// The door's stream to a UTF-8 caller, converted piece by piece as the driver hands
// it out: the state carries what a piece leaves open to the next.
struct Utf8OutputEncoder {
  void Encode(std::string_view cp437, std::string& out);
};

// The caller's UTF-8 input as CP437 bytes, a character split anywhere across reads.
// A character with no CP437 byte is dropped, and so is a glyph that CP437 shows only
// in place of a control byte (a typed "←" must not become Esc).
struct Utf8InputDecoder {
  Utf8Decoder decoder;
  void Feed(std::string_view utf8, std::string& out);
};

}  // namespace vanto
