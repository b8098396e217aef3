/*
 * Parses the vanto-menu command line and carries it out, either writing node menus or checking
 * them along with what the door reads. ParseMenuCommand turns the words into a MenuCommand or one
 * error text. RunMenuCommand then finds the menu directory, without which neither task starts, and
 * hands over to WriteMenus or CheckMenus. Both go through the nodes in order, turn the result for
 * each into text and send it through the caller's MenuOutput. A node or check that fails does not
 * stop the ones after it: the failure is kept and decides the exit status at the end.
 */
#include "setup/menu_program.h"

#include <algorithm>

#include "door/door_types.h"
#include "door/failed_start.h"
#include "door/hand_back.h"
#include "door/settings_reader.h"
#include "door/startup.h"
#include "door/system_config.h"
#include "door/text_fields.h"
#include "files/diagnostics.h"
#include "files/dos_file.h"
#include "platform/program_exit.h"
#include "setup/door_directory_check.h"
#include "setup/node_menus.h"

namespace vanto {

const std::string_view kMenuUsage =
    "usage: vanto-menu [options] <node>[-<node>]...\n"
    "Writes VANTO-<node>.MNU, the node menu through which the door hands the caller\n"
    "back, into RA's menu directory (from CONFIG.RA in the directory that RA names),\n"
    "for every node and range of nodes given. A menu that exists is left as it is:\n"
    "kept when the door can hand back through it, else named as a problem.\n"
    "  --back <menu>  the menu its self-running goto leads to until the door first\n"
    "                 rewrites it (default MAIN)\n"
    "  --force        replace node menus that exist\n"
    "  --lower-case   name them vanto-<node>.mnu, for hosts that look for lower case\n"
    "  --check        write nothing: report whether each node menu and the menu it\n"
    "                 leads back to, the file and message menus named in VANTO.CFG,\n"
    "                 the door's own files and the node directory's (run it there:\n"
    "                 EXITINFO.BBS, MODEM.RA and the port it names) are ready for\n"
    "                 the door\n"
    "  --door <dir>   the door's directory, which holds VANTO.CFG (default: the\n"
    "                 directory of this program or of the symlink it was started as)\n"
    "  --help         this text\n"
    "  --version      the program's version\n"
    "Exit status: 0 done (menus written or kept), 1 a menu left as it was that the\n"
    "door cannot use, a check that failed or a file error, 2 a command line that is\n"
    "not one of the above.\n";

namespace {

// Handed to functions that build their own line prefix from it, such as FindMenuDirectory; kPrefix
// is for the lines put together here.
constexpr std::string_view kProgram = "vanto-menu";
constexpr std::string_view kPrefix = "vanto-menu: ";

// Appends the nodes of one word: "7" gives 7, "3-5" gives 3, 4 and 5, and "5-3" is refused.
// Nothing is appended when it answers false. Duplicates are left for ParseMenuCommand to remove.
bool ParseNodes(const std::string& word, std::vector<uint16_t>& nodes) {
  // The search starts at the second character, so a dash in front is not taken for the one between
  // two nodes.
  size_t dash = word.find('-', 1);
  std::optional<uint16_t> first = ParseNodeNumber(word.substr(0, dash));
  std::optional<uint16_t> last =
      dash == std::string::npos ? first : ParseNodeNumber(word.substr(dash + 1));
  if (!first || !last || *first > *last) return false;
  // The counter is wider than a node number: with 65535 as the last node, a 16-bit one would wrap
  // to 0 and the loop would not end.
  for (uint32_t node = *first; node <= *last; ++node) nodes.push_back(static_cast<uint16_t>(node));
  return true;
}

// Texts from the BBS's files shown so that every byte can be read: control bytes and
// bytes above 7Eh as \xNN.
std::string Visible(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (char c : text) {
    auto byte = static_cast<uint8_t>(c);
    // The backslash is escaped as well, as \x5C, so that a backslash in the data cannot be
    // mistaken for the start of an escape. Byte 01h comes out as \x01.
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      shown.push_back(c);
    } else {
      shown += "\\x";
      shown.push_back(kHex[byte >> 4]);
      shown.push_back(kHex[byte & 0x0F]);
    }
  }
  return shown;
}

// A type without a case of its own is shown by its number alone, so type 9 reads "type 9".
std::string TypeText(uint8_t type) {
  std::string text = "type " + std::to_string(type);
  switch (type) {
    case 0: return text + " (display only)";
    case 1: return text + " (goto menu)";
    case 2: return text + " (gosub menu)";
    case 3: return text + " (return)";
    case 4: return text + " (goto after clearing the menu stack)";
    case 7: return text + " (run an external program)";
    default: return text;
  }
}

// The record as the BBS reads it after the door: its type and its data.
std::string SecondRecordText(const MenuItem& item) {
  return "record 2: " + TypeText(item.Type) + ", data \"" + Visible(item.Data) + "\"";
}

// What the host said of the door's open, after the state: ": drive D: is not mapped:
// ...", or nothing.
std::string Why(Platform& platform, const MenuCheck& check) {
  // Carries its own ": " in front, so callers append it without asking whether the host had
  // anything to say.
  const std::string why = WhyDosCallFailed(platform, "the door", check.why);
  return why.empty() ? why : ": " + why;
}

// Puts a check's state into words. Each state reads just the fields that were filled for it, such
// as error for Unreadable or size for TooShort. node_menu says that the check came from
// CheckNodeMenu; a Ready result of CheckTargetMenu has no decoded record 2 to show.
std::string CheckText(Platform& platform, const MenuCheck& check, bool node_menu) {
  switch (check.state) {
    case MenuState::Ready:
      return node_menu ? "ok, " + SecondRecordText(check.second) : "ok";
    case MenuState::Missing:
      return "missing";  // the menu directory's line says why, where the host knows
    case MenuState::ReadOnly:
      return "read-only for user " + platform.HostUserName() + " (" + check.why.reason +
             "): the door opens it for writing as well and counts it as missing";
    case MenuState::Unreadable:
      return "cannot be read: " + DosErrorText(check.error) + Why(platform, check);
    // This state and NotSelfRunning come from CheckNodeMenu, which looks at the contents;
    // CheckTargetMenu does not answer them.
    case MenuState::TooShort:
      return std::to_string(check.size) + " bytes: fewer than the two records (" +
             std::to_string(kNodeMenuBytes) + " bytes) the door needs";
    case MenuState::NotSelfRunning:
      return "record 2 does not run by itself (its hot key is not the one byte 01h, "
             "Ctrl-A); " + SecondRecordText(check.second);
    case MenuState::OtherSpelling:
      return "there only as " + check.found_name +
             ", which a host that looks for lower-case names does not find";
  }
  return {};
}

// Writes the menu of each node and goes on to the next after a failure. In the switch, "continue"
// marks a node that is done, while "break" leads to the line below it that sets the failing
// status, so a new outcome has to pick the right one of the two.
int WriteMenus(Platform& platform, const MenuCommand& command, const std::string& menus,
               const MenuOutput& output) {
  int status = kMenuExitDone;
  std::string last_why;  // said once for a run of nodes that fail alike
  for (uint16_t node : command.nodes) {
    const std::string path = NodeMenuFile(menus, node, command.lower_case);
    const std::string node_text = "node " + std::to_string(node) + ": ";
    MenuWrite write =
        WriteNodeMenu(platform, path, command.back_menu, command.force, command.lower_case);
    switch (write.outcome) {
      case MenuWriteOutcome::Written:
        output.out(node_text + "wrote " + Named(platform, path));
        continue;
      case MenuWriteOutcome::Kept: {
        // A menu the door can hand back through is what a script that runs again
        // asks for: the door may have rewritten its second record since.
        const MenuCheck check = CheckNodeMenu(platform, path, command.lower_case);
        // Kept says just that a file was there and --force was not given. A menu that passes the
        // check counts as done, which lets a second run of the same command end with status 0; one
        // in another state is reported as a problem.
        if (check.state == MenuState::Ready) {
          output.out(node_text + "kept " + Named(platform, path) +
                     ", ready for the door (--force replaces it)");
          continue;
        }
        output.err(std::string(kPrefix) + node_text + Named(platform, path) + " exists but " +
                   CheckText(platform, check, true) + "; left as it is (--force replaces it)");
        break;
      }
      case MenuWriteOutcome::OtherSpelling:
        output.err(std::string(kPrefix) + node_text + "the menu directory holds it as " +
                   write.found_name + ", which a host that looks for lower-case names does "
                   "not find; rename or remove it first");
        break;
      case MenuWriteOutcome::Failed: {
        output.err(std::string(kPrefix) + node_text + "cannot write " + Named(platform, path) +
                   ": " + DosErrorText(write.error));
        const std::string why = WhyDosCallFailed(platform, kProgram, write.why);
        // The line for the node itself is printed each time; only the host's explanation is held
        // back when it repeats that of the failure before. It is remembered even when empty, so
        // the same reason is said again after a failure that had none.
        if (!why.empty() && why != last_why) output.err(std::string(kPrefix) + why);
        last_why = why;
        break;
      }
    }
    status = kMenuExitNotDone;
  }
  return status;
}

// The file and message menus that VANTO.CFG names, as the door tests them at start-up.
bool CheckDoorMenus(Platform& platform, const MenuCommand& command, const std::string& home,
                    const std::string& menus, const MenuOutput& output) {
  // home is joined to the file name as it stands, so it must already end in a separator.
  const std::string cfg = home + "VANTO.CFG";
  // Tested before the reader runs, so that an absent file gets a line of its own in the report.
  // The test opens the file for reading and writing, like that for a menu, so a read-only
  // VANTO.CFG ends the check here too.
  const MenuCheck presence = CheckTargetMenu(platform, cfg, false);
  if (presence.state == MenuState::Missing) {
    output.out("VANTO.CFG: " + Named(platform, cfg) +
               " does not exist (--door names the door's directory)" + Why(platform, presence));
    return false;
  }
  if (presence.state != MenuState::Ready) {
    output.out("VANTO.CFG: " + Named(platform, cfg) + ": " + CheckText(platform, presence, false));
    return false;
  }
  // A context made for this check alone: it gives the reader the directory to read from and takes
  // up the settings, of which the two menu names are used below.
  DoorContext door(platform);
  door.paths.HomeDirectory = home;
  try {
    // A failure arrives as a ProgramExit exception instead of a return value. Caught here, it
    // becomes one failed line and the remaining checks still run; statuses above 128 follow the
    // shell's custom of 128 plus the signal number, such as 130 for an interrupt.
    ReadDoorSettings(door, kMenuFileErrors);
  } catch (const ProgramExit& exit) {
    // The reader's report is already on standard error; a signal passes on.
    if (exit.status > 128) throw;
    output.out("VANTO.CFG: " + Named(platform, cfg) + " cannot be read");
    return false;
  }
  output.out("VANTO.CFG: " + Named(platform, cfg) + ": ok");
  bool ready = true;
  // Reports one menu and lowers ready when it is not usable. It does not set ready back to true,
  // so the result covers both calls below.
  auto check = [&](std::string_view what, const std::string& name) {
    if (name.empty()) {
      // The kind is picked by comparing the label, so the text passed in the call for the file
      // menu must stay exactly "file menu"; another label is taken for the message menu.
      const CatalogueKind kind = what == "file menu" ? CatalogueKind::FileAreas : CatalogueKind::MessageAreas;
      output.out(std::string(what) + " (VANTO.CFG): " + EmptyMenuNameText(platform, home, kind) +
                 ": the door stops, as it finds no menu to hand back to");
      ready = false;
      return;
    }
    std::string file = name + ".MNU";
    // Only the file name is lowered; the directory keeps the spelling that CONFIG.RA gives it.
    const std::string path = menus + (command.lower_case ? AsciiLowerCase(file) : file);
    MenuCheck result = CheckTargetMenu(platform, path, command.lower_case);
    output.out(std::string(what) + " (VANTO.CFG): " + Named(platform, path) + ": " +
               CheckText(platform, result, false));
    ready = ready && result.state == MenuState::Ready;
  };
  check("file menu", door.settings.FileMenuName);
  check("message menu", door.settings.MessageMenuName);
  return ready;
}

// The menu a node menu's self-running goto leads to until the door first rewrites it:
// the one its record 2 names, or MAIN, which vanto-menu writes unless told another.
// Empty for a record 2 the door has rewritten (it leads to VANTO.CFG's menus, checked on
// their own); nothing for a record 2 that names no menu at all.
std::optional<std::string> BackMenuOf(const MenuCheck& node_menu) {
  // Record 2 is looked at in these two states alone. In the others, as when the menu is missing or
  // too short, the answer is the default name, so the menu that a fresh node menu would lead to is
  // checked all the same.
  if (node_menu.state != MenuState::Ready && node_menu.state != MenuState::NotSelfRunning) {
    return "MAIN";
  }
  const std::string& data = node_menu.second.Data;
  // Data that changes when the area switches are taken out had some, which is the sign of the
  // door's rewrite. The empty string tells CheckMenus to skip this node's back menu, whereas the
  // nullopt below makes the check fail.
  if (WithoutAreaSwitches(data) != data) return std::string();
  const size_t start = data.find_first_not_of(' ');
  if (start == std::string::npos) return std::nullopt;
  // The first word of the data. For "  MAIN " start is 2 and the next blank is at 6, so four
  // characters are taken. Without a later blank the length is larger than what is left, and substr
  // stops at the end of the text.
  return data.substr(start, data.find(' ', start) - start);
}

// The menu directory as the door meets it: where a relative one leads, and whether the
// hand-back can replace a node menu there whole. Answers false when it is not there.
bool CheckMenuDirectoryLines(Platform& platform, const MenuDirectory& menus,
                             const std::string& node_menu_refusal, const MenuOutput& output) {
  // The lines show the directory as CONFIG.RA spells it (text), while the test below uses the path
  // made from it.
  const std::string named = "menu directory (CONFIG.RA): " + Named(platform, menus.text) + ": ";
  if (IsRelativeDirectory(menus.text)) {
    const std::string from_here = WithHostSeparator(platform.DosGetCurrentDirectory());
    output.out(named + "relative: the door takes it from the node directory it starts in, so "
               "run vanto-menu there; from here it is " + from_here +
               platform.DosTrueName(menus.path));
  }
  // The branches run from best known to least: a file could be made but the disk is full, a file
  // could be made, the directory is there but refuses one, and no directory found. The full case
  // has to be asked before the plain can_make, which would otherwise cover it and report "ok".
  const MenuDirectoryCheck check = CheckMenuDirectory(platform, menus.path);
  if (check.can_make && check.full) {
    output.out(named + "its file system is full (no free blocks): the hand-back cannot replace "
               "a node menu whole there and rewrites it in place");
  } else if (check.can_make) {
    output.out(named + "ok, the hand-back can replace a node menu whole");
  } else if (check.exists && check.why.reason == node_menu_refusal) {
    // Refused alike for the node menu (a read-only file system): nothing there can be
    // written, so the door stops at start-up, where it finds the node menu missing.
    output.out(named + "nothing in it can be written as user " + platform.HostUserName() + " (" +
               check.why.reason + "): the door counts the node menu as missing and stops");
  } else if (check.exists) {
    // The directory alone refuses here, for another reason than the node menus gave or with none
    // of them found read-only, so rewriting in place remains possible.
    output.out(named + "user " + platform.HostUserName() + " may not make a file in it (" +
               check.why.reason + "): the hand-back cannot replace a node menu whole there "
               "and rewrites it in place");
  } else {
    const std::string why = WhyDosCallFailed(platform, "the door", check.why);
    output.out(named + (why.empty() ? "missing" : why));
  }
  // A full or unwritable directory is reported but does not fail the check by this result; a node
  // menu that cannot be opened for writing has already failed it in CheckMenus.
  return check.exists;
}

// Runs the checks in a fixed order: node menus, their directory, the menus of VANTO.CFG, the back
// menus, then the door's files. The first step comes before the others for more than the scripts'
// sake, as it collects the refusal reason and the back menus that later steps use.
int CheckMenus(Platform& platform, const MenuCommand& command, const std::string& home,
               const MenuDirectory& directory, const MenuOutput& output) {
  const std::string& menus = directory.path;
  bool ready = true;
  // Each name once, in the order met, so nodes that all lead to MAIN give one line. Names are
  // compared exactly, so a difference in case makes two entries.
  std::vector<std::string> back_menus;
  std::string node_menu_refusal;  // why a node menu does not open for writing
  // The node lines first: scripts read the first node's from the first line.
  for (uint16_t node : command.nodes) {
    const std::string path = NodeMenuFile(menus, node, command.lower_case);
    MenuCheck check = CheckNodeMenu(platform, path, command.lower_case);
    output.out("node " + std::to_string(node) + ": " + Named(platform, path) + ": " +
               CheckText(platform, check, true));
    ready = ready && check.state == MenuState::Ready;
    // The reason of the last read-only node menu. CheckMenuDirectoryLines compares it with the
    // directory's own refusal: the same reason for both means that nothing there can be written.
    // It stays empty when no node menu is read-only.
    if (check.state == MenuState::ReadOnly) node_menu_refusal = check.why.reason;
    const std::optional<std::string> back = BackMenuOf(check);
    if (!back) {
      output.out("back menu (node " + std::to_string(node) +
                 "): record 2 names no menu: the caller's goto leads nowhere");
      ready = false;
    } else if (!back->empty() && std::find(back_menus.begin(), back_menus.end(), *back) == back_menus.end()) {
      back_menus.push_back(*back);
    }
  }
  // The call stands to the left of && here and in the like lines below, because with ready first a
  // failure so far would skip the call and its lines would be lost from the report.
  ready = CheckMenuDirectoryLines(platform, directory, node_menu_refusal, output) && ready;
  // From here on --door takes the place of the program's own directory, both for VANTO.CFG and for
  // the door's other files.
  const std::string door_home = command.door_directory ? WithSeparator(*command.door_directory) : home;
  ready = CheckDoorMenus(platform, command, door_home, menus, output) && ready;
  for (const std::string& back : back_menus) {
    std::string file = back + ".MNU";
    const std::string path = menus + (command.lower_case ? AsciiLowerCase(file) : file);
    const MenuCheck result = CheckTargetMenu(platform, path, command.lower_case);
    const std::string shown = "back menu (record 2 of the node menu): " + Named(platform, path) + ": ";
    std::vector<uint8_t> first;
    // Being read-only counts against the menus that the door itself opens, but not against this
    // one. One byte is read to see that reading works, not just opening; its value is not used.
    // The "continue" leaves ready as it was.
    if (result.state == MenuState::ReadOnly && TryReadFilePrefix(platform, path, 1, first) == dos::kOk) {
      // The BBS reads the menu the caller goes back to; the door never opens it.
      output.out(shown + "ok, read-only for user " + platform.HostUserName() +
                 ", which is enough: the BBS reads it and the door never opens it");
      continue;
    }
    output.out(shown + CheckText(platform, result, false));
    ready = ready && result.state == MenuState::Ready;
  }
  // RA has a value by now: RunMenuCommand comes here only after FindMenuDirectory has found it set
  // and not empty.
  const std::string ra = WithSeparator(platform.DosGetEnvironment("RA").value_or(""));
  ready = CheckDoorDirectory(platform, door_home, ra, output) && ready;
  return ready ? kMenuExitDone : kMenuExitNotDone;
}

}  // namespace

