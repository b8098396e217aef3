/*
 * Feeds DOS paths to ResolveDosPath and compares the host path, error number and device that come
 * back. The fixture fills a temporary tree and maps drive letters to it through VANTO_DRIVE_
 * variables; the tests then hand tables to Check, which expands "@" to the tree's root, resolves
 * and compares. Success is error 0, while the tables expect 2 for an empty path or one holding a
 * NUL byte and 3 for a path that cannot be reached. The tree needs a host file system that tells
 * upper from lower case.
 */
#include "platform/dos_path.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos_temp_tree.h"

namespace vanto::testing {
namespace {

struct PathCase {
  std::string dos_path;  // "@" stands for the tree's root as a host path
  int error;
  std::string host_path;  // under the root; "" when error is not 0
  DosDevice device = DosDevice::None;
};

// Walks the string by its length, so a NUL byte inside a path survives into the call under test.
// Text without "@" comes back unchanged.
std::string Expand(const std::string& text, const std::string& root) {
  std::string out;
  for (char c : text) {
    if (c == '@') {
      out += root;
    } else {
      out += c;
    }
  }
  return out;
}

class DosPathTest : public ::testing::Test {
 protected:
  DosPathTest() {
    tree.MakeDir("ra/menus");
    tree.WriteFile("ra/CONFIG.RA", "config");
    tree.MakeDir("lower");
    tree.WriteFile("lower/readme.txt", "x");
    tree.MakeDir("mixed");
    // Three names that differ only in case must exist side by side; on a host that ignores case
    // they would collapse into one file.
    tree.WriteFile("mixed/Data.Bin", "1");
    tree.WriteFile("mixed/DATA.BIN", "2");
    tree.WriteFile("mixed/data.bIN", "3");
    tree.MakeDir("descript");
    tree.WriteFile("file.txt", "plain");
    // D ends in a slash, F names a missing directory, G a plain file and H is set but empty. E is
    // left unset, so an unset and an empty variable are tested apart.
    tree.environment["VANTO_DRIVE_D"] = tree.root() + "/";
    tree.environment["VANTO_DRIVE_F"] = tree.root() + "/gone";
    tree.environment["VANTO_DRIVE_G"] = tree.root() + "/file.txt";
    tree.environment["VANTO_DRIVE_H"] = "";
  }

  void Check(const std::vector<PathCase>& cases) {
    for (const PathCase& c : cases) {
      SCOPED_TRACE(c.dos_path);
      const ResolvedPath got = ResolveDosPath(Expand(c.dos_path, tree.root()), tree.Lookup());
      EXPECT_EQ(got.error, c.error);
      // After an expected error the path and device are not compared, so an error row can leave
      // them at their defaults.
      if (c.error != 0) continue;
      EXPECT_EQ(got.host_path, Expand(c.host_path, tree.root()));
      EXPECT_EQ(got.device, c.device);
    }
  }

