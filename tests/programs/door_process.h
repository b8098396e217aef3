// Runs the real door against an RA installation written by the test, headless, with
// pipes; the installation's files can be changed between runs.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/process_runner.h"
#include "support/ra_writer.h"

namespace vanto::testing {

struct DoorRun {
  TempDir temp;
  RaInstallation bbs{temp.path()};
  std::map<std::string, std::string> environment;

  DoorRun() {
    environment["RA"] = bbs.RaDir().string();
    environment["PATH"] = "/usr/bin:/bin";
  }

  // Writes the installation and links the door into its home directory.
  void Write() {
    bbs.Write();
    std::filesystem::path link = bbs.HomeDir() / "vanto";
    std::error_code ignored;
    std::filesystem::remove(link, ignored);
    std::filesystem::create_symlink(VantoBinary(), link);
  }

  ProcessResult Run(const std::vector<std::string>& arguments, const std::string& input = "") {
    ProcessSpec spec;
    spec.program = bbs.HomeDir() / "vanto";
    spec.arguments = arguments;
    spec.environment = environment;
    spec.directory = bbs.NodeDir();
    spec.input = input;
    return RunProcess(spec);
  }
};

// The door's messages reach standard error as UTF-8: FEh is U+25A0.
inline std::string Utf8Message(const std::string& cp437_text) {
  std::string out;
  for (char c : cp437_text) {
    if (static_cast<unsigned char>(c) == 0xFE) out += "\xE2\x96\xA0";
    else out.push_back(c);
  }
  return out + "\n";
}

}  // namespace vanto::testing
