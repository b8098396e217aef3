// The fatal file-error report: its one line on the screen, then on standard error the
// host path a DOS path was looked up as, when that says more than the path does. And the
// lines after a message that calls a file missing: why its open failed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/diagnostics.h"
#include "files/dos_file.h"
#include "platform/program_exit.h"
#include "support/fake_platform.h"
#include "support/host_texts.h"
#include "support/ra_writer.h"

namespace vanto::testing {
namespace {

TEST(FatalFileError, HostPathOnStandardErrorAfterTheReport) {
  TempDir temp;
  const std::string root = temp.path().string();
  std::filesystem::create_directories(temp.path() / "RA");
  WriteText(temp.path() / "RA" / "CONFIG.RA", "");
  struct Case {
    const char* name;
    std::string path;
    const FileErrorStyle* style;
    std::string detail;
    std::vector<std::string> standard_error;
  };
  const Case cases[] = {
      {"a drive", "C:\\RA\\CONFIG.RA", &kDoorFileErrors, "",
       {"vanto: C:\\RA\\CONFIG.RA is " + HostPath(root, "RA/CONFIG.RA") + " here"}},
      {"another spelling", root + "\\ra\\config.ra", &kDoorFileErrors, "",
       // Named as the host writes its paths: a host with "/" gets "/" alone.
       {"vanto: " + (kPosixHostTexts ? root + "/ra/config.ra" : root + "\\ra\\config.ra") +
        " is " + HostPath(root, "RA/CONFIG.RA") + " here"}},
      {"a missing file on a drive", "c:\\ra\\FILES.RA", &kIndexerFileErrors, "",
       {"vantoidx: c:\\ra\\FILES.RA is " + HostPath(root, "RA/FILES.RA") + " here"}},
      {"a host path with DOS's separator", root + "\\RA\\CONFIG.RA", &kDoorFileErrors, "", {}},
      {"a path as the host writes it", root + "/RA/CONFIG.RA", &kDoorFileErrors, "", {}},
      {"a relative name", "CONFIG.RA", &kDoorFileErrors, "", {}},
      {"an unmapped drive", "E:\\RA\\CONFIG.RA", &kDoorFileErrors, "", {}},
      {"a missing directory: where it was looked for", "C:\\NOWHERE\\CONFIG.RA",
       &kDoorFileErrors, "", {"vanto: C:\\NOWHERE\\CONFIG.RA is " + HostPath(root, "NOWHERE/CONFIG.RA") + " here"}},
      {"the detail comes last", "C:\\RA\\CONFIG.RA", &kDoorFileErrors, "vanto: why",
       {"vanto: C:\\RA\\CONFIG.RA is " + HostPath(root, "RA/CONFIG.RA") + " here", "vanto: why"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform platform;
    platform.environment["VANTO_DRIVE_C"] = root;
    try {
      FatalFileError(platform, *c.style, dos::kReadError, c.path, c.detail);
      FAIL() << "no exit";
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.status, dos::kReadError);
    }
    const std::string report = std::string(c.style->prefix) + std::string(c.style->wording) +
                               " 100 " + std::string(c.style->on) + " " + c.path;
    EXPECT_EQ(platform.messages, std::vector<std::string>{report});
    EXPECT_EQ(platform.standard_error, c.standard_error);
  }
}

TEST(MissingFileLines, SayWhyTheOpenFailed) {
  TempDir temp;
  const std::string root = temp.path().string();
  std::filesystem::create_directories(temp.path() / "RA");
  WriteText(temp.path() / "RA" / "CONFIG.RA", "");
  std::filesystem::permissions(temp.path() / "RA" / "CONFIG.RA", std::filesystem::perms(0444));
  const std::string refused = ReadOnlyRefusal();
  struct Case {
    const char* name;
    std::string path;
    std::vector<std::string> lines;
  };
  std::vector<Case> cases = {
      // Never opened: the last open's reason is another file's.
      {"an empty name", "", {}},
      {"a file that is there", "C:\\RA\\config.ra",
       {"vanto: " + HostPath(root, "RA/CONFIG.RA") + " is there, but vanto opens it for writing as well, as "
        "user bbs: " + refused}},
  };
  // A missing file is named as the host looked for it, with the host's reason.
  if (kPosixHostTexts) {
    cases.push_back({"a missing directory: where it was looked for", "C:\\NOWHERE\\CONFIG.RA",
                     {"vanto: looked for C:\\NOWHERE\\CONFIG.RA as " +
                      HostPath(root, "NOWHERE/CONFIG.RA") + ": No such file or directory"}});
    cases.push_back({"a missing file as the host names it", root + "/RA/FILES.RA",
                     {"vanto: " + root + "/RA/FILES.RA: No such file or directory"}});
  }
  if (!kUnmappedDriveIsReal) {
    cases.push_back({"a drive no variable maps", "e:\\RA\\CONFIG.RA",
                     {"vanto: drive E: is not mapped: VANTO_DRIVE_E is not set"}});
  }
  FakePlatform platform;
  platform.environment["VANTO_DRIVE_C"] = root;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(FileExists(platform, c.path));
    EXPECT_EQ(MissingFileLines(platform, "vanto", c.path), c.lines);
  }
}

// A name joined to a host directory in the lines after a message: one host's separator
// throughout, never "C:\\NODE1/EXITINFO.BBS".
TEST(FullHostPath, JoinsWithTheHostsOwnSeparator) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/srv/bbs/node1", "/srv/bbs/node1/"},
      {"/srv/bbs/node1/", "/srv/bbs/node1/"},
      {"/", "/"},
      {"/srv/odd\\name", "/srv/odd\\name/"},  // a backslash in a POSIX name
      {"C:\\BBS\\NODE1", "C:\\BBS\\NODE1\\"},
      {"C:\\", "C:\\"},
      {"\\\\server\\share", "\\\\server\\share\\"},
      {"", "/"},
  };
  for (const auto& [directory, joined] : cases) {
    SCOPED_TRACE(directory);
    EXPECT_EQ(WithHostSeparator(directory), joined);
  }
}

}  // namespace
}  // namespace vanto::testing
