// Key bytes of any kind through the decoder, a NUL taking the next byte as its scan
// code as the selection loop does, the focus following the focus moves. Every outcome
// is one the key tables hold for that byte, and the state stays within its values.
#include <string_view>

#include "door/key_decoder.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vanto;
  DecoderState decoder;
  ListFocus focus = ListFocus::GroupPane;
  constexpr std::string_view kKeys("\0\r\x1B[123456789ABCDHK", 19);
  for (size_t i = 0; i < size; ++i) {
    const uint8_t key = data[i];
    const DecoderState before = decoder;
    KeyOutcome out = DecodeKey(decoder, focus, key);
    if (key == kNoKey) {
      FUZZ_CHECK(out.effect == KeyEffect::None && !out.held_line_down);
      FUZZ_CHECK(decoder.Escape == before.Escape && decoder.CsiOpen == before.CsiOpen &&
                 decoder.Digits == before.Digits);
      continue;
    }
    FUZZ_CHECK(!out.held_line_down || before.Digits == PageDigits::Two);
    FUZZ_CHECK(decoder.Escape != EscapeState::HandedBack && decoder.Digits <= PageDigits::TwoFive);
    FUZZ_CHECK(decoder.Escape == EscapeState::Idle || key == 27);
    FUZZ_CHECK(!decoder.CsiOpen || key == '[' || key == '2' || key == '5');
    FUZZ_CHECK((out.effect == KeyEffect::ReadExtended) == (key == 0));
    FUZZ_CHECK(out.effect != KeyEffect::HandBackSelected || (key == 13 && focus == ListFocus::AreaPane));
    FUZZ_CHECK(out.effect != KeyEffect::HandBackCurrent || key == 27);
    FUZZ_CHECK(out.effect != KeyEffect::SysopKey);
    if (kKeys.find(static_cast<char>(key)) == std::string_view::npos)
      FUZZ_CHECK(out.effect == KeyEffect::None);
    if (out.effect == KeyEffect::ReadExtended) {
      const uint8_t scan = i + 1 < size ? data[++i] : kNoKey;
      out = DecodeExtendedKey(scan);
      FUZZ_CHECK(out.effect == KeyEffect::None || out.effect == KeyEffect::Action ||
                 out.effect == KeyEffect::SysopKey);
      FUZZ_CHECK(out.effect != KeyEffect::SysopKey || out.scan_code == scan);
      FUZZ_CHECK(out.effect != KeyEffect::Action || (scan >= 71 && scan <= 81));
    }
    if (out.effect == KeyEffect::Action) {
      FUZZ_CHECK(out.action <= SelectionAction::FocusAreaPane);
      if (out.action == SelectionAction::FocusAreaPane) focus = ListFocus::AreaPane;
      if (out.action == SelectionAction::FocusGroupPane) focus = ListFocus::GroupPane;
    }
  }
  return 0;
}
