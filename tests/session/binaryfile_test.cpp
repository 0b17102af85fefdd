/*
 * Exercises a binary file object that gathers writes in memory while reporting position and count
 * as if each byte were already in the file. Results come back as a bool, with the details left in
 * the object: the count and buffer of the last transfer, the position, the handle and an error
 * code. One object serves one open file at a time and can be used again after closing. Since
 * gathered bytes may reach the device only later, a failure can surface at a call after the write
 * that caused it.
 */
#include "session/binaryfile.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/eval/text.hpp"

#include "support/temp_dir.hpp"

using namespace zux::session;
using zux::testing::readFile;
using zux::testing::TempDir;

namespace {

TEST(BinaryFile, WritesGatherButPositionAndCountAreExactAndTheFileHoldsEveryByteAfterClose) {
  TempDir dir;
  BINARYFILE f;
  // The blanks around the name are dropped. FILENAME reports it in upper case, yet the file on
  // disk keeps the case given, as the final read shows.
  ASSERT_TRUE(f.CREATE("  " + dir.file("page.001") + " "));
  EXPECT_EQ(f.FILENAME(), zux::text::asciiUpper(dir.file("page.001")));
  EXPECT_GE(f.HANDLE(), 0);
  std::string expected;
  // Small writes, one that fills the buffer and one larger than it.
  for (std::size_t size : {std::size_t(200), std::size_t(70000), std::size_t(3), std::size_t(65536)}) {
    // The fill letter depends on the length so far: 0 gives 'a', 200 gives 's', 70200 gives 'a'
    // and 70203 gives 'd'. Neighbouring pieces thus differ, and a lost or swapped piece shows up.
    std::string piece(size, char('a' + expected.size() % 26));
    ASSERT_TRUE(f.WRITE(piece));
    expected += piece;
    EXPECT_EQ(f.COUNT(), static_cast<long long>(size));
    EXPECT_EQ(f.POSITION(), static_cast<long long>(expected.size()));
    EXPECT_EQ(f.BUFFER(), "");
  }
  // A seek sees what was gathered.
  ASSERT_TRUE(f.SEEK(0, 2));
  EXPECT_EQ(f.POSITION(), static_cast<long long>(expected.size()));
  // Offset 200 is the first byte of the second piece, so a read of 5 returns "sssss" and leaves
  // the position at 205.
  ASSERT_TRUE(f.SEEK(200, 0));
  ASSERT_TRUE(f.READ(5));
  EXPECT_EQ(f.BUFFER(), expected.substr(200, 5));
  EXPECT_EQ(f.POSITION(), 205);
  ASSERT_TRUE(f.CLOSE());
  EXPECT_EQ(f.HANDLE(), -1);
  EXPECT_EQ(f.POSITION(), 0);
  EXPECT_EQ(readFile(dir.file("page.001")), expected);
}

TEST(BinaryFile, AppendCreatesOrGoesOnAfterTheLastByte) {
  TempDir dir;
  BINARYFILE f;
  ASSERT_TRUE(f.APPEND(dir.file("new.txt")));  // missing: created
  ASSERT_TRUE(f.WRITE("abc"));
  ASSERT_TRUE(f.CLOSE());
  ASSERT_TRUE(f.APPEND(dir.file("new.txt")));
  EXPECT_EQ(f.POSITION(), 3);
  ASSERT_TRUE(f.WRITE("de"));
  EXPECT_EQ(f.POSITION(), 5);
  ASSERT_TRUE(f.CLOSE());
  EXPECT_EQ(readFile(dir.file("new.txt")), "abcde");
}

TEST(BinaryFile, ReadsShortAtTheEndWithThePartialData) {
  TempDir dir;
  BINARYFILE f;
  ASSERT_TRUE(f.OPEN(dir.write("r.bin", "12345")));
  // A short read returns false but is no error: ERROR stays 0, and COUNT and BUFFER tell how much
  // arrived.
  EXPECT_FALSE(f.READ(8));
  EXPECT_EQ(f.COUNT(), 5);
  EXPECT_EQ(f.BUFFER(), "12345");
  EXPECT_EQ(f.ERROR(), 0);
  EXPECT_FALSE(f.READ(1));  // at the end
  EXPECT_EQ(f.COUNT(), 0);
  EXPECT_EQ(f.BUFFER(), "");
  // A read-only file refuses writes with the system's code.
  EXPECT_FALSE(f.WRITE("x") && f.CLOSE());
}

TEST(BinaryFile, RefusalsLeaveTheirDosCodes) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder"));
  struct Case {
    const char* what;
    std::function<bool(BINARYFILE&)> op;
    int error;
  };
  // Code 2 stands for a missing name, including a missing parent folder, and 5 for a folder where
  // a file is wanted.
  const Case cases[] = {
      {"open of a missing file", [&](BINARYFILE& f) { return f.OPEN(dir.file("missing")); }, 2},
      {"open of a folder", [&](BINARYFILE& f) { return f.OPEN(dir.file("folder")); }, 5},
      {"create over a folder", [&](BINARYFILE& f) { return f.CREATE(dir.file("folder")); }, 5},
      {"create in a missing folder", [&](BINARYFILE& f) { return f.CREATE(dir.file("no/x")); }, 2},
  };
  for (const Case& c : cases) {
    BINARYFILE f;
    EXPECT_FALSE(c.op(f)) << c.what;
    EXPECT_EQ(f.ERROR(), c.error) << c.what;
    EXPECT_EQ(f.HANDLE(), -1) << c.what;
  }
}

