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
  // How many DO TIMING-MARK came so far: a client answers each one.
  size_t TimingMarks() const { return timing_marks_; }

 private:
  enum class State { Data, Iac, Option, Sub, SubIac };
  State state_ = State::Data;
  std::string commands_;
  size_t timing_marks_ = 0;
};

// The stream without its DO TIMING-MARK commands (a doubled 0xFF is data and stays).
std::string WithoutTimingMarks(std::string_view wire);

}  // namespace vanto::e2e
