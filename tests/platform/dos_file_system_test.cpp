/*
 * Checks the DOS file layer against a real temporary directory on the host. Paths go in as a DOS
 * program writes them, and the tests compare the DOS error numbers, the data read back and the
 * extended error of the last open. The fixture gives the file system the tree's lookup and
 * collects what is written to CON. A typical test prepares host files through the tree, works
 * through a handle and closes it, then looks at the host files directly, so a layer that merely
 * agrees with itself doesn't pass. Tests that depend on the user or on sparse files skip
 * themselves where these don't fit.
 */
#include "platform/dos_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dos_temp_tree.h"

namespace vanto::testing {
namespace {

// The span only points into the string. A literal passed here makes a temporary that lives to the
// end of the full expression, long enough for the Write call around it but not for a span kept in
// a variable.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

class DosFileSystemTest : public ::testing::Test {
 protected:
  DosFileSystemTest()
      : files(tree.Lookup(), [this](std::string_view bytes) { con_bytes += bytes; }) {}

  // The whole content through the handle from the start, or the error.
  std::string ReadAll(DosHandle handle) {
    // Starting from zero makes the result independent of where earlier reads or writes left the
    // position.
    EXPECT_EQ(files.Seek(handle, 0), 0);
    std::string content;
    // Deliberately small, so that longer content needs several reads. A short count ends the loop:
    // "old" is done after one read of 3, while content of exactly 7 bytes takes a second read that
    // returns 0.
    uint8_t buffer[7];
    uint32_t got = 0;
    do {
      EXPECT_EQ(files.Read(handle, buffer, sizeof buffer, got), 0);
      content.append(reinterpret_cast<const char*>(buffer), got);
    } while (got == sizeof buffer);
    return content;
  }

  std::string OpenAndReadAll(const std::string& path) {
    DosHandle handle = -1;
    EXPECT_EQ(files.Open(path, OpenMode::ReadOnly, handle), 0);
    const std::string content = ReadAll(handle);
    EXPECT_EQ(files.Close(handle), 0);
    return content;
  }

  // The order of these members matters: files is built from the tree's lookup and writes into
  // con_bytes, so it is declared last, to be constructed after both and destroyed before them.
  DosTempTree tree;
  std::string con_bytes;
  DosFileSystem files;
};

TEST_F(DosFileSystemTest, OpenModesAndTheirErrors) {
  struct Case {
    std::string path;
    OpenMode mode;
    int error;
    std::string content_after;  // of data/TARGET after the open, "-" when it is not a file
  };
  const std::vector<Case> cases = {
      {"C:\\DATA\\DATA.DAT", OpenMode::ReadOnly, 0, "old"},
      {"C:\\DATA\\DATA.DAT", OpenMode::ReadWrite, 0, "old"},
      {"C:\\DATA\\DATA.DAT", OpenMode::Create, 0, ""},  // truncated
      {"C:\\DATA\\RO.DAT", OpenMode::ReadOnly, 0, "old"},
      {"C:\\DATA\\RO.DAT", OpenMode::ReadWrite, 5, "old"},  // read-only attribute, root too
      {"C:\\DATA\\RO.DAT", OpenMode::Create, 5, "old"},     // and never truncated
      {"C:\\DATA\\SUB", OpenMode::ReadOnly, 5, "-"},
      {"C:\\DATA\\SUB", OpenMode::ReadWrite, 5, "-"},
      {"C:\\DATA\\SUB", OpenMode::Create, 5, "-"},
      {"C:\\DATA\\SUB\\", OpenMode::ReadOnly, 5, "-"},
      {"C:\\DATA\\", OpenMode::ReadWrite, 5, "-"},
      {"C:\\DATA\\MISSING.DAT", OpenMode::ReadOnly, 2, "-"},
      {"C:\\DATA\\MISSING.DAT", OpenMode::ReadWrite, 2, "-"},
      {"C:\\DATA\\MISSING.DAT", OpenMode::Create, 0, ""},  // made
      {"C:\\NODIR\\DATA.DAT", OpenMode::ReadOnly, 3, "-"},
      {"C:\\NODIR\\DATA.DAT", OpenMode::Create, 3, "-"},
      {"C:\\DATA\\DATA.DAT\\X", OpenMode::Create, 3, "-"},
      {"Q:\\DATA.DAT", OpenMode::ReadOnly, 3, "-"},
      {"", OpenMode::ReadWrite, 2, "-"},
      {"", OpenMode::Create, 2, "-"},
  };
  // Create empties or makes files, so the directory is rebuilt for each case and no row depends on
  // the ones before it. Mode 0444 has no write bit, which the file layer takes as the read-only
  // attribute.
  auto reset = [this] {
    std::filesystem::remove_all(tree.Path("data"));
    tree.MakeDir("data/sub");
    tree.WriteFile("data/data.dat", "old");
    tree.WriteFile("data/ro.dat", "old", 0444);
  };
  DosHandle handle = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " mode " + std::to_string(static_cast<int>(c.mode)));
    reset();
    ASSERT_EQ(files.Open(c.path, c.mode, handle), c.error);
    if (c.error == 0) {
      // Numbers 0 to 4 are the standard handles of DOS, so files begin at 5.
      EXPECT_GE(handle, 5);
      EXPECT_EQ(ReadAll(handle), c.content_after);
      EXPECT_EQ(files.Close(handle), 0);
    }
    // Read on the host after each case, because a refused Create must not have emptied the file
    // before it noticed the attribute.
    EXPECT_EQ(tree.ReadFile("data/ro.dat"), "old");
  }
  // Create makes a missing file under the spelling written.
  reset();
  ASSERT_EQ(files.Open("C:\\DATA\\MISSING.DAT", OpenMode::Create, handle), 0);
  EXPECT_EQ(files.Close(handle), 0);
  // The new file keeps its capitals even though its neighbours are in lower case.
  EXPECT_EQ(tree.List("data"), (std::vector<std::string>{"MISSING.DAT", "data.dat", "ro.dat", "sub"}));
}

