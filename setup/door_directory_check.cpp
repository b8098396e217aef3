/*
 * Checks what the door will find when it starts and prints a line for each finding: its own files,
 * the descriptions, the directory vantoidx writes to, and the node's files. The path goes on from
 * MODEM.RA to the port byte in it, from there to the VANTO_PORT variable, and perhaps to a
 * DOOR32.SYS that the variable names. Findings that count against the set-up clear one shared
 * flag, which becomes the result; an absent optional file is only mentioned. Serial lines and
 * handed handles are described from their text and not opened.
 */
#include "setup/door_directory_check.h"

#include <optional>
#include <string_view>
#include <vector>

#include "door/descriptions.h"
#include "door/door_files.h"
#include "door/settings_reader.h"
#include "files/diagnostics.h"
#include "files/dos_file.h"
#include "platform/program_exit.h"
#include "records/door32_sys.h"
#include "records/ra_records.h"
#include "setup/node_menus.h"

namespace vanto {
namespace {

// The caller's lines the door takes on this host, in the door's own words.
struct UnsetPort {
  const char* device;
  // Number of the device that port 0 stands for: port 2 unset means COM3 on Windows and /dev/ttyS2
  // elsewhere.
  int first;
  const char* means;
};
#ifdef _WIN32
constexpr const char* kPortForms = "not COM<n>, \\\\.\\COM<n>, fd:<handle>, telnet:<handle> or door32:<path>";
constexpr UnsetPort kUnsetPort{"COM", 1, "not set, so the door opens this COM port (not opened here)"};
constexpr bool kStdioLine = false;
// The most digits accepted after "fd:" or "telnet:"; a longer number is reported as a wrong form.
constexpr size_t kHandleDigits = 20;
constexpr const char* kHandedLine = "a socket handle the BBS hands the door; not open here to check";
constexpr const char* kSerialLine = "a COM port, which the door opens (not opened here)";
// "COM3" or "\\.\COM3", as the door opens them.
bool IsSerialName(std::string_view text) {
  if (text.starts_with("\\\\.\\")) text.remove_prefix(4);
  // Setting bit 20h turns capitals into small letters, so "com3" and "Com3" pass as well. The
  // length test comes first and guarantees the three letters and at least one more character.
  if (text.size() < 4 || (text[0] | 0x20) != 'c' || (text[1] | 0x20) != 'o' || (text[2] | 0x20) != 'm') return false;
  text.remove_prefix(3);
  // At most three digits are let through, so std::stoi can neither throw nor overflow. "COM255"
  // passes, "COM0" and "COM256" fail the range below.
  if (text.size() > 3 || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const int number = std::stoi(std::string(text));
  return number >= 1 && number <= 255;
}
#else
constexpr const char* kPortForms = "not a path, stdio, fd:<k>, telnet:<k> or door32:<path>";
constexpr UnsetPort kUnsetPort{"/dev/ttyS", 0, "not set, so the door opens this serial device (not opened here)"};
constexpr bool kStdioLine = true;
constexpr size_t kHandleDigits = 9;
constexpr const char* kHandedLine = "a descriptor the BBS hands the door; not open here to check";
constexpr const char* kSerialLine = "a serial device or pty, which the door opens (not opened here)";
// Any text that is not empty may be a device path here, so the caller has to try the forms with a
// prefix first.
bool IsSerialName(std::string_view text) { return !text.empty(); }
#endif

constexpr std::string_view kDoor = "the door";

std::string ShortRecord(size_t size, size_t record) {
  return std::to_string(size) + (size == 1 ? " byte" : " bytes") + ", fewer than its record's " +
         std::to_string(record);
}

std::string Records(uint32_t count) {
  return std::to_string(count) + (count == 1 ? " record" : " records");
}

// Whole records of an RA file, or nothing when it cannot be read.
std::optional<uint32_t> RecordsOf(Platform& platform, const std::string& path, size_t record_size) {
  DosHandle handle = -1;
  if (platform.DosOpen(path, OpenMode::ReadOnly, handle) != dos::kOk) return std::nullopt;
  uint32_t size = 0;
  const int error = platform.DosFileSize(handle, size);
  // Closed before the error is looked at, so that a failed size query does not leave the handle
  // open.
  platform.DosClose(handle);
  if (error != dos::kOk) return std::nullopt;
  // The division drops a last, incomplete record. An empty file gives 0, which is a count and
  // differs from the nothing returned for a file that cannot be read.
  return size / static_cast<uint32_t>(record_size);
}

// Why the door cannot use a file that is there, and what that costs.
std::string NotUsable(Platform& platform, const std::string& path, const DoorFileCheck& check,
                      std::string_view means) {
  // The order of the cases matters. A refused file is tried again for reading alone: if that
  // works, the missing right is the one to write, and the reason says so. Only when that fails too
  // is the user said to have no access at all.
  std::string why;
  DosHandle handle = -1;
  if (check.state == DoorFileState::Device) {
    why = "a device or a pipe, not a file";
  } else if (check.error.cause == DosErrorCause::Refused &&
             platform.DosOpen(path, OpenMode::ReadOnly, handle) == dos::kOk) {
    // The open was only a trial, so the handle is given back at once.
    platform.DosClose(handle);
    why = "read-only for user " + platform.HostUserName() + " (" + check.error.reason +
          "): the door opens it for writing as well";
  } else if (check.error.cause == DosErrorCause::Refused) {
    why = "user " + platform.HostUserName() + " may not open it (" + check.error.reason + ")";
  } else {
    why = WhyDosCallFailed(platform, kDoor, check.error);
    // WhyDosCallFailed can come back empty; the reason or DOS error is used then, so that the line
    // still gives a cause.
    if (why.empty()) why = ReasonOrDosError(check.error.error, check.error);
  }
  return why + ", so it counts as absent: " + std::string(means);
}

// One run of the check. It holds references, so the platform and the output must outlive it, and
// its methods share nothing but these and the ready flag.
struct DirectoryCheck {
  Platform& platform;
  const MenuOutput& output;
  // Starts true and is only ever cleared, so one failure anywhere decides the result whatever is
  // checked later.
  bool ready = true;

  void Line(std::string_view label, const std::string& shown, const std::string& text) {
    output.out(std::string(label) + ": " + shown + ": " + text);
  }
  void Failed(std::string_view label, const std::string& shown, const std::string& text) {
    Line(label, shown, text);
    ready = false;
  }

  // An optional file: a line unless it is usable, which the caller then says more of.
  bool Optional(std::string_view label, const std::string& path, std::string_view means) {
    const DoorFileCheck check = CheckDoorFile(platform, kDoor, path);
    if (check.state == DoorFileState::Usable) return true;
    if (check.state == DoorFileState::Absent) {
      // Absence goes through Line and leaves ready alone, as the door can do without the file. A
      // file that is there but cannot be used goes through Failed below.
      Line(label, path, "absent: " + std::string(means));
    } else {
      Failed(label, path, NotUsable(platform, path, check, means));
    }
    return false;
  }

  void Colours(const std::string& home) {
    const std::string path = home + "VANTO.COL";
    if (!Optional("VANTO.COL", path, "the default colours")) return;
    // A context made just for this trial: the colour table is read by the door's own reader, so a
    // file that passes here is one the door accepts. The reader reports a bad file by throwing
    // ProgramExit, which is caught so that the remaining checks still run.
    DoorContext door(platform);
    door.paths.HomeDirectory = home;
    try {
      ReadColourTable(door, kMenuFileErrors);
    } catch (const ProgramExit& exit) {
      if (exit.status > 128) throw;  // a signal passes on
      return Failed("VANTO.COL", path, "cannot be read (the lines above say why): the door "
                                       "ends with this file error");
    }
    Line("VANTO.COL", path, "ok");
  }

  void Index(const std::string& home, const std::string& ra_directory) {
    const std::string path = home + "VANTO.IDX";
    if (!Optional("VANTO.IDX", path, "no statistics line (vantoidx writes it)")) return;
    const std::optional<uint32_t> index = RecordsOf(platform, path, kAreaStatsSize);
    const std::optional<uint32_t> areas =
        RecordsOf(platform, ra_directory + "FILES.RA", kFileAreaRecordSize);
    if (!index) return Failed("VANTO.IDX", path, "cannot be read");
    // Without FILES.RA there is nothing to compare with. That says nothing against the index
    // itself, so the line stays "ok" and ready is kept.
    if (!areas) {
      return Line("VANTO.IDX", path, "ok, " + Records(*index) + "; FILES.RA cannot be read to "
                                     "compare them");
    }
    // The counts must be equal, not merely large enough: an index of 40 records beside 41 areas is
    // reported as unusable.
    if (*index != *areas) {
      return Failed("VANTO.IDX", path, "holds " + Records(*index) + " and FILES.RA " +
                                           Records(*areas) + ": the door uses it only when they "
                                           "match, so no statistics line (run vantoidx)");
    }
    Line("VANTO.IDX", path, "ok, " + Records(*index) + ", one for each record of FILES.RA");
  }

  // Every description the door could look for: one per record of RA's group and area
  // files.
  void Descriptions(const std::string& home, const std::string& ra_directory) {
    const std::string directory = home + "DESCRIPT";
    // DOS finds the device NUL in every directory that exists, so this name tests for the
    // directory itself.
    if (!FileExists(platform, directory + "\\NUL")) {
      // Fetched straight after the failed test, since the extended error describes the latest DOS
      // call and another call could replace it.
      const DosExtendedError why = platform.DosGetExtendedError();
      if (why.cause == DosErrorCause::NotFound) {
        return Line("DESCRIPT", directory, "absent: no description panel");
      }
      const std::string text = WhyDosCallFailed(platform, kDoor, why);
      return Failed("DESCRIPT", directory, (text.empty() ? why.reason : text) +
                                               ", so the door shows no description panel");
    }
    SystemPaths paths;
    paths.HomeDirectory = home;
    const struct {
      std::string_view prefix, file;
      size_t record_size;
    } kinds[] = {{"FG", "FGROUPS.RA", kGroupRecordSize},
                 {"FA", "FILES.RA", kFileAreaRecordSize},
                 {"MG", "MGROUPS.RA", kGroupRecordSize},
                 {"MA", "MESSAGES.RA", kMessageAreaRecordSize}};
    uint32_t usable = 0;
    // Collected during the loop and printed after it, so that the summary line with the count
    // comes first.
    std::vector<std::string> unusable;
    for (const auto& kind : kinds) {
      // An RA file that cannot be read counts as 0 records, so its kind is passed over without a
      // line.
      const uint32_t count =
          RecordsOf(platform, ra_directory + std::string(kind.file), kind.record_size).value_or(0);
      // The number is wider than the 16 bits a description's name takes: the loop can end after
      // 65535, and the cast below loses nothing.
      for (uint32_t number = 1; number <= count && number <= UINT16_MAX; ++number) {
        const std::string path =
            DescriptionPath(paths, kind.prefix, static_cast<uint16_t>(number));
        const DoorFileCheck check = CheckDoorFile(platform, kDoor, path);
        // An absent description is neither counted nor reported, because a group or area need not
        // have one.
        if (check.state == DoorFileState::Usable) ++usable;
        if (check.state == DoorFileState::Unusable || check.state == DoorFileState::Device) {
          unusable.push_back(path + ": " + NotUsable(platform, path, check, "a blank panel"));
        }
      }
    }
    Line("DESCRIPT", directory, "ok, " + std::to_string(usable) + " of its descriptions belong "
                                "to a group or area of RA's files");
    for (const std::string& line : unusable) {
      output.out("DESCRIPT: " + line);
      ready = false;
    }
  }

  void DoorDirectory(const std::string& home) {
    const std::string shown = home.empty() ? "." : home;
    const MenuDirectoryCheck check = CheckMenuDirectory(platform, home.empty() ? "." : home);
    // A full file system is tested first: can_make is true in that case as well, and the next test
    // would call the directory ok.
    if (check.can_make && check.full) {
      return Failed("door directory", shown, "its file system is full (no free blocks): "
                                             "vantoidx cannot write VANTO.IDX there");
    }
    if (check.can_make) {
      return Line("door directory", shown, "ok, vantoidx can replace VANTO.IDX there");
    }
    // The program named is vantoidx and not the door, because it is the one that has to write
    // here.
    const std::string why = WhyDosCallFailed(platform, "vantoidx", check.why);
    Failed("door directory", shown, (why.empty() ? check.why.reason : why) +
                                        ": vantoidx cannot write VANTO.IDX there");
  }

  // MODEM.RA as the door reads it: its port byte and the line that port names.
  void Modem(const std::string& path, const std::string& shown) {
    std::vector<uint8_t> bytes;
    const int error = TryReadFilePrefix(platform, path, kModemRecordSize, bytes);
    if (error != dos::kOk) return Failed("MODEM.RA", shown, "cannot be read: " + DosErrorText(error));
    const ModemRecord modem = DecodeModemRecord(bytes);
    // Made before the length is judged, because the message about a short record quotes the port
    // byte too.
    const std::string port_byte = "port byte " + std::to_string(modem.Port);
    if (bytes.size() < kModemRecordSize) {
      return Failed("MODEM.RA", shown,
                    ShortRecord(bytes.size(), kModemRecordSize) + ": the door reads " + port_byte +
                        " from what is there");
    }
    // Port 0 has to leave here, since the lines below subtract 1 from it.
    if (modem.Port == 0) {
      return Line("MODEM.RA", shown, "ok, port byte 0: the door runs locally, with no caller's line");
    }
    Line("MODEM.RA", shown, "ok, " + port_byte + ": FOSSIL port " + std::to_string(modem.Port - 1));
    // The port byte counts from 1 and the variables from 0: byte 3 is FOSSIL port 2 and leads to
    // VANTO_PORT2.
    Port(static_cast<uint8_t>(modem.Port - 1));
  }

  // The caller's line that VANTO_PORT<n> names, as far as it can be told without opening
  // it: a serial line opened and closed here would drop a caller on it.
  void Port(uint8_t port) {
    const std::string variable = "VANTO_PORT" + std::to_string(port);
    const std::optional<std::string> value = platform.DosGetEnvironment(variable);
    const std::string label = variable;
    // The message counts from 1 again, so a bad VANTO_PORT2 is announced as "Could not init Fossil
    // at 3".
    const std::string stops =
        ": the door stops with \"Could not init Fossil at " + std::to_string(port + 1) + "\"";
    // An unset variable is no failure: the door falls back to the device with the port's number.
    if (!value) return Line(label, kUnsetPort.device + std::to_string(port + kUnsetPort.first), kUnsetPort.means);
    const std::string named = variable + "=" + *value;
    const std::string_view text = *value;
    auto digits = [](std::string_view number) {
      return !number.empty() && number.size() <= kHandleDigits &&
             number.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // On Windows this test is off, and "stdio" goes on to fail as a serial name.
    if (kStdioLine && text == "stdio") return Line(label, named, "ok, the caller on standard input and output");
    // A matching prefix settles the matter here. "fd:x" must fail on its number and not reach
    // IsSerialName, which outside Windows would take it for a device path.
    for (std::string_view prefix : {std::string_view("fd:"), std::string_view("telnet:")}) {
      if (!text.starts_with(prefix)) continue;
      if (!digits(text.substr(prefix.size()))) return Failed(label, named, std::string(kPortForms) + stops);
      return Line(label, named, kHandedLine);
    }
    // The 7 characters of "door32:" are cut off; what is left is the path, and it may be empty.
    if (text.starts_with("door32:")) return Door32(label, named, port, std::string(text.substr(7)));
    if (!IsSerialName(text)) return Failed(label, named, std::string(kPortForms) + stops);
    Line(label, named, kSerialLine);
  }

  // A DOOR32.SYS read as the door reads it, from the current directory.
  void Door32(const std::string& label, const std::string& named, uint8_t port,
              const std::string& file) {
    const std::string stops =
        ": the door stops with \"Could not init Fossil at " + std::to_string(port + 1) + "\"";
    if (file.empty()) return Failed(label, named, std::string(kPortForms) + stops);
    std::vector<uint8_t> bytes;
    const int error = TryReadFilePrefix(platform, file, kDoor32ReadLimit, bytes);
    if (error != dos::kOk) {
      // Taken before the current directory is asked for, so that it still describes the failed
      // read.
      const DosExtendedError why = platform.DosGetExtendedError();
      const std::string cause = ReasonOrDosError(error, why);
      return Failed(label, named,
                    Door32UnreadableReason(file, cause, platform.DosGetCurrentDirectory()) + stops);
    }
    const Door32Reading reading =
        ParseDoor32Sys(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), file);
    // No line means that the text could not be used, and failure then holds the reason to print.
    if (!reading.line) return Failed(label, named, reading.failure + stops);
    switch (reading.line->kind) {
      case Door32LineKind::Local:
        return Line(label, named, "ok, " + file + " line 1: 0, a local call with no caller's line");
      case Door32LineKind::Serial:
      case Door32LineKind::Telnet:
        // Serial and telnet lines differ only in the wording. The handle is shown but not tried,
        // as it belongs to the process that the BBS starts.
        return Line(label, named, "ok, " + file + " line 1: " +
                                      (reading.line->kind == Door32LineKind::Serial ? "1, serial"
                                                                                     : "2, telnet") +
                                      ", line 2: handle " + std::to_string(reading.line->handle) +
                                      ", which the BBS hands the door");
    }
  }

  // Where the BBS starts the door: the current directory, which the check shares.
  void NodeFiles(const std::string& ra_directory) {
    const std::string exitinfo = FullHostPath(platform, "EXITINFO.BBS") +
                                 " (the current directory, the only one the door looks in)";
    // Kept for the end of the method, where its state tells a node directory from the door's own.
    const DoorFileCheck caller = CheckDoorFile(platform, kDoor, "EXITINFO.BBS");
    switch (caller.state) {
      case DoorFileState::Usable: {
        // The door reads the record whole; a shorter file is its read error.
        std::vector<uint8_t> bytes;
        // CheckDoorFile says only whether the file can be used, so the length is found by reading
        // up to one whole record.
        const int error = TryReadFilePrefix(platform, "EXITINFO.BBS", kExitInfoSize, bytes);
        if (error != dos::kOk) {
          Failed("EXITINFO.BBS", exitinfo, "cannot be read: " + DosErrorText(error));
        } else if (bytes.size() < kExitInfoSize) {
          Failed("EXITINFO.BBS", exitinfo,
                 ShortRecord(bytes.size(), kExitInfoSize) +
                     ": the door stops with \"File error 100 on EXITINFO.BBS\"");
        } else {
          Line("EXITINFO.BBS", exitinfo, "ok");
        }
        break;
      }
      case DoorFileState::Absent:
        // Not a failure: between calls, or outside a node directory, the file is expected to be
        // missing.
        Line("EXITINFO.BBS", exitinfo, "absent: the BBS writes it there for each call, and "
                                       "the door stops without it");
        break;
      default:
        // Takes in both a file that cannot be opened as the door needs it and a device or pipe of
        // that name.
        Failed("EXITINFO.BBS", exitinfo,
               NotUsable(platform, "EXITINFO.BBS", caller, "the door stops"));
    }

    const std::string here = FullHostPath(platform, "MODEM.RA") + " (the current directory)";
    const DoorFileCheck local = CheckDoorFile(platform, kDoor, "MODEM.RA");
    // The node's own MODEM.RA wins; RA's copy is not looked at once this one is usable.
    if (local.state == DoorFileState::Usable) return Modem("MODEM.RA", here);
    if (local.state != DoorFileState::Absent) {
      // Line and not Failed, because the door goes on to RA's copy. Whether that one serves is
      // decided below.
      Line("MODEM.RA", here, NotUsable(platform, "MODEM.RA", local, "the door reads RA's"));
    }
    const std::string path = ra_directory + "MODEM.RA";
    const std::string shown = Named(platform, path) + " (RA's directory)";
    const DoorFileCheck ra = CheckDoorFile(platform, kDoor, path);
    if (ra.state == DoorFileState::Usable) return Modem(path, shown);
    // Without EXITINFO.BBS this is no node directory (the check runs in the door's, as
    // the set-up does): a node's own MODEM.RA comes first, so RA's is needed only by a
    // node without one.
    if (caller.state == DoorFileState::Absent) {
      return Line("MODEM.RA", shown,
                  (ra.state == DoorFileState::Absent
                       ? std::string("absent")
                       : NotUsable(platform, path, ra, "the door stops")) +
                      " on a node without a MODEM.RA of its own (run the check in a node "
                      "directory to see what the door reads there)");
    }
    // Reached only when EXITINFO.BBS is present, usable or not, and neither MODEM.RA can be used.
    // In a node directory that stops the door, so it clears ready.
    Failed("MODEM.RA", shown, ra.state == DoorFileState::Absent
                                  ? "absent, and none in the current directory: the door stops"
                                  : NotUsable(platform, path, ra, "the door stops"));
  }
};

}  // namespace

// Both directories are put directly in front of file names, so each must end in its separator or
// be empty, which means the current directory. The checks do not depend on one another, and a
// failure in one does not keep the next from running.
bool CheckDoorDirectory(Platform& platform, const std::string& home,
                        const std::string& ra_directory, const MenuOutput& output) {
  DirectoryCheck check{platform, output};
  check.Colours(home);
  // Only the presence and the access of the backdrop are checked; its contents are not looked at.
  if (check.Optional("VANTO.ANS", home + "VANTO.ANS", "no backdrop")) {
    check.Line("VANTO.ANS", home + "VANTO.ANS", "ok");
  }
  check.Index(home, ra_directory);
  check.Descriptions(home, ra_directory);
  check.DoorDirectory(home);
  check.NodeFiles(ra_directory);
  return check.ready;
}

}  // namespace vanto
