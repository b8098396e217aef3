#include "door/call_log.h"

#include <cstdio>

#include "door/startup.h"
#include "files/diagnostics.h"
#include "files/dos_file.h"

namespace vanto {
namespace {

constexpr int kFirstSignalStatus = 128;

std::string TwoDigits(unsigned value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02u", value % 100);
  return text;
}

std::string Timestamp(const DosDateTime& at) {
  return std::to_string(at.year) + "-" + TwoDigits(at.month) + "-" + TwoDigits(at.day) + " " +
         TwoDigits(at.hour) + ":" + TwoDigits(at.minute) + ":" + TwoDigits(at.second);
}

// The node as the command line gives it, where it is a node number at all.
std::string NodeText(const std::vector<std::string>& arguments) {
  if (arguments.size() < 2) return "-";
  std::optional<uint16_t> node = ParseNodeNumber(arguments[1]);
  return node ? std::to_string(*node) : "-";
}

std::string Quoted(std::string_view text) { return "\"" + LoggableText(text) + "\""; }

// A cause line quotes paths and words of its own: its double quotes become single ones.
std::string QuotedCause(const std::string& cause) {
  std::string text = cause;
  for (char& byte : text)
    if (byte == '"') byte = '\'';
  return cause.empty() ? std::string() : " " + Quoted(text);
}

// The call as it ended: a carrier lost in any wait of the terminal layer (the intro's
// too) counts as such.
CallRecord Ended(const DoorContext& door) {
  CallRecord call = door.call;
  if (door.term.CarrierLost) call.Ending = CallEnding::CarrierLost;
  return call;
}

// How the call ended, with what belongs to that ending.
std::string EndingText(const CallRecord& call, int status) {
  if (status > kFirstSignalStatus) return "signal " + std::to_string(status - kFirstSignalStatus);
  if (status != 0) {
    std::string text = "file-error " + std::to_string(status);
    if (!call.ErrorFile.empty()) text += " " + Quoted(call.ErrorFile) + QuotedCause(call.Cause);
    return text;
  }
  switch (call.Ending) {
    case CallEnding::Enter:
      return "enter";
    case CallEnding::EscEsc:
      return "esc-esc";
    case CallEnding::IdleLimit:
      return "idle-limit";
    case CallEnding::CarrierLost:
      return "carrier-lost";
    case CallEnding::StartUpStopped: {
      std::string_view message = call.StopMessage;
      if (message.starts_with(kErrorPrefix)) message.remove_prefix(kErrorPrefix.size());
      return "start-up " + Quoted(message) + QuotedCause(call.Cause);
    }
    case CallEnding::Running:
      break;
  }
  // The one way out that leaves no record: a line already gone and no keyboard.
  return "no-caller";
}

// The caller's name: from the run, or, when start-up stopped before reading it, from
// EXITINFO.BBS where it is whole; empty when neither tells.
std::string CallerName(DoorContext& door) {
  if (!door.caller.CallerName.empty()) return door.caller.CallerName;
  std::vector<uint8_t> bytes;
  if (TryReadFilePrefix(door.platform, "EXITINFO.BBS", kExitInfoSize, bytes) != dos::kOk ||
      bytes.size() < kExitInfoSize) {
    return {};
  }
  return DecodeExitInfo(bytes).CallerName;
}

}  // namespace

std::string LoggableText(std::string_view text) {
  std::string loggable(text);
  for (char& byte : loggable) {
    const auto value = static_cast<uint8_t>(byte);
    if (value < 0x20 || value == 0x7F || byte == '"') byte = '?';
  }
  return loggable;
}

std::string CallLogLine(const DoorContext& door, const std::vector<std::string>& arguments,
                        int status, const DosDateTime& at, uint32_t seconds) {
  std::string line = Timestamp(at) + " node " + NodeText(arguments) + " " +
                     Quoted(door.caller.CallerName) + " " + EndingText(Ended(door), status);
  if (!door.call.HandedBack.empty()) line += " " + LoggableText(door.call.HandedBack);
  return line + " " + std::to_string(seconds) + "s";
}

void BeginCall(DoorContext& door) { door.call.StartMs = door.platform.BiosTimerMs(); }

void LogCall(DoorContext& door, const std::vector<std::string>& arguments, int status) {
  Platform& platform = door.platform;
  std::optional<std::string> path = platform.DosGetEnvironment("VANTO_LOG");
  if (!path || path->empty()) return;
  door.caller.CallerName = CallerName(door);
  const uint32_t seconds = (platform.BiosTimerMs() - door.call.StartMs) / 1000;
  const std::string line =
      CallLogLine(door, arguments, status, platform.DosGetDateTime(), seconds) + "\n";
  const int error = platform.DosAppendRecord(*path, line);
  if (error == dos::kOk) return;
  const DosExtendedError why = platform.DosGetExtendedError();
  // An unmapped drive and a directory that may not be searched have words of their own
  // (the latter names the user); the log is opened for appending alone, so any other
  // refusal is the host's reason as it stands.
  const bool own_words = why.cause == DosErrorCause::DriveNotMapped ||
                         why.cause == DosErrorCause::DirectoryRefused;
  const std::string reason = own_words ? WhyDosCallFailed(platform, kDoorFileErrors.program, why)
                                       : ReasonOrDosError(error, why);
  const std::string where =
      why.host_path.empty() || why.cause == DosErrorCause::DirectoryRefused ? *path : why.host_path;
  platform.DosWriteStandardError("vanto: the call log " + where + " is not written" +
                                 (own_words ? "" : ", as user " + platform.HostUserName()) + ": " +
                                 reason);
}

}  // namespace vanto
