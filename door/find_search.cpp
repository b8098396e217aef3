#include "door/find_search.h"

#include <array>

namespace vanto {
namespace {

struct CasePair {
  uint8_t upper;
  uint8_t lower;
};

// CP437's letters beyond ASCII that it holds in both cases, capital first. The others
// have no partner on the code page: â à ê ë è ï î ì ô ò û ù ÿ á í ó ú and the Greek
// α ß Γ π µ τ Θ Ω δ ε.
constexpr CasePair kCp437CasePairs[] = {
    {0x80, 0x87},  // Ç ç
    {0x9A, 0x81},  // Ü ü
    {0x90, 0x82},  // É é
    {0x8E, 0x84},  // Ä ä
    {0x8F, 0x86},  // Å å
    {0x92, 0x91},  // Æ æ
    {0x99, 0x94},  // Ö ö
    {0xA5, 0xA4},  // Ñ ñ
    {0xE4, 0xE5},  // Σ σ
    {0xE8, 0xED},  // Φ φ
};

constexpr std::array<uint8_t, 256> MakeFoldTable() {
  std::array<uint8_t, 256> table{};
  for (size_t b = 0; b < table.size(); ++b) table[b] = static_cast<uint8_t>(b);
  for (size_t b = 'A'; b <= 'Z'; ++b) table[b] = static_cast<uint8_t>(b - 'A' + 'a');
  for (const CasePair& pair : kCp437CasePairs) table[pair.upper] = pair.lower;
  return table;
}

constexpr std::array<uint8_t, 256> kFoldTable = MakeFoldTable();

uint8_t Byte(char c) { return static_cast<uint8_t>(c); }

// The name's bytes from at, folded, against the folded text.
bool FoldedMatchAt(std::string_view name, size_t at, std::string_view folded_text) {
  for (size_t k = 0; k < folded_text.size(); ++k)
    if (kFoldTable[Byte(name[at + k])] != Byte(folded_text[k])) return false;
  return true;
}

}  // namespace

uint8_t FoldCp437Case(uint8_t byte) { return kFoldTable[byte]; }

std::string FoldedText(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = static_cast<char>(kFoldTable[Byte(c)]);
  return folded;
}

bool IsFindCharacter(uint8_t key) {
  if (key >= '0' && key <= '9') return false;
  return (key >= 0x20 && key < 0x7F) || (key >= 0x80 && key < 0xFF);
}

bool IsFindBackspace(uint8_t key) { return key == 0x08 || key == 0x7F; }

bool NameBeginsWith(std::string_view name, std::string_view folded_text) {
  return folded_text.size() <= name.size() && FoldedMatchAt(name, 0, folded_text);
}

bool NameContains(std::string_view name, std::string_view folded_text) {
  if (folded_text.size() > name.size()) return false;
  for (size_t at = 0; at + folded_text.size() <= name.size(); ++at)
    if (FoldedMatchAt(name, at, folded_text)) return true;
  return false;
}

}  // namespace vanto
