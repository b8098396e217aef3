// The console socket: made safely and only for the door's user, one client at a time,
// the picture and the keys both ways, and never a wait on a client.
#include "platform/posix/console_server.h"
#include "platform/posix/host_user.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/ra_writer.h"

namespace vanto::testing {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

sockaddr_un AddressOf(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The struct starts zeroed and the copy stops one byte short of the field, so the path stays
  // terminated; a longer path would be cut.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

// A test's end of a connection to the console.
struct Client {
  // -1 stands for no connection, after a failed connect as well as after Close.
  int fd = -1;
  explicit Client(const std::filesystem::path& path) {
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = AddressOf(path);
    // On a listening Unix socket this succeeds once the connection is queued, before the server
    // has accepted it. A valid fd therefore doesn't mean attached, and the tests go on to wait for
    // Attached or for the refusal.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) Close();
  }
  ~Client() { Close(); }
  void Close() {
    if (fd >= 0) close(fd);
    // Forgetting the number makes a second Close harmless: the destructor runs after an explicit
    // Close, and by then the descriptor number may belong to something else.
    fd = -1;
  }
  void Send(std::string_view bytes) const {
    // MSG_NOSIGNAL turns a connection the server has closed into a failed assertion instead of a
    // SIGPIPE that would end the whole test program.
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  // What has arrived; at_end is set when the server closed the connection.
  std::string Read(bool* at_end = nullptr) const {
    std::string out;
    char buffer[65536];
    for (;;) {
      ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n > 0) {
        out.append(buffer, static_cast<size_t>(n));
        continue;
      }
      // Zero means the server closed the connection, while -1 mostly means that nothing more is
      // waiting for now; only the first counts as the end.
      if (at_end != nullptr) *at_end = n == 0;
      return out;
    }
  }
};

// Services the server until the condition holds, at most a second.
bool ServiceUntil(ConsoleServer& server, const std::function<bool()>& condition) {
  const Clock::time_point deadline = Clock::now() + milliseconds{1000};
  while (Clock::now() < deadline) {
    // The test's own thread drives the server, so accepting, reading and dropping clients move on
    // only through this call. It comes before the check so that the condition sees fresh state.
    server.Service();
    if (condition()) return true;
    std::this_thread::sleep_for(milliseconds{2});
  }
  return false;
}

std::string Keys(ConsoleServer& server) {
  // Takes the queue until it is empty. An extended key shows up as two characters, a zero and its
  // scan code, so callers compare with strings of explicit length.
  std::string keys;
  while (server.KeyWaiting()) keys.push_back(static_cast<char>(server.ReadKey()));
  return keys;
}

TEST(ConsoleServer, TheSocketIsTheUsersAloneAndGoesWithTheServer) {
  TempDir dir;
  const std::filesystem::path path = dir.path() / "node1.sock";
  const mode_t old_mask = umask(0);  // an open umask must not widen the socket's mode
  std::string error;
  auto server = ConsoleServer::Listen(path, error);
  // The umask belongs to the whole process, so it is put back before the first assertion that
  // could leave the test early.
  umask(old_mask);
  ASSERT_TRUE(server) << error;
  struct stat info {};
  ASSERT_EQ(lstat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  // The mask drops the file type bits but keeps setuid, setgid and sticky, so none of those may be
  // set either.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(info.st_uid, geteuid());
  server.reset();
  EXPECT_FALSE(std::filesystem::exists(path));
}

struct ExistingCase {
  const char* name;
  std::function<void(const std::filesystem::path&)> make;
  // Whether Listen must succeed with that thing already at the path; if not, it must be left
  // untouched.
  bool served;
};

TEST(ConsoleServer, OnlyAStaleSocketOfOursIsReplaced) {
  // Declared outside the table because a case fills it through its capture, and that other server
  // must still be listening when the loop tries the same path.
  std::unique_ptr<ConsoleServer> live;
  const std::vector<ExistingCase> cases = {
      {"nothing there", [](const std::filesystem::path&) {}, true},
      {"a stale socket",
       [](const std::filesystem::path& path) {
         int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address = AddressOf(path);
         ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         close(fd);  // the file stays, nobody listens
       },
       true},
      {"a regular file", [](const std::filesystem::path& path) { WriteText(path, "keep me"); }, false},
      {"a directory", [](const std::filesystem::path& path) { std::filesystem::create_directory(path); }, false},
      {"a symbolic link",
       [](const std::filesystem::path& path) { std::filesystem::create_symlink("/dev/null", path); }, false},
      {"a socket another door listens on",
       [&live](const std::filesystem::path& path) {
         std::string error;
         live = ConsoleServer::Listen(path, error);
         ASSERT_TRUE(live) << error;
       },
       false},
  };
  for (const ExistingCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::filesystem::path path = dir.path() / "node1.sock";
    c.make(path);
    // symlink_status looks at the link itself. With a call that follows links, a symbolic link
    // replaced by something else could go unnoticed.
    const auto type_before = std::filesystem::symlink_status(path).type();
    std::string error;
    auto server = ConsoleServer::Listen(path, error);
    EXPECT_EQ(server != nullptr, c.served) << error;
    if (server) {
      // A successful Listen alone doesn't prove much, as the stale file was a socket too; a client
      // that gets attached shows that the path now leads to this server.
      Client client(path);
      EXPECT_GE(client.fd, 0);
      EXPECT_TRUE(ServiceUntil(*server, [&] { return server->Attached(); }));
    } else {
      EXPECT_FALSE(error.empty());
      EXPECT_EQ(std::filesystem::symlink_status(path).type(), type_before) << "left as it was";
    }
    server.reset();
    if (live) {
      EXPECT_TRUE(std::filesystem::is_socket(path)) << "the other door's socket stays";
      // Ends the other server while its directory still exists, and leaves live empty so that this
      // branch runs for its own case only.
      live.reset();
    }
  }
  std::string error;
  // 205 characters don't fit in sun_path, which holds 108 bytes on Linux. Such a path has to be
  // refused, since a cut one would name a different file.
  EXPECT_FALSE(ConsoleServer::Listen("/tmp/" + std::string(200, 'x'), error));
  EXPECT_FALSE(ConsoleServer::Listen("", error));
}

TEST(ConsoleServer, OneClientSeesThePictureAndTypesKeys) {
  TempDir dir;
  const std::filesystem::path path = dir.path() / "node1.sock";
  std::string error;
  auto server = ConsoleServer::Listen(path, error);
  ASSERT_TRUE(server) << error;
  ConsoleFrame frame;
  ScreenWrite(frame.screen, "hello");
  server->Show(frame.screen, true);  // nobody there: nothing kept

  Client first(path);
  ASSERT_GE(first.fd, 0);
  ASSERT_TRUE(ServiceUntil(*server, [&] { return server->Attached(); }));
  server->Show(frame.screen, true);
  // The picture shown before anybody attached must not count as sent, or this client would get an
  // empty set of changes instead of the full drawing.
  EXPECT_EQ(first.Read(), DrawFullFrame(frame));
  server->Show(frame.screen, true);
  EXPECT_EQ(first.Read(), "") << "an unchanged picture sends nothing";
  ConsoleFrame next = frame;
  ScreenWrite(next.screen, "!");
  server->Show(next.screen, true);
  // The expected bytes come from the same drawing functions, so this checks which picture the
  // server compares with; the bytes themselves are checked by the drawing tests.
  EXPECT_EQ(first.Read(), DrawFrameChanges(frame, next));

  first.Send("a\x1BOQ\xC3\xA9\r");
  ASSERT_TRUE(ServiceUntil(*server, [&] { return server->KeyWaiting(); }));
  // Seven bytes typed make five here: ESC O Q is F2, which becomes 0 and scan code 3C, and C3 A9
  // is one letter, 82 in CP437. The length is given because of the zero inside.
  EXPECT_EQ(Keys(*server), std::string("a\0\x3C\x82\r", 5));

  Client second(path);
  bool at_end = false;
  std::string refusal;
  ASSERT_TRUE(ServiceUntil(*server, [&] {
    // The text and the end of the connection may arrive in different reads, so the pieces are
    // gathered until the end is seen.
    refusal += second.Read(&at_end);
    return at_end;
  }));
  EXPECT_EQ(refusal, "vanto: another sysop is attached to this console\r\n");
  EXPECT_TRUE(server->Attached());

  // Leaving with an Esc typed last: it still counts, as the Esc key.
  first.Send("x\x1B");
  first.Close();
  ASSERT_TRUE(ServiceUntil(*server, [&] { return !server->Attached(); }));
  // With the connection gone no further byte can turn the Esc into a sequence, so it is a key at
  // once, without the usual delay.
  EXPECT_EQ(Keys(*server), "x\x1B");

  Client third(path);
  ASSERT_TRUE(ServiceUntil(*server, [&] { return server->Attached(); }));
  server->Show(next.screen, false);
  // The expected frame takes on the hidden cursor that Show was just given as its second argument.
  next.cursor_visible = false;
  EXPECT_EQ(third.Read(), DrawFullFrame(next)) << "a new sysop gets the whole picture";
}

TEST(ConsoleServer, ALoneEscIsAKeyAfterItsDelay) {
  TempDir dir;
  std::string error;
  auto server = ConsoleServer::Listen(dir.path() / "node1.sock", error);
  ASSERT_TRUE(server) << error;
  Client client(dir.path() / "node1.sock");
  ASSERT_TRUE(ServiceUntil(*server, [&] { return server->Attached(); }));
  client.Send("\x1B");
  milliseconds remaining{};
  // An Esc may be the start of a longer sequence, so the server holds it back and reports how long
  // it will still wait; until then KeyWaiting stays false.
  ASSERT_TRUE(ServiceUntil(*server, [&] { return server->EscapeDeadline(remaining); }));
  EXPECT_LE(remaining, kLoneEscapeDelay);
  EXPECT_FALSE(server->KeyWaiting());
  std::this_thread::sleep_for(remaining);
  // Time passing is not enough: the held Esc becomes a key in the first Service after its
  // deadline.
  server->Service();
  EXPECT_EQ(Keys(*server), "\x1B");
}

TEST(ConsoleServer, AClientThatStopsReadingIsDroppedNotWaitedFor) {
  TempDir dir;
  std::string error;
  auto server = ConsoleServer::Listen(dir.path() / "node1.sock", error);
  ASSERT_TRUE(server) << error;
  Client client(dir.path() / "node1.sock");
  int small = 4096;
  setsockopt(client.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  ASSERT_TRUE(ServiceUntil(*server, [&] { return server->Attached(); }));
  // Every picture changes every cell; the client reads none of them.
  const Clock::time_point start = Clock::now();
  ConsoleFrame shown;
  size_t drawn = 0;
  // The limit of 1000 pictures ends the loop even if the client is never dropped; the check after
  // it then fails.
  for (int picture = 0; picture < 1000 && server->Attached(); ++picture) {
    ConsoleFrame next = shown;
    // Picture 0 fills the cells with B0 in attribute 0, picture 1 with B1 in attribute 1, so
    // neighbouring pictures share no cell and the changes are as large as they can be.
    for (auto& row : next.screen.cells)
      for (ScreenCell& cell : row) cell = {static_cast<uint8_t>(0xB0 + picture % 3), static_cast<uint8_t>(picture)};
    // Adds up what the server has to send: the whole frame first, then the changes. It must be
    // computed before shown moves on to the new picture.
    drawn += (picture == 0 ? DrawFullFrame(next) : DrawFrameChanges(shown, next)).size();
    shown = next;
    server->Show(next.screen, true);
    server->Service();
  }
  EXPECT_FALSE(server->Attached());
  EXPECT_LT(Clock::now() - start, milliseconds{2000}) << "no picture waited for the client";
  EXPECT_GT(drawn, kConsoleBacklogLimit) << "dropped only once it fell that far behind";
}

TEST(ConsoleServer, AnotherUsersClientIsTurnedAway) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  TempDir dir;
  const std::filesystem::path path = dir.path() / "node1.sock";
  std::string error;
  auto server = ConsoleServer::Listen(path, error);
  ASSERT_TRUE(server) << error;
  std::vector<std::string> notes;
  server->SetRefusalNote([&notes](std::string_view line) { notes.emplace_back(line); });
  // Opened up for the test, so only the credentials check stands in the way.
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  // Another user also needs search permission on the directory to reach the socket inside it.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, because after setuid the process no longer has the right to change it.
    // The exit codes tell the parent which step failed: 3 the change of user, 4 the connection, 5
    // no answer in time, 6 the wrong text. _exit also skips the destructors, which would act on
    // the parent's socket and directory.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    Client other(path);
    if (other.fd < 0) _exit(4);
    pollfd ready{other.fd, POLLIN, 0};
    if (poll(&ready, 1, 5000) != 1) _exit(5);
    // One line that says why, then the end.
    std::string said;
    char buffer[256];
    for (ssize_t got; (got = recv(other.fd, buffer, sizeof buffer, 0)) > 0;) {
      said.append(buffer, static_cast<size_t>(got));
    }
    _exit(said == "vanto: this console is user root's: only root may attach\r\n" ? 0 : 6);
  }
  int status = -1;
  const Clock::time_point deadline = Clock::now() + milliseconds{5000};
  while (Clock::now() < deadline && waitpid(child, &status, WNOHANG) != child) {
    // The server lives in this process, so it has to be serviced while the child waits for its
    // answer; a blocking waitpid would leave both waiting.
    server->Service();
    EXPECT_FALSE(server->Attached());
    std::this_thread::sleep_for(milliseconds{2});
  }
  // If the deadline passed, status is still -1, which WIFEXITED doesn't take for a normal exit, so
  // a hanging child fails here.
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(notes, std::vector<std::string>{"vanto: turned away a console client on " +
                                            path.string() + ": it runs as user " +
                                            UserName(65534) + ", and only the door's user, root, "
                                            "may attach"});
}

}  // namespace
}  // namespace vanto::testing
