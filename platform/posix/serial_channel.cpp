/*
 * Turns the text that names a channel into an address, opens it as a receive and a transmit
 * endpoint, and moves bytes over them without waiting. The two endpoints share one descriptor
 * except for standard I/O, where each is prepared on its own. Terminal settings are saved before
 * raw mode goes on, and what the terminal reports afterwards is kept too, so that restoring can
 * tell the channel's own settings from later changes. Read and Write return a count and report a
 * lost line through hung_up, so 0 with hung_up false only means that nothing moved this time.
 */
#include "platform/posix/serial_channel.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <charconv>
#include <cstring>
#include <string_view>

namespace vanto {

namespace {

// This is 1048576, seven digits long, which is why ParseDescriptor can refuse longer text before
// converting it. Seven digits such as 1048577 still need the comparison.
constexpr int kMaxDescriptor = 1 << 20;

// from_chars skips no leading space and accepts no plus sign. It stops at the first non-digit, so
// "3x" yields 3 and is refused only because end falls short of the text's end; "-1" converts and
// fails the range test.
std::optional<int> ParseDescriptor(std::string_view text) {
  int value = -1;
  if (text.empty() || text.size() > 7) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < 0 ||
      value > kMaxDescriptor) {
    return std::nullopt;
  }
  return value;
}

// Gives the mask the type of the termios flag words before ~ is applied, so the complement covers
// the full width of the field without signed arithmetic.
tcflag_t Bits(unsigned value) { return static_cast<tcflag_t>(value); }

// cfmakeraw, and no software flow control: every byte the caller types is the door's.
void MakeRaw(termios& settings) {
  settings.c_iflag &= ~Bits(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON |
                            IXOFF | IXANY);
  settings.c_oflag &= ~Bits(OPOST);
  settings.c_lflag &= ~Bits(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cflag &= ~Bits(CSIZE | PARENB);
  settings.c_cflag |= Bits(CS8 | CREAD);
  // One byte is enough to complete a read and no timer runs. A blocking descriptor would therefore
  // wait for the first byte, which is why Read polls descriptors it does not own.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
}

// Bits 7-5 of the FOSSIL line byte.
speed_t LineSpeed(uint8_t line_byte) {
  // The top three bits index the table directly: 0xE3 >> 5 is 7, giving B9600, and 0x03 >> 5 is 0,
  // giving B19200.
  static constexpr speed_t kSpeeds[8] = {B19200, B38400, B300,  B600,
                                         B1200,  B2400,  B4800, B9600};
  return kSpeeds[line_byte >> 5];
}

// Compares member by member because a struct's raw bytes may include padding that differs between
// equal settings.
bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b) &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// A full queue, an empty one or an interrupted call passes, and the caller can try again; other
// errors count as the end of the line.
bool LostConnectionError(int error) {
  return error != EAGAIN && error != EWOULDBLOCK && error != EINTR;
}

}  // namespace

std::optional<ChannelAddress> ParseChannelAddress(const std::optional<std::string>& value,
                                                  uint16_t port) {
  ChannelAddress address;
  if (!value) {
    address.path = "/dev/ttyS" + std::to_string(port);
    return address;
  }
  const std::string_view text = *value;
  if (text == "stdio") {
    address.kind = ChannelKind::StandardIo;
    return address;
  }
  // A matching prefix settles the kind: "fd:x" is refused here and does not fall through to become
  // a device path of that name.
  for (const auto& [prefix, kind] : {std::pair{std::string_view("fd:"), ChannelKind::Descriptor},
                                     std::pair{std::string_view("telnet:"), ChannelKind::Telnet}}) {
    if (text.starts_with(prefix)) {
      const std::optional<int> descriptor = ParseDescriptor(text.substr(prefix.size()));
      if (!descriptor) return std::nullopt;
      address.kind = kind;
      address.descriptor = *descriptor;
      return address;
    }
  }
  if (text.starts_with("door32:")) {
    address.kind = ChannelKind::Door32;
    address.path = text.substr(std::string_view("door32:").size());
  } else {
    address.path = text;
  }
  // Catches the empty value and a bare "door32:". An embedded NUL is refused because c_str() would
  // end there and a different, shorter path would be opened.
  if (address.path.empty() || address.path.find('\0') != std::string::npos) return std::nullopt;
  return address;
}

