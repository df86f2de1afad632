/*
 * Checks the byte sources and the generic line reader. FileSource is tested over a temporary file,
 * MemorySource over a block in memory, and InlineSource reading on from a stream that is already
 * positioned. Each source is read both one byte at a time and in chunks through the shared
 * helpers, and both reads must give the same bytes. Positions are checked as absolute offsets into
 * the file or block, not as offsets from the start of a range.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "filter_test_util.h"
#include "filters/file_source.h"
#include "filters/inline_source.h"
#include "filters/memory_source.h"

namespace {

using filtertest::Bytes;
using filtertest::readByBytes;
using filtertest::readInChunks;

class FileSourceTest : public ::testing::Test {
protected:
  // Fills the file with 10,000 bytes cycling through a..z, so the byte at offset i is 'a'+i%26;
  // the flush makes them readable through the same FILE.
  void SetUp() override {
    file_ = std::tmpfile();
    ASSERT_NE(file_, nullptr);
    for (int i = 0; i < 10000; ++i) content_.push_back(static_cast<char>('a' + i % 26));
    std::fwrite(content_.data(), 1, content_.size(), file_);
    std::fflush(file_);
  }
  // Closing the tmpfile also removes it.
  void TearDown() override { std::fclose(file_); }

  FILE* file_ = nullptr;
  Bytes content_;
};

// A limited range with zero or negative length gives nothing, and so does an unlimited start past
// the end of the file; a range that crosses the end of the file is cut there.
TEST_F(FileSourceTest, ReadsLimitedAndUnlimitedRanges) {
  struct Case {
    int64_t start;
    bool limited;
    int64_t length;
    Bytes expected;
  } cases[] = {
      {0, false, 0, content_},
      {100, true, 5000, content_.substr(100, 5000)},
      {9990, true, 100, content_.substr(9990)},  // cut at the end of the file
      {20000, false, 0, ""},
      {50, true, 0, ""},
      {50, true, -10, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    FileSource s(file_, c.start, c.limited, c.length, PdfObject::makeNull());
    EXPECT_EQ(readByBytes(&s), c.expected);
    EXPECT_EQ(readInChunks(&s), c.expected);
  }
}

// The sub-stream shares a's FILE, and reading the two in turn proves that each keeps its own
// position.
TEST_F(FileSourceTest, SourcesSharingAFileReadInterleaved) {
  FileSource a(file_, 0, false, 0, PdfObject::makeNull());
  std::unique_ptr<ByteSource> b = a.subStream(5000, true, 10, PdfObject::makeNull());
  a.restart();
  b->restart();
  Bytes fromA, fromB;
  for (int i = 0; i < 10; ++i) {
    fromA.push_back(static_cast<char>(a.nextByte()));
    fromB.push_back(static_cast<char>(b->nextByte()));
  }
  EXPECT_EQ(fromA, content_.substr(0, 10));
  EXPECT_EQ(fromB, content_.substr(5000, 10));
  EXPECT_EQ(b->nextByte(), -1);
  EXPECT_EQ(a.position(), 10);
  // Positions are file offsets: b started at 5000 and read 10 bytes, so it is at 5010, not at 10.
  EXPECT_EQ(b->position(), 5010);
}

// Seeking with true counts back from the end, so seek(1, true) lands on offset 9999, the last
// byte.
TEST_F(FileSourceTest, SeekPositionAndShiftStart) {
  FileSource s(file_, 0, false, 0, PdfObject::makeNull());
  s.restart();
  s.seek(26, false);
  EXPECT_EQ(s.position(), 26);
  EXPECT_EQ(s.nextByte(), 'a');
  s.seek(1, true);
  EXPECT_EQ(s.position(), 9999);
  EXPECT_EQ(s.nextByte(), content_[9999]);
  EXPECT_EQ(s.nextByte(), -1);
  s.seek(1000000, true);  // beyond the size: the start of the file
  EXPECT_EQ(s.position(), 0);

  // shiftStart moves the start and the current position to offset 3 ('d'), and restart then goes
  // back to the new start, not to 0.
  s.shiftStart(3);
  EXPECT_EQ(s.startOffset(), 3);
  EXPECT_EQ(s.position(), 3);
  EXPECT_EQ(s.nextByte(), 'd');
  s.restart();
  EXPECT_EQ(s.nextByte(), 'd');
}

TEST(FileSourceLinesTest, ReadLineMatchesTheGenericReader) {
  // Lines of every length, CR, LF and CR LF ends, across buffer boundaries.
  Bytes text;
  // Line lengths run from 0 to 96 and the ends cycle through CR LF, CR and LF, so many lines cross
  // the buffer sizes tried below.
  for (int i = 0; i < 900; ++i) {
    text += Bytes(static_cast<size_t>(i % 97), static_cast<char>('A' + i % 26));
    text += (i % 3 == 0) ? "\r\n" : (i % 3 == 1) ? "\r" : "\n";
  }
  text += "no line end";
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fflush(f);
  for (int32_t size : {1, 2, 16, 300}) {
    SCOPED_TRACE(size);
    FileSource file(f, 0, false, 0, PdfObject::makeNull());
    auto memory = filtertest::memoryStream(text);
    file.restart();
    memory->restart();
    std::vector<char> a(static_cast<size_t>(size)), b(static_cast<size_t>(size));
    // The cap of 20,000 lines bounds the loop if a reader stops making progress.
    for (int line = 0; line < 20000; ++line) {
      char* ra = file.readLine(a.data(), size);
      char* rb = memory->readLine(b.data(), size);
      ASSERT_EQ(ra == nullptr, rb == nullptr);
      if (!ra) break;
      ASSERT_STREQ(ra, rb);
      // After each line both readers must also have consumed the same bytes.
      ASSERT_EQ(file.position(), memory->position());
      if (size == 1 && line > 100) break;  // size 1 reads nothing: no progress
    }
  }
  std::fclose(f);
}

TEST(MemorySourceTest, SubRangesAreCutAtTheEndOfTheBlock) {
  const Bytes data = "0123456789";
  // Covers offsets 2 up to 8 of the block; sub-range starts below are absolute offsets into the
  // block.
  MemorySource s(reinterpret_cast<const uint8_t*>(data.data()), 2, 6, PdfObject::makeNull());
  EXPECT_EQ(readByBytes(&s), "234567");
  struct Case {
    int64_t start;
    bool limited;
    int64_t length;
    const char* expected;
  } cases[] = {
      {3, true, 2, "34"},
      {5, true, 100, "567"},
      {5, false, 1, "567"},
      {50, true, 3, ""},
  };
  // A limited length past the block or an unlimited range stops at offset 8; start 50 lies past
  // the block and yields nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    std::unique_ptr<ByteSource> sub = s.subStream(c.start, c.limited, c.length, PdfObject::makeNull());
    EXPECT_EQ(readInChunks(sub.get()), c.expected);
  }
}

TEST(MemorySourceTest, SeekClampsIntoTheRange) {
  const Bytes data = "0123456789";
  MemorySource s(reinterpret_cast<const uint8_t*>(data.data()), 2, 6, PdfObject::makeNull());
  s.restart();
  EXPECT_EQ(s.position(), 2);
  // A seek before the range clamps to its start, offset 2; seek(2, true) counts back from the end
  // at 8 and lands on '6'.
  s.seek(0, false);
  EXPECT_EQ(s.position(), 2);
  s.seek(2, true);
  EXPECT_EQ(s.nextByte(), '6');
  s.seek(100, false);
  EXPECT_EQ(s.nextByte(), -1);
  // The start moves from 2 to 3, so a full read gives the five bytes from '3'.
  s.shiftStart(1);
  EXPECT_EQ(readByBytes(&s), "34567");
}

TEST(InlineSourceTest, ReadsOnFromTheInnerStreamWithoutRestarting) {
  auto inner = filtertest::memoryStream("ID abcdefEI");
  inner->restart();
  for (int i = 0; i < 3; ++i) inner->nextByte();
  // The inner stream has already consumed "ID ", and the limited source reads on from there
  // without restarting it, taking 4 bytes.
  InlineSource limited(inner.get(), PdfObject::makeNull(), true, 4);
  uint8_t buf[16];
  EXPECT_EQ(limited.readBytes(buf, 16), 4);
  EXPECT_EQ(Bytes(reinterpret_cast<char*>(buf), 4), "abcd");
  EXPECT_EQ(limited.nextByte(), -1);
  EXPECT_EQ(inner->position(), 7);

  // Unlimited: bulk reads hand out one byte per call, never reading ahead.
  InlineSource unlimited(inner.get(), PdfObject::makeNull(), false, 0);
  unlimited.restart();
  EXPECT_EQ(unlimited.readSome(buf, 16), 1);
  EXPECT_EQ(buf[0], 'e');
  EXPECT_EQ(inner->position(), 8);
  // An inline source cannot make sub-streams and returns null.
  EXPECT_EQ(unlimited.subStream(0, false, 0, PdfObject::makeNull()), nullptr);
}

TEST(PdfStreamTest, ReadLineSplitsAtEveryLineEnd) {
  auto s = filtertest::memoryStream("one\rtwo\r\nthree\n\nlongerline");
  s->restart();
  char buf[8];
  std::vector<std::string> lines;
  while (char* line = s->readLine(buf, sizeof buf)) lines.push_back(line);
  // "\r\n" ends one line, "\n\n" yields an empty line, and with an 8-byte buffer the 10-character
  // line splits after 7 characters.
  std::vector<std::string> expected = {"one", "two", "three", "", "longerl", "ine"};
  EXPECT_EQ(lines, expected);
}

}  // namespace
