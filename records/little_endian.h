// Little-endian readers and writers over byte spans. Offsets past the end read as 0
// and write nothing, so a short record decodes as if zero-filled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vanto {

inline uint8_t ReadU8(std::span<const uint8_t> bytes, size_t offset) {
  return offset < bytes.size() ? bytes[offset] : uint8_t{0};
}

inline uint16_t ReadU16(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<uint16_t>(ReadU8(bytes, offset) | (ReadU8(bytes, offset + 1) << 8));
}

inline uint32_t ReadU32(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<uint32_t>(ReadU16(bytes, offset)) |
         (static_cast<uint32_t>(ReadU16(bytes, offset + 2)) << 16);
}

inline int32_t ReadI32(std::span<const uint8_t> bytes, size_t offset) {
  return static_cast<int32_t>(ReadU32(bytes, offset));
}

inline void WriteU8(std::span<uint8_t> bytes, size_t offset, uint8_t value) {
  if (offset < bytes.size()) bytes[offset] = value;
}

inline void WriteU16(std::span<uint8_t> bytes, size_t offset, uint16_t value) {
  WriteU8(bytes, offset, static_cast<uint8_t>(value & 0xFF));
  WriteU8(bytes, offset + 1, static_cast<uint8_t>(value >> 8));
}

inline void WriteU32(std::span<uint8_t> bytes, size_t offset, uint32_t value) {
  WriteU16(bytes, offset, static_cast<uint16_t>(value & 0xFFFF));
  WriteU16(bytes, offset + 2, static_cast<uint16_t>(value >> 16));
}

inline void WriteI32(std::span<uint8_t> bytes, size_t offset, int32_t value) {
  WriteU32(bytes, offset, static_cast<uint32_t>(value));
}

// A 32-bit field at a place already known to hold its four bytes: no bounds test, for
// the indexer's inner loop.
inline uint32_t LoadU32(const uint8_t* field) {
  return static_cast<uint32_t>(field[0]) | (static_cast<uint32_t>(field[1]) << 8) |
         (static_cast<uint32_t>(field[2]) << 16) | (static_cast<uint32_t>(field[3]) << 24);
}

// A CountedString field of a record: where its length byte lies, how many characters
// it holds.
struct CountedField {
  size_t offset;
  size_t capacity;
};

// CountedString[capacity]: a length byte, then capacity character bytes. A length
// byte above the capacity is held to it, so a field never reads into its neighbour.
inline std::string ReadCountedString(std::span<const uint8_t> bytes, size_t offset,
                                     size_t capacity) {
  size_t length = ReadU8(bytes, offset);
  if (length > capacity) length = capacity;
  std::string text;
  for (size_t i = 0; i < length; ++i) text.push_back(static_cast<char>(ReadU8(bytes, offset + 1 + i)));
  return text;
}
inline std::string ReadCountedString(std::span<const uint8_t> bytes, CountedField field) {
  return ReadCountedString(bytes, field.offset, field.capacity);
}

// Stores the length byte and the characters; the bytes of the field behind the text
// keep what they held.
inline void WriteCountedString(std::span<uint8_t> bytes, size_t offset, size_t capacity,
                               std::string_view text) {
  size_t length = text.size() < capacity ? text.size() : capacity;
  WriteU8(bytes, offset, static_cast<uint8_t>(length));
  for (size_t i = 0; i < length; ++i)
    WriteU8(bytes, offset + 1 + i, static_cast<uint8_t>(text[i]));
}

}  // namespace vanto