std::unique_ptr<SerialChannel> SerialChannel::Open(const ChannelAddress& address,
                                                   std::string& reason) {
  // The constructor is private, so make_unique cannot call it. From here on an early return
  // destroys the channel, and its destructor undoes whatever was already set up.
  std::unique_ptr<SerialChannel> channel(new SerialChannel());
  channel->kind_ = address.kind;
  switch (address.kind) {
    case ChannelKind::Device: {
      // O_NONBLOCK keeps the open from waiting for carrier and stays on for later reads and
      // writes; O_NOCTTY keeps the line from becoming the controlling terminal.
      const int fd = ::open(address.path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
      }
      // Ownership is recorded before the checks below, so that each failing return also closes the
      // descriptor.
      channel->receive_.owned = true;
      channel->receive_.fd = fd;
      struct stat info {};
      if (::fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode)) {
        reason = "not a serial device or terminal";
        return nullptr;
      }
      int lines = 0;
      // Must be known before PrepareDescriptor, which chooses CLOCAL by it.
      channel->modem_lines_ = ::isatty(fd) && ::ioctl(fd, TIOCMGET, &lines) == 0;
      if (!channel->PrepareDescriptor(channel->receive_, fd, true, reason)) return nullptr;
      break;
    }
    case ChannelKind::Descriptor:
    case ChannelKind::Telnet: {
      const int flags = ::fcntl(address.descriptor, F_GETFL);
      if (flags < 0) {
        reason = std::strerror(errno);
        return nullptr;
      }
      // The access mode is a small number within the flags, not a set of independent bits, so it
      // is masked out and compared whole.
      if ((flags & O_ACCMODE) != O_RDWR) {
        reason = "not open for reading and writing";
        return nullptr;
      }
      if (!channel->PrepareDescriptor(channel->receive_, address.descriptor, true, reason)) {
        return nullptr;
      }
      break;
    }
    case ChannelKind::StandardIo: {
      const int in_flags = ::fcntl(STDIN_FILENO, F_GETFL);
      const int out_flags = ::fcntl(STDOUT_FILENO, F_GETFL);
      if (in_flags < 0 || out_flags < 0) {
        reason = std::strerror(errno);
        return nullptr;
      }
      if ((in_flags & O_ACCMODE) == O_WRONLY || (out_flags & O_ACCMODE) == O_RDONLY) {
        reason = "standard input cannot be read or standard output cannot be written";
        return nullptr;
      }
      if (!channel->PrepareDescriptor(channel->receive_, STDIN_FILENO, true, reason)) {
        return nullptr;
      }
      // Standard output needs raw mode of its own only when it is another terminal.
      struct stat in_info {};
      struct stat out_info {};
      const bool same_terminal = ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO) &&
                                 ::fstat(STDIN_FILENO, &in_info) == 0 &&
                                 ::fstat(STDOUT_FILENO, &out_info) == 0 &&
                                 in_info.st_rdev == out_info.st_rdev;
      // Preparing the same terminal twice would save the raw modes just set on standard input as
      // the ones to give back.
      if (!channel->PrepareDescriptor(channel->transmit_, STDOUT_FILENO, !same_terminal, reason)) {
        return nullptr;
      }
      channel->separate_transmit_ = true;
      break;
    }
    case ChannelKind::Door32:
    case ChannelKind::Local:
      reason = "no line of its own";  // the driver reads the file and opens what it names
      return nullptr;
  }
  if (!channel->separate_transmit_) {
    channel->transmit_.fd = channel->receive_.fd;
    channel->transmit_.socket = channel->receive_.socket;
    channel->transmit_.owned = channel->receive_.owned;
  }
  return channel;
}

bool SerialChannel::PrepareDescriptor(Endpoint& endpoint, int fd, bool make_raw,
                                      std::string& reason) {
  endpoint.fd = fd;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    reason = "a directory";
    return false;
  }
  endpoint.socket = S_ISSOCK(info.st_mode);
  if (endpoint.socket) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) {
      reason = std::string("a socket without a peer: ") + std::strerror(errno);
      return false;
    }
    endpoint.stream_socket_tcp = peer.ss_family == AF_INET || peer.ss_family == AF_INET6;
  } else if (kind_ != ChannelKind::StandardIo && S_ISREG(info.st_mode)) {
    reason = "a regular file";
    return false;
  }
  // The condition itself fills saved_termios, ahead of any change. Pipes and sockets skip this
  // step, and a terminal that refuses raw mode does not make the open fail.
  if (make_raw && ::isatty(fd) && ::tcgetattr(fd, &endpoint.saved_termios) == 0) {
    termios raw = endpoint.saved_termios;
    MakeRaw(raw);
    SetCarrierWatch(raw);
    Apply(endpoint, raw);
  }
  return true;
}

