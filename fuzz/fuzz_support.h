// What the fuzz targets share: a property check that aborts, so libFuzzer keeps the
// input; a reader that takes parameters off the front of an input; and the cutting of
// a byte string into pieces for the whole-versus-split comparisons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

namespace vanto::fuzz {

[[noreturn]] inline void PropertyFailed(const char* property, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, property);
  std::abort();
}

// Checked in every build type, unlike assert.
#define FUZZ_CHECK(property) \
  ((property) ? (void)0 : ::vanto::fuzz::PropertyFailed(#property, __FILE__, __LINE__))

inline std::string_view AsText(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Parameters taken off the front of an input; past its end every value is 0.
struct FuzzInput {
  std::span<const uint8_t> bytes;

  uint8_t Byte() {
    if (bytes.empty()) return 0;
    uint8_t value = bytes.front();
    bytes = bytes.subspan(1);
    return value;
  }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
  uint32_t Long() { return static_cast<uint32_t>(Word()) | (static_cast<uint32_t>(Word()) << 16); }
  // At most count bytes.
  std::span<const uint8_t> Take(size_t count) {
    std::span<const uint8_t> taken = bytes.first(count < bytes.size() ? count : bytes.size());
    bytes = bytes.subspan(taken.size());
    return taken;
  }
  std::string_view TakeText(size_t count) { return AsText(Take(count)); }
  std::string_view RestText() { return TakeText(bytes.size()); }
  bool Empty() const { return bytes.empty(); }
};

// Hands bytes to piece in consecutive pieces of 1 to 16 bytes whose lengths follow from
// seed; seed 0 cuts after every byte.
template <typename Piece>
void ForEachPiece(std::string_view bytes, uint8_t seed, Piece piece) {
  uint8_t state = seed;
  size_t at = 0;
  while (at < bytes.size()) {
    state = static_cast<uint8_t>(state * 73u + 41u);
    size_t length = seed == 0 ? 1 : 1u + (state >> 4);
    if (length > bytes.size() - at) length = bytes.size() - at;
    piece(bytes.substr(at, length));
    at += length;
  }
}

}  // namespace vanto::fuzz
