// Reading and writing whole records through the DOS file services, with the fatal
// file-error report on any failure.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vanto {

// The message prefix of the program that reports ("■ Error - " or "■ Fehler - ").
struct FileErrorStyle {
  std::string_view prefix;
  std::string_view wording;  // "File error" / "Dateifehler"
  std::string_view on;       // "on" / "bei"
  std::string_view program;  // names the program's lines on standard error
};
inline constexpr FileErrorStyle kDoorFileErrors{kErrorPrefix, "File error", "on", "vanto"};
inline constexpr FileErrorStyle kIndexerFileErrors{"\xFE Fehler - ", "Dateifehler", "bei",
                                                   "vantoidx"};

// A line for standard error without the "vanto: " that begins it.
std::string WithoutProgramName(std::string_view line, std::string_view program);

// The host path the file layer looks a DOS path up as, when that says more than the
// path itself (not the same text, nor it with "\" read as "/").
std::optional<std::string> HostPathSayingMore(Platform& platform, const std::string& path);

// For standard error, when a message names a DOS path: "vanto: C:\RA\CONFIG.RA is
// /srv/dos/c/RA/CONFIG.RA here"; empty when the host path says no more.
std::string HostPathLine(Platform& platform, std::string_view program, const std::string& path);

// What the host knows of why a DOS call on a path failed, in words for a line after a
// message, made from DOS's extended error right after the call; empty when it knows
// nothing a sysop could act on. program names the one that opens the file: "drive C:
// is not mapped: VANTO_DRIVE_C is not set"; "/srv/ra/CONFIG.RA is there, but vanto
// opens it for writing as well, as user bbs: Permission denied"; "user bbs may not
// search /srv/ra: Permission denied"; for a replace, "no temporary file can be made
// in /srv/ra/MENUS as user bbs (Permission denied)".
std::string WhyDosCallFailed(Platform& platform, std::string_view program,
                             const DosExtendedError& why);

// The line for standard error that says why the DOS call just made failed, beginning
// with the program's name; empty when the host knows nothing a sysop could act on.
std::string WhyLastCallFailedLine(Platform& platform, std::string_view program);

// The lines for standard error after a message that calls path missing, made right
// after the open that failed: why, where the host can tell, else the host path where it
// says more than the path. Each begins with the program's name.
std::vector<std::string> MissingFileLines(Platform& platform, std::string_view program,
                                          const std::string& path);

// The line after a message that calls path missing, made right after the open that
// failed, for a file looked for in one place: why, where the host can tell; else where
// it was looked for and the host's reason ("vanto: looked for EXITINFO.BBS as
// /srv/bbs/node1/EXITINFO.BBS: No such file or directory"). Empty when no open failed.
std::string LookedForLine(Platform& platform, std::string_view program, const std::string& path);

// The host path a DOS path leads to, from the root, for messages read far from the
// current directory.
std::string FullHostPath(Platform& platform, const std::string& path);
// A host directory ready for a name to follow, in the host's own separator: "\" for a
// path written with "\" alone (Windows'), else "/".
std::string WithHostSeparator(std::string directory);

// The fatal file error's one-line report: "■ Error - File error 5 on VANTO.IDX".
std::string FileErrorReport(const FileErrorStyle& style, int error, const std::string& path);

// A replace that failed this way left the old file as it was.
bool ReplaceLeftTheOldFile(const DosExtendedError& why);

// What a DOS error number means, for messages: "access denied (DOS error 5)".
std::string DosErrorText(int error);

// Writes the one-line report naming the error number and the file, then ends the
// program with that number as exit status. Standard error gets, after the report, the
// host path when it says more, and the detail (where in the file, and why); the exit
// carries the file and those lines.
[[noreturn]] void FatalFileError(Platform& platform, const FileErrorStyle& style, int error,
                                 const std::string& path, std::string_view detail = {});

// Whether a file can be opened for reading and writing: a read-only file or a
// directory counts as absent, DIR\NUL as present exactly when DIR is a directory.
bool FileExists(Platform& platform, const std::string& name);

// Everything up to and including the last separator or drive colon; empty otherwise.
std::string DirectoryPart(std::string_view program_path);
// A directory text ends in a separator: "\" is appended unless it already ends in "\"
// or, on the host, "/".
std::string WithSeparator(std::string directory);

// Opens, reads up to max_bytes in one request and closes; 0 or the DOS error.
int TryReadFilePrefix(Platform& platform, const std::string& path, uint32_t max_bytes,
                      std::vector<uint8_t>& bytes, OpenMode mode = OpenMode::ReadOnly);
// Opens, reads up to max_bytes in one request and closes; any failure is fatal.
std::vector<uint8_t> ReadFilePrefix(Platform& platform, const FileErrorStyle& style,
                                    const std::string& path, uint32_t max_bytes,
                                    OpenMode mode = OpenMode::ReadOnly);

// Handle-level helpers that end the program on failure.
DosHandle OpenOrDie(Platform& platform, const FileErrorStyle& style, const std::string& path,
                    OpenMode mode);
uint32_t SizeOrDie(Platform& platform, const FileErrorStyle& style, DosHandle handle,
                   const std::string& path);
// Reads exactly count bytes; fewer is a read error (100).
void ReadExactOrDie(Platform& platform, const FileErrorStyle& style, DosHandle handle,
                    uint8_t* buffer, uint32_t count, const std::string& path);
void SeekOrDie(Platform& platform, const FileErrorStyle& style, DosHandle handle,
               uint32_t offset, const std::string& path);
void CloseOrDie(Platform& platform, const FileErrorStyle& style, DosHandle handle,
                const std::string& path);

// Reads an open file of a kind whose size is bounded: at most limit bytes in all, so a
// device or a pipe in its place (/dev/zero, a FIFO that is fed) cannot keep the program
// reading. A read error is fatal, the file closed first.
struct LimitedFileRead {
  Platform& platform;
  const FileErrorStyle& style;
  DosHandle handle;
  const std::string& path;
  uint32_t limit;
  uint32_t taken = 0;

  // Up to count bytes into buffer; 0 at the end of the file and once limit bytes are taken.
  uint32_t Read(uint8_t* buffer, uint32_t count);
  // Once limit bytes are taken: whether the file holds more (one byte more is read to
  // tell). False before.
  bool GoesOnPastLimit();
  // The line for standard error about a file cut at the limit; what says what was left
  // unread (", more than any ANSI backdrop holds").
  std::string CutLine(std::string_view what) const;
};

}  // namespace vanto
