// A door set up as a new sysop sets it up: the examples' own files (layout, colours,
// backdrop, descriptions) over a catalogue of eight groups of up to twenty areas, each
// group and area with a description of its own and the areas with an index for the
// statistics line. The caller stands in the first group and area, on FOSSIL port 0.
#pragma once

#include "support/ra_writer.h"

namespace vanto::testing {

// examples is the source tree's examples/ folder.
void WriteExampleDoor(RaInstallation& bbs, const std::filesystem::path& examples);

}  // namespace vanto::testing
