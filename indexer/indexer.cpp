#include "indexer/indexer.h"

#include <string_view>
#include <vector>

#include "files/diagnostics.h"
#include "files/dos_file.h"
#include "indexer/file_base_walk.h"
#include "indexer/progress_line.h"
#include "platform/program_exit.h"
#include "records/ra_records.h"
#include "terminal/console_utilities.h"

namespace vanto {
namespace {

inline constexpr uint8_t kTitleColour = 11;
inline constexpr uint8_t kTextColour = 7;
inline constexpr uint8_t kTickColour = 10;
inline constexpr uint8_t kFailureColour = 12;
// The gap between the brackets of " [ ]", counted from 1.
inline constexpr uint8_t kCheckColumn = 3;
inline constexpr uint8_t kRaPathRow = 2;
inline constexpr uint8_t kConfigRow = 3;
inline constexpr uint8_t kFileBaseRow = 4;
inline constexpr uint8_t kMessageRow = 6;
inline constexpr uint8_t kEndRow = 8;
inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr std::string_view kTick = "\xFB";

void WriteLine(Platform& platform, std::string_view text) {
  platform.VideoWrite(text);
  platform.VideoWrite(kLineEnd);
}

// Must run first: the title takes row 1, the checks rows 2 to 4 and the rule row 5, and the row
// constants above rely on that.
void DrawScreen(IndexerRun& run) {
  BiosClearScreen(run.term);
  HideCursor(run.term);
  SetForeground(run.platform, kTitleColour);
  WriteLine(run.platform, " VANTO File Indexer");
  SetForeground(run.platform, kTextColour);
  WriteLine(run.platform, " [ ] RA-Path gefunden ");
  WriteLine(run.platform, " [ ] CONFIG.RA gefunden");
  WriteLine(run.platform, " [ ] Filebase gefunden");
  std::string rule(1, '\xAE');
  rule.append(77, '\xAF');
  WriteLine(run.platform, rule);
}

// The "X" in the check's brackets and the message below the rule, then the line that
// says why on standard error. The cursor is shown again, so no way out leaves the
// sysop's terminal without one. Answers the exit status, so a nightly job sees it.
int FailCheck(IndexerRun& run, std::string_view message, const std::string& why, int status) {
  SetForeground(run.platform, kFailureColour);
  run.platform.VideoWrite("X");
  BiosGotoXY(run.term, 1, kMessageRow);
  SetForeground(run.platform, kTextColour);
  run.platform.VideoMessage(message);
  if (!why.empty()) run.platform.DosWriteStandardError(why);
  RestoreCursor(run.term);
  return status;
}

// A check of a file that FileExists has just failed: the DOS error of its open is the
// status (1 when there is none), the line says where it was looked for and why.
int FailFileCheck(IndexerRun& run, std::string_view message, const std::string& path) {
  const int error = run.platform.DosGetExtendedError().error;
  return FailCheck(run, message, LookedForLine(run.platform, kIndexerFileErrors.program, path),
                   error != dos::kOk ? error : 1);
}

// Why the replace of VANTO.IDX failed, for the line after the report; empty when the
// host knows no more than the error.
std::string WhyNotReplaced(Platform& platform, int error) {
  const DosExtendedError why = platform.DosGetExtendedError();
  if (why.error != error) return {};
  if (ReplaceLeftTheOldFile(why)) {
    return WhyDosCallFailed(platform, kIndexerFileErrors.program, why);
  }
  if (why.cause == DosErrorCause::Refused) {
    return "user " + platform.HostUserName() + " may not write it: " + why.reason;
  }
  const std::string known = WhyDosCallFailed(platform, kIndexerFileErrors.program, why);
  return known.empty() ? why.reason : known;
}

// The one line of totals after a walk that ended well.
std::string TotalsLine(Platform& platform, const std::vector<uint8_t>& index,
                       const std::string& path) {
  const size_t areas = index.size() / kAreaStatsSize;
  uint64_t files = 0;
  uint64_t bytes = 0;
  for (size_t area = 0; area < areas; ++area) {
    const AreaStats stats =
        DecodeAreaStats(std::span(index).subspan(area * kAreaStatsSize, kAreaStatsSize));
    files += static_cast<uint32_t>(stats.FileCount);
    bytes += static_cast<uint32_t>(stats.TotalBytes);
  }
  auto counted = [](uint64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
  };
  return std::string(kIndexerFileErrors.program) + ": " + counted(areas, "area", "areas") + ", " +
         counted(files, "file", "files") + ", " + counted(bytes, "byte", "bytes") + " in " +
         FullHostPath(platform, path);
}

// CONFIG.RA's file-base directory, with "\" appended while it stays within its 60
// characters; a file too short to hold the field gives "\".
std::string ReadFileBasePath(IndexerRun& run, const std::string& config_path) {
  DosHandle handle = -1;
  int error = run.platform.DosOpen(config_path, OpenMode::ReadOnly, handle);
  if (error != dos::kOk) IndexerFileError(run, error, config_path, kMessageRow);
  std::vector<uint8_t> bytes(kSystemConfigSize);
  uint32_t got = 0;
  error = run.platform.DosRead(handle, bytes.data(), static_cast<uint32_t>(bytes.size()), got);
  if (error != dos::kOk) {
    // Closed before the report, since nothing after IndexerFileError runs.
    run.platform.DosClose(handle);
    IndexerFileError(run, error, config_path, kMessageRow);
  }
  error = run.platform.DosClose(handle);
  if (error != dos::kOk) IndexerFileError(run, error, config_path, kMessageRow);
  // A short read is accepted here; cutting the buffer to the bytes received keeps its zero padding
  // from being decoded as file content.
  bytes.resize(got);
  std::string path = DecodeSystemConfig(bytes).FileBaseDirectory;
  // The empty test comes first because back() needs a character. A path of 59 characters without
  // the separator grows to 60.
  if ((path.empty() || path.back() != '\\') && path.size() < kConfigFileBaseCapacity) {
    path += '\\';
  }
  return path;
}

}  // namespace

// Keeps the high four bits of the attribute: 0x1F with colour 10 becomes 0x1A.
void SetForeground(Platform& platform, uint8_t colour) {
  platform.VideoSetAttribute(
      static_cast<uint8_t>((platform.VideoAttribute() & 0xF0) | (colour & 0x0F)));
}

void IndexerFileError(IndexerRun& run, int error, const std::string& path, uint8_t row,
                      std::string cause) {
  BiosGotoXY(run.term, 1, row);
  SetForeground(run.platform, kTextColour);
  RestoreCursor(run.term);
  Platform& platform = run.platform;
  platform.VideoMessage(FileErrorReport(kIndexerFileErrors, error, path));
  if (cause.empty()) cause = DosErrorText(error) + ", as user " + platform.HostUserName();
  platform.DosWriteStandardError(std::string(kIndexerFileErrors.program) + ": " +
                                 FullHostPath(platform, path) + ": " + cause);
  throw ProgramExit{error};
}

int RunIndexer(Platform& platform, const std::string& home_directory) {
  IndexerRun run{platform, Terminal{platform}, "", home_directory, ""};
  DrawScreen(run);

  BiosGotoXY(run.term, kCheckColumn, kRaPathRow);
  const std::string ra = platform.DosGetEnvironment("RA").value_or("");
  if (ra.empty()) {
    return FailCheck(run, "\xFE Fehler - Die RA-Environment-Variable muss gesetzt sein",
                     "vantoidx: RA is not set: it names RA's system directory, which holds "
                     "CONFIG.RA",
                     1);
  }
  run.RaDirectory = WithSeparator(ra);
  SetForeground(platform, kTickColour);
  WriteLine(platform, kTick);

  BiosGotoXY(run.term, kCheckColumn, kConfigRow);
  const std::string config_path = run.RaDirectory + "CONFIG.RA";
  if (!FileExists(platform, config_path)) {
    return FailFileCheck(run, "\xFE Fehler - " + run.RaDirectory + "CONFIG.RA existiert nicht",
                         config_path);
  }
  WriteLine(platform, kTick);
  run.FileBasePath = ReadFileBasePath(run, config_path);

  BiosGotoXY(run.term, kCheckColumn, kFileBaseRow);
  const std::string first_header = HeaderFilePath(run.FileBasePath, 1);
  if (!FileExists(platform, first_header)) {
    return FailFileCheck(run, "\xFE Fehler - Die Filebase konnte nicht gefunden werden",
                         first_header);
  }
  platform.VideoWrite(kTick);
  platform.VideoWrite(kLineEnd);
  platform.VideoWrite(kLineEnd);
  SetForeground(platform, kTextColour);
  WriteLine(platform, kProgressHeader);

  const std::vector<uint8_t> index = WalkFileBase(run);
  // The old index stays whole until the new one is complete: a failed or interrupted
  // walk leaves it as it was, and a door reading it keeps the file it opened.
  const std::string index_path = run.HomeDirectory + "VANTO.IDX";
  const int error = platform.DosReplaceFile(index_path, index);
  if (error != dos::kOk) {
    IndexerFileError(run, error, index_path, kEndRow, WhyNotReplaced(platform, error));
  }

  BiosGotoXY(run.term, 1, kEndRow);
  RestoreCursor(run.term);
  platform.DosWriteStandardError(TotalsLine(platform, index, index_path));
  return 0;
}

}  // namespace vanto
