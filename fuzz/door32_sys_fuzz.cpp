// DOOR32.SYS on any bytes: a line or a reason, never both; a reason names the file and
// is printable ASCII alone; a line read is the one its file spells out again.
#include <string>

#include "fuzz/fuzz_support.h"
#include "records/door32_sys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vanto;
  const Door32Reading reading = ParseDoor32Sys(fuzz::AsText({data, size}), "DOOR32.SYS");
  FUZZ_CHECK(reading.line.has_value() == reading.failure.empty());
  FUZZ_CHECK(reading.line || reading.failure.starts_with("DOOR32.SYS line "));
  for (char c : reading.failure) FUZZ_CHECK(c >= 0x20 && c < 0x7F);
  if (reading.line && reading.line->kind != Door32LineKind::Local) {
    const std::string again = std::to_string(static_cast<int>(reading.line->kind)) + "\r\n" +
                              std::to_string(reading.line->handle) + "\r\n";
    const Door32Reading reread = ParseDoor32Sys(again, "DOOR32.SYS");
    FUZZ_CHECK(reread.line && reread.line->kind == reading.line->kind && reread.line->handle == reading.line->handle);
  }
  return 0;
}
