// What every host's Platform does the same way: the DOS calls forwarded to the file
// layer with DOS's break check, the direct-video and BIOS calls on the console's screen
// model, the CON device through the ANSI interpreter, and the FOSSIL requests. A host
// derives from it and gives its console, the requests to end that came, its keyboard,
// clock and waits.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_file_system.h"
#include "platform/fossil_driver.h"
#include "platform/host_console.h"
#include "platform/host_platform.h"
#include "platform/platform.h"
#include "screen/ansi_interpreter.h"

namespace vanto {

// The process's environment block.
std::optional<std::string> HostEnvironment(const std::string& name);

// The requests to end the program that came since the last look: SIGTERM, SIGINT or a
// console's Ctrl-C; a hang-up or a console's close.
struct BreakRequests {
  int terminate = 0;  // the signal's number, 0 when none came
  bool hangup = false;
};

class HostPlatformBase : public Platform {
 public:
  // DOS's break check runs at every DOS call that reads, writes or makes a file: a
  // program busy with its files (the indexer, vanto-menu) ends promptly on a termination
  // request as well.
  int DosOpen(const std::string& path, OpenMode mode, DosHandle& handle) override {
    CheckBreak();
    return files_.Open(path, mode, handle);
  }
  int DosRead(DosHandle handle, uint8_t* buffer, uint32_t count, uint32_t& got) override {
    CheckBreak();
    return files_.Read(handle, buffer, count, got);
  }
  int DosWrite(DosHandle handle, const uint8_t* data, uint32_t count) override {
    CheckBreak();
    return files_.Write(handle, data, count);
  }
  int DosSeek(DosHandle handle, uint32_t offset) override { return files_.Seek(handle, offset); }
  int DosFileSize(DosHandle handle, uint32_t& size) override { return files_.FileSize(handle, size); }
  int DosClose(DosHandle handle) override { return files_.Close(handle); }
  int DosIoctlGetDeviceInfo(DosHandle handle, uint16_t& info) override {
    return files_.DeviceInfo(handle, info);
  }
  int DosReplaceFile(const std::string& path, std::span<const uint8_t> content) override {
    CheckBreak();
    return files_.ReplaceFile(path, content);
  }
  std::optional<std::string> DosGetEnvironment(const std::string& name) override {
    return HostEnvironment(name);
  }
  void DosSetBreakCheck(bool enabled) override { break_check_ = enabled; }
  void DosWriteStandardError(std::string_view line) override { Console().Note(line); }
  std::string DosTrueName(const std::string& path) override { return files_.TrueName(path); }
  DosExtendedError DosGetExtendedError() override { return files_.LastError(); }
  int DosCreateTemporaryFile(const std::string& directory, DosHandle& handle,
                             std::string& name) override {
    CheckBreak();
    return files_.CreateTemporaryFile(directory, handle, name);
  }
  int DosDeleteFile(const std::string& path) override { return files_.DeleteFile(path); }
  int DosGetDiskFreeSpace(const std::string& directory, uint64_t& free_bytes) override {
    return files_.DiskFreeSpace(directory, free_bytes);
  }
  int DosAppendRecord(const std::string& path, std::string_view record) override {
    CheckBreak();
    return files_.AppendRecord(path, record);
  }
  std::string DosGetCurrentDirectory() override { return files_.CurrentDirectory(); }

  void VideoWrite(std::string_view text) override;
  void VideoGotoXY(uint8_t column, uint8_t row) override;
  void VideoSetAttribute(uint8_t attribute) override { Console().Screen().attribute = attribute; }
  uint8_t VideoAttribute() override { return Console().Screen().attribute; }
  void VideoClearScreen() override;
  void VideoClearEol() override;
  void VideoMessage(std::string_view line) override;
  void ConWrite(std::string_view bytes) override;

  uint16_t BiosGetCursorShape() override { return cursor_shape_; }
  void BiosSetCursorShape(uint16_t shape) override;
  void BiosSetCursorPosition(uint8_t row, uint8_t column) override;
  void BiosScrollClear(uint8_t attribute) override;
  // The host's font has no cell width to set.
  void VgaSetCharWidth(uint8_t) override {}
  uint8_t MultiplexAnsiInstallCheck() override { return 0xFF; }
  void FossilInterrupt(FossilRegisters& registers) override;

 protected:
  explicit HostPlatformBase(const HostPlatformOptions& options)
      : options_(options),
        files_(HostEnvironment, [this](std::string_view bytes) { InterpretCon(bytes); }) {}

  // What each host gives.
  virtual HostConsole& Console() = 0;
  // The requests to end that came since the last call (acting on the host's own events,
  // such as a changed window size, on the way).
  virtual BreakRequests TakeBreakRequests() = 0;
  // Whether a key can still come from the sysop's side.
  virtual bool LocalKeysCanCome() = 0;
  // How messages name the opened port when it is a line that had no carrier; nothing
  // where the host has no more to say than the message.
  virtual std::optional<std::string> LineWithoutCarrier() const { return std::nullopt; }
  // Whether a FOSSIL port is the program's standard input and output.
  virtual bool PortUsesStandardIo(uint16_t) { return false; }
  // The caller is about to own standard input and output: nothing more is drawn or read
  // there.
  virtual void CallerTakesStandardIo() {}

  // The door's FOSSIL driver; a request that comes while a send waits on a full buffer
  // is acted on at once.
  void StartFossil() {
    fossil_ = std::make_unique<FossilDriver>(HostEnvironment);
    fossil_->SetWaitHook([this] { CheckBreak(); });
  }
  // Acts on the requests to end that came since the last call; may end the program.
  void CheckBreak();
  void HangUp();
  // Hands out the pending screen and serial output before the program waits.
  void FlushOutput();
  bool CallerByteWaiting() const;
  bool CallerJustLost() const;
  // Ends the run, with its message and status 0, when nobody can ever press a key.
  void EndIfNobodyThere();
  void WritePendingNote();
  void InterpretCon(std::string_view bytes);

  HostPlatformOptions options_;
  AnsiInterpreter ansi_;
  DosFileSystem files_;
  std::unique_ptr<FossilDriver> fossil_;
  std::optional<uint16_t> fossil_port_;  // the port that request 04h opened
  std::string pending_note_;  // a line for standard error after the next message
  uint16_t cursor_shape_ = 0x0607;
  bool break_check_ = true;
};

}  // namespace vanto