// Goes through the words once and stops at the first that is wrong; rules that involve several
// options wait until the end, so the order of the words does not matter to them. The result holds
// either a command or an error text.
ParsedMenuCommand ParseMenuCommand(const std::vector<std::string>& arguments) {
  MenuCommand command;
  bool back_given = false;
  auto fail = [](std::string error) { return ParsedMenuCommand{std::nullopt, std::move(error)}; };
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    // --back and --door take the next word, or the text after "=".
    auto value = [&](std::string_view option, std::string& into) {
      // The "=" must follow the option's name directly, so "--backup" does not pass for "--back"
      // and ends as an unknown option.
      if (word.size() > option.size() && word.compare(0, option.size(), option) == 0 &&
          word[option.size()] == '=') {
        into = word.substr(option.size() + 1);
        return true;
      }
      // False also when the option is the last word and has no value after it; the branch for
      // words with a leading dash then says that it takes one.
      if (word != option || i + 1 >= arguments.size()) return false;
      // Moves the outer loop's index as well, so the value is not parsed again as a node.
      into = arguments[++i];
      return true;
    };
    std::string text;
    if (word == "--help") {
      command.help = true;
    } else if (word == "--version") {
      command.version = true;
    } else if (word == "--force") {
      command.force = true;
    } else if (word == "--check") {
      command.check = true;
    } else if (word == "--lower-case") {
      command.lower_case = true;
    } else if (value("--back", text)) {
      // "--back=" gets here with an empty text. The upper limit is the room in a menu record's
      // data, and the message spells that number out, so the two have to change together.
      if (text.empty() || text.size() > kMenuDataCapacity)
        return fail("--back takes a menu of 1 to 135 characters");
      command.back_menu = text;
      back_given = true;
    } else if (value("--door", text)) {
      if (text.empty()) return fail("--door takes the door's directory");
      command.door_directory = text;
    } else if (word.starts_with("-")) {
      // Has to come after the known options, and before the nodes: a word such as "-5" is reported
      // as an unknown option, not as a bad node number.
      return fail(word == "--back" || word == "--door" ? word + " takes a value"
                                                       : "unknown option " + word);
    } else if (!ParseNodes(word, command.nodes)) {
      return fail("not a node number or range of nodes (0 to 65535): " + word);
    }
  }
  // Answered before the rules below, so that --help needs no node. The whole line has been parsed
  // by then, so an unknown option beside --help is still an error.
  if (command.help || command.version) return {command, {}};
  if (command.nodes.empty()) return fail("no node given");
  if (command.check && (command.force || back_given))
    return fail("--check writes nothing: --force and --back do not go with it");
  // Only the check reads VANTO.CFG; a --door that did nothing would mislead.
  if (!command.check && command.door_directory)
    return fail("--door names where --check reads VANTO.CFG: it goes with --check only");
  // unique drops equal neighbours only, hence the sort first: "5 3-5" gives 5, 3, 4, 5, sorted 3,
  // 4, 5, 5, and leaves 3, 4, 5. Without this a node named twice would be written or reported
  // twice.
  std::sort(command.nodes.begin(), command.nodes.end());
  command.nodes.erase(std::unique(command.nodes.begin(), command.nodes.end()), command.nodes.end());
  return {command, {}};
}

// Does not look at command.help or command.version, so the caller has to deal with those before
// calling.
int RunMenuCommand(Platform& platform, const MenuCommand& command, const std::string& home,
                   const MenuOutput& output) {
  MenuDirectory menus = FindMenuDirectory(platform, kProgram);
  // An empty path is how FindMenuDirectory reports failure. Its lines already start with the
  // program's name and are passed on as they are.
  if (menus.path.empty()) {
    for (const std::string& line : menus.problem) output.err(line);
    return kMenuExitNotDone;
  }
  return command.check ? CheckMenus(platform, command, home, menus, output)
                       : WriteMenus(platform, command, menus.path, output);
}

}  // namespace vanto
