/*
 * Checks how ProgramPath turns argv[0] into a path: a value with a slash comes back unchanged,
 * while a bare, empty or null one yields an absolute path to an existing regular file.
 */
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/host_platform.h"

namespace vanto {
namespace {

TEST(ProgramPathTest, ArgumentWithASlashIsTakenAsIs) {
  for (const char* argv0 : {"./vanto", "/opt/bbs/vanto", "bin/vantoidx", "link/"}) {
    SCOPED_TRACE(argv0);
    EXPECT_EQ(ProgramPath(argv0), argv0);
  }
}

TEST(ProgramPathTest, ANameFoundOnPathIsTheRunningExecutable) {
  for (const char* argv0 : {"vanto", "", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(argv0 == nullptr ? "(null)" : argv0);
    const std::string path = ProgramPath(argv0);
    // Guards front() below, which is undefined on an empty string.
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
  }
}

}  // namespace
}  // namespace vanto
