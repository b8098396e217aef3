/*
 * Exercises DosFileSystem's ReplaceFile, and AppendRecord beside it, on real files in a temporary
 * tree. A test lays out host files, calls with a DOS path, then compares the return code,
 * LastError and the tree's listing, contents and modes. Failures come from a hook set with
 * SetReplaceFault, which is handed a step and returns an errno to inject, or 0 to let it go on.
 * The rename is the turning point: a fault up to it must keep the old file, one after it finds the
 * new content in place.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos_file_system.h"
#include "platform/dos_temp_tree.h"

namespace vanto::testing {
namespace {

// The span borrows the string's bytes: a temporary, as in Bytes("new"), lives to the end of the
// full expression, but a span kept longer would dangle.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

class DosReplaceFileTest : public ::testing::Test {
 protected:
  DosReplaceFileTest()
      : files(tree.Lookup(), [this](std::string_view bytes) { con_bytes += bytes; }) {
    tree.MakeDir("menus");
  }

  // Members are built in this order and destroyed in reverse, so the tree and con_bytes, which the
  // console callback appends to through this, outlive files.
  DosTempTree tree;
  std::string con_bytes;
  DosFileSystem files;
};

TEST_F(DosReplaceFileTest, KeepsTheOldSpellingAndPermissionBits) {
  tree.WriteFile("menus/vanto-7.mnu", "old", 0640);
  const std::string content = "new menu\r\n";
  ASSERT_EQ(files.ReplaceFile("C:\\MENUS\\VANTO-7.MNU", Bytes(content)), 0);
  EXPECT_EQ(tree.List("menus"), std::vector<std::string>{"vanto-7.mnu"});  // no temporary left
  EXPECT_EQ(tree.ReadFile("menus/vanto-7.mnu"), content);
  EXPECT_EQ(tree.Mode("menus/vanto-7.mnu"), 0640u);
}

TEST_F(DosReplaceFileTest, MakesAMissingFileAsWrittenWithTheUsualMode) {
  // Turns 0666 into 0640: 027 clears group write and all bits for others. The mask belongs to the
  // whole process, so it is put back before the assertion, which would leave the test on failure.
  const mode_t previous = umask(027);
  const int error = files.ReplaceFile("C:\\MENUS\\VANTO.IDX", Bytes("index"));
  umask(previous);
  ASSERT_EQ(error, 0);
  EXPECT_EQ(tree.List("menus"), std::vector<std::string>{"VANTO.IDX"});
  EXPECT_EQ(tree.ReadFile("menus/VANTO.IDX"), "index");
  EXPECT_EQ(tree.Mode("menus/VANTO.IDX"), 0640u);  // 0666 under the umask, not mkstemp's 0600

  ASSERT_EQ(files.ReplaceFile("C:\\MENUS\\EMPTY.IDX", {}), 0);
  EXPECT_EQ(tree.ReadFile("menus/EMPTY.IDX"), "");
}

TEST_F(DosReplaceFileTest, AnOpenReaderKeepsTheOldContent) {
  tree.WriteFile("VANTO.IDX", "old index");
  DosHandle reader = -1;
  ASSERT_EQ(files.Open("C:\\VANTO.IDX", OpenMode::ReadOnly, reader), 0);
  const std::string content(3 * kReplaceChunk + 17, 'N');
  ASSERT_EQ(files.ReplaceFile("C:\\VANTO.IDX", Bytes(content)), 0);

  uint8_t buffer[32];
  uint32_t got = 0;
  // The handle was opened before the replace. Renaming a new file over the name leaves the old one
  // reachable through open descriptors, so the read yields the 9 bytes of "old index" and FileSize
  // agrees.
  ASSERT_EQ(files.Read(reader, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), got), "old index");
  uint32_t size = 0;
  EXPECT_EQ(files.FileSize(reader, size), 0);
  EXPECT_EQ(size, 9u);
  EXPECT_EQ(files.Close(reader), 0);
  EXPECT_EQ(tree.ReadFile("VANTO.IDX"), content);
}

TEST_F(DosReplaceFileTest, RefusesWhatCannotBeReplaced) {
  tree.WriteFile("menus/READONLY.MNU", "kept", 0444);
  tree.MakeDir("menus/DIR.MNU");
  struct Case {
    std::string path;
    int error;
  };
  // Error 5 is for a target that is there but may not be replaced, 3 for a directory or drive that
  // cannot be reached, 2 for an unusable name. READONLY.MNU\X gives 3 because a file stands where
  // a directory is needed. The last path carries its length of 12, since otherwise it would end at
  // the NUL and name a plain file A.
  const std::vector<Case> cases = {
      {"C:\\MENUS\\READONLY.MNU", 5},  // the read-only attribute binds root too
      {"C:\\MENUS\\readonly.mnu", 5},
      {"C:\\MENUS\\DIR.MNU", 5},
      {"C:\\MENUS\\", 5},
      {"C:\\NOPE\\X.MNU", 3},
      {"C:\\MENUS\\READONLY.MNU\\X", 3},
      {"Z:\\X.MNU", 3},
      {"", 2},
      {std::string("C:\\MENUS\\A\0B", 12), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(files.ReplaceFile(c.path, Bytes("new")), c.error);
    EXPECT_NE(files.LastError().cause, DosErrorCause::TemporaryNotMade) << "refused before";
  }
  // Repeated because LastError now describes the loop's last path.
  files.ReplaceFile("C:\\MENUS\\READONLY.MNU", Bytes("new"));
  EXPECT_EQ(files.LastError().cause, DosErrorCause::Refused);
  EXPECT_EQ(files.LastError().host_path, tree.Path("menus/READONLY.MNU"));
  EXPECT_EQ(tree.ReadFile("menus/READONLY.MNU"), "kept");
  EXPECT_EQ(tree.List("menus"), (std::vector<std::string>{"DIR.MNU", "READONLY.MNU"}));
  EXPECT_TRUE(tree.List("menus/DIR.MNU").empty());
}

TEST_F(DosReplaceFileTest, AFailedStepLeavesTheOldFileAndNoTemporary) {
  // The extended error says which step failed, where and why: the old file is kept.
  constexpr DosErrorCause kNotMade = DosErrorCause::TemporaryNotMade;
  constexpr DosErrorCause kNotWritten = DosErrorCause::TemporaryNotWritten;
  constexpr DosErrorCause kNotRenamed = DosErrorCause::TemporaryNotRenamed;
  struct Case {
    ReplaceStep step;
    int host_error;
    int calls_before;  // steps of this kind that succeed first
    int error;
    DosErrorCause cause;
  };
  const std::vector<Case> cases = {
      {ReplaceStep::CreateTemporary, ENOSPC, 0, 101, kNotMade},
      {ReplaceStep::CreateTemporary, EACCES, 0, 5, kNotMade},
      {ReplaceStep::CreateTemporary, EROFS, 0, 5, kNotMade},
      {ReplaceStep::Write, ENOSPC, 0, 101, kNotWritten},
      {ReplaceStep::Write, ENOSPC, 1, 101, kNotWritten},  // half written when the disk fills
      {ReplaceStep::Write, EIO, 2, 101, kNotWritten},
      {ReplaceStep::SyncFile, EIO, 0, 101, kNotWritten},
      {ReplaceStep::CloseFile, EIO, 0, 101, kNotWritten},
      {ReplaceStep::Rename, EACCES, 0, 5, kNotRenamed},
      {ReplaceStep::Rename, EIO, 0, 101, kNotRenamed},
  };
  const std::string old_content = "old menu";
  // Three chunks give at least three Write steps, enough for the case that lets two succeed and
  // fails the third.
  const std::string new_content(3 * kReplaceChunk, 'n');
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.step)) + " errno " +
                 std::to_string(c.host_error) + " after " + std::to_string(c.calls_before));
    tree.WriteFile("menus/vanto-1.mnu", old_content, 0604);
    int calls = 0;
    // Faults one call of the chosen kind. With calls_before 1 the first call sees 0 and passes,
    // the second sees 1 and gets the errno, leaving calls at 2. The count checked below thus also
    // shows that the step was reached and not retried.
    files.SetReplaceFault([&](ReplaceStep step) {
      if (step != c.step) return 0;
      return calls++ == c.calls_before ? c.host_error : 0;
    });
    EXPECT_EQ(files.ReplaceFile("C:\\MENUS\\VANTO-1.MNU", Bytes(new_content)), c.error);
    EXPECT_EQ(calls, c.calls_before + 1);
    const DosExtendedError& why = files.LastError();
    EXPECT_EQ(why.error, c.error);
    EXPECT_EQ(why.cause, c.cause);
    // A temporary's failure is reported against the directory it lives in, unlike a refusal, which
    // names the target file.
    EXPECT_EQ(why.host_path, tree.Path("menus"));
    EXPECT_EQ(why.reason, std::strerror(c.host_error));
    EXPECT_EQ(tree.ReadFile("menus/vanto-1.mnu"), old_content);
    EXPECT_EQ(tree.Mode("menus/vanto-1.mnu"), 0604u);
    EXPECT_EQ(tree.List("menus"), std::vector<std::string>{"vanto-1.mnu"});
  }

  // Once renamed the new content is in place; an unsynced directory is still reported.
  files.SetReplaceFault([](ReplaceStep step) { return step == ReplaceStep::SyncDirectory ? EIO : 0; });
  // A nonzero return therefore does not prove that the old file survived; the cause has to be
  // looked at.
  EXPECT_EQ(files.ReplaceFile("C:\\MENUS\\VANTO-1.MNU", Bytes(new_content)), 101);
  EXPECT_EQ(files.LastError().cause, DosErrorCause::Other) << "the old file is gone";
  EXPECT_EQ(tree.ReadFile("menus/vanto-1.mnu"), new_content);
  EXPECT_EQ(tree.List("menus"), std::vector<std::string>{"vanto-1.mnu"});
  files.SetReplaceFault(nullptr);
  EXPECT_EQ(files.ReplaceFile("C:\\MENUS\\VANTO-1.MNU", Bytes(old_content)), 0);
  EXPECT_EQ(files.LastError().cause, DosErrorCause::None);
}

// A replace killed between making its temporary file and the rename leaves that file;
// it bears the name of the file it was for, so the next replace of that file takes it
// away, and leaves another file's alone.
TEST_F(DosReplaceFileTest, TheNextReplaceTakesAwayAKilledOnesTemporaryFile) {
  tree.WriteFile("menus/vanto-7.mnu", "old");
  tree.WriteFile("menus/.vanto-7.mnu.vanto-Ab12Cd", "half");
  tree.WriteFile("menus/.vanto-8.mnu.vanto-Ab12Cd", "node 8's");
  std::vector<std::string> during;
  // Serves as an observer: it returns 0 throughout and lists the directory just before the rename,
  // when the new temporary exists and the stale one must be gone already.
  files.SetReplaceFault([&](ReplaceStep step) {
    if (step == ReplaceStep::Rename) during = tree.List("menus");
    return 0;
  });
  ASSERT_EQ(files.ReplaceFile("C:\\MENUS\\VANTO-7.MNU", Bytes("new")), 0);
  // The new temporary, node 8's leftover and the target make three; a stale file still there would
  // make four. The assertion also guards the indexing of during.
  ASSERT_EQ(during.size(), 3u);
  EXPECT_TRUE(during[0].starts_with(".vanto-7.mnu.vanto-")) << during[0];
  EXPECT_NE(during[0], ".vanto-7.mnu.vanto-Ab12Cd");
  EXPECT_EQ(tree.List("menus"),
            (std::vector<std::string>{".vanto-8.mnu.vanto-Ab12Cd", "vanto-7.mnu"}));
  EXPECT_EQ(tree.ReadFile("menus/vanto-7.mnu"), "new");
}

// An append that the disk cuts short leaves the file as it was: never a part of a line
// that the next line would be glued to.
TEST_F(DosReplaceFileTest, AnAppendCutShortIsTakenBack) {
  tree.WriteFile("calls.log", "one whole line\n");
  files.SetReplaceFault([](ReplaceStep step) { return step == ReplaceStep::AppendWrite ? ENOSPC : 0; });
  EXPECT_EQ(files.AppendRecord("C:\\CALLS.LOG", "the next line\n"), 101);
  EXPECT_EQ(files.LastError().reason, std::strerror(ENOSPC));
  EXPECT_EQ(tree.ReadFile("calls.log"), "one whole line\n");
  files.SetReplaceFault(nullptr);
  EXPECT_EQ(files.AppendRecord("C:\\CALLS.LOG", "the next line\n"), 0);
  EXPECT_EQ(tree.ReadFile("calls.log"), "one whole line\nthe next line\n");
}

TEST_F(DosReplaceFileTest, AnUnwritableDirectoryLeavesTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into every directory";
  tree.WriteFile("menus/VANTO.IDX", "old");
  // Without write permission on the directory no temporary can be created in it. The next check is
  // an EXPECT, so the mode is restored even when it fails.
  chmod(tree.Path("menus").c_str(), 0555);
  EXPECT_EQ(files.ReplaceFile("C:\\MENUS\\VANTO.IDX", Bytes("new")), 5);
  chmod(tree.Path("menus").c_str(), 0755);
  EXPECT_EQ(tree.ReadFile("menus/VANTO.IDX"), "old");
  EXPECT_EQ(tree.List("menus"), std::vector<std::string>{"VANTO.IDX"});
}

TEST_F(DosReplaceFileTest, ThroughASymbolicLinkTheLinkStays) {
  tree.MakeDir("real");
  tree.WriteFile("real/vanto-2.mnu", "old", 0660);
  std::filesystem::create_symlink(tree.Path("real/vanto-2.mnu"), tree.Path("menus/VANTO-2.MNU"));
  // Renaming onto the link's own name would turn it into a regular file, so the replace has to
  // work on the file the link points to, keeping that file's spelling and mode.
  ASSERT_EQ(files.ReplaceFile("C:\\MENUS\\VANTO-2.MNU", Bytes("new")), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(tree.Path("menus/VANTO-2.MNU")));
  EXPECT_EQ(tree.ReadFile("real/vanto-2.mnu"), "new");
  EXPECT_EQ(tree.Mode("real/vanto-2.mnu"), 0660u);
  EXPECT_EQ(tree.List("real"), std::vector<std::string>{"vanto-2.mnu"});
}

TEST_F(DosReplaceFileTest, DevicesTakeTheContentAsAWrite) {
  // Device names are recognised inside an existing directory and make no file there; only CON's
  // bytes reach the fixture's callback. The directory is still checked, so NOPE\NUL gives 3.
  ASSERT_EQ(files.ReplaceFile("C:\\MENUS\\NUL", Bytes("gone")), 0);
  ASSERT_EQ(files.ReplaceFile("C:\\MENUS\\CON", Bytes("shown")), 0);
  EXPECT_EQ(con_bytes, "shown");
  EXPECT_TRUE(tree.List("menus").empty());
  EXPECT_EQ(files.ReplaceFile("C:\\NOPE\\NUL", Bytes("x")), 3);
}

}  // namespace
}  // namespace vanto::testing
