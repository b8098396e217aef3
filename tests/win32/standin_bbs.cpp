// A stand-in BBS for the Windows end-to-end call: it answers one telnet caller on
// 127.0.0.1, hands the socket to a door as a 32-bit BBS does (inheritable, non-blocking,
// its handle in DOOR32.SYS in the current directory), waits for the door, and then goes
// on on the same line with a line of its own before it hangs up. The door's exit status
// is its own.
//
//   standin-bbs <port> <door program> <node> [more door arguments]
//
// A <port> of COM<n> (COM<n>,sync) hands the door that COM port instead, opened for
// overlapped (synchronous) I/O, its handle in DOOR32.SYS as kind 1; the stand-in's
// own line follows the door there.
//
// A door program that is a batch file (.BAT, .CMD) is run by the command interpreter,
// as a BBS runs one: cmd.exe /s /c ""<file>" <arguments>".
// Port 0 takes any free port. Standard output reports each step on a line of its own:
// "listening <port>", "door started", "door ended <status>", "line sent", and then
// "key seen" when a byte from the caller sets the event the stand-in registered on its
// socket before the door (WSAEventSelect), within 5 s: the door left that registration
// as it found it.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>

namespace {

constexpr char kOwnLine[] = "\r\nBack at the stand-in BBS.\r\n";

int Fail(const char* what, unsigned long code) {
  std::printf("failed: %s (%lu)\n", what, code);
  std::fflush(stdout);
  return 1;
}

void Report(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// A command-line argument quoted as CommandLineToArgvW reads it back.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

bool IsBatchFile(const std::wstring& program) {
  if (program.size() < 4) return false;
  std::wstring extension = program.substr(program.size() - 4);
  for (wchar_t& c : extension) c = static_cast<wchar_t>(towupper(c));
  return extension == L".BAT" || extension == L".CMD";
}

// A batch file's argument as a BBS writes it: quoted only where it must be.
std::wstring BatchArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"&|<>^") == std::wstring::npos) return argument;
  return L"\"" + argument + L"\"";
}

bool WriteDoor32Sys(int kind, unsigned long long handle, const std::wstring& node) {
  FILE* file = _wfopen(L"DOOR32.SYS", L"wb");
  if (file == nullptr) return false;
  // Kind, handle, speed, BBS, user record, real name, alias, security, minutes left,
  // emulation (1 ANSI), node.
  std::fprintf(file, "%d\r\n%llu\r\n0\r\nStand-in BBS 1.0\r\n1\r\nA Caller\r\nCaller\r\n10\r\n60\r\n1\r\n%ls\r\n",
               kind, handle, node.c_str());
  return std::fclose(file) == 0;
}

// The BBS's own line after the door: the socket is still non-blocking, as the door
// left it.
bool SendOwnLine(SOCKET caller) {
  const char* data = kOwnLine;
  int left = static_cast<int>(sizeof kOwnLine - 1);
  const ULONGLONG deadline = GetTickCount64() + 5000;
  while (left > 0 && GetTickCount64() < deadline) {
    const int sent = send(caller, data, left, 0);
    if (sent > 0) {
      data += sent;
      left -= sent;
      continue;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK) return false;
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(caller, &writable);
    timeval slice{0, 100000};
    select(0, nullptr, &writable, nullptr, &slice);
  }
  return left == 0;
}

