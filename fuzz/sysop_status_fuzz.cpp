// The sysop's status bar and function-key screens over any caller details from
// EXITINFO.BBS: they draw on rows 24 and 25 only (nothing scrolls the screen above),
// send nothing to the caller, and leave the output mode as it was, whatever control
// bytes the texts hold.
#include "door/status_bar.h"
#include "fuzz/fuzz_support.h"
#include "support/fake_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vanto;
  fuzz::FuzzInput input{{data, size}};
  testing::FakePlatform platform;
  DoorContext door(platform);
  door.term.OutputMode = static_cast<uint8_t>(input.Byte() % 3);
  door.NodeNumber = input.Word();
  CallerState& c = door.caller;
  c.ConnectSpeed = input.Word();
  c.SecurityLevel = input.Word();
  c.TimeLimit = input.Word();
  c.TimesCalled = static_cast<int32_t>(input.Long());
  c.Uploads = static_cast<int32_t>(input.Long());
  c.Downloads = static_cast<int32_t>(input.Long());
  c.UploadKilobytes = static_cast<int32_t>(input.Long());
  c.DownloadKilobytes = static_cast<int32_t>(input.Long());
  const uint8_t graphics = input.Byte();
  c.AnsiGraphics = graphics & 1;
  c.AvatarGraphics = graphics & 2;
  for (uint8_t& flags : c.Flags) flags = input.Byte();
  for (auto [text, capacity] : {std::pair{&c.CallerName, size_t{35}}, {&c.CallerLocation, 255},
                                {&c.DataPhone, 15}, {&c.VoicePhone, 15}, {&c.LastCallTime, 5},
                                {&c.LastCallDate, 8}, {&c.FirstCallDate, 8}, {&c.BirthDate, 255}})
    *text = input.TakeText(input.Byte() % (capacity + 1));
  door.sysop.LocalKeySeen = true;
  for (int row = 1; row <= 23; ++row) ScreenWrite(platform.screen, std::string(80, static_cast<char>('A' + row)));
  const ScreenModel before = platform.screen;
  const uint8_t mode = door.term.OutputMode;
  DrawStatusBar(door);
  for (uint8_t key : input.bytes) HandleSysopKey(door, key);
  for (size_t row = 0; row < 23; ++row) FUZZ_CHECK(platform.screen.cells[row] == before.cells[row]);
  FUZZ_CHECK(platform.fossil.sent.empty() && door.term.OutputMode == mode);
  return 0;
}