TEST_F(DosFileSystemTest, CreateKeepsTheSpellingOfTheFileItReplaces) {
  tree.WriteFile("vanto-1.mnu", "old content");
  DosHandle handle = -1;
  // The name differs from the file on the host only in case, so Create has to find that file and
  // reuse it.
  ASSERT_EQ(files.Open("C:\\VANTO-1.MNU", OpenMode::Create, handle), 0);
  ASSERT_EQ(files.Write(handle, Bytes("new").data(), 3), 0);
  ASSERT_EQ(files.Close(handle), 0);
  // On a host that tells case apart, opening the name as written would leave two files here.
  EXPECT_EQ(tree.List(), std::vector<std::string>{"vanto-1.mnu"});
  EXPECT_EQ(tree.ReadFile("vanto-1.mnu"), "new");
}

TEST_F(DosFileSystemTest, ReadWriteSeekAndSize) {
  DosHandle handle = -1;
  ASSERT_EQ(files.Open("C:\\FILE.DAT", OpenMode::Create, handle), 0);
  ASSERT_EQ(files.Write(handle, Bytes("hello world").data(), 11), 0);
  uint32_t size = 0;
  ASSERT_EQ(files.FileSize(handle, size), 0);
  EXPECT_EQ(size, 11u);
  // The position stands at 11 after the write; from 6 only the 5 bytes of "world" are left of the
  // 10 asked for.
  ASSERT_EQ(files.Seek(handle, 6), 0);
  uint8_t buffer[16] = {};
  // Starts at a value no read here can return, so a count that was never set would show up.
  uint32_t got = 99;
  ASSERT_EQ(files.Read(handle, buffer, 10, got), 0);  // a short count is no error here
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer), got), "world");
  ASSERT_EQ(files.Read(handle, buffer, 10, got), 0);
  // At the end of the file a read succeeds with a count of zero; that is how a caller learns of
  // the end.
  EXPECT_EQ(got, 0u);
  ASSERT_EQ(files.Seek(handle, 0), 0);
  // A write inside the file replaces bytes in place and leaves the rest, so one byte turns "hello"
  // into "Jello".
  ASSERT_EQ(files.Write(handle, Bytes("J").data(), 1), 0);
  ASSERT_EQ(files.Close(handle), 0);
  EXPECT_EQ(tree.ReadFile("FILE.DAT"), "Jello world");

  // Writing through a handle opened for reading is refused.
  ASSERT_EQ(files.Open("C:\\file.dat", OpenMode::ReadOnly, handle), 0);
  EXPECT_EQ(files.Write(handle, Bytes("X").data(), 1), 5);
  EXPECT_EQ(files.Close(handle), 0);
  EXPECT_EQ(tree.ReadFile("FILE.DAT"), "Jello world");
}

