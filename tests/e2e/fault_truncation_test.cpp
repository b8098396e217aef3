// Every file the door reads, cut short at record boundaries and inside records (and a
// few grown longer): the door either starts and shows what the whole records hold, or
// stops with its start-up message, or ends with a fatal file error, each with its exit
// status; nothing is handed back unless the caller leaves with ESC ESC.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/door_session.h"
#include "e2e/e2e_fixture.h"
#include "e2e/fault_checks.h"
#include "records/ra_records.h"

namespace vanto::e2e {
namespace {

namespace fs = std::filesystem;

enum class Ends { Started, Message, Fatal };

struct CutCase {
  std::string name;
  std::function<fs::path(const testing::RaInstallation&)> file;
  size_t length;  // the file is cut (or padded with zeros) to this many bytes
  bool messages = false;  // the door runs on message areas
  Ends ends = Ends::Started;
  // Started: texts the caller's screen shows and texts it must not show.
  std::vector<std::string> shown;
  std::vector<std::string> not_shown;
  // Started: whether the statistics line appears once Enter has moved to the areas.
  bool stats = true;
  bool local = false;  // Started: the door runs for the sysop alone
  // Message: the whole start-up message; Fatal: its status, and the file it names.
  std::function<std::string(const testing::RaInstallation&)> message;
  int status = 0;
  std::string notice;  // what standard error says before any message: a short VANTO.CFG
};

fs::path Ra(const testing::RaInstallation& bbs, const char* name) { return bbs.RaDir() / name; }
std::string MenuText(const testing::RaInstallation& bbs) { return bbs.MenuDir().string() + "\\"; }

// Three groups of each kind; the caller stands in group 1, area 1.
void Installation(testing::RaInstallation& bbs) {
  bbs.modem_port = 1;
  bbs.file_groups = {{"Alpha files"}, {"Beta files"}, {"Gamma files"}};
  bbs.file_areas = {{"Uploads", {1, 0, 0, 0}},
                    {"Doom", {2, 0, 0, 0}},
                    {"Quake", {2, 0, 0, 0}},
                    {"Tools", {3, 0, 0, 0}}};
  bbs.message_groups = {{"Alpha talk"}, {"Beta talk"}, {"Gamma talk"}};
  bbs.message_areas = {{"Local chat", {1, 0, 0, 0}}, {"Netmail", {2, 0, 0, 0}}, {"Echo", {3, 0, 0, 0}}};
  bbs.Write();
  // One index record per file area: area n holds n files of 1 KB each.
  testing::Bytes index;
  for (uint8_t n = 1; n <= 4; ++n) {
    testing::Bytes record = {n, 0, 0, 0, 0, static_cast<uint8_t>(4 * n), 0, 0};
    index.insert(index.end(), record.begin(), record.end());
  }
  testing::WriteBytes(bbs.HomeDir() / "VANTO.IDX", index);
}

void CutTo(const fs::path& path, size_t length) {
  testing::Bytes bytes = testing::ReadBytes(path);
  bytes.resize(length, 0);
  testing::WriteBytes(path, bytes);
}

using FileOf = std::function<fs::path(const testing::RaInstallation&)>;

CutCase Cut(const std::string& file_name, FileOf file, size_t length, bool message_mode = false) {
  CutCase c;
  c.name = file_name + " cut to " + std::to_string(length);
  c.file = std::move(file);
  c.length = length;
  c.messages = message_mode;
  return c;
}

using Lengths = std::initializer_list<size_t>;

std::vector<CutCase> Cases() {
  std::vector<CutCase> cases;
  const auto fgroups = [](const testing::RaInstallation& b) { return Ra(b, "FGROUPS.RA"); };
  const auto files = [](const testing::RaInstallation& b) { return Ra(b, "FILES.RA"); };
  const auto mgroups = [](const testing::RaInstallation& b) { return Ra(b, "MGROUPS.RA"); };
  const auto messages = [](const testing::RaInstallation& b) { return Ra(b, "MESSAGES.RA"); };
  const auto config = [](const testing::RaInstallation& b) { return Ra(b, "CONFIG.RA"); };
  const auto modem = [](const testing::RaInstallation& b) { return Ra(b, "MODEM.RA"); };
  const auto exitinfo = [](const testing::RaInstallation& b) { return b.NodeDir() / "EXITINFO.BBS"; };
  const auto menu = [](const testing::RaInstallation& b) { return b.NodeMenu(); };
  const auto cfg = [](const testing::RaInstallation& b) { return b.HomeDir() / "VANTO.CFG"; };
  const auto idx = [](const testing::RaInstallation& b) { return b.HomeDir() / "VANTO.IDX"; };
  const std::vector<std::string> file_groups = {"Alpha files", "Beta files", "Gamma files"};
  const std::vector<std::string> message_groups = {"Alpha talk", "Beta talk", "Gamma talk"};

  // Group files: the whole records are the groups; a record cut short is dropped.
  for (bool message_mode : {false, true}) {
    const std::vector<std::string>& names = message_mode ? message_groups : file_groups;
    for (size_t length : Lengths{0, 1, 152, 153, 154, 306, 400, 458, 459}) {
      CutCase c = Cut(message_mode ? "MGROUPS.RA" : "FGROUPS.RA", message_mode ? mgroups : fgroups,
                      length, message_mode);
      for (size_t g = 0; g < names.size(); ++g)
        (g < length / 153 ? c.shown : c.not_shown).push_back(names[g]);
      c.stats = !message_mode && length >= 153;  // message areas have no statistics
      cases.push_back(c);
    }
  }
  // Area files: the whole records are the areas; the index matches only all four.
  for (size_t length : Lengths{0, 1, 167, 168, 169, 336, 500, 671, 672}) {
    CutCase c = Cut("FILES.RA", files, length);
    (length >= 168 ? c.shown : c.not_shown).push_back("Uploads");
    c.stats = length / 168 == 4;
    cases.push_back(c);
  }
  for (size_t length : Lengths{0, 1, 223, 224, 225, 448, 671, 672}) {
    CutCase c = Cut("MESSAGES.RA", messages, length, true);
    (length >= 224 ? c.shown : c.not_shown).push_back("Local chat");
    c.stats = false;
    cases.push_back(c);
  }
  // CONFIG.RA: only the menu directory at 751 matters; bytes it does not supply read as
  // zero, so a file cut before it gives the root directory.
  const auto menus_length = [](const testing::RaInstallation& b) { return b.MenuDir().string().size(); };
  {
    E2eBbs probe;  // the length of the menu directory's text, the same for every fixture
    const size_t path = menus_length(probe.bbs);
    for (size_t length : Lengths{0, 1, 750, 751}) {
      CutCase c = Cut("CONFIG.RA", config, length);
      c.ends = Ends::Message;
      c.message = [](const testing::RaInstallation&) {
        return std::string("\xFE Error - \\VANTO-1.MNU does not exist\n"
                           "vanto: /VANTO-1.MNU: No such file or directory");
      };
      cases.push_back(c);
    }
    for (size_t length : Lengths{752 + path, 3089, 6330}) cases.push_back(Cut("CONFIG.RA", config, length));
    for (size_t keep : Lengths{0, path / 2, path - 1}) {
      CutCase c = Cut("CONFIG.RA", config, 752 + keep);
      c.ends = Ends::Message;
      c.message = [keep](const testing::RaInstallation& b) {
        const std::string menus = b.MenuDir().string().substr(0, keep) +
                                  std::string(b.MenuDir().string().size() - keep, '\0');
        // A relative directory is looked for from the node's; a host path is named as such.
        const std::string where =
            keep == 0 ? "looked for " + menus + "\\VANTO-1.MNU as " + (b.NodeDir() / menus).string()
                      : menus;
        return "\xFE Error - " + menus + "\\VANTO-1.MNU does not exist\nvanto: " + where +
               "/VANTO-1.MNU: No such file or directory";
      };
      cases.push_back(c);
    }
  }
  // MODEM.RA: without its port byte the door runs for the sysop alone.
  {
    CutCase c = Cut("MODEM.RA", modem, 0);
    c.local = true;
    cases.push_back(c);
    for (size_t length : Lengths{1, 6, 9, 1158}) cases.push_back(Cut("MODEM.RA", modem, length));
  }
  // EXITINFO.BBS must be whole; a longer one is read to its record's end.
  for (size_t length : Lengths{0, 1, 1200, 2362}) {
    CutCase c = Cut("EXITINFO.BBS", exitinfo, length);
    c.ends = Ends::Fatal;
    c.status = 100;
    c.message = [](const testing::RaInstallation&) { return std::string("EXITINFO.BBS"); };
    cases.push_back(c);
  }
  for (size_t length : Lengths{2363, 3000}) cases.push_back(Cut("EXITINFO.BBS", exitinfo, length));
  // The node menu: whatever it held, the hand-back writes two whole records.
  for (size_t length : Lengths{0, 1, 275, 463, 464, 465, 740, 741, 927, 1000})
    cases.push_back(Cut("VANTO-1.MNU", menu, length));
  // VANTO.CFG: a value its lines do not reach is 0 or empty, so a file cut before the
  // file menu's name tests a menu of that shortened name. Standard error says how many
  // lines the file has.
  {
    const std::string text = testing::CfgText({});
    std::vector<size_t> line_ends;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
      line_ends.push_back(at + 2);
    auto menu_missing = [](const std::string& name) {
      return [name](const testing::RaInstallation& b) {
        const std::string why =
            name.empty() ? "the file menu's name, line 9 of " + (b.HomeDir() / "VANTO.CFG").string() +
                               ", is empty"
                         : (b.MenuDir() / (name + ".MNU")).string() + ": No such file or directory";
        return "\xFE Error - " + MenuText(b) + name + ".MNU does not exist\nvanto: " + why;
      };
    };
    const size_t line9 = line_ends[7];
    struct CfgCut {
      size_t length;
      const char* missing_menu;  // nullptr: the door starts
      int lines;                 // the lines the cut file has; 14: no notice
    };
    const std::vector<CfgCut> cfg_cuts = {
        {0, "", 0}, {1, "", 1}, {line_ends[0], "", 1}, {line_ends[1] + 1, "", 3},
        {line_ends[2] - 1, "", 3}, {line_ends[7], "", 8}, {line9 + 4, "FILE", 9},
        {line9 + 8, nullptr, 9}, {line9 + 9, nullptr, 9}, {line_ends[8], nullptr, 9},
        {line_ends[9], nullptr, 10}, {line_ends[11], nullptr, 12},
        {line_ends[11] + 7, nullptr, 13}, {line_ends[12], nullptr, 13},
        {text.size() - 1, nullptr, 14}};
    const auto notice = [](int lines) -> std::string {
      if (lines == 14) return "";
      if (lines == 13)
        return "vanto: VANTO.CFG has 13 lines and the door reads 14: value 14 is missing, so it "
               "is 0\n";
      return "vanto: VANTO.CFG has " + std::to_string(lines) + (lines == 1 ? " line" : " lines") +
             " and the door reads 14: values " + std::to_string(lines + 1) +
             " to 14 are missing, so the numbers among them are 0 and the texts empty\n";
    };
    for (const CfgCut& cut : cfg_cuts) {
      CutCase c = Cut("VANTO.CFG", cfg, cut.length);
      c.notice = notice(cut.lines);
      if (cut.missing_menu != nullptr) {
        c.ends = Ends::Message;
        c.message = menu_missing(cut.missing_menu);
      }
      // The statistics line needs its template and width whole: only the last LF may go.
      c.stats = cut.length == text.size() - 1;
      cases.push_back(c);
    }
  }
  // VANTO.IDX serves the statistics line only with exactly four whole records.
  for (size_t length : Lengths{0, 1, 8, 16, 24, 31, 32, 33, 39, 40}) {
    CutCase c = Cut("VANTO.IDX", idx, length);
    c.stats = length / 8 == 4;
    cases.push_back(c);
  }
  return cases;
}

// In file mode an index whose record count differs from FILES.RA's is named.
std::string IndexNotice(const testing::RaInstallation& bbs, bool messages) {
  const fs::path index = bbs.HomeDir() / "VANTO.IDX";
  if (messages || !fs::exists(index)) return "";
  const uintmax_t records = fs::file_size(index) / 8;
  const uintmax_t areas = fs::file_size(bbs.RaDir() / "FILES.RA") / kFileAreaRecordSize;
  if (records == areas) return "";
  auto counted = [](uintmax_t n) { return std::to_string(n) + (n == 1 ? " record" : " records"); };
  return "vanto: " + index.string() + " holds " + counted(records) + " and FILES.RA " +
         counted(areas) + ": the door uses it only when they match, so no statistics line (run "
         "vantoidx)\n";
}

TEST(FaultTruncation, EachCutFileEndsInItsOwnOutcome) {
  RunSideBySide(Cases(), [](const CutCase& c) {
    SCOPED_TRACE(c.name);
    E2eBbs fixture;
    Installation(fixture.bbs);
    CutTo(c.file(fixture.bbs), c.length);
    const testing::Bytes menu_before = testing::ReadBytes(fixture.bbs.NodeMenu());
    SessionOptions options;
    options.write_installation = false;
    options.link = c.local ? CallerLink::None : CallerLink::Socket;
    if (c.messages) options.arguments = {"1", "M"};
    DoorSession door(fixture.bbs, options);
    const testing::Bytes now_menu = [&] {
      switch (c.ends) {
        case Ends::Started: {
          VirtualTerminal& screen = c.local ? door.Sysop() : door.Caller();
          const Side side = c.local ? Side::Sysop : Side::Caller;
          EXPECT_TRUE(door.WaitFor(Side::Sysop, "(F9)=Help")) << door.Dump();
          for (const std::string& text : c.shown) EXPECT_TRUE(door.WaitFor(side, text)) << text;
          door.WaitUntil([] { return false; }, milliseconds{300});  // the first pass is out
          for (const std::string& text : c.not_shown) EXPECT_FALSE(screen.Contains(text)) << text;
          // Enter moves to the areas, where the statistics line is drawn.
          if (c.local)
            door.SendSysop("\r");
          else
            door.SendCaller("\r");
          if (c.stats) {
            EXPECT_TRUE(door.WaitFor(side, "1 files,     1 KB")) << door.Dump();
          } else {
            door.WaitUntil([] { return false; }, milliseconds{300});
            EXPECT_FALSE(screen.Contains("files,")) << door.Dump();
          }
          if (c.local) {
            door.SendSysop("\x1B");
            door.WaitUntil([] { return false; }, milliseconds{150});
            door.SendSysop("\x1B");
          } else {
            door.SendCaller("\x1B\x1B");
          }
          EXPECT_EQ(door.WaitExit(), 0) << door.Dump();
          EXPECT_EQ(door.Stderr(), c.notice + IndexNotice(fixture.bbs, c.messages));
          break;
        }
        case Ends::Message: {
          EXPECT_EQ(door.WaitExit(), 0) << door.Dump();
          // The message, then the line after it that says why, each as standard error has it.
          const std::string text = c.message(fixture.bbs);
          const size_t cut = text.find('\n');
          EXPECT_EQ(door.Stderr(), c.notice + Utf8Line(text.substr(0, cut)) +
                                       (cut == std::string::npos ? "" : Utf8Line(text.substr(cut + 1))));
          break;
        }
        case Ends::Fatal:
          EXPECT_EQ(door.WaitExit(), c.status) << door.Dump();
          EXPECT_EQ(door.Stderr(), Utf8Line("\xFE Error - File error " + std::to_string(c.status) +
                                            " on " + c.message(fixture.bbs)));
          break;
      }
      return testing::ReadBytes(fixture.bbs.NodeMenu());
    }();
    const std::string command = c.messages ? "MSGMENU /MG=1 /M=1" : "FILEMENU /FG=1 /F=1";
    EXPECT_EQ(ClassifyMenu(menu_before, now_menu, command),
              c.ends == Ends::Started ? MenuOutcome::Rewritten : MenuOutcome::Untouched);
    ExpectHostTerminalRestored(door);
  });
}

}  // namespace
}  // namespace vanto::e2e