  DosTempTree tree;
};

// The rows with a NUL byte pass their length, since a plain literal would end at the NUL:
// "C:\RA\CONFIG.RA" is 15 characters, the NUL and the X make 17. The ".." row shows that the
// component is kept in the result, not folded away.
TEST_F(DosPathTest, DrivesSeparatorsAndHostPaths) {
  Check({
      {"C:\\RA\\CONFIG.RA", 0, "@/ra/CONFIG.RA"},
      {"c:/ra/config.ra", 0, "@/ra/CONFIG.RA"},
      {"C:\\RA/Config.Ra", 0, "@/ra/CONFIG.RA"},
      {"D:\\RA\\CONFIG.RA", 0, "@/ra/CONFIG.RA"},  // the drive's "/" is not doubled
      {"C:RA\\CONFIG.RA", 0, "@/ra/CONFIG.RA"},
      {"C:\\\\RA\\\\\\CONFIG.RA", 0, "@/ra/CONFIG.RA"},
      {"@\\CONFIG.RA", 0, "@/CONFIG.RA"},  // a missing last component, as written
      {"@/ra\\CONFIG.RA", 0, "@/ra/CONFIG.RA"},
      {"@\\RA\\CONFIG.RA", 0, "@/ra/CONFIG.RA"},
      {"C:\\RA\\..\\RA\\CONFIG.RA", 0, "@/ra/../ra/CONFIG.RA"},
      {"C:\\RA\\MENUS\\NEW.MNU", 0, "@/ra/menus/NEW.MNU"},
      {"C:", 0, "@"},
      {"C:\\", 0, "@"},
      {"D:", 0, "@/"},
      {"C:\\RA\\", 0, "@/ra"},
      {"\\", 0, "/"},
      {"E:\\RA\\CONFIG.RA", 3, ""},  // no VANTO_DRIVE_E
      {"e:NUL", 3, ""},
      {"H:\\X", 3, ""},              // an empty variable maps nothing
      {"F:\\X", 3, ""},              // the drive's directory is missing
      {"F:\\", 3, ""},
      {"G:\\X", 3, ""},              // the drive names a file
      {"C:\\NOPE\\NEW.TXT", 3, ""},
      {"C:\\NOPE\\", 3, ""},
      {"C:\\FILE.TXT\\X", 3, ""},    // a file used as a directory
      {"C:\\FILE.TXT\\", 3, ""},
      {"", 2, ""},
      {std::string("C:\\RA\\CONFIG.RA\0X", 17), 2, ""},
      {std::string("C:\\RA\0\\CONFIG.RA", 16), 2, ""},
  });
}

TEST_F(DosPathTest, CaseInsensitiveLookupPrefersExactThenByteOrder) {
  Check({
      {"C:\\LOWER\\README.TXT", 0, "@/lower/readme.txt"},
      {"C:\\Lower\\ReadMe.txt", 0, "@/lower/readme.txt"},
      {"C:\\MIXED\\Data.Bin", 0, "@/mixed/Data.Bin"},  // exact
      {"C:\\MIXED\\data.bIN", 0, "@/mixed/data.bIN"},  // exact
      {"C:\\MIXED\\data.bin", 0, "@/mixed/DATA.BIN"},  // "DATA.BIN" < "Data.Bin" < "data.bIN"
      {"C:\\MIXED\\DATA.BIN", 0, "@/mixed/DATA.BIN"},
  });
}

// The device is recognised in any case and with an extension, yet the host path keeps the spelling
// it was given. The directory in front must still exist, which is why the same name under a
// missing one gives 3.
TEST_F(DosPathTest, NulAndConInEveryExistingDirectory) {
  Check({
      {"C:\\DESCRIPT\\NUL", 0, "@/descript/NUL", DosDevice::Nul},
      {"c:\\descript\\nul", 0, "@/descript/nul", DosDevice::Nul},
      {"C:\\DESCRIPT\\NUL.TXT", 0, "@/descript/NUL.TXT", DosDevice::Nul},
      {"C:\\DESCRIPT\\Con", 0, "@/descript/Con", DosDevice::Con},
      {"C:\\CON.LOG", 0, "@/CON.LOG", DosDevice::Con},
      {"C:NUL", 0, "@/NUL", DosDevice::Nul},
      {"@\\NUL", 0, "@/NUL", DosDevice::Nul},
      {"C:\\DESCRIPT\\NULL", 0, "@/descript/NULL"},  // not a device name
      {"C:\\DESCRIPT\\XNUL", 0, "@/descript/XNUL"},
      {"C:\\NOPE\\NUL", 3, ""},
      {"C:\\FILE.TXT\\NUL", 3, ""},
      {"F:\\NUL", 3, ""},
      {"C:\\NUL\\X", 3, ""},  // a device is no directory
      {"C:\\DESCRIPT\\NUL\\", 3, ""},
  });
}

TEST_F(DosPathTest, RelativePathsStayRelative) {
  // Needs a name to live until the end of the body; it goes back before the fixture removes the
  // directory.
  CurrentDirectoryScope in_root(tree.root());
  Check({
      {"RA\\CONFIG.RA", 0, "ra/CONFIG.RA"},
      {"ra/menus/X.MNU", 0, "ra/menus/X.MNU"},
      {"DESCRIPT\\NUL", 0, "descript/NUL", DosDevice::Nul},
      {"NUL", 0, "NUL", DosDevice::Nul},
      {"FILE.TXT", 0, "file.txt"},
      {"NOPE\\NUL", 3, ""},
      {"FILE.TXT\\X", 3, ""},
  });
}

TEST_F(DosPathTest, OverlongNamesAreNotFound) {
  const std::string long_name(300, 'A');  // beyond any host's name limit
  const std::string long_path = [] {
    std::string path = "C:";
    // Each round enters ra and leaves it again, so only the length can make this path fail. It has
    // 2 + 800 * 6 + 13 = 4815 characters before the drive is mapped.
    for (int i = 0; i < 800; ++i) path += "\\RA\\..";
    return path + "\\RA\\CONFIG.RA";
  }();  // beyond PATH_MAX once mapped
  Check({
      {"C:\\" + long_name, 3, ""},
      {"C:\\" + long_name + "\\X", 3, ""},
      {"C:\\DESCRIPT\\" + long_name + ".NUL", 3, ""},
      {long_path, 3, ""},
  });
}

TEST_F(DosPathTest, UnlistableDirectoryStillFindsExactNames) {
  if (geteuid() == 0) GTEST_SKIP() << "root lists every directory";
  tree.MakeDir("hidden");
  tree.WriteFile("hidden/EXACT.DAT", "x");
  // 0311 leaves the owner write and search but no read: a known name can be opened, while listing
  // the directory fails. The lookup then cannot learn that exact.dat has a match in another case.
  chmod(tree.Path("hidden").c_str(), 0311);
  Check({
      {"C:\\HIDDEN\\EXACT.DAT", 0, "@/hidden/EXACT.DAT"},
      {"C:\\HIDDEN\\exact.dat", 0, "@/hidden/exact.dat"},  // cannot be listed: as written
  });
}

}  // namespace
}  // namespace vanto::testing
