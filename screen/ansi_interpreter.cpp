#include "screen/ansi_interpreter.h"

#include <algorithm>

namespace vanto {
namespace {

// Parameter i, with 0 and a missing value both meaning fallback.
int Parameter(const AnsiInterpreter& ansi, int i, int fallback) {
  if (i >= ansi.count) return fallback;
  int value = ansi.parameters[static_cast<size_t>(i)];
  return value == 0 ? fallback : value;
}

// Moves the cursor, held inside the screen as the DOS driver does.
void PlaceCursor(ScreenModel& screen, int column, int row) {
  screen.cursor_column = static_cast<uint8_t>(std::clamp(column, 1, kScreenColumns));
  screen.cursor_row = static_cast<uint8_t>(std::clamp(row, 1, kScreenRows));
}

void SetGraphicRendition(AnsiInterpreter& ansi, ScreenModel& screen) {
  int count = std::max<int>(ansi.count, 1);  // ESC[m is ESC[0m
  for (int i = 0; i < count; ++i) {
    int value = i < ansi.count ? ansi.parameters[static_cast<size_t>(i)] : 0;
    uint8_t& attribute = screen.attribute;
    if (value == 0) {
      attribute = 0x07;
      ansi.reversed = false;
    } else if (value == 1) {
      attribute |= 0x08;
    } else if (value == 5) {
      attribute |= 0x80;
    } else if (value == 7) {
      if (!ansi.reversed) {
        attribute = static_cast<uint8_t>((attribute & 0x88) | ((attribute & 0x07) << 4) |
                                         ((attribute >> 4) & 0x07));
        ansi.reversed = true;
      }
    } else if (value >= 30 && value <= 37) {
      attribute = static_cast<uint8_t>((attribute & 0xF8) | AnsiToPcColour(static_cast<uint8_t>(value - 30)));
    } else if (value >= 40 && value <= 47) {
      attribute = static_cast<uint8_t>((attribute & 0x8F) | (AnsiToPcColour(static_cast<uint8_t>(value - 40)) << 4));
    } else if ((value == 38 || value == 48) && i + 1 < ansi.count) {
      // Extended colours have no PC attribute; their numbers are not SGR codes.
      int kind = ansi.parameters[static_cast<size_t>(i + 1)];
      i += kind == 5 ? 2 : kind == 2 ? 4 : 1;
    }
  }
}

// The final byte of a control sequence without private marker or intermediates.
void Dispatch(AnsiInterpreter& ansi, ScreenModel& screen, uint8_t final_byte) {
  int column = screen.cursor_column;
  int row = screen.cursor_row;
  switch (final_byte) {
    case 'H':  // CUP: row;column
    case 'f':  // HVP, the same
      PlaceCursor(screen, Parameter(ansi, 1, 1), Parameter(ansi, 0, 1));
      break;
    case 'A':  // CUU
      PlaceCursor(screen, column, row - Parameter(ansi, 0, 1));
      break;
    case 'B':  // CUD
      PlaceCursor(screen, column, row + Parameter(ansi, 0, 1));
      break;
    case 'C':  // CUF
      PlaceCursor(screen, column + Parameter(ansi, 0, 1), row);
      break;
    case 'D':  // CUB
      PlaceCursor(screen, column - Parameter(ansi, 0, 1), row);
      break;
    case 'J': {  // ED; 2J also homes the cursor, as the DOS driver does
      int mode = Parameter(ansi, 0, 0);
      if (mode == 2) {
        ScreenClear(screen, screen.attribute);
      } else if (mode == 0) {
        ScreenBlank(screen, row, column, kScreenColumns, screen.attribute);
        for (int r = row + 1; r <= kScreenRows; ++r) ScreenBlank(screen, r, 1, kScreenColumns, screen.attribute);
      } else if (mode == 1) {
        for (int r = 1; r < row; ++r) ScreenBlank(screen, r, 1, kScreenColumns, screen.attribute);
        ScreenBlank(screen, row, 1, column, screen.attribute);
      }
      break;
    }
    case 'K': {  // EL
      int mode = Parameter(ansi, 0, 0);
      if (mode == 0) ScreenBlank(screen, row, column, kScreenColumns, screen.attribute);
      if (mode == 1) ScreenBlank(screen, row, 1, column, screen.attribute);
      if (mode == 2) ScreenBlank(screen, row, 1, kScreenColumns, screen.attribute);
      break;
    }
    case 'm':  // SGR
      SetGraphicRendition(ansi, screen);
      break;
    case 's':  // save cursor position
      ansi.saved_column = screen.cursor_column;
      ansi.saved_row = screen.cursor_row;
      break;
    case 'u':  // restore cursor position
      PlaceCursor(screen, ansi.saved_column, ansi.saved_row);
      break;
    default:  // any other sequence is swallowed
      break;
  }
}

void BeginSequence(AnsiInterpreter& ansi) {
  ansi.count = 0;
  ansi.parameters.fill(0);
  ansi.unsupported = false;
}

// One byte inside a control sequence (after ESC [).
void CsiByte(AnsiInterpreter& ansi, ScreenModel& screen, uint8_t byte) {
  if (byte >= '0' && byte <= '9') {
    if (ansi.count == 0) ansi.count = 1;
    if (ansi.count <= kAnsiMaxParameters) {
      uint16_t& value = ansi.parameters[static_cast<size_t>(ansi.count - 1)];
      value = static_cast<uint16_t>(std::min<int>(value * 10 + (byte - '0'), kAnsiMaxParameterValue));
    }
  } else if (byte == ';') {
    if (ansi.count == 0) ansi.count = 1;  // ";5H" has an empty first parameter
    if (ansi.count <= kAnsiMaxParameters) ++ansi.count;
  } else if (byte >= 0x3A && byte <= 0x3F) {
    ansi.unsupported = true;  // ':' sub-parameters and the private markers < = > ?
  } else if (byte >= 0x20 && byte <= 0x2F) {
    ansi.unsupported = true;  // intermediates
  } else {  // 40h-7Eh: the final byte
    ansi.count = static_cast<uint8_t>(std::min<int>(ansi.count, kAnsiMaxParameters));
    if (!ansi.unsupported) Dispatch(ansi, screen, byte);
    ansi.state = AnsiInterpreter::State::Ground;
  }
}

bool InsideSequenceRange(uint8_t byte) { return byte >= 0x20 && byte <= 0x7E; }

}  // namespace


void AnsiFeed(AnsiInterpreter& ansi, ScreenModel& screen, std::string_view bytes) {
  using State = AnsiInterpreter::State;
  // The driver writes and erases in its own attribute; the screen's is put back after.
  uint8_t direct_video_attribute = screen.attribute;
  screen.attribute = ansi.attribute;
  size_t i = 0;
  while (i < bytes.size()) {
    uint8_t byte = static_cast<uint8_t>(bytes[i]);
    if (ansi.state != State::Ground && !InsideSequenceRange(byte)) {
      // A control byte or one from the upper half cannot be part of a sequence: the
      // sequence so far is dropped and the byte is taken as if none had begun.
      ansi.state = State::Ground;
    }
    switch (ansi.state) {
      case State::Ground: {
        if (byte == '\x1B') {
          ansi.state = State::Escape;
          ++i;
          break;
        }
        size_t end = i;
        while (end < bytes.size() && bytes[end] != '\x1B') ++end;
        ScreenWrite(screen, bytes.substr(i, end - i));
        i = end;
        break;
      }
      case State::Escape:
        if (byte == '[') {
          BeginSequence(ansi);
          ansi.state = State::Csi;
        } else if (byte <= 0x2F) {
          ansi.state = State::EscapeIntermediate;  // ESC ( B and the like
        } else {
          ansi.state = State::Ground;  // a two-byte sequence, swallowed
        }
        ++i;
        break;
      case State::EscapeIntermediate:
        if (byte > 0x2F) ansi.state = State::Ground;
        ++i;
        break;
      case State::Csi:
        CsiByte(ansi, screen, byte);
        ++i;
        break;
    }
  }
  ansi.attribute = screen.attribute;
  screen.attribute = direct_video_attribute;
}

}  // namespace vanto
