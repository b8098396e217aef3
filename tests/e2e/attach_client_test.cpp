// vanto-console: the sysop's terminal shows the door's console and types on it, and
// gets its modes and screen back however the client ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "e2e/console_attachment.h"
#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"

namespace vanto::e2e {
namespace {

// The xterm sequences that switch to the alternate screen and back. Whatever is printed between
// them disappears on leaving, so a message that must stay readable has to come before the first or
// after the second.
constexpr std::string_view kEnterFullScreen = "\x1B[?1049h";
constexpr std::string_view kLeaveFullScreen = "\x1B[?1049l";

SessionOptions Served(const std::filesystem::path& socket) {
  SessionOptions options;
  options.link = CallerLink::Stdio;
  options.environment["VANTO_CONSOLE"] = socket.string();
  return options;
}

// The client is a process of its own, so its output is read inside the condition while PumpUntil
// keeps the door going. Text already on the screen satisfies it at once; to prove a change, wait
// for text that the previous screen lacks.
bool ClientShows(DoorSession& door, ConsoleClientProcess& client, std::string_view text) {
  return PumpUntil(door, [&] {
    client.Pump();
    return client.Screen().Contains(text);
  });
}

bool ClientEnds(DoorSession& door, ConsoleClientProcess& client) {
  return PumpUntil(door, [&] {
    client.Pump();
    return !client.Running();
  });
}

enum class Ending { Detach, DoorEnds, Terminated, HungUp };

// What one way of ending must leave behind: the client's exit status and the text still on its
// terminal, where an empty text means that none is checked.
struct EndingCase {
  const char* name;
  Ending ending;
  int status;
  std::string_view last_words;
};

TEST(ConsoleClient, ShowsTheConsoleTypesOnItAndPutsTheTerminalBack) {
  // Ends by signal follow the shell's convention of 128 plus the signal number, so SIGTERM (15)
  // gives 143 and SIGHUP (1) gives 129.
  const std::vector<EndingCase> cases = {
      {"Ctrl-] detaches", Ending::Detach, 0, "vanto-console: detached"},
      {"the door ends", Ending::DoorEnds, 0, "vanto-console: the door closed its console"},
      {"SIGTERM", Ending::Terminated, 128 + SIGTERM, ""},
      {"its terminal hangs up", Ending::HungUp, 128 + SIGHUP, ""},
  };
  for (const EndingCase& c : cases) {
    SCOPED_TRACE(c.name);
    E2eBbs fixture;
    const std::filesystem::path socket = fixture.temp.path() / "node1.sock";
    DoorSession door(fixture.bbs, Served(socket));
    // The client must not start before the socket exists, because it gives up with status 1 when
    // there is nothing to attach to.
    ASSERT_TRUE(WaitForSocket(door, socket)) << door.Dump();
    ConsoleClientProcess client(socket);
    ASSERT_TRUE(ClientShows(door, client, "(F9)=Help")) << client.Bytes();
    ASSERT_TRUE(ClientShows(door, client, "Uploads")) << client.Screen().Screen();
    // Read only after the picture has arrived, when the client has already changed the modes.
    const termios raw = client.CurrentModes();
    EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG)) << "keys go to the door as they are typed";

    client.Type("\x1BOQ");  // F2
    ASSERT_TRUE(ClientShows(door, client, "Birthdate: 12-10-15")) << client.Screen().Screen();
    client.Type("\x1BOP");  // F1: the status bar again
    // This wait is meaningful because the F2 screen has replaced the bar and does not contain this
    // text.
    ASSERT_TRUE(ClientShows(door, client, "(F9)=Help")) << client.Screen().Screen();

    switch (c.ending) {
      case Ending::Detach: client.Type("\x1D"); break;
      case Ending::DoorEnds: door.SendCaller("\x1B\x1B"); break;
      case Ending::Terminated: client.Signal(SIGTERM); break;
      // Only the signal is sent; the terminal's modes are still read back below.
      case Ending::HungUp: client.Signal(SIGHUP); break;
    }
    ASSERT_TRUE(ClientEnds(door, client)) << client.Bytes();
    EXPECT_EQ(client.Status(), c.status);
    EXPECT_TRUE(SameTerminalModes(client.InitialModes(), client.CurrentModes()));
    // The leaving sequence is searched for from the entering one onwards, so the order counts and
    // not just the presence of both.
    const size_t entered = client.Bytes().find(kEnterFullScreen);
    ASSERT_NE(entered, std::string::npos);
    EXPECT_NE(client.Bytes().find(kLeaveFullScreen, entered), std::string::npos);
    EXPECT_TRUE(client.Screen().CursorVisible());
    if (!c.last_words.empty()) {
      EXPECT_TRUE(client.Screen().Contains(c.last_words)) << client.Screen().Screen();
    }