// Starts the door with the stand-in's arguments and waits for it, for its exit status;
// false when it cannot be started.
bool RunDoor(int argc, wchar_t** argv, DWORD& status) {
  std::wstring application = argv[2];
  std::wstring command = Quoted(argv[2]);
  for (int i = 3; i < argc; ++i) command += L" " + Quoted(argv[i]);
  if (IsBatchFile(argv[2])) {
    wchar_t interpreter[MAX_PATH] = L"";
    const DWORD found = GetEnvironmentVariableW(L"ComSpec", interpreter, MAX_PATH);
    application = found > 0 && found < MAX_PATH ? interpreter : L"C:\\windows\\system32\\cmd.exe";
    command = L"cmd.exe /s /c \"\"" + std::wstring(argv[2]) + L"\"";
    for (int i = 3; i < argc; ++i) command += L" " + BatchArgument(argv[i]);
    command += L"\"";
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION door{};
  if (!CreateProcessW(application.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &door)) {
    return false;
  }
  Report("door started");
  WaitForSingleObject(door.hProcess, INFINITE);
  status = 1;
  GetExitCodeProcess(door.hProcess, &status);
  CloseHandle(door.hThread);
  CloseHandle(door.hProcess);
  Report("door ended " + std::to_string(status));
  return true;
}

// The caller on a COM port: its handle inheritable, as a BBS hands it.
int CallOnComPort(int argc, wchar_t** argv) {
  std::wstring name = argv[1];
  const size_t comma = name.find(L',');
  const bool synchronous = comma != std::wstring::npos && name.substr(comma + 1) == L"sync";
  if (comma != std::wstring::npos) name.resize(comma);
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const HANDLE port = CreateFileW((L"\\\\.\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, &inherited,
                                  OPEN_EXISTING, synchronous ? 0 : FILE_FLAG_OVERLAPPED, nullptr);
  if (port == INVALID_HANDLE_VALUE) return Fail("COM port", GetLastError());
  if (!WriteDoor32Sys(1, static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(port)), argv[3])) {
    return Fail("DOOR32.SYS", GetLastError());
  }
  DWORD status = 1;
  if (!RunDoor(argc, argv, status)) return Fail("CreateProcessW", GetLastError());
  OVERLAPPED write{};
  write.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD written = 0;
  if (WriteFile(port, kOwnLine, sizeof kOwnLine - 1, &written, synchronous ? nullptr : &write) ||
      (GetLastError() == ERROR_IO_PENDING && GetOverlappedResult(port, &write, &written, TRUE))) {
    if (written == sizeof kOwnLine - 1) Report("line sent");
  }
  CloseHandle(write.hEvent);
  CloseHandle(port);
  return static_cast<int>(status);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::printf("usage: standin-bbs <port> <door program> <node> [door arguments]\n");
    return 2;
  }
  if (std::wcsncmp(argv[1], L"COM", 3) == 0) return CallOnComPort(argc, argv);
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return Fail("WSAStartup", 0);

  // Not inheritable: only the caller's socket goes to the door.
  SOCKET listener = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (listener == INVALID_SOCKET) return Fail("socket", static_cast<unsigned long>(WSAGetLastError()));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<u_short>(_wtoi(argv[1])));
  int length = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return Fail("listen", static_cast<unsigned long>(WSAGetLastError()));
  }
  Report("listening " + std::to_string(ntohs(address.sin_port)));

  SOCKET caller = accept(listener, nullptr, nullptr);
  if (caller == INVALID_SOCKET) return Fail("accept", static_cast<unsigned long>(WSAGetLastError()));
  closesocket(listener);
  u_long non_blocking = 1;
  if (!SetHandleInformation(reinterpret_cast<HANDLE>(caller), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) ||
      ioctlsocket(caller, static_cast<long>(FIONBIO), &non_blocking) != 0) {
    return Fail("inheritable non-blocking socket", GetLastError());
  }
  if (!WriteDoor32Sys(2, static_cast<unsigned long long>(caller), argv[3])) return Fail("DOOR32.SYS", GetLastError());
  // The BBS's own registration on its socket, which it finds again after the door.
  const WSAEVENT own_event = WSACreateEvent();
  if (own_event == WSA_INVALID_EVENT || WSAEventSelect(caller, own_event, FD_READ | FD_CLOSE) != 0) {
    return Fail("WSAEventSelect", static_cast<unsigned long>(WSAGetLastError()));
  }

  DWORD status = 1;
  if (!RunDoor(argc, argv, status)) return Fail("CreateProcessW", GetLastError());

  if (SendOwnLine(caller)) {
    WSANETWORKEVENTS happened{};
    WSAEnumNetworkEvents(caller, own_event, &happened);  // what came during the door
    char byte = 0;
    while (recv(caller, &byte, 1, 0) > 0) {
    }
    Report("line sent");
    if (WaitForSingleObject(own_event, 5000) == WAIT_OBJECT_0 &&
        WSAEnumNetworkEvents(caller, own_event, &happened) == 0 && (happened.lNetworkEvents & FD_READ) != 0) {
      Report("key seen");
    }
  }
  WSAEventSelect(caller, nullptr, 0);
  WSACloseEvent(own_event);
  shutdown(caller, SD_SEND);
  closesocket(caller);
  WSACleanup();
  return static_cast<int>(status);
}
