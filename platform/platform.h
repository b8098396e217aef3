// The one seam between the door or indexer and the host. Everything above it is
// written as if on DOS; the members are named after the DOS, BIOS, VGA, multiplex
// and FOSSIL services they stand in for, so a test can hand in a fake.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vanto {

// The door's messages that stop it begin with this, on the local console, on standard
// error and in the call log: "■ Error - Carrier lost".
inline constexpr std::string_view kErrorPrefix = "\xFE Error - ";

// DOS error numbers. A fatal file error reports one and exits with it.
namespace dos {
inline constexpr int kOk = 0;
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kAccessDenied = 5;
inline constexpr int kReadError = 100;
inline constexpr int kWriteError = 101;
inline constexpr int kMalformedNumber = 106;

// Bits of the device information word (IOCTL AX = 4400h, in DX).
inline constexpr uint16_t kDeviceInfoIsDevice = 0x80;  // a character device, not a file
inline constexpr uint16_t kDeviceInfoConsole = 0x03;   // standard input and output
inline constexpr uint16_t kDeviceInfoNul = 0x04;
}  // namespace dos

enum class OpenMode : uint8_t {
  ReadWrite,  // DOS's default access (code 2)
  ReadOnly,
  Create,     // truncate or make, read and write
};

using DosHandle = int;

// Why the last DOS file call failed, as far as the host can tell: DOS's extended error
// gives a class and a locus for an error number; the host knows more.
enum class DosErrorCause : uint8_t {
  None,              // the last call succeeded
  NotFound,          // the file, or a directory on the way, is not there
  DriveNotMapped,    // the path's drive letter leads to no host directory
  DirectoryRefused,  // a directory on the way may not be searched
  Refused,           // the file is there, but the access asked for is refused
  // A replace that left the old file as it was: no temporary file could be made beside
  // it, written whole, or renamed over it.
  TemporaryNotMade,
  TemporaryNotWritten,
  TemporaryNotRenamed,
  Other,
};

struct DosExtendedError {
  int error = 0;  // the DOS error number of the failed call
  DosErrorCause cause = DosErrorCause::None;
  // The host path concerned, from the root: the file; the directory that may not be
  // searched; the directory of a replace's temporary file. Empty for an unmapped drive.
  std::string host_path;
  std::string reason;  // the host's own words: "Permission denied"
  char drive = 0;      // DriveNotMapped: its letter, upper case
};

// DOS's date and time (AH = 2Ah and 2Ch): the host's local time.
struct DosDateTime {
  uint16_t year = 0;
  uint8_t month = 0;  // 1..12
  uint8_t day = 0;    // 1..31
  uint8_t hour = 0;
  uint8_t minute = 0;
  uint8_t second = 0;
};

// Registers of one interrupt 14h request; the driver answers in the same struct.
struct FossilRegisters {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  const uint8_t* es_di = nullptr;  // the block of request 19h
};

inline uint8_t HighByte(uint16_t value) { return static_cast<uint8_t>(value >> 8); }
inline uint8_t LowByte(uint16_t value) { return static_cast<uint8_t>(value & 0xFF); }
inline uint16_t MakeWord(uint8_t high, uint8_t low) {
  return static_cast<uint16_t>((high << 8) | low);
}

// A time-slice release that only something arriving ends.
inline constexpr uint32_t kWaitWithoutLimit = UINT32_MAX;

class Platform {
 public:
  virtual ~Platform() = default;

