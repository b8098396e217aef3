// Key bytes of any kind through the decoder as the selection loop feeds it (given-back
// bytes before the next byte, a NUL taking the next byte as its scan code, the focus
// following the focus moves), beside a reference that applies the classic rules alone.
// Apart from the keys of today's terminals that complete, both give the same outcomes
// in the same order and end in the same sequence state; held bytes stay within their
// bound, and every outcome is one the key tables hold for its byte. A byte 255, which
// the loop never decodes (it means no key), stands for the pause passing with nothing
// sent: the held bytes then act as the classic rules read them.
#include <vector>

#include "door/key_decoder.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace vanto;

struct Event {
  KeyEffect effect;
  SelectionAction action;  // for KeyEffect::Action
  uint8_t scan;            // for KeyEffect::SysopKey
  bool operator==(const Event&) const = default;
};

struct Side {
  DecoderState decoder;
  ListFocus focus = ListFocus::GroupPane;
  std::vector<Event> events;

  // What the loop acts on for one byte; a NUL takes the scan code.
  void Record(KeyOutcome out, uint8_t key, uint8_t scan, bool& took_scan) {
    FUZZ_CHECK(!out.held_line_down || key != '5');
    FUZZ_CHECK((out.effect == KeyEffect::ReadExtended) == (key == 0));
    FUZZ_CHECK(out.effect != KeyEffect::HandBackSelected ||
               (key == 13 && focus == ListFocus::AreaPane));
    FUZZ_CHECK(out.effect != KeyEffect::HandBackCurrent || key == 27);
    if (out.held_line_down) events.push_back({KeyEffect::Action, SelectionAction::LineDown, 0});
    if (out.effect == KeyEffect::ReadExtended) {
      took_scan = true;
      out = DecodeExtendedKey(scan);
      FUZZ_CHECK(out.effect != KeyEffect::SysopKey || out.scan_code == scan);
      FUZZ_CHECK(out.effect != KeyEffect::Action || (scan >= 71 && scan <= 81));
    }
    if (out.effect == KeyEffect::None) return;
    const bool action = out.effect == KeyEffect::Action;
    events.push_back({out.effect, action ? out.action : SelectionAction::Home, out.scan_code});
    if (action && out.action == SelectionAction::FocusAreaPane) focus = ListFocus::AreaPane;
    if (action && out.action == SelectionAction::FocusGroupPane) focus = ListFocus::GroupPane;
  }
};

bool SameSequenceState(const DecoderState& a, const DecoderState& b) {
  return a.Escape == b.Escape && a.CsiOpen == b.CsiOpen && a.Digits == b.Digits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Side loop;               // DecodeKey and the given-back bytes
  Side reference;          // DecodeClassicKey alone
  size_t before_held = 0;  // the reference's outcomes before the bytes now held
  uint32_t now_ms = 0;
  for (size_t next = 0; next < size;) {
    const uint8_t key = data[next++];
    const uint8_t scan = next < size ? data[next] : kNoKey;
    DecoderState& d = loop.decoder;
    if (key == kNoKey) {
      const bool under_way = KeyUnderWay(d);
      FUZZ_CHECK(!EndKeyAfterPause(d, d.LastByteMs + kKeyPauseMs - 1));
      FUZZ_CHECK(EndKeyAfterPause(d, d.LastByteMs + kKeyPauseMs) == under_way);
      bool took = false;
      while (ReplayPending(d)) {
        const uint8_t replayed = d.Replay[d.ReplayNext];
        loop.Record(DecodeReplayedKey(d, loop.focus), replayed, kNoKey, took);
      }
      FUZZ_CHECK(!took && !KeyUnderWay(d));
      FUZZ_CHECK(loop.events == reference.events);
      FUZZ_CHECK(SameSequenceState(d, reference.decoder));
      continue;
    }
    d.LastByteMs = ++now_ms;
    if (d.HeldCount == 0) before_held = reference.events.size();
    bool took_scan = false, reference_took_scan = false;
    const KeyOutcome out = DecodeKey(d, loop.focus, key);
    // Only the byte that shows the held ones formed no key is decoded with them.
    FUZZ_CHECK(!ReplayPending(d) || d.Replay[d.ReplayCount - 1u] == key);
    loop.Record(out, ReplayPending(d) ? d.Replay[0] : key, scan, took_scan);
    while (ReplayPending(d)) {
      const uint8_t replayed = d.Replay[d.ReplayNext];
      loop.Record(DecodeReplayedKey(d, loop.focus), replayed, scan, took_scan);
    }
    reference.Record(DecodeClassicKey(reference.decoder, reference.focus, key), key, scan,
                     reference_took_scan);
    FUZZ_CHECK(took_scan == reference_took_scan);
    if (took_scan) ++next;

    FUZZ_CHECK(d.HeldCount <= kMaxHeldKeyBytes && d.Escape != EscapeState::HandedBack);
    FUZZ_CHECK(d.HeldCount == 0 || ((d.CsiOpen != d.Ss3Open) && d.Digits == PageDigits::None &&
                                     d.Escape == EscapeState::Idle));
    for (uint8_t i = 0; i < d.HeldCount; ++i)
      FUZZ_CHECK((d.Held[i] >= '0' && d.Held[i] <= '9') || d.Held[i] == ';' ||
                 (d.Held[i] == '[' && i == 0 && d.CsiOpen));
    if (out.terminal_key) {
      // Its bytes after the introducer never reached the classic rules: the reference
      // goes on from the state the key left.
      FUZZ_CHECK(d.HeldCount == 0 && !d.CsiOpen && !d.Ss3Open && d.Escape == EscapeState::Idle);
      reference.events.resize(before_held);
      if (loop.events.size() > before_held) reference.events.push_back(loop.events.back());
      reference.decoder = d;
      reference.focus = loop.focus;
    }
    if (d.HeldCount == 0) {
      FUZZ_CHECK(loop.events == reference.events);
      FUZZ_CHECK(SameSequenceState(d, reference.decoder));
    }
  }
  if (loop.decoder.HeldCount > 0) reference.events.resize(before_held);
  FUZZ_CHECK(loop.events == reference.events);
  return 0;
}
