// The caller's side of a telnet connection, as a telnet client reads it: IAC commands
// and option negotiations are taken out, a doubled 0xFF is one data byte. Fed in
// pieces as they arrive; a command split across pieces is held until it is whole.
#pragma once

#include <string>
#include <string_view>

namespace vanto::e2e {

class TelnetReader {
 public:
  // The data bytes of the next piece of the stream.
  std::string Data(std::string_view bytes);
  // Every command seen so far, bytes after IAC as they came (e.g. "\xFB\x01" for WILL ECHO).
  const std::string& Commands() const { return commands_; }

 private:
  enum class State { Data, Iac, Option, Sub, SubIac };
  State state_ = State::Data;
  std::string commands_;
};

}  // namespace vanto::e2e
