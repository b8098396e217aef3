#include "platform/host_platform_base.h"

#include <cstdlib>

#include "platform/fossil_abi.h"
#include "platform/program_exit.h"

namespace vanto {
namespace {

// A run in which no key can ever come: no caller on the line and no way for the sysop
// to type. It would wait for ever, holding the node.
constexpr std::string_view kNobodyThere = "No caller and no local keyboard";
// A hang-up ends a run that has nobody to notice it as SIGHUP would.
constexpr int kHangUpSignal = 1;

// The shapes that hide the cursor: FFFFh, or any start line with bit 5 set.
bool HidesCursor(uint16_t shape) { return shape == 0xFFFF || (HighByte(shape) & 0x20) != 0; }

}  // namespace

std::optional<std::string> HostEnvironment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void HostPlatformBase::CheckBreak() {
  const BreakRequests pending = TakeBreakRequests();
  if (!break_check_) return;
  if (pending.terminate != 0) throw ProgramExit{128 + pending.terminate};
  if (pending.hangup) HangUp();
}

void HostPlatformBase::HangUp() {
  // With a remote side the door notices the lost carrier and takes its own way out; a
  // run that never saw carrier (the caller was gone before the line was set up) has
  // none, and ends like SIGTERM.
  if (fossil_ && fossil_->Open() && fossil_->CarrierReported()) {
    fossil_->DropCarrier();
    return;
  }
  throw ProgramExit{128 + kHangUpSignal};
}

void HostPlatformBase::FlushOutput() {
  Console().Flush();
  if (fossil_) fossil_->FlushPending();
}

bool HostPlatformBase::CallerJustLost() const {
  // A send, a hang-up or the console's close took the carrier of a run with a remote
  // side: the door must see it at its next carrier test, not after a wait that nothing
  // would end.
  return fossil_ && fossil_->Open() && fossil_->CarrierReported() && !fossil_->CarrierPresent();
}

bool HostPlatformBase::CallerByteWaiting() const {
  // Only what the driver holds already; bytes still on the line end the wait at once.
  return fossil_ && fossil_port_ && fossil_->Open() && fossil_->DataWaiting() &&
         fossil_->CarrierReported();
}

void HostPlatformBase::EndIfNobodyThere() {
  // Only the door waits for keys; and a run with a remote side ends by its carrier.
  if (!options_.with_keyboard || !options_.with_fossil) return;
  if (LocalKeysCanCome()) return;
  if (fossil_ && fossil_->Open() && fossil_->CarrierReported()) return;
  Console().Message(std::string(kErrorPrefix).append(kNobodyThere));
  if (const std::optional<std::string> line = LineWithoutCarrier()) {
    Console().Note("vanto: " + *line + ": no carrier");
  }
  throw ProgramExit{0};
}

void HostPlatformBase::WritePendingNote() {
  if (pending_note_.empty()) return;
  Console().Note(pending_note_);
  pending_note_.clear();
}

void HostPlatformBase::InterpretCon(std::string_view bytes) {
  AnsiFeed(ansi_, Console().Screen(), bytes);
  Console().Changed();
}

void HostPlatformBase::VideoMessage(std::string_view line) {
  Console().Message(line);
  WritePendingNote();
}

void HostPlatformBase::VideoWrite(std::string_view text) {
  CheckBreak();
  ScreenWrite(Console().Screen(), text);
  Console().Changed();
}

void HostPlatformBase::VideoGotoXY(uint8_t column, uint8_t row) {
  ScreenGotoXY(Console().Screen(), column, row);
  Console().Changed();
}

void HostPlatformBase::VideoClearScreen() {
  ScreenClear(Console().Screen(), Console().Screen().attribute);
  Console().Changed();
}

void HostPlatformBase::VideoClearEol() {
  ScreenClearEol(Console().Screen());
  Console().Changed();
}

void HostPlatformBase::ConWrite(std::string_view bytes) {
  CheckBreak();
  InterpretCon(bytes);
}

void HostPlatformBase::BiosSetCursorShape(uint16_t shape) {
  cursor_shape_ = shape;
  Console().SetCursorVisible(!HidesCursor(shape));
  Console().Changed();
}

void HostPlatformBase::BiosSetCursorPosition(uint8_t row, uint8_t column) {
  ScreenGotoXY(Console().Screen(), column + 1, row + 1);
  Console().Changed();
}

void HostPlatformBase::BiosScrollClear(uint8_t attribute) {
  ScreenModel& screen = Console().Screen();
  for (int row = 1; row <= kScreenRows; ++row) ScreenBlank(screen, row, 1, kScreenColumns, attribute);
  Console().Changed();
}

void HostPlatformBase::FossilInterrupt(FossilRegisters& registers) {
  CheckBreak();
  if (!fossil_) {
    registers.ax = 0;  // as interrupt 14h answers when no FOSSIL is loaded
    return;
  }
  const uint8_t function = HighByte(registers.ax);
  const uint16_t port = registers.dx;
  // Headless before the driver puts the caller's terminal into raw mode, so that
  // closing the console never undoes those modes.
  if (function == fossil::kInit && PortUsesStandardIo(port)) CallerTakesStandardIo();
  fossil_->Interrupt(registers);
  // The cause follows the message the door gives for it, as every detail does.
  if (function == fossil::kInit && registers.ax != fossil::kSignature) {
    pending_note_ = "vanto: " + fossil_->OpenFailure();
  }
  if (function == fossil::kInit && registers.ax == fossil::kSignature) {
    fossil_port_ = port;
    if (fossil_->UsesStandardIo()) CallerTakesStandardIo();
  }
}

}  // namespace vanto