void SerialChannel::SetCarrierWatch(termios& settings) const {
  if (kind_ != ChannelKind::Device) return;
  // With modem lines the kernel hangs the line up when DCD drops, which a poll sees;
  // without them (a pty) there is no DCD to obey.
  if (modem_lines_) {
    settings.c_cflag &= ~Bits(CLOCAL);
  } else {
    settings.c_cflag |= Bits(CLOCAL);
  }
}

void SerialChannel::Apply(Endpoint& endpoint, const termios& settings) {
  // tcsetattr succeeds if it could make any of the changes, so the settings are read back:
  // RestoreEndpoint must compare with what really took effect.
  if (::tcsetattr(endpoint.fd, TCSANOW, &settings) != 0) return;
  endpoint.raw_set = ::tcgetattr(endpoint.fd, &endpoint.applied_termios) == 0;
}

SerialChannel::~SerialChannel() {
  // Must come before the close, since it works through the descriptor. Only receive_ is closed:
  // transmit_ is either the same descriptor or standard output, which was not opened here.
  Restore();
  if (receive_.owned && receive_.fd >= 0) ::close(receive_.fd);
}

bool SerialChannel::UsesStandardIo() const {
  return kind_ == ChannelKind::StandardIo || receive_.fd == STDIN_FILENO ||
         receive_.fd == STDOUT_FILENO;
}

size_t SerialChannel::Read(uint8_t* buffer, size_t capacity, bool& hung_up) {
  hung_up = false;
  // A read of no bytes returns 0, which would be taken for end of file below.
  if (capacity == 0) return 0;
  ssize_t got = 0;
  if (receive_.socket) {
    got = ::recv(receive_.fd, buffer, capacity, MSG_DONTWAIT);
  } else {
    if (!receive_.owned) {
      // A shared descriptor may block: read only what poll says is there.
      pollfd entry{receive_.fd, POLLIN, 0};
      // An interrupted poll counts as no input, not as a hang-up. POLLHUP without POLLIN goes on
      // to the read, whose end of file or error then reports the loss.
      if (::poll(&entry, 1, 0) <= 0) return 0;
      if (entry.revents & POLLNVAL) {
        hung_up = true;
        return 0;
      }
    }
    got = ::read(receive_.fd, buffer, capacity);
  }
  if (got > 0) return static_cast<size_t>(got);
  if (got == 0 || LostConnectionError(errno)) hung_up = true;
  return 0;
}

size_t SerialChannel::Write(const uint8_t* data, size_t length, bool& hung_up) {
  hung_up = false;
  if (length == 0) return 0;
  ssize_t sent = 0;
  int error = 0;
  if (transmit_.socket) {
    sent = ::send(transmit_.fd, data, length, MSG_DONTWAIT | MSG_NOSIGNAL);
    // Kept at once, because the fcntl that takes O_NONBLOCK off again in the last branch may
    // overwrite errno.
    error = errno;
  } else if (transmit_.owned) {
    sent = ::write(transmit_.fd, data, length);
    error = errno;
  } else {
    // The BBS shares this open file: O_NONBLOCK is added for this one write only.
    const int flags = ::fcntl(transmit_.fd, F_GETFL);
    if (flags < 0) {
      hung_up = true;
      return 0;
    }
    const bool add = (flags & O_NONBLOCK) == 0;
    if (add) {
      // Stored before the flag goes on and cleared only after it is off, so a Restore from a
      // signal handler in between can put the file flags back.
      transmit_.flags_to_restore = flags;
      ::fcntl(transmit_.fd, F_SETFL, flags | O_NONBLOCK);
    }
    sent = ::write(transmit_.fd, data, length);
    error = errno;
    if (add) {
      ::fcntl(transmit_.fd, F_SETFL, flags);
      transmit_.flags_to_restore = -1;
    }
  }
  if (sent >= 0) return static_cast<size_t>(sent);
  if (LostConnectionError(error)) hung_up = true;
  return 0;
}

ChannelEvents SerialChannel::Wait(bool want_read, bool want_write, int timeout_ms) {
  // A hang-up or an error is reported whatever is asked for.
  pollfd entries[2] = {{receive_.fd, static_cast<short>(want_read ? POLLIN : 0), 0},
                       {transmit_.fd, POLLOUT, 0}};
  nfds_t count = 1;
  if (want_write) {
    if (separate_transmit_) {
      count = 2;
    } else {
      // With one descriptor, both questions go into one entry.
      entries[0].events |= POLLOUT;
    }
  }
  ChannelEvents events;
  // An interrupted wait gives the same empty events as a timeout, so callers must not take them as
  // proof that the time has passed.
  if (::poll(entries, count, timeout_ms) <= 0) return events;
  for (nfds_t i = 0; i < count; ++i) {
    const short revents = entries[i].revents;
    if (revents & (POLLHUP | POLLERR | POLLNVAL)) events.hung_up = true;
    if (revents & POLLIN) events.readable = true;
    if (revents & POLLOUT) events.writable = true;
  }
  return events;
}

