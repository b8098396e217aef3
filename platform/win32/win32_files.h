// The Windows file system under the DOS file layer, with the two calls that put a
// replace's temporary file in the old one's place open to a test.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/host_files.h"

namespace vanto {

// Each answers 0 or the Windows error: MoveFileExW, and ReplaceFileW with a backup name.
// A test hands in calls that fail as Windows documents they can.
struct HostReplaceCalls {
  std::function<unsigned long(const std::wstring& from, const std::wstring& to)> move;
  std::function<unsigned long(const std::wstring& replaced, const std::wstring& replacement,
                              const std::wstring& backup)>
      replace;
};
HostReplaceCalls WindowsReplaceCalls();

std::unique_ptr<HostFiles> MakeWin32Files(HostReplaceCalls calls);

}  // namespace vanto
