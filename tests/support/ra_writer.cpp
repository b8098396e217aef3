/*
 * Turns plain C++ specs into the files of a small BBS on disk. The record encoders start from a
 * zero-filled record of fixed size and write chosen fields at fixed offsets, so a field they leave
 * out reads as zero. RaInstallation::Write joins those records into files, and everything it
 * writes passes through WriteBytes, which makes missing folders and throws on a failure it sees.
 * TempDir can supply the root for all this and takes it away afterwards.
 */
#include "support/ra_writer.h"

#include <stdlib.h>

#include <cstdlib>

#include <fstream>
#include <random>
#include <stdexcept>

#include "records/little_endian.h"

namespace vanto::testing {

Bytes EncodeSystemConfig(const std::string& menu_directory, const std::string& file_base) {
  Bytes bytes(kSystemConfigSize);
  WriteCountedString(bytes, kConfigMenuPathOffset, 60, menu_directory);
  WriteCountedString(bytes, kConfigFileBaseOffset, kConfigFileBaseCapacity, file_base);
  return bytes;
}

Bytes EncodeModem(uint8_t port, int32_t speed) {
  Bytes bytes(kModemRecordSize);
  WriteU8(bytes, 0, port);
  WriteI32(bytes, 6, speed);
  return bytes;
}

// A counted string takes one byte more than its capacity, for the length: the 35-character name at
// 241 ends just where the location starts at 277. Keep to that sum when adding a field, or it
// overwrites its neighbour.
Bytes EncodeExitInfo(const CallerState& c) {
  Bytes bytes(kExitInfoSize);
  WriteU16(bytes, 0, c.ConnectSpeed);
  WriteCountedString(bytes, 241, 35, c.CallerName);
  WriteCountedString(bytes, 277, 25, c.CallerLocation);
  WriteCountedString(bytes, 628, 15, c.DataPhone);
  WriteCountedString(bytes, 644, 15, c.VoicePhone);
  WriteCountedString(bytes, 660, 5, c.LastCallTime);
  WriteCountedString(bytes, 666, 8, c.LastCallDate);
  // The two graphics settings sit in separate flag bytes, bit 3 of one and bit 1 of the next; the
  // other bits stay clear.
  WriteU8(bytes, 675, c.AnsiGraphics ? 0x08 : 0x00);
  WriteU8(bytes, 676, c.AvatarGraphics ? 0x02 : 0x00);
  for (size_t i = 0; i < 4; ++i) WriteU8(bytes, 677 + i, c.Flags[i]);
  WriteU16(bytes, 691, c.SecurityLevel);
  WriteI32(bytes, 697, c.TimesCalled);
  WriteI32(bytes, 701, c.Uploads);
  WriteI32(bytes, 705, c.Downloads);
  WriteI32(bytes, 709, c.UploadKilobytes);
  WriteI32(bytes, 713, c.DownloadKilobytes);
  WriteCountedString(bytes, 1128, 8, c.FirstCallDate);
  WriteCountedString(bytes, 1137, 8, c.BirthDate);
  WriteU16(bytes, 1194, c.MessageArea);
  WriteU16(bytes, 1196, c.FileArea);
  WriteU16(bytes, 1199, c.FileGroup);
  WriteU16(bytes, 1207, c.MessageGroup);
  WriteU16(bytes, 1293, c.TimeLimit);
  return bytes;
}

Bytes EncodeGroup(const GroupSpec& g) {
  Bytes bytes(kGroupRecordSize);
  WriteCountedString(bytes, 2, 40, g.name);
  WriteU16(bytes, 43, g.security);
  // The two flag sets lie back to back, required in bytes 45 to 48 and forbidden in 49 to 52.
  for (size_t i = 0; i < 4; ++i) {
    WriteU8(bytes, 45 + i, g.required[i]);
    WriteU8(bytes, 49 + i, g.forbidden[i]);
  }
  return bytes;
}

Bytes EncodeFileArea(const AreaSpec& a) {
  Bytes bytes(kFileAreaRecordSize);
  WriteCountedString(bytes, 4, 40, a.name);
  // The four groups are not contiguous here: the first stands before the attributes and the other
  // three follow from 148. A message area keeps all four together, at 206 to 213.
  WriteU16(bytes, 111, a.groups[0]);
  WriteU8(bytes, 113, a.attributes);
  WriteU16(bytes, 148, a.groups[1]);
  WriteU16(bytes, 150, a.groups[2]);
  WriteU16(bytes, 152, a.groups[3]);
  return bytes;
}

Bytes EncodeMessageArea(const AreaSpec& a) {
  Bytes bytes(kMessageAreaRecordSize);
  WriteCountedString(bytes, 4, 40, a.name);
  for (size_t i = 0; i < 4; ++i) WriteU16(bytes, 206 + 2 * i, a.groups[i]);
  WriteU8(bytes, 214, a.attributes);
  return bytes;
}

MenuRecord EncodeMenuItem(const MenuItemSpec& item) {
  MenuRecord record{};
  WriteU8(record, kMenuTypeOffset, item.type);
  WriteU16(record, 1, 0);       // minimum security
  WriteU16(record, 3, 0xFFFF);  // maximum security
  // Each set is a bit map of 32 bytes, so 0xFF throughout sets all 256 bits.
  for (size_t i = 0; i < 32; ++i) {
    WriteU8(record, 39 + i, 0xFF);  // every node
    WriteU8(record, 71 + i, 0xFF);  // every group
  }
  // Start and stop time per weekday as minutes since midnight: all day, every day.
  for (size_t day = 0; day < 7; ++day) {
    WriteU16(record, 103 + 2 * day, 0);
    // The last minute of the day is 1439. Seven start times fill 103 to 116 and seven stop times
    // 117 to 130, right up to the display text.
    WriteU16(record, 117 + 2 * day, 23 * 60 + 59);
  }
  WriteCountedString(record, 131, 135, item.display);
  WriteCountedString(record, 267, 8, item.hot_key);
  WriteCountedString(record, kMenuDataOffset, kMenuDataCapacity, item.data);
  WriteU8(record, 412, 0x07);
  WriteU8(record, 413, 0x0F);
  return record;
}

Bytes EncodeFileHeader(const std::string& file_name, int32_t size) {
  Bytes bytes(kFileHeaderRecordSize);
  // Twelve characters hold a full 8.3 name with its dot; with the length byte that puts the size
  // at 13.
  WriteCountedString(bytes, 0, 12, file_name);
  WriteI32(bytes, 13, size);
  return bytes;
}

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::filesystem::create_directories(path.parent_path());
  // Truncation lets a test write the same file again with shorter content. A failed open needs no
  // check of its own, as the stream stays failed through the write.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  WriteBytes(path, Bytes(text.begin(), text.end()));
}