size_t SerialChannel::UnsentBytes() const {
  int unsent = 0;
  const int fd = transmit_.fd;
  if (fd < 0) return 0;
  if (transmit_.socket) {
    // A local socket reports the memory its peer has not yet read, which is 0 exactly
    // when everything was read.
    if (transmit_.stream_socket_tcp && ::ioctl(fd, SIOCOUTQNSD, &unsent) == 0) {
      return static_cast<size_t>(std::max(unsent, 0));
    }
    if (::ioctl(fd, SIOCOUTQ, &unsent) != 0) return 0;
  } else if (::isatty(fd)) {
    if (::ioctl(fd, TIOCOUTQ, &unsent) != 0) return 0;
  } else if (::ioctl(fd, FIONREAD, &unsent) != 0) {
    return 0;  // a pipe answers FIONREAD on its writing end too
  }
  return static_cast<size_t>(std::max(unsent, 0));
}

std::optional<bool> SerialChannel::CarrierDetect() const {
  if (!modem_lines_) return std::nullopt;
  int lines = 0;
  // A failed query gives no answer instead of false, which would read as a dropped carrier.
  if (::ioctl(receive_.fd, TIOCMGET, &lines) != 0) return std::nullopt;
  return (lines & TIOCM_CAR) != 0;
}

// The byte's fields are speed in bits 7-5, parity in 4-3, stop bits in 2 and data bits in 1-0. For
// example 0xFA, binary 11111010, gives 9600, even parity, one stop bit and CS7.
void SerialChannel::SetLineParameters(uint8_t line_byte) {
  if (kind_ != ChannelKind::Device || !::isatty(receive_.fd)) return;
  termios settings{};
  if (::tcgetattr(receive_.fd, &settings) != 0) return;
  // Once raw mode is on, the current settings are the channel's own, and saving them would lose
  // the original ones.
  if (!receive_.raw_set) receive_.saved_termios = settings;
  // Comes before the line's own format because it forces CS8 and no parity, which would undo the
  // data bits and parity chosen below.
  MakeRaw(settings);
  static constexpr tcflag_t kDataBits[4] = {CS5, CS6, CS7, CS8};
  settings.c_cflag &= ~Bits(CSIZE | PARENB | PARODD | CSTOPB);
  settings.c_cflag |= kDataBits[line_byte & 0x03] | Bits(CREAD);
  SetCarrierWatch(settings);
  if (line_byte & 0x04) settings.c_cflag |= Bits(CSTOPB);
  switch ((line_byte >> 3) & 0x03) {
    case 1: settings.c_cflag |= Bits(PARENB | PARODD); break;  // odd
    case 3: settings.c_cflag |= Bits(PARENB); break;           // even
    default: break;                                            // none
  }
  cfsetispeed(&settings, LineSpeed(line_byte));
  cfsetospeed(&settings, LineSpeed(line_byte));
  Apply(receive_, settings);
}

void SerialChannel::RestoreEndpoint(Endpoint& endpoint) noexcept {
  if (endpoint.fd < 0) return;
  const int flags = endpoint.flags_to_restore;
  // Done before the raw_set test, since a write may have been cut short on a pipe, which never has
  // terminal settings to restore.
  if (flags >= 0) ::fcntl(endpoint.fd, F_SETFL, flags);
  if (!endpoint.raw_set) return;
  termios now{};
  if (::tcgetattr(endpoint.fd, &now) == 0 && SameSettings(now, endpoint.applied_termios)) {
    ::tcsetattr(endpoint.fd, TCSANOW, &endpoint.saved_termios);
  }
  // Cleared even when the settings were left alone, so a repeated Restore does not touch the
  // terminal and a later SetLineParameters saves them afresh.
  endpoint.raw_set = false;
}

// Both are needed even on a shared descriptor: raw_set is then held by receive_ alone, while Write
// keeps flags_to_restore in transmit_.
void SerialChannel::Restore() noexcept {
  RestoreEndpoint(receive_);
  RestoreEndpoint(transmit_);
}

}  // namespace vanto
