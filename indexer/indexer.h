// VANTOIDX: walks RA's file database headers, counts the files and bytes of every file
// area and writes one AreaStats record per area into VANTO.IDX in its home directory.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "terminal/terminal.h"

namespace vanto {

// The run-long state of one indexer run. The directories end in "\" (or "/" for the
// home directory) when they are not empty.
struct IndexerRun {
  Platform& platform;
  Terminal term;
  std::string RaDirectory;
  std::string HomeDirectory;
  std::string FileBasePath;
};

// The whole program over the platform: the screen, the three checks, the walk and the
// index. Answers the exit status; a fatal file error ends it with ProgramExit.
int RunIndexer(Platform& platform, const std::string& home_directory);

// The foreground colour changes, the background stays.
void SetForeground(Platform& platform, uint8_t colour);

// A fatal file error on the indexer's screen: the report starts at column 1 of the
// given row in light grey, the cursor is shown again, and the program ends with the
// error's number. Standard error gets the full host path and the cause (by default the
// error's meaning and the user).
[[noreturn]] void IndexerFileError(IndexerRun& run, int error, const std::string& path,
                                   uint8_t row, std::string cause = {});

}  // namespace vanto