  // DOS: files and devices. Every call returns 0 or a DOS error number.
  virtual int DosOpen(const std::string& path, OpenMode mode, DosHandle& handle) = 0;
  virtual int DosRead(DosHandle handle, uint8_t* buffer, uint32_t count, uint32_t& got) = 0;
  // A write of 0 bytes sets the file's end at the position, as on DOS: it cuts the file.
  virtual int DosWrite(DosHandle handle, const uint8_t* data, uint32_t count) = 0;
  virtual int DosSeek(DosHandle handle, uint32_t offset) = 0;
  virtual int DosFileSize(DosHandle handle, uint32_t& size) = 0;
  virtual int DosClose(DosHandle handle) = 0;
  // DOS's IOCTL "get device information" (AX = 4400h): info is DX, in which bit 7
  // (dos::kDeviceInfoIsDevice) marks a character device. Anything on the host that is
  // not a regular file (a terminal, /dev/zero, a FIFO, a socket) answers as a device.
  virtual int DosIoctlGetDeviceInfo(DosHandle handle, uint16_t& info) = 0;
  // Replaces a whole file so that a reader sees the old content or the new, never half.
  virtual int DosReplaceFile(const std::string& path, std::span<const uint8_t> content) = 0;
  // DOS: the environment block.
  virtual std::optional<std::string> DosGetEnvironment(const std::string& name) = 0;
  // DOS's Ctrl-Break check (AX = 3301h). While it is off, requests to end the program
  // (SIGTERM, SIGINT, a local hang-up) are no longer acted on: the program is finishing
  // by itself.
  virtual void DosSetBreakCheck(bool enabled) = 0;
  // DOS handle 2, standard error: a line for the sysop's log that the screen does not
  // show (what a message leaves out: a host path, the system's reason).
  virtual void DosWriteStandardError(std::string_view line) = 0;
  // DOS's "get extended error" (AH = 59h): why the last DosOpen, DosReplaceFile,
  // DosCreateTemporaryFile or DosDeleteFile failed; cause None after one that succeeded.
  virtual DosExtendedError DosGetExtendedError() = 0;
  // DOS's "create temporary file" (AH = 5Ah): a new file of a name no other file has in
  // the directory (a DOS path), open for reading and writing; name is its DOS path.
  virtual int DosCreateTemporaryFile(const std::string& directory, DosHandle& handle,
                                     std::string& name) = 0;
  // DOS's "get disk free space" (AH = 36h), for the disk that holds the directory (a DOS
  // path): the bytes the program's user may still fill there.
  virtual int DosGetDiskFreeSpace(const std::string& directory, uint64_t& free_bytes) = 0;
  // DOS's "delete file" (AH = 41h).
  virtual int DosDeleteFile(const std::string& path) = 0;
  // Appends one record to a file, made if missing, in one write on the file opened for
  // appending only: records of programs that append to one file at once never mix. No
  // DOS call does this whole; a call log needs it. 0 or a DOS error, the extended error
  // set as for DosOpen.
  virtual int DosAppendRecord(const std::string& path, std::string_view record) = 0;
  // DOS's "get date" and "get time".
  virtual DosDateTime DosGetDateTime() = 0;
  // DOS's "get current directory" (AH = 47h), as the host path it is.
  virtual std::string DosGetCurrentDirectory() = 0;
  // No DOS service knows users. The host's user the program runs as, for messages: the
  // name of the effective user, else its number.
  virtual std::string HostUserName() = 0;
  // DOS's TRUENAME (AH = 60h): the host path a DOS path leads to, as the file layer
  // looks it up (where it was looked for when a directory on the way is missing; the
  // path as written for an unmapped drive), for messages.
  virtual std::string DosTrueName(const std::string& path) = 0;

  // Direct-video console: 80 x 25 cells of CP437 byte and attribute, teletype output.
  virtual void VideoWrite(std::string_view text) = 0;
  virtual void VideoGotoXY(uint8_t column, uint8_t row) = 0;  // from 1; outside is ignored
  virtual void VideoSetAttribute(uint8_t attribute) = 0;
  virtual uint8_t VideoAttribute() = 0;
  virtual void VideoClearScreen() = 0;  // current attribute, cursor to 1,1
  virtual void VideoClearEol() = 0;
  // A message line (failed start-up test, carrier loss, fatal report): written with a
  // line end at the cursor and also kept for standard error.
  virtual void VideoMessage(std::string_view line) = 0;

  // Keyboard: extended keys come as 0 and then the scan code, both waiting at once.
  virtual bool KeyboardKeyWaiting() = 0;
  virtual uint8_t KeyboardReadKey() = 0;

  // The CON device: bytes go through the ANSI console driver into the screen.
  virtual void ConWrite(std::string_view bytes) = 0;

  // BIOS video, wait and data area.
  virtual uint16_t BiosGetCursorShape() = 0;
  virtual void BiosSetCursorShape(uint16_t shape) = 0;
  virtual void BiosSetCursorPosition(uint8_t row, uint8_t column) = 0;  // from 0
  virtual void BiosScrollClear(uint8_t attribute) = 0;  // the whole screen blank
  virtual void BiosWait(uint32_t microseconds) = 0;
  // The BIOS timer (interrupt 1Ah) as milliseconds of a clock that only goes forward.
  virtual uint32_t BiosTimerMs() = 0;
  // VGA character cell width, 8 or 9 dots.
  virtual void VgaSetCharWidth(uint8_t dots) = 0;

  // Multiplex interrupt 2Fh.
  virtual uint8_t MultiplexAnsiInstallCheck() = 0;  // AL after AX = 1A00h
  // AX = 1680h: gives up the processor until something arrives for the program, or
  // until longest_wait_ms have passed (kWaitWithoutLimit: no limit of the caller's).
  virtual void MultiplexReleaseTimeSlice(uint32_t longest_wait_ms) = 0;

  // FOSSIL driver, interrupt 14h.
  virtual void FossilInterrupt(FossilRegisters& registers) = 0;
};

}  // namespace vanto
