// The node menu rewritten: the new file replaces the old one whole, or, where the replace
// left the old file (no temporary file could be made, written or renamed beside it),
// record 2 is rewritten where it lies. The outcome says which, and why; the callers put
// it into words.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vanto {

// Records 1 and 2 as they go back: the old bytes (missing ones zero), record 2's type
// set to 1 and the command stored in its command field; the field's bytes behind the
// new text keep what they held.
std::vector<uint8_t> RewriteMenuRecords(std::span<const uint8_t> old_bytes,
                                        const std::string& command);

// The node menu rewritten where it lies: record 2 (of records) over the old one, and
// with cut_behind the file cut behind it, as the replace would leave it. Needs the menu
// open for writing.
int RewriteSecondRecordInPlace(Platform& platform, const std::string& path,
                               std::span<const uint8_t> records, bool cut_behind);

// What a replace that left the old file may do instead.
enum class InPlaceRewrite : uint8_t {
  None,       // nothing: the rewrite fails
  Record2,    // record 2 rewritten, the file keeps its length
  Record2Cut, // record 2 rewritten, the file cut behind it
};

enum class MenuRewriteOutcome : uint8_t {
  Replaced,
  InPlace,  // the replace left the old file, or was not tried; record 2 rewritten there
  Failed,
};
struct MenuRewrite {
  MenuRewriteOutcome outcome = MenuRewriteOutcome::Failed;
  bool replace_tried = true;
  int replace_error = dos::kOk;  // when the replace failed
  DosExtendedError why;          // the replace's cause, right after it failed
  bool in_place_tried = false;
  int in_place_error = dos::kOk;  // Failed after the rewrite in place
};

// The node menu at path becomes file (records 1 and 2 at its front). With replace false
// (a file too large to hold whole), straight to the rewrite in place.
MenuRewrite RewriteNodeMenu(Platform& platform, const std::string& path,
                            std::span<const uint8_t> file, InPlaceRewrite in_place,
                            bool replace = true);

}  // namespace vanto