TEST_F(DosFileSystemTest, UnknownAndClosedHandlesAreInvalid) {
  DosHandle handle = -1;
  // The device yields a valid handle without leaving a file behind.
  ASSERT_EQ(files.Open("C:\\NUL", OpenMode::ReadWrite, handle), 0);
  ASSERT_EQ(files.Close(handle), 0);
  // One handle that was valid until just now, two from the range below 5, a negative one and one
  // that was never given out.
  for (const DosHandle bad : {handle, 0, 4, -1, 12345}) {
    SCOPED_TRACE(bad);
    uint8_t byte = 0;
    uint32_t got = 7;
    uint32_t size = 7;
    EXPECT_EQ(files.Read(bad, &byte, 1, got), dos::kInvalidHandle);
    // The count is cleared on failure too, so a caller that overlooks the error doesn't take old
    // buffer content for data.
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(files.Write(bad, &byte, 1), dos::kInvalidHandle);
    EXPECT_EQ(files.Seek(bad, 0), dos::kInvalidHandle);
    EXPECT_EQ(files.FileSize(bad, size), dos::kInvalidHandle);
    EXPECT_EQ(files.Close(bad), dos::kInvalidHandle);
  }
}

TEST_F(DosFileSystemTest, HandlesAreDistinctWhileOpen) {
  tree.WriteFile("A.DAT", "a");
  DosHandle first = -1;
  DosHandle second = -1;
  ASSERT_EQ(files.Open("C:\\A.DAT", OpenMode::ReadOnly, first), 0);
  ASSERT_EQ(files.Open("C:\\A.DAT", OpenMode::ReadOnly, second), 0);
  EXPECT_NE(first, second);
  EXPECT_GE(first, 5);
  EXPECT_GE(second, 5);
  EXPECT_EQ(files.Close(first), 0);
  // Opens and closes the file once more, possibly under the number just freed, while second is
  // still open; closing second afterwards must still succeed.
  EXPECT_EQ(OpenAndReadAll("C:\\A.DAT"), "a");
  EXPECT_EQ(files.Close(second), 0);
}

