#include "door/startup.h"

#include <utility>

#include "door/catalogue.h"
#include "door/door_files.h"
#include "door/failed_start.h"
#include "door/find_keys.h"
#include "door/hand_back.h"
#include "door/idle_limit.h"
#include "door/screen_preparation.h"
#include "door/selection_loop.h"
#include "door/settings_reader.h"
#include "door/system_config.h"
#include "door/text_fields.h"
#include "files/diagnostics.h"
#include "files/dos_file.h"
#include "platform/program_exit.h"
#include "terminal/console_utilities.h"
#include "terminal/fossil_requests.h"

namespace vanto {

namespace {

const std::string kError(kErrorPrefix);

// The test of CONFIG.RA, then its menu directory.
void ReadSystemConfig(DoorContext& door) {
  const SystemConfigFile config =
      ReadSystemConfigFile(door.platform, kDoorFileErrors.program, door.paths.RaDirectory);
  switch (config.state) {
    case SystemConfigState::Missing:
      StopWithMessage(door, kError + config.path + " does not exists", config.why);
    case SystemConfigState::Unreadable:
      FatalFileError(door.platform, kDoorFileErrors, config.error, config.path);
    case SystemConfigState::Read:
      break;
  }
  door.paths.MenuPath = MenuPathOf(config.record);
}

ModemRecord ReadModemRecord(DoorContext& door, const std::string& name) {
  return DecodeModemRecord(ReadFilePrefix(door.platform, kDoorFileErrors, name, kModemRecordSize));
}

void ReadCallerState(DoorContext& door) {
  const std::string name = "EXITINFO.BBS";
  // The name has no directory, so it is taken from the current one, the node's directory the door
  // starts in.
  DosHandle handle = OpenOrDie(door.platform, kDoorFileErrors, name, OpenMode::ReadOnly);
  std::vector<uint8_t> bytes(kExitInfoSize);
  // A shorter file is a read error: the record must be whole.
  ReadExactOrDie(door.platform, kDoorFileErrors, handle, bytes.data(), kExitInfoSize, name);
  CloseOrDie(door.platform, kDoorFileErrors, handle, name);
  door.caller = DecodeExitInfo(bytes);
}

void RequireFile(DoorContext& door, const std::string& name, std::string_view message_tail) {
  if (FileExists(door.platform, name)) return;
  StopWithMessage(door, kError + name + std::string(message_tail),
                  MissingFileLines(door.platform, kDoorFileErrors.program, name));
}

// An empty menu name makes the menu's test look for ".MNU": the message is the test's,
// the line after it says which line of VANTO.CFG is empty.
void RequireMenuName(DoorContext& door) {
  if (!MenuNameOf(door.settings, door.Kind).empty()) return;
  const std::string menu = door.paths.MenuPath + ".MNU";
  StopWithMessage(door, kError + menu + " does not exist",
                  {std::string(kDoorFileErrors.program) + ": " +
                   EmptyMenuNameText(door.platform, door.paths.HomeDirectory, door.Kind)});
}

// VANTO_CHARSET<n> knows two values; anything else leaves the line in CP437, and the
// sysop is told so, as of every other setting.
void NoteUnknownCharset(DoorContext& door, uint8_t port) {
  const std::string name = "VANTO_CHARSET" + std::to_string(port);
  const std::optional<std::string> value = door.platform.DosGetEnvironment(name);
  if (!value || value->empty()) return;
  const std::string lower = AsciiLowerCase(*value);
  if (lower == "cp437" || lower == "utf8" || lower == "utf-8") return;
  door.platform.DosWriteStandardError("vanto: " + name + "=\"" + *value +
                                      "\" is neither \"cp437\" nor \"utf8\"; the caller's line "
                                      "carries CP437");
}

// For a message that names no directory: where the open that FileExists just made
// looked, and why it failed.
void NoteWhyNotOpened(DoorContext& door, const std::string& name, std::vector<std::string>& lines) {
  std::string why = LookedForLine(door.platform, kDoorFileErrors.program, name);
  if (!why.empty()) lines.push_back(std::move(why));
}

// VANTO.IDX is used only when it holds exactly one record per FILES.RA record.
void OpenStatsIndex(DoorContext& door) {
  const std::string path = door.paths.HomeDirectory + "VANTO.IDX";
  if (door.Kind != CatalogueKind::FileAreas || !DoorFileUsable(door, path, "no statistics line")) {
    return;
  }
  door.StatsIndex = OpenOrDie(door.platform, kDoorFileErrors, path, OpenMode::ReadOnly);
  uint32_t size = SizeOrDie(door.platform, kDoorFileErrors, door.StatsIndex, path);
  if (size / kAreaStatsSize != door.catalogue.FilesRecordCount) {
    CloseOrDie(door.platform, kDoorFileErrors, door.StatsIndex, path);
    door.StatsIndex = -1;
    auto records = [](uint32_t count) {
      return std::to_string(count) + (count == 1 ? " record" : " records");
    };
    door.platform.DosWriteStandardError(
        std::string(kDoorFileErrors.program) + ": " + FullHostPath(door.platform, path) +
        " holds " + records(size / static_cast<uint32_t>(kAreaStatsSize)) + " and FILES.RA " +
        records(door.catalogue.FilesRecordCount) +
        ": the door uses it only when they match, so no statistics line (run vantoidx)");
  }
}

// The call log names a fatal file error's file and cause.
void NoteFileError(DoorContext& door, const ProgramExit& exit) {
  if (exit.file.empty()) return;
  door.call.ErrorFile = exit.file;
  door.call.Cause = exit.cause;
}

std::string EndedText(int status) {
  return "the door was ended by signal " + std::to_string(status - kSignalStatusBase);
}

// The wait's own stop: no caller on the line and no keyboard (neither a hang-up, which
// the carrier's stop records, nor any other way out, which records itself).
bool NobodyWasThere(const DoorContext& door) {
  return door.call.Ending == CallEnding::Running && !door.term.CarrierLost;
}

// The door ends before the caller chose, with the caller still on: the BBS goes on to
// the node menu, which gets this caller's own area as ESC ESC gives it, never the
// previous caller's pick. The status stays the one the door ends with.
void HandBackOnTheWayOut(DoorContext& door, const std::string& happened) {
  try {
    HandBackOwnArea(door);
  } catch (const ProgramExit&) {
    // The hand-back's report is out; a file error does not take the ending's place.
    door.platform.DosWriteStandardError(std::string(kDoorFileErrors.program) + ": " + happened +
                                        ", and the node menu could not get this caller's own "
                                        "area (the lines above say why)");
    return;
  }
  door.platform.DosWriteStandardError(
      std::string(kDoorFileErrors.program) + ": " + happened + ", so record 2 of " +
      FullHostPath(door.platform, NodeMenuPath(door.paths, door.NodeNumber)) +
      " names this caller's own area, as ESC ESC would: \"" + door.call.HandedBack + "\"");
}

}  // namespace

void StopWithMessage(DoorContext& door, std::string_view text,
                     const std::vector<std::string>& details) {
  door.call.Ending = CallEnding::StartUpStopped;
  door.call.StopMessage = text;
  door.platform.VideoMessage(text);
  for (const std::string& detail : details) {
    door.platform.DosWriteStandardError(detail);
    if (!door.call.Cause.empty()) door.call.Cause += "; ";
    door.call.Cause += WithoutProgramName(detail, kDoorFileErrors.program);
  }
  throw ProgramExit{0};
}

std::optional<uint16_t> ParseNodeNumber(std::string_view argument) {
  std::optional<int64_t> value = ParseInteger(argument);
  // Checked before the value is narrowed to 16 bits, where 65536 would become node 0 and -1 node
  // 65535.
  if (!value || *value < 0 || *value > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(*value);
}

uint16_t MapLineSpeed(int32_t speed) {
  // Rounds up to the next of three speeds and stops at the highest: 2400 gives 9600, 14400 gives
  // 19200, 57600 gives 38400. Zero or less gives 9600.
  if (speed <= 9600) return 9600;
  if (speed <= 19200) return 19200;
  return 38400;
}

void StartUp(DoorContext& door, const std::vector<std::string>& arguments) {
  Platform& platform = door.platform;
  SystemPaths& paths = door.paths;

  paths.HomeDirectory = arguments.empty() ? std::string() : DirectoryPart(arguments[0]);
  // First of all, so that a line about a setting comes before any stop's message.
  ReadHandBackForm(door);
  ReadIdleLimit(door);
  ReadFindSetting(door);

  std::optional<std::string> ra = platform.DosGetEnvironment("RA");
  if (!ra || ra->empty()) StopWithMessage(door, kError + "RA system environment variable not set.");
  paths.RaDirectory = WithSeparator(*ra);

  ReadSystemConfig(door);

  std::optional<uint16_t> node;
  if (arguments.size() >= 2) node = ParseNodeNumber(arguments[1]);
  if (!node) {
    const std::string range = "a number from 0 to 65535, decimal or \"$\" and hexadecimal digits";
    StopWithMessage(door, kError + "Syntax:  VANTO <node> [<message?>]",
                    {arguments.size() < 2
                         ? "vanto: no node number: the first argument is the node, " + range
                         : "vanto: node \"" + arguments[1] + "\" is not " + range});
  }
  door.NodeNumber = *node;
  door.NodeMenuKnown = true;

  std::string modem = "MODEM.RA";
  if (!FileExists(platform, modem)) {
    std::vector<std::string> why;
    const bool node_copy_refused = platform.DosGetExtendedError().cause != DosErrorCause::NotFound;
    NoteWhyNotOpened(door, modem, why);
    modem = paths.RaDirectory + "MODEM.RA";
    if (!FileExists(platform, modem)) {
      NoteWhyNotOpened(door, modem, why);
      StopWithMessage(door, kError + "MODEM.RA does not exist", why);
    }
    // The node's own copy is there but cannot be used: RA's port byte may be another.
    if (node_copy_refused && !why.empty()) {
      platform.DosWriteStandardError(why.front() + "; the door reads " +
                                     FullHostPath(platform, modem) + " instead");
    }
  }
  ModemRecord modem_record = ReadModemRecord(door, modem);
  door.SerialPort.reset();
  if (modem_record.Port != 0) door.SerialPort = static_cast<uint8_t>(modem_record.Port - 1);
  door.LineSpeed = MapLineSpeed(modem_record.Speed);

  if (!door.SerialPort) {
    door.term.OutputMode = kOutputLocalOnly;
  } else {
    NoteUnknownCharset(door, *door.SerialPort);
    if (!FossilInit(door.term, *door.SerialPort, door.LineSpeed))
      StopWithMessage(door, kError + "Could not init Fossil at " + std::to_string(*door.SerialPort + 1));
    door.term.OutputMode = FossilCarrier(door.term) ? kOutputBoth : kOutputLocalOnly;
  }

  door.DescriptionsEnabled = FileExists(platform, paths.HomeDirectory + "DESCRIPT\\NUL");
  door.Kind = arguments.size() >= 3 ? CatalogueKind::MessageAreas : CatalogueKind::FileAreas;

  if (!FileExists(platform, "EXITINFO.BBS")) {
    std::vector<std::string> why;
    NoteWhyNotOpened(door, "EXITINFO.BBS", why);
    StopWithMessage(door, kError + "EXITINFO.BBS does not exist", why);
  }
  RequireFile(door, paths.HomeDirectory + "VANTO.CFG", " does not exist");

  ReadDoorSettings(door);
  door.SettingsRead = true;
  ReadColourTable(door);

  if (!AnsiDriverPresent(door.term)) StopWithMessage(door, kError + "No ANSi-Driver installed");

  RequireFile(door, NodeMenuPath(paths, door.NodeNumber), " does not exist");
  RequireMenuName(door);
  if (door.Kind == CatalogueKind::FileAreas) {
    RequireFile(door, paths.MenuPath + door.settings.FileMenuName + ".MNU", " does not exist");
    RequireFile(door, paths.RaDirectory + "FGROUPS.RA", " does not exist");
    RequireFile(door, paths.RaDirectory + "FILES.RA", " does not exist");
  } else {
    RequireFile(door, paths.MenuPath + door.settings.MessageMenuName + ".MNU", " does not exist");
    RequireFile(door, paths.RaDirectory + "MGROUPS.RA", " does not exist");
    RequireFile(door, paths.RaDirectory + "MESSAGES.RA", " does not exist");
  }

  ReadCallerState(door);
  BuildCatalogue(door);
  OpenStatsIndex(door);

  HideCursor(door.term);
  SetCharWidth(door.term, 8);
}

void ShutDown(DoorContext& door) {
  ReleaseCatalogue(door);
  if (StatsIndexOpen(door)) {
    CloseOrDie(door.platform, kDoorFileErrors, door.StatsIndex,
               door.paths.HomeDirectory + "VANTO.IDX");
    door.StatsIndex = -1;
  }
  // The last screen reaches the driver before its release drains the line.
  ExitScreen(door);
  if (door.SerialPort) FossilDeinit(door.term);
}

int RunDoor(DoorContext& door, const std::vector<std::string>& arguments) {
  // The CON device is opened once and stays open for the run; the ANSI picture reaches
  // it through Platform::ConWrite, and DOS (here the host) releases it at the end.
  int error = door.platform.DosOpen("CON", OpenMode::ReadWrite, door.ConsoleDevice);
  if (error != dos::kOk) FatalFileError(door.platform, kDoorFileErrors, error, "CON");
  try {
    StartUp(door, arguments);
  } catch (const ProgramExit& exit) {
    NoteFileError(door, exit);
    // A failed test, a fatal file error or a termination request; a hang-up's end
    // hands nothing back.
    if (exit.status < kSignalStatusBase) ForgetPreviousPick(door);
    if (IsTerminationRequest(exit.status)) {
      ForgetPreviousPick(door, EndedText(exit.status) + " in its start-up");
    }
    throw;
  }
  try {
    PrepareScreen(door);
    RunSelectionLoop(door);
  } catch (const ProgramExit& exit) {
    NoteFileError(door, exit);
    if (IsTerminationRequest(exit.status)) {
      HandBackOnTheWayOut(door, EndedText(exit.status));
    } else if (exit.status == 0 && NobodyWasThere(door)) {
      HandBackOnTheWayOut(door, "nobody is there to press a key");
    }
    throw;
  }
  ShutDown(door);
  return 0;
}

}  // namespace vanto
