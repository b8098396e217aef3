// RA's records decoded at their byte offsets, from bytes placed by hand.
#include <gtest/gtest.h>

#include <vector>

#include "records/little_endian.h"
#include "records/ra_records.h"

namespace vanto {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes raw bytes from offset onwards. The bounds-checked at() throws past the end, so a
// misplaced offset fails the test instead of touching other memory.
void Put(Bytes& bytes, size_t offset, std::initializer_list<uint8_t> values) {
  for (uint8_t v : values) bytes.at(offset++) = v;
}

// Stores the length byte at offset and the characters after it. It knows no field capacity and
// adds no padding, so the text must fit its field and stay below 256 characters for the length
// byte to hold.
void PutText(Bytes& bytes, size_t offset, const std::string& text) {
  bytes.at(offset) = static_cast<uint8_t>(text.size());
  for (size_t i = 0; i < text.size(); ++i) bytes.at(offset + 1 + i) = static_cast<uint8_t>(text[i]);
}

TEST(CountedString, LengthIsHeldToTheCapacityAndTheBuffer) {
  Bytes bytes = {5, 'A', 'B', 'C'};
  // The length byte says 5, but the capacity of 2 wins.
  EXPECT_EQ(ReadCountedString(bytes, 0, 2), "AB");
  // Capacity 10 lets the length 5 stand: indices 1 to 3 give the letters and 4 and 5 lie outside.
  // The explicit 5 keeps the two zeros in the expected string.
  EXPECT_EQ(ReadCountedString(bytes, 0, 10), std::string("ABC\0\0", 5));  // past the end reads 0
  // Offset 9 is outside the four bytes, so the length itself reads as 0 and the text is empty.
  EXPECT_EQ(ReadCountedString(bytes, 9, 10), "");
  Bytes field = {0, 'x', 'y', 'z', 'w'};
  WriteCountedString(field, 0, 4, "AB");
  EXPECT_EQ(field, (Bytes{2, 'A', 'B', 'z', 'w'}));  // the old tail stays
}

TEST(SystemConfig, MenuAndFileBaseDirectories) {
  Bytes bytes(kSystemConfigSize);
  PutText(bytes, 751, "C:\\RA\\MENUS");
  PutText(bytes, 3089, "C:\\RA\\FILES\\");
  SystemConfigRecord record = DecodeSystemConfig(bytes);
  EXPECT_EQ(record.MenuDirectory, "C:\\RA\\MENUS");
  EXPECT_EQ(record.FileBaseDirectory, "C:\\RA\\FILES\\");
  // A record too short to reach offset 3089 reads as zero there.
  Bytes short_record(bytes.begin(), bytes.begin() + 3000);
  EXPECT_EQ(DecodeSystemConfig(short_record).FileBaseDirectory, "");
  // Offset 751 is within the 3000 bytes kept, so this field survives the cut.
  EXPECT_EQ(DecodeSystemConfig(short_record).MenuDirectory, "C:\\RA\\MENUS");
}

TEST(Modem, PortAndSpeed) {
  Bytes bytes(kModemRecordSize);
  Put(bytes, 0, {4});
  // Low byte first: 0x00, 0x96 make 0x9600, which is 38400.
  Put(bytes, 6, {0x00, 0x96, 0x00, 0x00});
  ModemRecord record = DecodeModemRecord(bytes);
  EXPECT_EQ(record.Port, 4);
  EXPECT_EQ(record.Speed, 38400);
  // All bits set must come back as -1, which shows that the speed is a signed 32-bit value.
  Put(bytes, 6, {0xFF, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(DecodeModemRecord(bytes).Speed, -1);
}

TEST(ExitInfo, CallerFieldsAtTheirOffsets) {
  Bytes bytes(kExitInfoSize);
  // 0x8340 is above 32767, so a signed 16-bit reading would turn this speed negative.
  Put(bytes, 0, {0x40, 0x83});  // 33600
  PutText(bytes, 241, "Ada Lovelace");
  PutText(bytes, 277, "London");
  PutText(bytes, 628, "555-0100");
  PutText(bytes, 644, "555-0199");
  PutText(bytes, 660, "21:14");
  PutText(bytes, 666, "12-20-26");
  // One run covers several fields: bytes 675 and 676 come first, then the four flag bytes at 677
  // to 680.
  Put(bytes, 675, {0x08, 0x01, 0x81, 0, 0, 0x02});
  Put(bytes, 691, {0x2C, 0x01});                        // 300
  // This and the next value are the two ends of the signed 32-bit range, so a lost high byte or a
  // wrong sign would show.
  Put(bytes, 697, {0xFF, 0xFF, 0xFF, 0x7F});            // times called
  Put(bytes, 709, {0x00, 0x00, 0x00, 0x80});            // upload kilobytes
  PutText(bytes, 1128, "01-02-93");
  PutText(bytes, 1137, "12-10-15");
  // Two adjacent words: the message area at 1194 and the file area at 1196.
  Put(bytes, 1194, {7, 0, 9, 0});
  Put(bytes, 1199, {3, 0});
  // 5 + 1 * 256 = 261, a value that only comes out if the high byte is read too.
  Put(bytes, 1207, {5, 1});
  Put(bytes, 1293, {60, 0});
  CallerState c = DecodeExitInfo(bytes);
  EXPECT_EQ(c.ConnectSpeed, 33600);
  EXPECT_EQ(c.CallerName, "Ada Lovelace");
  EXPECT_EQ(c.CallerLocation, "London");
  EXPECT_EQ(c.DataPhone, "555-0100");
  EXPECT_EQ(c.VoicePhone, "555-0199");
  EXPECT_EQ(c.LastCallTime, "21:14");
  EXPECT_EQ(c.LastCallDate, "12-20-26");
  EXPECT_TRUE(c.AnsiGraphics);
  EXPECT_FALSE(c.AvatarGraphics);  // byte 676 = 01h
  EXPECT_EQ(c.Flags, (std::array<uint8_t, 4>{0x81, 0, 0, 0x02}));
  EXPECT_EQ(c.SecurityLevel, 300);
  EXPECT_EQ(c.TimesCalled, 0x7FFFFFFF);
  EXPECT_EQ(c.UploadKilobytes, INT32_MIN);
  EXPECT_EQ(c.FirstCallDate, "01-02-93");
  EXPECT_EQ(c.BirthDate, "12-10-15");
  EXPECT_EQ(c.MessageArea, 7);
  EXPECT_EQ(c.FileArea, 9);
  EXPECT_EQ(c.FileGroup, 3);
  EXPECT_EQ(c.MessageGroup, 261);
  EXPECT_EQ(c.TimeLimit, 60);
  Put(bytes, 676, {0x02});
  EXPECT_TRUE(DecodeExitInfo(bytes).AvatarGraphics);
  // A name whose length byte claims more than its field holds stops at the field.
  bytes[241] = 200;
  // The length 200 is held to 35: the characters fill 242 to 276, and the location's length byte
  // follows at 277.
  EXPECT_EQ(DecodeExitInfo(bytes).CallerName.size(), 35u);
}

TEST(GroupAndAreaRecords, FieldsAtTheirOffsets) {
  Bytes group(kGroupRecordSize);
  PutText(group, 2, "Utilities");
  // 0x2710 is 10000 in bytes 43 and 44; the required flags follow at 45 to 48 and the forbidden
  // ones at 49 to 52.
  Put(group, 43, {0x10, 0x27, 1, 2, 3, 4, 5, 6, 7, 8});
  GroupRecord g = DecodeGroupRecord(group);
  EXPECT_EQ(g.Name, "Utilities");
  EXPECT_EQ(g.SecurityLevel, 10000);
  EXPECT_EQ(g.RequiredFlags, (std::array<uint8_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(g.ForbiddenFlags, (std::array<uint8_t, 4>{5, 6, 7, 8}));

  Bytes file(kFileAreaRecordSize);
  PutText(file, 4, "Uploads");
  // A file area keeps its groups in two places: the first word is here, with the attributes behind
  // it at 113, and the other three start at 148. The decoder must join them in that order.
  Put(file, 111, {1, 0, 0x01});
  Put(file, 148, {2, 0, 3, 0, 0x2C, 0x01});
  AreaRecord f = DecodeFileAreaRecord(file);
  EXPECT_EQ(f.Name, "Uploads");
  EXPECT_EQ(f.Groups, (std::array<uint16_t, 4>{1, 2, 3, 300}));
  EXPECT_EQ(f.Attributes, 0x01);

  Bytes message(kMessageAreaRecordSize);
  PutText(message, 4, "Chat");
  // In a message area the four group words are contiguous, 206 to 213, with the attributes
  // directly behind at 214.
  Put(message, 206, {4, 0, 5, 0, 6, 0, 7, 0, 0x03});
  AreaRecord m = DecodeMessageAreaRecord(message);
  EXPECT_EQ(m.Name, "Chat");
  EXPECT_EQ(m.Groups, (std::array<uint16_t, 4>{4, 5, 6, 7}));
  EXPECT_EQ(m.Attributes, 0x03);
}

TEST(IndexRecords, FileHeaderAndAreaStats) {
  Bytes header(kFileHeaderRecordSize);
  PutText(header, 0, "A.ZIP");
  Put(header, 13, {0xE8, 0x03, 0, 0});
  FileHeaderRecord h = DecodeFileHeaderRecord(header);
  EXPECT_EQ(h.FileName, "A.ZIP");
  EXPECT_EQ(h.Size, 1000);
  // Checking the encoded bytes before decoding them back catches a layout mistake that both
  // directions share. 1024 is 0x0400, so its 4 stands in the second byte of the second field.
  auto bytes = EncodeAreaStats({2, 1024});
  EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), (Bytes{2, 0, 0, 0, 0, 4, 0, 0}));
  AreaStats back = DecodeAreaStats(bytes);
  EXPECT_EQ(back.FileCount, 2);
  EXPECT_EQ(back.TotalBytes, 1024);
}

TEST(RecordCount, SizeDividedRemainderDropped) {
  struct Case {
    uint32_t size;
    size_t record;
    uint16_t count;
  };
  // The count is held at 65535: 8 * 70000 bytes are 70000 records, which would wrap to 4464 in 16
  // bits. 400 bytes of 194 give 2, with 12 left over.
  const Case cases[] = {{0, 168, 0},      {167, 168, 0},      {168, 168, 1},
                        {169, 168, 1},    {400, 194, 2},      {153 * 255, 153, 255},
                        {8 * 65535, 8, 65535}, {8 * 70000, 8, 65535}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(RecordCount(c.size, c.record), c.count);
  }
}

}  // namespace
}  // namespace vanto
