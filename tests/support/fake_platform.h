// A platform for tests: real host files under DOS names, the pure screen model for the
// local console, and a FOSSIL driver, keyboard and clock that the test scripts and
// watches byte by byte.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_file_system.h"
#include "platform/platform.h"
#include "screen/screen_model.h"

namespace vanto::testing {

// A FOSSIL driver that answers like a loaded one on every port below port_limit.
struct FakeFossil {
  bool loaded = true;
  uint8_t highest_function = 0x1B;
  bool carrier = true;
  std::string sent;              // every byte handed to the driver, in order
  std::deque<uint8_t> received;  // bytes waiting for request 02h
  std::vector<FossilRegisters> requests;  // every request as it came in
  // A slow line: request 19h takes at most block_limit bytes (0: any number); one that
  // could not take everything leaves the buffer full, so the next takes nothing (the
  // line has taken the bytes by the one after). Status 03h reports transmit-empty
  // (4000h) only while transmit_empty holds; a test lets the line drain by setting it.
  uint16_t block_limit = 0;
  bool buffer_full = false;
  bool transmit_empty = true;
  // A line that carries what it was handed only while the program waits: a request
  // 19h that takes bytes clears transmit_empty, and the next wait sets it again.
  bool drains_at_waits = false;

  void Answer(FossilRegisters& r);
};

class FakePlatform : public Platform {
 public:
  FakePlatform();

  std::map<std::string, std::string> environment;
  ScreenModel screen;
  std::string con_bytes;             // bytes written to the CON device
  std::vector<std::string> messages; // VideoMessage lines
  // The local cursor moves and attribute changes in order: "G<column>,<row>;" and "A;".
  std::string video_calls;
  std::vector<std::string> standard_error;  // DosWriteStandardError lines
  std::deque<uint8_t> keys;          // local keyboard, read in order
  std::vector<uint32_t> waits_us;    // BiosWait requests
  uint32_t time_slices = 0;
  std::vector<uint32_t> time_slice_limits;  // longest_wait_ms of every release
  // The BIOS timer. Nothing sleeps: a wait moves it on by its length, and a time-slice
  // release with a limit by the limit when nothing came meanwhile.
  uint32_t clock_ms = 0;
  DosDateTime date_time{2027, 1, 1, 12, 0, 0};  // DOS's date and time; they stand still
  uint16_t cursor_shape = 0x0607;
  std::vector<uint8_t> char_widths;
  uint8_t ansi_check_al = 0xFF;
  bool break_check = true;
  std::string user_name = "bbs";  // the host's user the program runs as
  FakeFossil fossil;
  // Called on every time-slice release, so a test can feed keys or drop carrier.
  std::function<void(FakePlatform&)> on_time_slice;

  int DosOpen(const std::string& path, OpenMode mode, DosHandle& handle) override;
  int DosRead(DosHandle handle, uint8_t* buffer, uint32_t count, uint32_t& got) override;
  int DosWrite(DosHandle handle, const uint8_t* data, uint32_t count) override;
  int DosSeek(DosHandle handle, uint32_t offset) override;
  int DosFileSize(DosHandle handle, uint32_t& size) override;
  int DosClose(DosHandle handle) override;
  int DosIoctlGetDeviceInfo(DosHandle handle, uint16_t& info) override {
    return files_.DeviceInfo(handle, info);
  }
  int DosReplaceFile(const std::string& path, std::span<const uint8_t> content) override;
  std::optional<std::string> DosGetEnvironment(const std::string& name) override;
  void DosSetBreakCheck(bool enabled) override { break_check = enabled; }
  void DosWriteStandardError(std::string_view line) override { standard_error.emplace_back(line); }
  std::string DosTrueName(const std::string& path) override { return files_.TrueName(path); }
  DosExtendedError DosGetExtendedError() override { return files_.LastError(); }
  int DosCreateTemporaryFile(const std::string& directory, DosHandle& handle,
                             std::string& name) override {
    return files_.CreateTemporaryFile(directory, handle, name);
  }
  int DosDeleteFile(const std::string& path) override { return files_.DeleteFile(path); }
  // The host's answer, unless the test sets one (0: a full disk).
  std::optional<uint64_t> disk_free_bytes;
  int DosGetDiskFreeSpace(const std::string& directory, uint64_t& free_bytes) override {
    if (!disk_free_bytes) return files_.DiskFreeSpace(directory, free_bytes);
    free_bytes = *disk_free_bytes;
    return dos::kOk;
  }
  int DosAppendRecord(const std::string& path, std::string_view record) override {
    return files_.AppendRecord(path, record);
  }
  DosDateTime DosGetDateTime() override { return date_time; }
  std::string DosGetCurrentDirectory() override { return files_.CurrentDirectory(); }
  std::string HostUserName() override { return user_name; }
  // Every step of a replace asks the fault first, as the host would fail it.
  void SetReplaceFault(ReplaceFault fault) { files_.SetReplaceFault(std::move(fault)); }

  void VideoWrite(std::string_view text) override;
  void VideoGotoXY(uint8_t column, uint8_t row) override;
  void VideoSetAttribute(uint8_t attribute) override;
  uint8_t VideoAttribute() override;
  void VideoClearScreen() override;
  void VideoClearEol() override;
  void VideoMessage(std::string_view line) override;

  bool KeyboardKeyWaiting() override;
  uint8_t KeyboardReadKey() override;
  void ConWrite(std::string_view bytes) override;

  uint16_t BiosGetCursorShape() override;
  void BiosSetCursorShape(uint16_t shape) override;
  void BiosSetCursorPosition(uint8_t row, uint8_t column) override;
  void BiosScrollClear(uint8_t attribute) override;
  void BiosWait(uint32_t microseconds) override;
  uint32_t BiosTimerMs() override { return clock_ms; }
  void VgaSetCharWidth(uint8_t dots) override;
  uint8_t MultiplexAnsiInstallCheck() override;
  void MultiplexReleaseTimeSlice(uint32_t longest_wait_ms) override;
  void FossilInterrupt(FossilRegisters& registers) override;

  // The text of a screen row (1-based), trailing blanks kept.
  std::string Row(int row) const;

 private:
  DosFileSystem files_;
};

}  // namespace vanto::testing
