// Writes RA installations byte by byte for tests and the demo: the same records the
// programs decode, so a test builds a whole BBS (RA directory, node directory with
// EXITINFO.BBS, menus, the door's home with VANTO.CFG) in a few lines.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "records/menu_records.h"
#include "records/ra_records.h"

namespace vanto::testing {

using Bytes = std::vector<uint8_t>;

struct GroupSpec {
  std::string name;
  uint16_t security = 0;
  std::array<uint8_t, 4> required{};
  std::array<uint8_t, 4> forbidden{};
};

struct AreaSpec {
  std::string name;
  std::array<uint16_t, 4> groups{};  // first, second, third, fourth
  uint8_t attributes = 0;            // bit 0: every group
};

// One menu item: RA's fields that a real BBS relies on are filled so that the item
// shows on every node, in every group, at all times.
struct MenuItemSpec {
  uint8_t type = 0;
  std::string display;
  std::string hot_key;  // "\x01" marks the item that runs by itself
  std::string data;     // optional data, e.g. "FILEMENU /F=17"
};

Bytes EncodeSystemConfig(const std::string& menu_directory, const std::string& file_base);
Bytes EncodeModem(uint8_t port, int32_t speed);
Bytes EncodeExitInfo(const CallerState& caller);
Bytes EncodeGroup(const GroupSpec& group);
Bytes EncodeFileArea(const AreaSpec& area);
Bytes EncodeMessageArea(const AreaSpec& area);
MenuRecord EncodeMenuItem(const MenuItemSpec& item);
Bytes EncodeFileHeader(const std::string& file_name, int32_t size);

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);
void WriteText(const std::filesystem::path& path, const std::string& text);
Bytes ReadBytes(const std::filesystem::path& path);

// A temporary directory removed with its content at the end of its life.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Settings lines for VANTO.CFG in file order.
struct CfgSpec {
  int group_x = 2, group_y = 3, area_x = 40, area_y = 3;
  int group_rows = 10, area_rows = 10;
  int description_x = 2, description_y = 15;
  std::string file_menu = "FILEMENU";
  std::string message_menu = "MSGMENU";
  int stats_x = 40, stats_y = 15;
  std::string stats_template = "$FILES files, $KBYTES KB";
  int stats_width = 38;
};
std::string CfgText(const CfgSpec& cfg);

// A complete BBS under one root:
//   <root>/RA            CONFIG.RA, MODEM.RA, FGROUPS.RA, FILES.RA, MGROUPS.RA, MESSAGES.RA
//   <root>/RA/MENUS      VANTO-<node>.MNU, FILEMENU.MNU, MSGMENU.MNU
//   <root>/RA/FDB/HDR    FDB<n>.HDR (when file_headers are given)
//   <root>/NODE1         EXITINFO.BBS (the door's current directory)
//   <root>/DOOR          VANTO.CFG (and VANTO.COL, VANTO.ANS when given)
struct RaInstallation {
  std::filesystem::path root;
  uint16_t node = 1;
  uint8_t modem_port = 0;
  int32_t modem_speed = 38400;
  std::vector<GroupSpec> file_groups{{"General files"}};
  std::vector<AreaSpec> file_areas{{"Uploads", {1, 0, 0, 0}}};
  std::vector<GroupSpec> message_groups{{"General messages"}};
  std::vector<AreaSpec> message_areas{{"Local chat", {1, 0, 0, 0}}};
  CallerState caller = DefaultCaller();
  CfgSpec cfg;
  std::optional<std::string> col_text;
  std::optional<std::string> ans_text;
  // Per file area n (1-based), the (name, size) records of HDR\FDB<n>.HDR.
  std::vector<std::vector<std::pair<std::string, int32_t>>> file_headers;

  explicit RaInstallation(std::filesystem::path root_directory);
  std::filesystem::path RaDir() const { return root / "RA"; }
  std::filesystem::path MenuDir() const { return root / "RA" / "MENUS"; }
  std::filesystem::path NodeDir() const { return root / "NODE1"; }
  std::filesystem::path HomeDir() const { return root / "DOOR"; }
  std::filesystem::path FileBaseDir() const { return root / "RA" / "FDB"; }
  std::filesystem::path NodeMenu() const;

  // Writes every file. The door then runs with RA=<RaDir> in NodeDir().
  void Write() const;
  static CallerState DefaultCaller();
};

// The node's menu file as a BBS sets it up: a prompt record and one self-running item
// whose data goes back to the calling menu.
Bytes NodeMenuBytes(const std::string& back_menu);

}  // namespace vanto::testing
