// The local console as the shared part of a host platform draws on it: the screen model,
// and the host's way of showing it and of writing the sysop's lines to standard error.
#pragma once

#include <string_view>

#include "screen/screen_model.h"

namespace vanto {

class HostConsole {
 public:
  HostConsole() = default;
  virtual ~HostConsole() = default;
  HostConsole(const HostConsole&) = delete;
  HostConsole& operator=(const HostConsole&) = delete;

  ScreenModel& Screen() { return screen_; }
  const ScreenModel& Screen() const { return screen_; }
  // Call after changing the model: the host draws it when it is time.
  virtual void Changed() = 0;
  // Brings the host's console up to date now (the program is about to wait).
  virtual void Flush() = 0;
  // A message line: written at the cursor with a line end, and to standard error.
  virtual void Message(std::string_view line) = 0;
  // A line for standard error only, kept in order with the messages.
  virtual void Note(std::string_view line) = 0;
  virtual void SetCursorVisible(bool visible) = 0;

 protected:
  ScreenModel screen_;  // what the program wrote; the host shows it
};

}  // namespace vanto
