// A headless door serves its local console on VANTO_CONSOLE: the attached terminal
// shows the status bar and the sysop's screens, its keys are the local keyboard, one
// sysop at a time, and the caller never notices any of it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "e2e/console_attachment.h"
#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "e2e/expected_line.h"

namespace vanto::e2e {
namespace {

// A way of running the door without a terminal for the sysop. Served turns it into session
// options.
struct HeadlessDoor {
  const char* name;
  CallerLink link;
  bool headless;  // no terminal at all; else the caller's socket is standard I/O
};

// The order matters: tests that need just one kind pick it by index, 0 for standard I/O and 1 for
// no terminal.
const std::vector<HeadlessDoor> kHeadlessDoors = {
    {"caller on standard I/O", CallerLink::Stdio, false},
    {"no terminal, caller on fd:3", CallerLink::Socket, true},
};

SessionOptions Served(const HeadlessDoor& door, const std::filesystem::path& socket) {
  SessionOptions options;
  options.link = door.link;
  options.headless = door.headless;
  // The socket lies in the fixture's own temporary directory, so doors of different tests do not
  // meet on one path.
  options.environment["VANTO_CONSOLE"] = socket.string();
  return options;
}

// Attaches once the socket is there and waits for the first whole picture.
bool AttachAndWait(DoorSession& door, ConsoleAttachment& sysop, const std::filesystem::path& socket) {
  // The door makes the socket some time after it starts, so connecting without this wait could
  // fail.
  if (!WaitForSocket(door, socket) || !sysop.Connect(socket)) return false;
  return PumpUntil(door, [&] {
    sysop.Pump();
    // Needs a text from the status bar and one from the panes, as either alone may appear while
    // the picture is still half drawn.
    return sysop.Screen().Contains("(F9)=Help") && sysop.Screen().Contains("Uploads");
  });
}

bool WaitForText(DoorSession& door, ConsoleAttachment& sysop, std::string_view text) {
  return PumpUntil(door, [&] {
    // The sysop's end has to be pumped in every round, or its screen would never take in what the
    // door has sent.
    sysop.Pump();
    return sysop.Screen().Contains(text);
  });
}

void ExpectText(const VirtualTerminal& screen, int row, int col, const std::string& text) {
  // Compares only as many cells as the text is long; what stands to the right of it is not
  // checked.
  EXPECT_EQ(screen.Text(row, col, static_cast<int>(text.size())), text) << screen.Screen();
}

TEST(AttachConsole, TheAttachedTerminalIsTheLocalConsole) {
  for (const HeadlessDoor& c : kHeadlessDoors) {
    SCOPED_TRACE(c.name);
    E2eBbs fixture;
    const std::filesystem::path socket = fixture.temp.path() / "node1.sock";
    DoorSession door(fixture.bbs, Served(c, socket));
    ConsoleAttachment sysop;
    ASSERT_TRUE(AttachAndWait(door, sysop, socket)) << door.Dump() << sysop.Screen().Screen();

    struct stat info {};
    // lstat rather than stat, so a symbolic link at the path would be seen as a link and not as
    // its target.
    ASSERT_EQ(lstat(socket.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // The mask keeps the set-id and sticky bits in the comparison, so the mode must be exactly
    // read and write for the owner.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_uid, geteuid());

    // The picture as the interactive console draws it: panes, status bar in grey.
    EXPECT_EQ(sysop.Screen().Find("General files"), std::make_pair(4, 2));
    // Colours here are in ANSI order, where 4 is blue and 7 light grey.
    EXPECT_EQ(sysop.Screen().CellAt(4, 2).bg, 4);
    ExpectText(sysop.Screen(), 24, 1, "Ada Lovelace of London at 33600 Bps");
    ExpectText(sysop.Screen(), 25, 70, "(F9)=Help");
    EXPECT_EQ(sysop.Screen().CellAt(25, 80).bg, 7);
    ASSERT_TRUE(door.WaitUntil([&] { return door.Caller().Contains("Uploads"); })) << door.Dump();
    // Lets the tail of the opening picture arrive before the snapshot. Late bytes would otherwise
    // be counted as sent after the sysop's key.
    door.Pump(milliseconds{200});
    const std::string caller_before = door.RawBytesReceived();

    // F2, as xterm sends it: answered on the attached terminal alone.
    sysop.Send("\x1BOQ");
    ASSERT_TRUE(WaitForText(door, sysop, "Birthdate: 12-10-15")) << sysop.Screen().Screen();
    ExpectText(sysop.Screen(), 24, 1, "Voice#: 555-0199");
    ExpectText(sysop.Screen(), 25, 1, "Data #: 555-0100");
    EXPECT_EQ(door.Caller().Text(24), std::string(80, ' '));
    EXPECT_EQ(door.Caller().Text(25), std::string(80, ' '));

    // Two ESC bytes from the caller end the door with status 0; later tests leave the same way.
    door.SendCaller("\x1B\x1B");
    ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
    // The caller was sent nothing of it: only the end of the call.
    const std::string after = door.RawBytesReceived().substr(caller_before.size());
    EXPECT_TRUE(after.ends_with(kEndOfCall)) << Escaped(after);
    EXPECT_EQ(after.find("Birthdate"), std::string::npos);
    EXPECT_EQ(door.Caller().Screen(), std::string(24, '\n'));
    // The close is noticed only by pumping the attachment, so it is polled for instead of being
    // checked once.
    EXPECT_TRUE(PumpUntil(door, [&] {
      sysop.Pump();
      return sysop.Closed();
    }));
    EXPECT_FALSE(std::filesystem::exists(socket));
    // The sysop's F2 has not moved the selection: the command still names group 1 and area 1.
    EXPECT_EQ(MenuCommand(testing::ReadBytes(fixture.bbs.NodeMenu()), 2), "FILEMENU /FG=1 /F=1");
  }
}

TEST(AttachConsole, OneSysopAtATimeAndComingAndGoingLeavesTheCallerAlone) {
  E2eBbs fixture;
  // Each group holds one area, so "Doom" on the screen proves that the selection reached the
  // second group.
  fixture.bbs.file_groups = {{"General files"}, {"Games"}};
  fixture.bbs.file_areas = {{"Uploads", {1, 0, 0, 0}}, {"Doom", {2, 0, 0, 0}}};
  const std::filesystem::path socket = fixture.temp.path() / "node1.sock";
  DoorSession door(fixture.bbs, Served(kHeadlessDoors[0], socket));
  ASSERT_TRUE(door.WaitUntil([&] { return door.Caller().Contains("Uploads"); })) << door.Dump();
  door.Pump(milliseconds{200});
  const std::string opening = door.RawBytesReceived();

  ConsoleAttachment first;
  ASSERT_TRUE(AttachAndWait(door, first, socket)) << door.Dump();
  ConsoleAttachment second;
  // Connecting succeeds even for the sysop who is turned away: the refusal comes as a line of
  // text, followed by the close.
  ASSERT_TRUE(second.Connect(socket));
  ASSERT_TRUE(PumpUntil(door, [&] {
    second.Pump();
    return second.Closed();
  }));
  EXPECT_EQ(second.Bytes(), "vanto: another sysop is attached to this console\r\n");

  // The first sysop goes and comes back; a third attaches meanwhile.
  first.Detach();
  // This works only if the door has noticed that the first sysop left; otherwise the third would
  // be refused like the second and the wait would fail.
  ConsoleAttachment third;
  ASSERT_TRUE(AttachAndWait(door, third, socket)) << "a new sysop gets the whole picture";
  third.Detach();
  ASSERT_TRUE(AttachAndWait(door, first, socket));
  door.Pump(milliseconds{200});
  // Compares the raw bytes and not the screen, so even a redraw that leaves the caller's picture
  // unchanged would fail.
  EXPECT_EQ(Escaped(door.RawBytesReceived()), Escaped(opening)) << "the caller saw nothing of it";

  // The sysop's keys move the selection as the caller's would.
  first.Send("\x1B[B\r");
  ASSERT_TRUE(door.WaitFor(Side::Caller, "Doom")) << door.Dump();
  EXPECT_TRUE(WaitForText(door, first, "Doom"));
  // Down and Enter have brought up the area of group 2; this second Enter picks it and ends the
  // door, which gives /FG=2 /F=2 below.
  first.Send("\r");
  ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
  EXPECT_EQ(MenuCommand(testing::ReadBytes(fixture.bbs.NodeMenu()), 2), "FILEMENU /FG=2 /F=2");
}

enum class Ending { HandBack, CarrierLost, Terminated, Interrupted };

struct EndingCase {
  const char* name;
  Ending ending;
  // An ending by signal follows the shell's convention of 128 plus the signal number: 143 for
  // SIGTERM, 130 for SIGINT. A lost carrier counts as a normal end.
  int status;
};

TEST(AttachConsole, TheSocketIsGoneAfterEveryWayOut) {
  const std::vector<EndingCase> cases = {
      {"hand-back", Ending::HandBack, 0},
      {"carrier lost", Ending::CarrierLost, 0},
      {"SIGTERM", Ending::Terminated, 128 + SIGTERM},
      {"SIGINT", Ending::Interrupted, 128 + SIGINT},
  };
  for (const EndingCase& c : cases) {
    SCOPED_TRACE(c.name);
    E2eBbs fixture;
    const std::filesystem::path socket = fixture.temp.path() / "node1.sock";
    DoorSession door(fixture.bbs, Served(kHeadlessDoors[1], socket));
    ConsoleAttachment sysop;
    ASSERT_TRUE(AttachAndWait(door, sysop, socket)) << door.Dump();
    switch (c.ending) {
      case Ending::HandBack: door.SendCaller("\x1B\x1B"); break;
      case Ending::CarrierLost: door.Hangup(); break;
      case Ending::Terminated: door.Signal(SIGTERM); break;
      case Ending::Interrupted: door.Signal(SIGINT); break;
    }
    // Looked for before the exit is awaited, while the attachment is still being served.
    if (c.ending == Ending::CarrierLost) {
      EXPECT_TRUE(WaitForText(door, sysop, "Error - Carrier lost")) << "the sysop sees the message";
    }
    // Waiting for the exit first means that the door has finished its clean-up when the path is
    // examined.
    ASSERT_EQ(door.WaitExit(), c.status) << door.Dump();
    EXPECT_FALSE(std::filesystem::exists(socket));
    EXPECT_TRUE(PumpUntil(door, [&] {
      sysop.Pump();
      return sysop.Closed();
    }));
  }
}

struct AtThePath {
  const char* name;
  // A plain function pointer is enough because the lambdas capture nothing. They return void,
  // which ASSERT_EQ needs inside a function.
  void (*make)(const std::filesystem::path&);
  bool served;
};

TEST(AttachConsole, OnlyAStaleSocketAtThePathIsReplaced) {
  const std::vector<AtThePath> cases = {
      {"a regular file", [](const std::filesystem::path& path) { testing::WriteText(path, "notes"); }, false},
      {"a symbolic link",
       [](const std::filesystem::path& path) { std::filesystem::create_symlink("/etc/passwd", path); }, false},
      {"a socket a crashed door left",
       [](const std::filesystem::path& path) {
         // Binding creates the file and closing the descriptor does not remove it, so a socket
         // stays at the path with nobody listening, as after a crash.
         int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // The address starts zeroed and the copy stops one byte short of the field, so the path
         // always ends in a null.
         std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
         ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         close(fd);
       },
       true},
  };
  for (const AtThePath& c : cases) {
    SCOPED_TRACE(c.name);
    E2eBbs fixture;
    const std::filesystem::path socket = fixture.temp.path() / "node1.sock";
    c.make(socket);
    // symlink_status does not follow links, so the link is recorded as a link and not as the
    // regular file it points to.
    const auto type_before = std::filesystem::symlink_status(socket).type();
    DoorSession door(fixture.bbs, Served(kHeadlessDoors[0], socket));
    ASSERT_TRUE(door.WaitFor(Side::Caller, "Uploads")) << "the caller is served either way";
    if (c.served) {
      ConsoleAttachment sysop;
      EXPECT_TRUE(AttachAndWait(door, sysop, socket)) << door.Dump();
    } else {
      EXPECT_EQ(std::filesystem::symlink_status(socket).type(), type_before);
      // The reason after the colon is left open, because it need not be the same for a file and a
      // link.
      EXPECT_NE(door.Stderr().find("vanto: no console on " + socket.string() + ": "), std::string::npos)
          << door.Dump();
    }
    door.SendCaller("\x1B\x1B");
    ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
    // On exit the door removes the socket it made itself, but what it refused to replace must
    // still be there.
    EXPECT_EQ(std::filesystem::symlink_status(socket).type(),
              c.served ? std::filesystem::file_type::not_found : type_before);
  }
}

// A socket that cannot be made is said once, with its path and the reason, and the
// caller is served all the same.
TEST(AttachConsole, ASocketThatCannotBeMadeIsReportedOnce) {
  for (const HeadlessDoor& kind : kHeadlessDoors) {
    SCOPED_TRACE(kind.name);
    E2eBbs fixture;
    // The parent directory is missing, so bind fails with ENOENT for either kind of door.
    const std::filesystem::path socket = fixture.temp.path() / "no-such-dir" / "node1.sock";
    DoorSession door(fixture.bbs, Served(kind, socket));
    ASSERT_TRUE(door.WaitFor(Side::Caller, "Uploads")) << door.Dump();
    door.SendCaller("\x1B\x1B");
    ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
    // The whole of standard error is compared after the exit, so a second report or any other
    // message would fail.
    EXPECT_EQ(door.Stderr(),
              "vanto: no console on " + socket.string() + ": bind: No such file or directory\n")
        << door.Dump();
  }
}

}  // namespace
}  // namespace vanto::e2e
