/*
 * Builds a node menu's two records, with a goto command in the second, and puts them on disk. The
 * rewrite tries to replace the whole file first, and writes over record 2 alone when that fails
 * and the caller allows it. DOS error codes from both attempts go back in the result.
 */
#include "door/node_menu_rewrite.h"

#include <algorithm>

#include "files/diagnostics.h"
#include "files/dos_file.h"
#include "records/menu_records.h"

namespace vanto {

std::vector<uint8_t> RewriteMenuRecords(std::span<const uint8_t> old_bytes,
                                        const std::string& command) {
  std::vector<uint8_t> records(kNodeMenuBytes, 0);
  std::copy_n(old_bytes.begin(), std::min(old_bytes.size(), records.size()), records.begin());
  uint8_t* second = records.data() + kMenuRecordSize;
  second[kMenuTypeOffset] = kMenuTypeGoto;
  // A command too long for the field is cut, and the length byte counts what is stored: 5
  // characters give 5, then the text.
  size_t length = std::min(command.size(), kMenuDataCapacity);
  second[kMenuDataOffset] = static_cast<uint8_t>(length);
  std::copy_n(command.begin(), length, second + kMenuDataOffset + 1);
  return records;
}

// records must hold both records in full, since the second is read from one record size in.
int RewriteSecondRecordInPlace(Platform& platform, const std::string& path,
                               std::span<const uint8_t> records, bool cut_behind) {
  DosHandle handle = -1;
  int error = platform.DosOpen(path, OpenMode::ReadWrite, handle);
  if (error != dos::kOk) return error;
  error = platform.DosSeek(handle, kMenuRecordSize);
  if (error == dos::kOk) {
    error = platform.DosWrite(handle, records.data() + kMenuRecordSize, kMenuRecordSize);
  }
  // A write of no bytes sets the end of the file at the position, behind record 2.
  if (error == dos::kOk && cut_behind) error = platform.DosWrite(handle, records.data(), 0);
  // The handle is closed after a failed seek or write too; the earlier error wins over the
  // close's.
  const int close_error = platform.DosClose(handle);
  return error != dos::kOk ? error : close_error;
}

MenuRewrite RewriteNodeMenu(Platform& platform, const std::string& path,
                            std::span<const uint8_t> file, InPlaceRewrite in_place,
                            bool replace) {
  MenuRewrite rewrite;
  rewrite.replace_tried = replace;
  if (replace) {
    rewrite.replace_error = platform.DosReplaceFile(path, file);
    if (rewrite.replace_error == dos::kOk) {
      rewrite.outcome = MenuRewriteOutcome::Replaced;
      return rewrite;
    }
    // Fetched before the next DOS call can overwrite it.
    rewrite.why = platform.DosGetExtendedError();
    // A menu that refuses itself (made read-only, a file system turned read-only) takes
    // no rewrite in place either.
    if (in_place == InPlaceRewrite::None || !ReplaceLeftTheOldFile(rewrite.why)) return rewrite;
  }
  // With replace false, in_place decides only whether the file is cut.
  rewrite.in_place_tried = true;
  rewrite.in_place_error =
      RewriteSecondRecordInPlace(platform, path, file, in_place == InPlaceRewrite::Record2Cut);
  if (rewrite.in_place_error == dos::kOk) rewrite.outcome = MenuRewriteOutcome::InPlace;
  return rewrite;
}

}  // namespace vanto