    if (c.ending != Ending::DoorEnds) {
      // The door goes on for its caller, and the next sysop can attach.
      ASSERT_TRUE(door.Running());
      // A second client on the same socket shows that the first one's end freed the console. It
      // then sees the door end, which is status 0 for a client.
      ConsoleClientProcess next(socket);
      ASSERT_TRUE(ClientShows(door, next, "(F9)=Help")) << next.Bytes();
      door.SendCaller("\x1B\x1B");
      ASSERT_EQ(door.WaitExit(), 0) << door.Dump();
      ASSERT_TRUE(ClientEnds(door, next));
      EXPECT_EQ(next.Status(), 0);
    } else {
      EXPECT_EQ(door.WaitExit(), 0) << door.Dump();
    }
  }
}

TEST(ConsoleClient, AClientTurnedAwaySaysWhy) {
  E2eBbs fixture;
  const std::filesystem::path socket = fixture.temp.path() / "node1.sock";
  DoorSession door(fixture.bbs, Served(socket));
  ASSERT_TRUE(WaitForSocket(door, socket)) << door.Dump();
  ConsoleClientProcess first(socket);
  ASSERT_TRUE(ClientShows(door, first, "(F9)=Help")) << first.Bytes();

  // The two refusals have different sources: the door writes the first on the connection it turns
  // away, and the client writes the second itself. The second is compared only up to the path.
  const std::vector<std::pair<std::filesystem::path, std::string>> cases = {
      {socket, "vanto: another sysop is attached to this console"},
      {fixture.temp.path() / "none.sock", "vanto-console: cannot attach to "},
  };
  for (const auto& [path, words] : cases) {
    SCOPED_TRACE(path.string());
    ConsoleClientProcess refused(path);
    ASSERT_TRUE(ClientEnds(door, refused)) << refused.Bytes();
    EXPECT_EQ(refused.Status(), 1);
    EXPECT_TRUE(refused.Screen().Contains(words)) << refused.Screen().Screen();
    EXPECT_EQ(refused.Bytes().find(kEnterFullScreen), std::string::npos) << "the refusal stays readable";
    EXPECT_TRUE(SameTerminalModes(refused.InitialModes(), refused.CurrentModes()));
  }
  // The refused attempts must not have cost the attached sysop the console.
  EXPECT_TRUE(first.Running());
  door.SendCaller("\x1B\x1B");
  EXPECT_EQ(door.WaitExit(), 0) << door.Dump();
}

// A terminal smaller than the console: one line says what is not shown, before the
// full-screen mode, so that it stays readable after it.
TEST(ConsoleClient, ASmallTerminalIsToldWhatIsCutOff) {
  const struct {
    int rows, columns;
    std::string line;  // empty: none
  } cases[] = {
      {25, 80, ""},
      {24, 80,
       "vanto-console: this terminal is 80 x 24, the door's console 80 x 25: row 25 (the status "
       "bar's security and time) will not be shown"},
      {23, 80,
       "vanto-console: this terminal is 80 x 23, the door's console 80 x 25: rows 24 and 25 (the "
       "status bar: the caller, the node, security and time) will not be shown"},
      {20, 79,
       "vanto-console: this terminal is 79 x 20, the door's console 80 x 25: rows 21 to 25 (the "
       "status bar with the caller and the node among them) and column 80 will not be shown"},
      {30, 60,
       "vanto-console: this terminal is 60 x 30, the door's console 80 x 25: columns 61 to 80 "
       "will not be shown"},
  };
  E2eBbs fixture;
  const std::filesystem::path socket = fixture.temp.path() / "node1.sock";
  // One door serves all the clients in turn, so each must have ended before the next attaches, or
  // the next would be turned away.
  DoorSession door(fixture.bbs, Served(socket));
  ASSERT_TRUE(WaitForSocket(door, socket)) << door.Dump();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ConsoleClientProcess client(socket, c.rows, c.columns);
    // The usual wait for "(F9)=Help" would fail here: it stands in row 25 from column 70, which
    // the smaller terminals cut off.
    ASSERT_TRUE(ClientShows(door, client, "Uploads")) << client.Bytes();
    // Everything the client printed before going full screen. If it never did, find gives npos,
    // the whole output is taken and the comparison fails.
    const std::string before = client.Bytes().substr(0, client.Bytes().find(kEnterFullScreen));
    EXPECT_EQ(before, c.line.empty() ? "" : c.line + "\r\n");
    client.Type("\x1D");
    ASSERT_TRUE(ClientEnds(door, client)) << client.Bytes();
    EXPECT_EQ(client.Status(), 0);
  }
  door.SendCaller("\x1B\x1B");
  EXPECT_EQ(door.WaitExit(), 0) << door.Dump();
}

}  // namespace
}  // namespace vanto::e2e