TEST_F(DosFileSystemTest, NulAndConDevices) {
  tree.MakeDir("descript");
  struct Case {
    std::string path;
    OpenMode mode;
    std::string con_after_write;
  };
  // A device name counts in any existing directory, in either case and with any extension, so
  // nul.txt is NUL and con.log is CON. Even Create makes no file for it.
  const std::vector<Case> cases = {
      {"C:\\DESCRIPT\\NUL", OpenMode::ReadWrite, ""},
      {"C:\\descript\\nul.txt", OpenMode::Create, ""},
      {"C:\\NUL", OpenMode::ReadOnly, ""},
      {"C:\\CON", OpenMode::ReadWrite, "\x1B[2Jhi"},
      {"C:\\DESCRIPT\\con.log", OpenMode::Create, "\x1B[2Jhi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    con_bytes.clear();
    DosHandle handle = -1;
    ASSERT_EQ(files.Open(c.path, c.mode, handle), 0);
    uint8_t buffer[4];
    uint32_t got = 9;
    // Reading from either device gives the end of the file at once instead of waiting for input.
    EXPECT_EQ(files.Read(handle, buffer, 4, got), 0);
    EXPECT_EQ(got, 0u);
    uint32_t size = 9;
    EXPECT_EQ(files.FileSize(handle, size), 0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(files.Seek(handle, 10), 0);
    // The access mode binds devices as well, so the handle opened for reading is refused with 5.
    // Otherwise all 6 bytes are accepted: CON passes them on with the escape unchanged, NUL drops
    // them.
    EXPECT_EQ(files.Write(handle, Bytes("\x1B[2Jhi").data(), 6), c.mode == OpenMode::ReadOnly ? 5 : 0);
    EXPECT_EQ(con_bytes, c.con_after_write);
    EXPECT_EQ(files.Close(handle), 0);
  }
  // No file was made for any of them.
  EXPECT_EQ(tree.List(), std::vector<std::string>{"descript"});
  EXPECT_TRUE(tree.List("descript").empty());

  DosHandle handle = -1;
  // The directory in front of the device name still has to exist. DOS programs rely on this when
  // they open NUL inside a directory to find out whether it is there.
  EXPECT_EQ(files.Open("C:\\NODIR\\NUL", OpenMode::ReadWrite, handle), 3);
}

// IOCTL 4400h: a file is a file; NUL, CON and whatever on the host is not a regular
// file (a device, a FIFO, through a symbolic link too) answer as a character device.
TEST_F(DosFileSystemTest, DeviceInformationTellsAFileFromADevice) {
  tree.WriteFile("VANTO.ANS", "picture");
  // Nobody opens the other end for writing, so a plain blocking open for reading would hang; the
  // test gets past this case only if Open doesn't wait.
  ASSERT_EQ(mkfifo(tree.Path("fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", tree.Path("zero.ans").c_str()), 0);
  const struct {
    std::string path;
    // Bit 80h marks a character device. NUL adds 04h, which makes 84h, and CON adds 01h and 02h
    // for standard input and output, which makes 83h. Host devices get the bare 80h, and a file
    // has none of these bits.
    uint16_t info;
  } cases[] = {
      {"C:\\VANTO.ANS", 0},
      {"C:\\NUL", 0x84},
      {"C:\\CON", 0x83},
      {"C:\\FIFO", 0x80},
      {"C:\\ZERO.ANS", 0x80},
      {"/dev/null", 0x80},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    DosHandle handle = -1;
    ASSERT_EQ(files.Open(c.path, OpenMode::ReadOnly, handle), 0);
    // Starts with all bits set, so that the expected 0 for a file must really have been written.
    uint16_t info = 0xFFFF;
    EXPECT_EQ(files.DeviceInfo(handle, info), 0);
    EXPECT_EQ(info, c.info);
    EXPECT_EQ(files.Close(handle), 0);
    EXPECT_EQ(files.DeviceInfo(handle, info), dos::kInvalidHandle);
  }
}

TEST_F(DosFileSystemTest, HostReadAndWriteErrors) {
  // Page zero is never mapped, so reading the process's memory there fails with EIO.
  DosHandle handle = -1;
  // A path with slashes and no drive letter is taken as a host path, which lets the test reach
  // special files outside the tree.
  ASSERT_EQ(files.Open("/proc/self/mem", OpenMode::ReadOnly, handle), 0);
  uint8_t buffer[16];
  uint32_t got = 9;
  EXPECT_EQ(files.Read(handle, buffer, sizeof buffer, got), dos::kReadError);
  // A failing host read must report no bytes, just as an invalid handle does.
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(files.Close(handle), 0);

  // /dev/full answers every write with ENOSPC.
  ASSERT_EQ(files.Open("\\dev\\full", OpenMode::ReadWrite, handle), 0);
  EXPECT_EQ(files.Write(handle, Bytes("x").data(), 1), dos::kWriteError);
  EXPECT_EQ(files.Close(handle), 0);
}

TEST_F(DosFileSystemTest, PermissionsDenyWhenNotRoot) {
  if (geteuid() == 0) GTEST_SKIP() << "root passes every permission check";
  tree.WriteFile("secret.dat", "x", 0200);   // writable but not readable
  tree.WriteFile("shared.dat", "x", 0444);
  DosHandle handle = -1;
  EXPECT_EQ(files.Open("C:\\SECRET.DAT", OpenMode::ReadOnly, handle), 5);
  EXPECT_EQ(files.Open("C:\\SECRET.DAT", OpenMode::ReadWrite, handle), 5);
  // LastError describes the latest open, here the ReadWrite one, which needs read permission as
  // well and is therefore refused.
  EXPECT_EQ(files.LastError().cause, DosErrorCause::Refused);
  EXPECT_EQ(files.LastError().reason, "Permission denied");
  EXPECT_EQ(files.LastError().host_path, tree.Path("secret.dat"));
  tree.MakeDir("locked");
  // Without write permission on the directory no entry can be added. Search permission stays, so
  // the lookup itself gets through and the refusal comes from making the file.
  chmod(tree.Path("locked").c_str(), 0555);
  EXPECT_EQ(files.Open("C:\\LOCKED\\NEW.DAT", OpenMode::Create, handle), 5);
  tree.MakeDir("closed/inner");
  // The file has to be in place before the mode changes, since afterwards the test couldn't reach
  // inside the directory either.
  tree.WriteFile("closed/inner/A.DAT", "x");
  chmod(tree.Path("closed").c_str(), 0600);  // may be listed, not searched
  EXPECT_EQ(files.Open("C:\\CLOSED\\INNER\\A.DAT", OpenMode::ReadWrite, handle), 5);
  EXPECT_EQ(files.LastError().cause, DosErrorCause::DirectoryRefused);
  // The path named is the directory that blocks the way, not the file asked for, so the reader of
  // a log knows which permission to change.
  EXPECT_EQ(files.LastError().host_path, tree.Path("closed"));
}

// DOS's extended error, as the file layer keeps it: why the last open failed, where on
// the host, in the host's words.
TEST_F(DosFileSystemTest, TheExtendedErrorSaysWhyTheLastOpenFailed) {
  tree.WriteFile("READONLY.DAT", "x", 0444);
  tree.MakeDir("DIR");
  // Set but empty, as opposed to drive D, which is not set at all. Both are unmapped and give
  // error 3, but the reasons must tell them apart.
  tree.environment["VANTO_DRIVE_E"] = "";
  struct Case {
    std::string path;
    OpenMode mode;
    int error;
    DosErrorCause cause;
    std::string host_path;  // relative to the tree, "" for none
    std::string reason;
    // Filled only for a drive that isn't mapped, and in upper case even when the path was written
    // with a small letter, as in the d: row.
    char drive = 0;
  };
  const std::vector<Case> cases = {
      {"C:\\MISSING.DAT", OpenMode::ReadWrite, 2, DosErrorCause::NotFound, "MISSING.DAT",
       "No such file or directory"},
      {"C:\\NODIR\\X.DAT", OpenMode::ReadOnly, 3, DosErrorCause::NotFound, "NODIR/X.DAT",
       "No such file or directory"},
      {"d:\\X.DAT", OpenMode::ReadWrite, 3, DosErrorCause::DriveNotMapped, "",
       "VANTO_DRIVE_D is not set", 'D'},
      {"E:\\X.DAT", OpenMode::ReadWrite, 3, DosErrorCause::DriveNotMapped, "",
       "VANTO_DRIVE_E is empty", 'E'},
      // No write permission bit is DOS's read-only attribute, for root and the owner alike.
      {"C:\\readonly.dat", OpenMode::ReadWrite, 5, DosErrorCause::Refused, "READONLY.DAT",
       "no write permission bit, the read-only attribute that binds every user"},
      {"C:\\READONLY.DAT", OpenMode::ReadOnly, 0, DosErrorCause::None, "", ""},
      {"C:\\DIR", OpenMode::ReadOnly, 5, DosErrorCause::Other, "DIR", "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DosHandle handle = -1;
    ASSERT_EQ(files.Open(c.path, c.mode, handle), c.error);
    if (c.error == 0) files.Close(handle);
    // Read after each open, successful ones included. The READONLY.DAT row that succeeds follows a
    // failure and must find the cause, path and reason of that failure cleared.
    const DosExtendedError& why = files.LastError();
    EXPECT_EQ(why.error, c.error);
    EXPECT_EQ(why.cause, c.cause);
    // An empty expectation is compared as it is, because joined to the tree it would become a path
    // of its own.
    EXPECT_EQ(why.host_path, c.host_path.empty() ? "" : tree.Path(c.host_path));
    EXPECT_EQ(why.reason, c.reason);
    EXPECT_EQ(why.drive, c.drive);
  }
  // A relative path is named from the root, for a log read far from the directory.
  CurrentDirectoryScope in_tree(tree.root());
  DosHandle handle = -1;
  // A bare name fails like a full one, with 2 for a missing file in a directory that exists.
  EXPECT_EQ(files.Open("MISSING.DAT", OpenMode::ReadWrite, handle), 2);
  EXPECT_EQ(files.LastError().host_path, tree.Path("MISSING.DAT"));
  EXPECT_EQ(files.CurrentDirectory(), tree.root());
}

// As on DOS, a write of no bytes sets the end of the file at the position.
TEST_F(DosFileSystemTest, AWriteOfNoBytesSetsTheEndOfTheFile) {
  tree.WriteFile("MENU.DAT", "0123456789");
  DosHandle handle = -1;
  ASSERT_EQ(files.Open("C:\\MENU.DAT", OpenMode::ReadWrite, handle), 0);
  // The file has 10 bytes; with the position at 4, the empty write cuts off the last six and
  // leaves "0123".
  ASSERT_EQ(files.Seek(handle, 4), 0);
  EXPECT_EQ(files.Write(handle, nullptr, 0), 0);
  EXPECT_EQ(tree.ReadFile("MENU.DAT"), "0123");
  // Now the position lies past the end, which is at 4, so the same call makes the file longer and
  // the two new bytes read as zero.
  ASSERT_EQ(files.Seek(handle, 6), 0);
  EXPECT_EQ(files.Write(handle, nullptr, 0), 0);
  EXPECT_EQ(tree.ReadFile("MENU.DAT"), std::string("0123\0\0", 6));
  EXPECT_EQ(files.Close(handle), 0);

  ASSERT_EQ(files.Open("C:\\MENU.DAT", OpenMode::ReadOnly, handle), 0);
  // Setting the end changes the file, so a handle opened for reading is refused although no byte
  // would be written.
  EXPECT_EQ(files.Write(handle, nullptr, 0), dos::kAccessDenied);
  EXPECT_EQ(files.Close(handle), 0);
  ASSERT_EQ(files.Open("C:\\NUL", OpenMode::ReadWrite, handle), 0);
  // A device has no end to set, but the call still succeeds.
  EXPECT_EQ(files.Write(handle, nullptr, 0), 0);
  EXPECT_EQ(files.Close(handle), 0);
}

TEST_F(DosFileSystemTest, TemporaryFilesAreMadeAndDeleted) {
  tree.MakeDir("menus");
  // The directory may be written with or without a closing backslash and in either case. The
  // second round also shows that the first left nothing behind, since exactly one file is
  // expected.
  for (const std::string directory : {"C:\\MENUS", "C:\\menus\\"}) {
    SCOPED_TRACE(directory);
    DosHandle handle = -1;
    std::string name;
    ASSERT_EQ(files.CreateTemporaryFile(directory, handle, name), 0);
    // The name comes back as a full DOS path, so it can be handed to DeleteFile as it stands. A
    // search from position 0 that finds the text at 0 is a test for the prefix.
    EXPECT_EQ(name.rfind("C:\\", 0), 0u) << name;
    const std::vector<std::string> made = tree.List("menus");
    ASSERT_EQ(made.size(), 1u);
    // The last part must be spelled exactly like the file on the host.
    EXPECT_EQ(name.substr(name.rfind('\\') + 1), made[0]);
    EXPECT_EQ(files.Write(handle, Bytes("probe").data(), 5), 0);
    EXPECT_EQ(files.Close(handle), 0);
    EXPECT_EQ(files.DeleteFile(name), 0);
    EXPECT_TRUE(tree.List("menus").empty());
  }
  DosHandle handle = -1;
  std::string name;
  EXPECT_EQ(files.CreateTemporaryFile("C:\\NOPE", handle, name), 3);
  EXPECT_EQ(files.LastError().cause, DosErrorCause::NotFound);
  // The three refusals differ: a missing file gives 2, while a device and a directory are there
  // but can't be deleted as files and give 5.
  EXPECT_EQ(files.DeleteFile("C:\\MENUS\\GONE.DAT"), 2);
  EXPECT_EQ(files.DeleteFile("C:\\MENUS\\NUL"), 5);
  EXPECT_EQ(files.DeleteFile("C:\\MENUS"), 5);
}

TEST_F(DosFileSystemTest, SizeOfAHugeFileIsClamped) {
  const int fd = open(tree.Path("HUGE.DAT").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // Makes a file of 5 GiB that takes up hardly any disk space. Its 5368709120 bytes exceed the
  // 4294967295 that fit in 32 bits.
  const bool sparse = ftruncate(fd, off_t{5} << 30) == 0;
  close(fd);
  if (!sparse) GTEST_SKIP() << "no sparse files here";
  DosHandle handle = -1;
  ASSERT_EQ(files.Open("C:\\HUGE.DAT", OpenMode::ReadOnly, handle), 0);
  uint32_t size = 0;
  EXPECT_EQ(files.FileSize(handle, size), 0);
  // Plain truncation to 32 bits would give 1073741824, a believable but wrong size; the largest
  // value is returned instead.
  EXPECT_EQ(size, 0xFFFFFFFFu);
  EXPECT_EQ(files.Close(handle), 0);
}

}  // namespace
}  // namespace vanto::testing
