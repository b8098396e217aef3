/*
 * Turns a port variable's text into an open serial channel, and says which descriptors a poll must
 * watch for it. Opening and the standard I/O test parse the value alike and follow a door32 file
 * to the address it gives, so they judge the same line. A failed open hands back a message naming
 * the variable, its value and the reason.
 */
#include "platform/posix/fossil_line.h"

#include "platform/posix/door32_channel.h"
#include "platform/posix/serial_channel.h"

namespace vanto {

OpenedChannel OpenHostChannel(uint16_t port, const std::optional<std::string>& value) {
  OpenedChannel opened;
  const std::string variable = "VANTO_PORT" + std::to_string(port);
  const std::string named =
      value ? variable + "=" + *value : variable + " is not set, so the port is /dev/ttyS" + std::to_string(port);
  std::optional<ChannelAddress> address = ParseChannelAddress(value, port);
  if (!address) {
    opened.failure = named + ": not a path, stdio, fd:<k>, telnet:<k> or door32:<path>";
    return opened;
  }
  std::string reason;
  // Copied before address is overwritten; when not empty, it also tells the failure branch below
  // that the address came from a file.
  const std::string door32_file = address->kind == ChannelKind::Door32 ? address->path : "";
  if (!door32_file.empty()) address = ReadDoor32Channel(door32_file, reason);
  // A local session has neither link nor failure, so a null link alone does not mean an error.
  if (address && address->kind == ChannelKind::Local) {
    opened.local = true;
    return opened;
  }
  std::unique_ptr<SerialChannel> link = address ? SerialChannel::Open(*address, reason) : nullptr;
  if (!link) {
    // An address here means the file was read but its descriptor would not open; otherwise reason
    // already tells why reading failed.
    if (address && !door32_file.empty()) {
      reason = door32_file + " line 2: descriptor " + std::to_string(address->descriptor) + ": " + reason;
    }
    opened.failure = named + ": " + reason;
    return opened;
  }
  opened.telnet = address->kind == ChannelKind::Telnet;
  opened.link = std::move(link);
  return opened;
}

bool PortUsesStandardIo(const EnvironmentLookup& environment, uint16_t port) {
  if (!environment) return false;
  std::optional<ChannelAddress> address =
      ParseChannelAddress(environment("VANTO_PORT" + std::to_string(port)), port);
  std::string ignored;
  if (address && address->kind == ChannelKind::Door32) address = ReadDoor32Channel(address->path, ignored);
  if (!address) return false;
  // So fd:0 and telnet:1 count, while fd:2 does not.
  return address->kind == ChannelKind::StandardIo ||
         ((address->kind == ChannelKind::Descriptor || address->kind == ChannelKind::Telnet) &&
          (address->descriptor == 0 || address->descriptor == 1));
}

size_t FossilPollDescriptors(const FossilDriver& driver, std::array<pollfd, 2>& fds) {
  // Every channel on this host is a SerialChannel: OpenHostChannel makes no other.
  const auto* link = static_cast<const SerialChannel*>(driver.WatchedChannel());
  if (link == nullptr) return 0;
  size_t count = 0;
  if (driver.WantsInput()) fds[count++] = {link->ReceiveDescriptor(), POLLIN, 0};
  if (driver.WantsOutput()) {
    // One descriptor for both directions shares a single entry, POLLIN | POLLOUT, and the count
    // stays 1.
    if (count == 1 && fds[0].fd == link->TransmitDescriptor()) {
      fds[0].events |= POLLOUT;
    } else {
      fds[count++] = {link->TransmitDescriptor(), POLLOUT, 0};
    }
  }
  return count;
}

}  // namespace vanto
