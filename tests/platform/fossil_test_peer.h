// The caller's end of a FOSSIL channel in tests: a driver on a socketpair or pty,
// reading the peer side with deadlines, and the driver's requests as small helpers.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/fossil_driver.h"
#include "platform/posix/fossil_line.h"

namespace vanto::testing {

inline EnvironmentLookup MapLookup(const std::map<std::string, std::string>& values) {
  return [values](const std::string& name) -> std::optional<std::string> {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

inline FossilRegisters Request(uint8_t function, uint8_t al = 0, uint16_t port = 0) {
  FossilRegisters r;
  r.ax = MakeWord(function, al);
  r.dx = port;
  return r;
}

inline FossilRegisters Init(FossilDriver& driver, uint16_t port = 0) {
  FossilRegisters r = Request(0x04, 0, port);
  driver.Interrupt(r);
  return r;
}

inline uint16_t Status(FossilDriver& driver) {
  FossilRegisters r = Request(0x03);
  driver.Interrupt(r);
  return r.ax;
}

// The descriptor a wait watches for the caller's input: -1 when the driver has none
// to watch (no channel, the carrier gone, the receive buffer full).
inline int WatchedForInput(const FossilDriver& driver) {
  std::array<pollfd, 2> fds{};
  const size_t count = FossilPollDescriptors(driver, fds);
  for (size_t i = 0; i < count; ++i)
    if (fds[i].events & POLLIN) return fds[i].fd;
  return -1;
}

inline uint16_t SendChar(FossilDriver& driver, uint8_t byte) {
  FossilRegisters r = Request(0x01, byte);
  driver.Interrupt(r);
  return r.ax;
}

inline void SendText(FossilDriver& driver, const std::string& text) {
  for (char c : text) SendChar(driver, static_cast<uint8_t>(c));
}

inline uint16_t SendBlock(FossilDriver& driver, const std::string& bytes) {
  FossilRegisters r = Request(0x19);
  r.cx = static_cast<uint16_t>(bytes.size());
  r.es_di = reinterpret_cast<const uint8_t*>(bytes.data());
  driver.Interrupt(r);
  return r.ax;
}

inline uint16_t ReceiveChar(FossilDriver& driver) {
  FossilRegisters r = Request(0x02);
  driver.Interrupt(r);
  return r.ax;
}

// Every byte the driver has received, through status and receive requests, until
// `count` bytes or the deadline.
inline std::string ReceiveAll(FossilDriver& driver, size_t count,
                              std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
    if (Status(driver) & 0x0100) {
      out.push_back(static_cast<char>(ReceiveChar(driver) & 0xFF));
    } else {
      poll(nullptr, 0, 5);
    }
  }
  return out;
}

// What the peer descriptor yields until `count` bytes arrived or the deadline passed.
inline std::string ReadPeer(int fd, size_t count,
                            std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char buffer[65536];
  while (out.size() < count) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    out.append(buffer, static_cast<size_t>(got));
  }
  return out;
}

inline void WritePeer(int fd, const std::string& bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

inline bool SameTermios(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b) && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace vanto::testing