TEST(BinaryFile, OpeningWhileOpenIsRefusedAndClosedOperationsFail) {
  TempDir dir;
  BINARYFILE f;
  EXPECT_FALSE(f.CLOSE());
  EXPECT_TRUE(f.ERASE());  // never created
  ASSERT_TRUE(f.CREATE(dir.file("a")));
  int handle = f.HANDLE();
  // A refused call must leave the open file as it was, with the same handle and name, and must not
  // create "b" on the way.
  EXPECT_FALSE(f.CREATE(dir.file("b")));
  EXPECT_FALSE(f.OPEN(dir.file("a")));
  EXPECT_FALSE(f.APPEND(dir.file("b")));
  EXPECT_EQ(f.HANDLE(), handle);
  EXPECT_EQ(f.FILENAME(), zux::text::asciiUpper(dir.file("a")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("b")));
  ASSERT_TRUE(f.WRITE("x"));
  // Erasing works on the file while it is still open: the handle is given up and the file removed,
  // even with a write just made.
  EXPECT_TRUE(f.ERASE());
  EXPECT_EQ(f.HANDLE(), -1);
  EXPECT_FALSE(std::filesystem::exists(dir.file("a")));
}

TEST(BinaryFile, AWriteTheDeviceRefusesFailsAtTheNextCallWithThePositionTheFileHolds) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  BINARYFILE f;
  // Linux's /dev/full opens normally but fails every write for lack of space.
  ASSERT_TRUE(f.OPEN("/dev/full", 1));
  ASSERT_TRUE(f.WRITE("gathered"));  // not on the device yet
  EXPECT_EQ(f.POSITION(), 8);
  // The gathered 8 bytes meet the device only here. CLOSE reports the failure and still gives up
  // the handle, so the object can be opened again below.
  EXPECT_FALSE(f.CLOSE());
  EXPECT_EQ(f.ERROR(), 29);
  EXPECT_EQ(f.HANDLE(), -1);
  // A large write meets the refusal itself.
  ASSERT_TRUE(f.OPEN("/dev/full", 1));
  EXPECT_FALSE(f.WRITE(std::string(100000, 'x')));
  EXPECT_EQ(f.ERROR(), 29);
  // None of the 100000 bytes was accepted, so the position stays at the start.
  EXPECT_EQ(f.POSITION(), 0);
}

}  // namespace
