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

// The fatal file error's one-line report: "■ Error - File error 5 on VANTO.IDX".
std::string FileErrorReport(const FileErrorStyle& style, int error, const std::string& path);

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
