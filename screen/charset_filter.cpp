#include "screen/charset_filter.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace vanto {

namespace {

// Parameters of a held control sequence; the door's longest, "0;2;37;40", is 9 bytes.
// A longer sequence goes out unchanged.
constexpr size_t kHeldLimit = 32;

// The C0 bytes that act on a terminal rather than show a glyph. NUL stays as well:
// a CP437 caller's terminal ignores it, and so does a UTF-8 one.
bool StaysControl(uint8_t byte) {
  return byte == 0x00 || byte == 0x07 || byte == 0x08 || byte == 0x09 || byte == 0x0A ||
         byte == 0x0D;
}

// Bytes that can continue an escape or control sequence; any other byte ends it and
// is then taken as text, as the DOS driver takes it.
bool InsideSequenceRange(uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; }

void EncodeText(uint8_t byte, std::string& out) {
  if ((byte >= 0x20 && byte < 0x7F) || StaysControl(byte)) {
    out.push_back(static_cast<char>(byte));
  } else {
    AppendUtf8(out, Cp437ToUnicode(byte));
  }
}

// Parameters of digits and ';' alone: no private marker, ':' sub-parameter or
// intermediate, which would make the sequence another one than SGR or ED.
bool PlainParameters(std::string_view held) {
  return std::all_of(held.begin(), held.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == ';'; });
}

// The value of a parameter of digits; an empty one is 0.
int ParameterValue(std::string_view parameter) {
  int value = 0;
  for (char c : parameter) value = std::min(value * 10 + (c - '0'), 9999);
  return value;
}

// SGR with every attribute 2 as 22. The numbers of an extended colour (38;5;n,
// 38;2;r;g;b, and 48 and 58 alike) are not attributes and stay.
void AppendNormalIntensity(std::string_view held, std::string& out) {
  bool kind_next = false;     // after 38, 48 or 58: 5 indexed, 2 direct colour
  size_t colour_numbers = 0;  // numbers of that colour still to come
  size_t start = 0;
  while (true) {
    const size_t end = std::min(held.find(';', start), held.size());
    const std::string_view parameter = held.substr(start, end - start);
    const int value = ParameterValue(parameter);
    if (kind_next) {
      kind_next = false;
      colour_numbers = value == 5 ? 1 : value == 2 ? 3 : 0;
      out += parameter;
    } else if (colour_numbers > 0) {
      --colour_numbers;
      out += parameter;
    } else if (value == 2 && !parameter.empty()) {
      out += "22";
    } else {
      out += parameter;
      kind_next = value == 38 || value == 48 || value == 58;
    }
    if (end == held.size()) return;
    out.push_back(';');
    start = end + 1;
  }
}

// A whole control sequence: its parameters and final byte, ESC [ already sent.
void FinishControlSequence(std::string_view held, char final_byte, std::string& out) {
  const bool plain = PlainParameters(held);
  if (plain && final_byte == 'm') {
    AppendNormalIntensity(held, out);
  } else {
    out += held;
  }
  out.push_back(final_byte);
  if (plain && final_byte == 'J' && ParameterValue(held.substr(0, held.find(';'))) == 2) {
    out += "\x1B[H";
  }
}

}  // namespace

bool AsksForUtf8(const std::optional<std::string>& value) {
  if (!value) return false;
  std::string lower;
  for (char c : *value) {
    lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return lower == "utf8" || lower == "utf-8";
}

void Utf8OutputEncoder::Encode(std::string_view cp437, std::string& out) {
  for (char c : cp437) {
    const auto byte = static_cast<uint8_t>(c);
    const bool in_glyph_string = state == State::GlyphString || state == State::GlyphStringEscape;
    if (!in_glyph_string && state != State::Ground && !InsideSequenceRange(byte)) {
      if (state == State::Escape) out.push_back('\x1B');
      out += held;
      held.clear();
      state = State::Ground;
    }
    switch (state) {
      case State::Ground:
        if (byte == 0x1B) {
          state = State::Escape;
        } else {
          EncodeText(byte, out);
        }
        break;
      case State::Escape:
        if (c == '_') {
          state = State::GlyphString;
          break;
        }
        out.push_back('\x1B');
        out.push_back(c);
        if (c == '[') {
          state = State::ControlSequence;
        } else if (byte <= 0x2F) {
          state = State::EscapeIntermediate;
        } else {
          state = State::Ground;  // a two-byte sequence
        }
        break;
      case State::EscapeIntermediate:
        out.push_back(c);
        if (byte > 0x2F) state = State::Ground;
        break;
      case State::ControlSequence:
        if (byte >= 0x40) {
          FinishControlSequence(held, c, out);
          held.clear();
          state = State::Ground;
        } else if (held.size() < kHeldLimit) {
          held.push_back(c);
        } else {
          out += held;
          out.push_back(c);
          held.clear();
          state = State::PassingSequence;
        }
        break;
      case State::PassingSequence:
        out.push_back(c);
        if (byte >= 0x40) state = State::Ground;
        break;
      case State::GlyphStringEscape:
        if (c == '\\') {
          state = State::Ground;
          break;
        }
        AppendUtf8(out, Cp437ToUnicode(0x1B));  // an ESC shown, not the string's end
        [[fallthrough]];
      case State::GlyphString:
        if (byte == 0x1B) {
          state = State::GlyphStringEscape;
        } else {
          AppendUtf8(out, Cp437ToUnicode(byte));
          state = State::GlyphString;
        }
        break;
    }
  }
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
    if (byte && *byte >= 0x80) out.push_back(static_cast<char>(*byte));
  }
}

}  // namespace vanto
