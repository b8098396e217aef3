// The door's console drawing cut to a terminal smaller than the console's 80 x 25: the
// cells that fall outside are dropped, so the terminal shows the part that fits. A
// terminal would otherwise clamp every position to its last row and column, and draw
// rows 21 to 25 (the status bar among them) over each other on its last row.
#pragma once

#include <string>
#include <string_view>

namespace vanto {

struct ConsoleClip {
  int rows = 0;     // the terminal's size; 0: unknown, nothing is cut
  int columns = 0;

  // Where the drawing's cursor stands on the console, from 1.
  int row = 1;
  int column = 1;
  enum class State { Text, Escape, Csi } state = State::Text;
  std::string csi;        // parameter bytes of the control sequence being read
  bool dropping = false;  // the UTF-8 glyph under way falls outside

  // The bytes to write for these bytes of the drawing; a sequence split over two calls
  // is held until it is whole.
  std::string Filter(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) Take(static_cast<unsigned char>(c), out);
    return out;
  }

 private:
  bool Shown() const {
    return rows <= 0 || columns <= 0 || (row <= rows && column <= columns);
  }

  // The first two numbers of the sequence's parameters, 1 where absent or 0.
  void Parameters(int& first, int& second) const {
    int values[2] = {0, 0};
    size_t at = 0;
    for (const char c : csi) {
      if (c == ';') {
        if (++at == 2) break;
      } else if (c >= '0' && c <= '9' && values[at] < 10000) {
        values[at] = values[at] * 10 + (c - '0');
      }
    }
    first = values[0] == 0 ? 1 : values[0];
    second = values[1] == 0 ? 1 : values[1];
  }

  // A whole control sequence: the cursor moves it makes are followed.
  void EndSequence(unsigned char final) {
    if (!csi.empty() && (csi.front() == '?' || csi.front() == '>')) return;
    int first = 1;
    int second = 1;
    Parameters(first, second);
    switch (final) {
      case 'H':  // CUP
      case 'f':  // HVP
        row = first;
        column = second;
        break;
      case 'A': row = row > first ? row - first : 1; break;  // CUU
      case 'B': row += first; break;                          // CUD
      case 'C': column += first; break;                       // CUF
      case 'D': column = column > first ? column - first : 1; break;  // CUB
      default: break;
    }
  }

  void Take(unsigned char byte, std::string& out) {
    switch (state) {
      case State::Escape:
        if (byte == '[') {
          state = State::Csi;
          csi.clear();
        } else {
          state = State::Text;
          out += '\x1B';
          out += static_cast<char>(byte);
        }
        return;
      case State::Csi:
        if (byte >= 0x40 && byte <= 0x7E) {
          state = State::Text;
          EndSequence(byte);
          out += "\x1B[";
          out += csi;
          out += static_cast<char>(byte);
        } else {
          csi += static_cast<char>(byte);
        }
        return;
      case State::Text:
        break;
    }
    if (byte == 0x1B) {
      state = State::Escape;
      return;
    }
    if (byte >= 0x80 && byte < 0xC0) {  // the rest of a UTF-8 glyph
      if (!dropping) out += static_cast<char>(byte);
      return;
    }
    if (byte == '\r') column = 1;
    if (byte == '\n') ++row;
    if (byte < 0x20 || byte == 0x7F) {
      out += static_cast<char>(byte);
      return;
    }
    dropping = !Shown();
    ++column;
    if (!dropping) out += static_cast<char>(byte);
  }
};

}  // namespace vanto
