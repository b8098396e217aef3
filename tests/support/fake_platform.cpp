/*
 * Stands in for the machine with state that a test sets up before a run and inspects afterwards.
 * File calls go on to one DosFileSystem, while the video and BIOS screen calls share one
 * ScreenModel and so see each other's cursor and attribute. Serial requests are answered from
 * FakeFossil's queues and flags. The clock moves on in BiosWait and in the time-slice release,
 * which are also where a pending transmit can drain.
 */
#include "support/fake_platform.h"

#include "platform/fossil_abi.h"

namespace vanto::testing {

// The answer overwrites the registers that carried the request, so the request is copied first. A
// function number without a case leaves the registers as they came.
void FakeFossil::Answer(FossilRegisters& r) {
  requests.push_back(r);
  switch (HighByte(r.ax)) {
    case fossil::kInit:
      if (loaded) {
        r.ax = fossil::kSignature;
        r.bx = MakeWord(5, highest_function);
      } else {
        r.ax = 0;
      }
      break;
    case fossil::kSetLine:
      r.ax = fossil::kStatusCarrier | fossil::kStatusAlwaysSet;
      break;
    case fossil::kTransmit:
      sent.push_back(static_cast<char>(LowByte(r.ax)));
      r.ax = fossil::kStatusCarrier | fossil::kStatusAlwaysSet;
      break;
    case fossil::kWriteBlock: {
      // With block_limit 4 and a caller that resends what is left of 10 bytes, the requests take
      // 4, 0, 4, 0 and 2: a refused request clears buffer_full again.
      const uint16_t taken = buffer_full ? 0 : block_limit == 0 || r.cx < block_limit ? r.cx : block_limit;
      buffer_full = !buffer_full && taken < r.cx;
      for (uint16_t i = 0; i < taken; ++i) sent.push_back(static_cast<char>(r.es_di[i]));
      if (taken > 0 && drains_at_waits) transmit_empty = false;
      r.ax = taken;
      break;
    }
    case fossil::kReceive:
      if (received.empty()) {
        r.ax = fossil::kReceiveTimeout;
      } else {
        r.ax = received.front();
        received.pop_front();
      }
      break;
    case fossil::kStatus:
      r.ax = static_cast<uint16_t>((carrier ? fossil::kStatusCarrier : 0) |
                                   (received.empty() ? 0 : fossil::kStatusDataReady) |
                                   (transmit_empty ? fossil::kStatusTransmitEmpty : 0) |
                                   fossil::kStatusAlwaysSet);
      break;
    case fossil::kDeinit:
      break;
    default:
      break;
  }
}

// Both callbacks capture this, which ties files_ to this object's address. files_ is declared
// last, so environment and con_bytes exist before it and outlive it.
FakePlatform::FakePlatform()
    : files_([this](const std::string& name) { return DosGetEnvironment(name); },
             [this](std::string_view bytes) { ConWrite(bytes); }) {}

int FakePlatform::DosOpen(const std::string& path, OpenMode mode, DosHandle& handle) {
  return files_.Open(path, mode, handle);
}
int FakePlatform::DosRead(DosHandle handle, uint8_t* buffer, uint32_t count, uint32_t& got) {
  return files_.Read(handle, buffer, count, got);
}
int FakePlatform::DosWrite(DosHandle handle, const uint8_t* data, uint32_t count) {
  return files_.Write(handle, data, count);
}
int FakePlatform::DosSeek(DosHandle handle, uint32_t offset) { return files_.Seek(handle, offset); }
int FakePlatform::DosFileSize(DosHandle handle, uint32_t& size) {
  return files_.FileSize(handle, size);
}
int FakePlatform::DosClose(DosHandle handle) { return files_.Close(handle); }
int FakePlatform::DosReplaceFile(const std::string& path, std::span<const uint8_t> content) {
  return files_.ReplaceFile(path, content);
}
std::optional<std::string> FakePlatform::DosGetEnvironment(const std::string& name) {
  auto it = environment.find(name);
  if (it == environment.end()) return std::nullopt;
  return it->second;
}

void FakePlatform::VideoWrite(std::string_view text) { ScreenWrite(screen, text); }
void FakePlatform::VideoGotoXY(uint8_t column, uint8_t row) {
  video_calls += "G" + std::to_string(column) + "," + std::to_string(row) + ";";
  ScreenGotoXY(screen, column, row);
}
void FakePlatform::VideoSetAttribute(uint8_t attribute) {
  video_calls += "A;";
  screen.attribute = attribute;
}
uint8_t FakePlatform::VideoAttribute() { return screen.attribute; }
void FakePlatform::VideoClearScreen() { ScreenClear(screen, screen.attribute); }
void FakePlatform::VideoClearEol() { ScreenClearEol(screen); }
void FakePlatform::VideoMessage(std::string_view line) {
  messages.emplace_back(line);
  ScreenWrite(screen, line);
  ScreenWrite(screen, "\r\n");
}

bool FakePlatform::KeyboardKeyWaiting() { return !keys.empty(); }
uint8_t FakePlatform::KeyboardReadKey() {
  // A queued key may itself be 0, so only KeyboardKeyWaiting tells it from an empty queue.
  if (keys.empty()) return 0;
  uint8_t key = keys.front();
  keys.pop_front();
  return key;
}
void FakePlatform::ConWrite(std::string_view bytes) { con_bytes.append(bytes); }

uint16_t FakePlatform::BiosGetCursorShape() { return cursor_shape; }
void FakePlatform::BiosSetCursorShape(uint16_t shape) { cursor_shape = shape; }
void FakePlatform::BiosSetCursorPosition(uint8_t row, uint8_t column) {
  // The BIOS counts from 0 with the row first, the model from 1 with the column first: row 4,
  // column 9 becomes (10, 5).
  ScreenGotoXY(screen, column + 1, row + 1);
}
void FakePlatform::BiosScrollClear(uint8_t attribute) {
  // The clear must change the cells alone, so attribute and cursor are put back after it.
  uint8_t keep = screen.attribute;
  uint8_t column = screen.cursor_column;
  uint8_t row = screen.cursor_row;
  ScreenClear(screen, attribute);
  screen.attribute = keep;
  screen.cursor_column = column;
  screen.cursor_row = row;
}
void FakePlatform::BiosWait(uint32_t microseconds) {
  if (fossil.drains_at_waits) fossil.transmit_empty = true;
  waits_us.push_back(microseconds);
  // Only whole milliseconds count: 55000 adds 55 and 999 adds nothing, while waits_us keeps the
  // exact length.
  clock_ms += microseconds / 1000;
}
void FakePlatform::VgaSetCharWidth(uint8_t dots) { char_widths.push_back(dots); }
uint8_t FakePlatform::MultiplexAnsiInstallCheck() { return ansi_check_al; }
void FakePlatform::MultiplexReleaseTimeSlice(uint32_t longest_wait_ms) {
  ++time_slices;
  time_slice_limits.push_back(longest_wait_ms);
  if (fossil.drains_at_waits) fossil.transmit_empty = true;
  // The callback runs after the drain, so it can set transmit_empty itself, and before the clock
  // test, so a key or byte it feeds keeps the clock still.
  if (on_time_slice) on_time_slice(*this);
  // The wait lasted its whole length only when nothing came meanwhile.
  if (longest_wait_ms != kWaitWithoutLimit && fossil.received.empty() && keys.empty())
    clock_ms += longest_wait_ms;
}
void FakePlatform::FossilInterrupt(FossilRegisters& registers) { fossil.Answer(registers); }

// Row 1 is cells[0], so row must lie between 1 and the model's height.
std::string FakePlatform::Row(int row) const {
  std::string text;
  for (const ScreenCell& cell : screen.cells[static_cast<size_t>(row - 1)])
    text.push_back(static_cast<char>(cell.character));
  return text;
}

}  // namespace vanto::testing
