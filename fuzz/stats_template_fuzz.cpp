// The statistics template with any text, names and figures: the line never exceeds
// 255 characters, and a template without a "$" comes back as it stands.
#include "door/stats_line.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vanto;
  fuzz::FuzzInput input{{data, size}};
  const AreaStats stats{static_cast<int32_t>(input.Long()), static_cast<int32_t>(input.Long())};
  const std::string_view group_name = input.TakeText(input.Byte() % 64);
  const std::string_view area_name = input.TakeText(input.Byte() % 64);
  const std::string_view template_text = input.RestText();
  const std::string line = ExpandStatsTemplate(template_text, stats, group_name, area_name);
  FUZZ_CHECK(line.size() <= kMaxStatsText);
  if (template_text.find('$') == std::string_view::npos)
    FUZZ_CHECK(line == template_text.substr(0, kMaxStatsText));
  return 0;
}
