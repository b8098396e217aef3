// The node menu that the set-up program writes, byte for byte against offsets placed by
// hand, and the fields a check reads back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/menu_records.h"

namespace vanto {
namespace {

using Bytes = std::vector<uint8_t>;

struct Field {
  size_t offset;
  Bytes bytes;
};

// One 464-byte record: zeros, then every field of the table in place.
Bytes Record(const std::vector<Field>& fields) {
  Bytes record(464, 0);
  for (const Field& field : fields)
    for (size_t i = 0; i < field.bytes.size(); ++i) record.at(field.offset + i) = field.bytes[i];
  return record;
}

Bytes Repeat(Bytes unit, size_t times) {
  Bytes bytes;
  for (size_t i = 0; i < times; ++i) bytes.insert(bytes.end(), unit.begin(), unit.end());
  return bytes;
}

// Allowed to every caller on every node in every group all day: security 0 to 65535,
// no flags, times or age, any terminal, both masks full, 00:00 to 23:59 (1439 = 059Fh)
// each weekday, colours 07h and 00h.
std::vector<Field> OpenToAll(uint8_t type, Bytes hot_key, Bytes data) {
  return {{0, {type}},
          {1, {0x00, 0x00}},
          {3, {0xFF, 0xFF}},
          {39, Repeat({0xFF}, 32)},
          {71, Repeat({0xFF}, 32)},
          {103, Repeat({0x00, 0x00}, 7)},
          {117, Repeat({0x9F, 0x05}, 7)},
          {267, hot_key},
          {276, data},
          {412, {0x07, 0x00}}};
}

TEST(NodeMenuRecords, PromptThenASelfRunningGotoOpenToEveryone) {
  struct Case {
    const char* back_menu;
    Bytes data;  // the counted text at offset 276 of record 2
  };
  const std::vector<Case> cases = {
      {"MAIN", {4, 'M', 'A', 'I', 'N'}},
      {"AREAS /F=3", {10, 'A', 'R', 'E', 'A', 'S', ' ', '/', 'F', '=', '3'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.back_menu);
    Bytes expected = Record(OpenToAll(0, {0}, {0}));
    Bytes second = Record(OpenToAll(1, {1, 0x01}, c.data));
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(NodeMenuRecords(c.back_menu), expected);
  }
}

TEST(NodeMenuRecords, DataIsCutAtTheFieldsCapacity) {
  Bytes bytes = NodeMenuRecords(std::string(140, 'M'));
  ASSERT_EQ(bytes.size(), 928u);
  EXPECT_EQ(bytes[464 + 276], 135);
  EXPECT_EQ(bytes[464 + 276 + 135], 'M');
  EXPECT_EQ(bytes[464 + 412], 0x07) << "the colours behind the field are untouched";
}

TEST(MenuItem, DecodedFieldsAndTheSelfRunningHotKey) {
  struct Case {
    const char* name;
    Bytes hot_key;  // the counted text at offset 267
    bool runs_by_itself;
  };
  const std::vector<Case> cases = {
      {"Ctrl-A alone", {1, 0x01}, true},
      {"empty", {0}, false},
      {"a letter", {1, 'A'}, false},
      {"Ctrl-A and more", {2, 0x01, 'A'}, false},
      {"Ctrl-A behind the length", {0, 0x01}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes record =
        Record({{0, {7}}, {131, {3, 'R', 'u', 'n'}}, {267, c.hot_key}, {276, {2, '/', 'X'}}});
    MenuItem item = DecodeMenuItem(record);
    EXPECT_EQ(item.Type, 7);
    EXPECT_EQ(item.Display, "Run");
    EXPECT_EQ(item.Data, "/X");
    EXPECT_EQ(RunsByItself(item), c.runs_by_itself);
  }
}

}  // namespace
}  // namespace vanto