// A file that cannot be opened gives an empty result, the same as an empty file.
Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TempDir::TempDir() {
  // A directory of a new name, made by this call alone (as mkdtemp does, on every host).
  std::random_device seed;
  std::mt19937_64 names(seed());
  // VANTO_TEST_TEMP puts them elsewhere: on a drive the fixtures never map.
  const char* chosen = std::getenv("VANTO_TEST_TEMP");
  // An empty variable counts as unset. The chosen folder must already exist, because
  // create_directory makes no parents.
  const std::filesystem::path root =
      chosen != nullptr && *chosen != '\0' ? std::filesystem::path(chosen) : std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Nine digits always: the truncation tests cut CONFIG.RA inside the paths it holds.
    const std::string digits = std::to_string(1000000000 + names() % 1000000000).substr(1);
    // A draw of 42 gives vanto-test-000000042.
    const std::filesystem::path candidate = root / ("vanto-test-" + digits);
    std::error_code error;
    // False without an error means the name already exists, so that directory belongs to someone
    // else and another name is drawn. Real errors also use up attempts and end in the exception
    // below.
    if (std::filesystem::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("no temporary directory could be made");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken rights away from the directory, which would stop its removal. Errors are
  // dropped because a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string CfgText(const CfgSpec& c) {
  std::string text;
  auto line = [&text](const std::string& value) { text += value + "\r\n"; };
  line(std::to_string(c.group_x));
  line(std::to_string(c.group_y));
  line(std::to_string(c.area_x));
  line(std::to_string(c.area_y));
  line(std::to_string(c.group_rows));
  line(std::to_string(c.area_rows));
  line(std::to_string(c.description_x));
  line(std::to_string(c.description_y));
  line(c.file_menu);
  line(c.message_menu);
  line(std::to_string(c.stats_x));
  line(std::to_string(c.stats_y));
  line(c.stats_template);
  line(std::to_string(c.stats_width));
  return text;
}

Bytes NodeMenuBytes(const std::string& back_menu) {
  MenuRecord prompt = EncodeMenuItem({0, "Changing areas...", "", ""});
  MenuRecord item = EncodeMenuItem({1, "", "\x01", back_menu});
  // The prompt takes the first record, so the items start at kMenuRecordSize.
  Bytes bytes(2 * kMenuRecordSize);
  for (size_t i = 0; i < kMenuRecordSize; ++i) {
    bytes[i] = prompt[i];
    bytes[kMenuRecordSize + i] = item[i];
  }
  return bytes;
}

RaInstallation::RaInstallation(std::filesystem::path root_directory)
    : root(std::move(root_directory)) {}

std::filesystem::path RaInstallation::NodeMenu() const {
  // Node 1 gives VANTO-1.MNU. The number does not change NodeDir(), which stays NODE1.
  return MenuDir() / ("VANTO-" + std::to_string(node) + ".MNU");
}

CallerState RaInstallation::DefaultCaller() {
  CallerState c;
  c.ConnectSpeed = 33600;
  c.CallerName = "Ada Lovelace";
  c.CallerLocation = "London";
  c.DataPhone = "555-0100";
  c.VoicePhone = "555-0199";
  c.LastCallTime = "21:14";
  c.LastCallDate = "12-20-26";
  c.AnsiGraphics = true;
  c.SecurityLevel = 100;
  c.TimesCalled = 42;
  c.FirstCallDate = "01-02-93";
  c.BirthDate = "12-10-15";
  // These match the first records of the default group and area lists; a test that replaces the
  // lists may have to move the caller too.
  c.FileGroup = 1;
  c.FileArea = 1;
  c.MessageGroup = 1;
  c.MessageArea = 1;
  c.TimeLimit = 60;
  return c;
}

// Calling this again overwrites files but deletes none: a VANTO.COL from an earlier call stays
// even when col_text has been reset.
void RaInstallation::Write() const {
  std::filesystem::create_directories(MenuDir());
  std::filesystem::create_directories(NodeDir());
  std::filesystem::create_directories(HomeDir());
  WriteBytes(RaDir() / "CONFIG.RA",
             EncodeSystemConfig(MenuDir().string(), FileBaseDir().string() + "/"));
  WriteBytes(RaDir() / "MODEM.RA", EncodeModem(modem_port, modem_speed));
  auto write_records = [](const std::filesystem::path& path, auto const& specs, auto encode) {
    Bytes bytes;
    // Records follow the order of the list, so a spec's position decides its record number. An
    // empty list still makes a file, of zero bytes.
    for (const auto& spec : specs) {
      Bytes record = encode(spec);
      bytes.insert(bytes.end(), record.begin(), record.end());
    }
    WriteBytes(path, bytes);
  };
  write_records(RaDir() / "FGROUPS.RA", file_groups, EncodeGroup);
  write_records(RaDir() / "MGROUPS.RA", message_groups, EncodeGroup);
  write_records(RaDir() / "FILES.RA", file_areas, EncodeFileArea);
  write_records(RaDir() / "MESSAGES.RA", message_areas, EncodeMessageArea);
  WriteBytes(NodeMenu(), NodeMenuBytes("MAIN"));
  // The names come from cfg, so these menus match the ones VANTO.CFG mentions.
  WriteBytes(MenuDir() / (cfg.file_menu + ".MNU"), NodeMenuBytes("MAIN"));
  WriteBytes(MenuDir() / (cfg.message_menu + ".MNU"), NodeMenuBytes("MAIN"));
  // The menu every node menu's goto leads back to until the door first runs.
  WriteBytes(MenuDir() / "MAIN.MNU", NodeMenuBytes("MAIN"));
  WriteBytes(NodeDir() / "EXITINFO.BBS", EncodeExitInfo(caller));
  WriteText(HomeDir() / "VANTO.CFG", CfgText(cfg));
  if (col_text) WriteText(HomeDir() / "VANTO.COL", *col_text);
  if (ans_text) WriteText(HomeDir() / "VANTO.ANS", *ans_text);
  // The index starts at 0 and the file number at 1, so file_headers[0] becomes FDB1.HDR. An empty
  // inner list still writes an empty file.
  for (size_t n = 0; n < file_headers.size(); ++n) {
    Bytes bytes;
    for (const auto& [name, size] : file_headers[n]) {
      Bytes record = EncodeFileHeader(name, size);
      bytes.insert(bytes.end(), record.begin(), record.end());
    }
    WriteBytes(FileBaseDir() / "HDR" / ("FDB" + std::to_string(n + 1) + ".HDR"), bytes);
  }
}

}  // namespace vanto::testing
