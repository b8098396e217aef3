// The caller's character set on a channel that carries UTF-8: the door's CP437 stream
// goes out as UTF-8 and the caller's UTF-8 typing comes back as CP437 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "screen/cp437.h"

namespace vanto {

// The bounds of a glyph string in the door's stream to a UTF-8 caller.
inline constexpr std::string_view kGlyphStringStart = "\x1B_";
inline constexpr std::string_view kGlyphStringEnd = "\x1B\\";

// VANTO_CHARSET<n>'s value asks for UTF-8 ("utf8" or "utf-8", in any case).
bool AsksForUtf8(const std::optional<std::string>& value);

// The door's stream to a UTF-8 caller, converted piece by piece as the driver hands
// it out; a control sequence may be cut anywhere between pieces.
//   - Every byte that a CP437 screen shows as a glyph goes as that glyph, 01h-1Fh and
//     7Fh included. BEL, BS, HT, LF, CR, ESC and the bytes of escape and control
//     sequences stay as they are, and so does NUL, which a CP437 terminal ignores too.
//   - SGR 2 goes as 22: a DOS driver ignores it, today's terminals would draw faint.
//   - ESC[2J is followed by ESC[H: the DOS driver homes the cursor on a clear and the
//     door relies on it; today's terminals leave the cursor where it was.
//   - A glyph string (an APC, ESC _ ... ESC \) carries bytes to be shown as glyphs
//     whatever they are, BEL to ESC included; the string itself does not go out.
struct Utf8OutputEncoder {
  enum class State : uint8_t {
    Ground,
    Escape,              // after ESC, held: it may open a glyph string
    EscapeIntermediate,  // ESC ( B and the like, up to their final byte
    ControlSequence,     // after ESC [: parameters held until the final byte
    PassingSequence,     // a control sequence too long to hold, sent as it stands
    GlyphString,         // after ESC _
    GlyphStringEscape,   // an ESC inside a glyph string: its end, or a glyph
  };
  State state = State::Ground;
  // The parameter and intermediate bytes of the control sequence under way; ESC [ is
  // already out.
  std::string held;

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
