// Damaged and half-written files: every damage gives a clear error naming the
// file (and the record) and writes nothing; a header counting records that were
// never written opens with those present; a failed index update leaves the other
// indexes right and the failed one to be built again; the index and memo
// semaphores of another program are waited for within bounds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "helpers.hpp"
#include "ntx_walker.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "support/fork_child.hpp"

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace zux::literals;
using namespace zux::xbase;
using zux::eval::Value;
using zux::testing::Holder;
namespace fs = std::filesystem;

namespace {

// T.DBF (K, OPIS memo) with T.DBT and T.NTX: records 1 and 3 with memos.
void makeTable(const xbtest::TempDir& d) {
  Workspace::create(d / "T.DBF", {{"K", 'C', 8, 0}, {"OPIS", 'M', 10, 0}});
  Workspace ws;
  Area& a = ws.use(d / "T.DBF", {.share = Share::Exclusive});
  for (int i = 1; i <= 4; ++i) {
    a.append();
    a.put("K", Value("R" + std::to_string(i)));
    if (i % 2) a.put("OPIS", Value("memo of record " + std::to_string(i)));
  }
  a.createIndex(d / "T.NTX", {.key = compileExpression("FIELD->K")});
}

// The memo field of record r in T.DBF.
std::size_t memoAt(const xbtest::TempDir& d, uint32_t r) {
  std::string b = xbtest::readFile(d / "T.DBF");
  std::size_t hdr = std::size_t(uint8_t(b[8]) | uint8_t(b[9]) << 8), len = std::size_t(uint8_t(b[10]) | uint8_t(b[11]) << 8);
  return hdr + (r - 1) * len + 1 + 8;
}

std::string errorOf(const std::function<void()>& fn, std::string* file) {
  try {
    fn();
  } catch (const zux::eval::RuntimeError& e) {
    *file = e.error()->filename;
    return e.what();
  }
  return {};
}

TEST(Damage, EachDamageIsAnErrorNamingTheFileAndNothingIsWritten) {
  struct Case {
    const char* name;
    std::function<void(const xbtest::TempDir&)> spoil;
    std::function<void(const xbtest::TempDir&)> act;
    const char* file;  // the file the error names
    std::string says;  // and a piece of its text
  };
  auto shared = [](const xbtest::TempDir& d) -> Area& {
    Area& a = workspace().use(d / "T.DBF", {.share = Share::Shared});
    a.addIndex(d / "T.NTX");
    return a;
  };
  const Case cases[] = {
      {"memo pointer past 32 bits",
       [](auto& d) { xbtest::poke(d / "T.DBF", memoAt(d, 2), "4294967297"); },
       [&](auto& d) {
         Area& a = shared(d);
         a.goTo(2);
         a.get("OPIS");
       },
       "T.DBF", "rekord 2"},
      {"memo pointer past 32 bits, written",
       [](auto& d) { xbtest::poke(d / "T.DBF", memoAt(d, 2), "4294967297"); },
       [&](auto& d) {
         Area& a = shared(d);
         a.goTo(2);
         a.lockRecord();
         a.put("OPIS", Value(std::string("overwrites record 1?")));
       },
       "T.DBF", "rekord 2"},
      {"garbage memo pointer", [](auto& d) { xbtest::poke(d / "T.DBF", memoAt(d, 3), "  12x4    "); },
       [&](auto& d) {
         Area& a = shared(d);
         a.goTo(3);
         a.get("OPIS");
       },
       "T.DBF", "rekord 3"},
      {"memo pointer past the memo file", [](auto& d) { xbtest::poke(d / "T.DBF", memoAt(d, 3), "     99999"); },
       [&](auto& d) {
         Area& a = shared(d);
         a.goTo(3);
         a.get("OPIS");
       },
       "T.DBT", "rekord 3"},
      {"next free block past the file", [](auto& d) { xbtest::poke(d / "T.DBT", 0, std::string("\xFF\xFF\xFF\x0F", 4)); },
       [&](auto& d) {
         Area& a = shared(d);
         a.goTo(2);
         a.lockRecord();
         a.put("OPIS", Value(std::string(2000, 'n')));
       },
       "T.DBT", "wolnego bloku"},
      {"empty index", [](auto& d) { fs::resize_file(d / "T.NTX", 0); }, [&](auto& d) { shared(d); }, "T.NTX",
       "za krótki"_cp},
      {"root page garbage", [](auto& d) { xbtest::poke(d / "T.NTX", 1024, std::string(1024, '\xEE')); },
       [&](auto& d) { shared(d); }, "T.NTX", "Uszkodzona strona indeksu"},
      {"root page with one key place given twice",
       [](auto& d) {
         std::string b = xbtest::readFile(d / "T.NTX");
         xbtest::poke(d / "T.NTX", 1024 + 4, b.substr(1024 + 2, 2));
       },
       [&](auto& d) { shared(d); }, "T.NTX", "powtórzone położenie klucza"_cp},
      {"root page with a key place between two items",
       [](auto& d) {
         std::string b = xbtest::readFile(d / "T.NTX");
         const int at = (uint8_t(b[1024 + 4]) | uint8_t(b[1024 + 5]) << 8) + 1;
         xbtest::poke(d / "T.NTX", 1024 + 4, std::string{char(at & 0xFF), char(at >> 8)});
       },
       [&](auto& d) { shared(d).goTop(); }, "T.NTX", "Uszkodzona strona indeksu"},
      {"root past the file", [](auto& d) { xbtest::poke(d / "T.NTX", 4, std::string("\x00\xFC\x00\x00", 4)); },
       [&](auto& d) { shared(d); }, "T.NTX", "korzenia"},
      {"key pointing past the table",
       [](auto& d) {
         auto ix = ntxwalk::read(d / "T.NTX");
         std::string b = xbtest::readFile(d / "T.NTX");
         // The first item of the root (a leaf here) points at record 70000.
         std::size_t item = 1024 + std::size_t(uint8_t(b[1024 + 2]) | uint8_t(b[1024 + 3]) << 8);
         xbtest::poke(d / "T.NTX", item + 4, std::string("\x70\x11\x01\x00", 4));
       },
       [&](auto& d) { shared(d).goTop(); }, "T.NTX", "spoza zbioru"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    xbtest::TempDir d;
    makeTable(d);
    c.spoil(d);
    std::string before[3] = {xbtest::readFile(d / "T.DBF"), xbtest::readFile(d / "T.DBT"), xbtest::readFile(d / "T.NTX")};
    std::string file;
    std::string what = errorOf([&] { c.act(d); }, &file);
    EXPECT_EQ(file, d / c.file) << what;
    EXPECT_NE(what.find(c.file), std::string::npos) << what;
    EXPECT_NE(what.find(c.says), std::string::npos) << what;
    workspace().closeAll();
    EXPECT_EQ(xbtest::readFile(d / "T.DBF"), before[0]);
    EXPECT_EQ(xbtest::readFile(d / "T.DBT"), before[1]);
    EXPECT_EQ(xbtest::readFile(d / "T.NTX"), before[2]);
  }
}

TEST(Damage, MemoFilesCutShortAreErrorsAndAMemoWithoutEndStopsAtTheFileEnd) {
  xbtest::TempDir d;
  makeTable(d);
  // The last memo loses its end marker and the rest of its block.
  std::string dbt = xbtest::readFile(d / "T.DBT");
  std::size_t end = dbt.rfind("memo of record 3") + std::strlen("memo of record 3");
  fs::resize_file(d / "T.DBT", end);
  Area& a = workspace().use(d / "T.DBF", {.share = Share::Shared});
  a.goTo(3);
  EXPECT_EQ(a.get("OPIS").text(), "memo of record 3");
  a.goTo(1);
  EXPECT_EQ(a.get("OPIS").text(), "memo of record 1");
  workspace().closeAll();
  // A memo file shorter than its header.
  fs::resize_file(d / "T.DBT", 2);
  std::string file;
  std::string what = errorOf([&] { workspace().use(d / "T.DBF"); }, &file);
  EXPECT_EQ(file, d / "T.DBT") << what;
}

// A program killed after the header count but before its records (or a copy cut
// short): the table opens with the records present; opened exclusively it mends
// the header; either way it says so once.
TEST(Damage, HeaderCountingMissingRecordsOpensWithThoseThereAndIsMendedWhenExclusive) {
  xbtest::TempDir d;
  makeTable(d);
  std::string dbf = d / "T.DBF";
  std::string b = xbtest::readFile(dbf);
  fs::resize_file(dbf, b.size() - 1 - 10);  // the end marker and part of record 4
  std::vector<std::string> told;
  setNoticeHook([&](const std::string& t) { told.push_back(t); });
  for (Share share : {Share::Shared, Share::Exclusive}) {
    told.clear();
    Area& a = workspace().use(dbf, {.share = share});
    EXPECT_EQ(a.recCount(), 3u);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("T.DBF"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("podaje 4"), std::string::npos) << told[0];
    EXPECT_EQ(told[0].find("poprawiony"_cp) != std::string::npos, share == Share::Exclusive) << told[0];
    a.goBottom();
    EXPECT_EQ(a.get("K").text().substr(0, 2), "R3");
    workspace().closeAll();
  }
  told.clear();
  Area& a = workspace().use(dbf, {.share = Share::Exclusive});
  EXPECT_TRUE(told.empty());
  ASSERT_TRUE(a.append());
  a.put("K", Value(std::string("NOWY")));
  a.commit();
  EXPECT_EQ(a.recCount(), 4u);
  a.goTo(4);
  EXPECT_EQ(a.get("K").text().substr(0, 4), "NOWY");
  setNoticeHook(nullptr);
}

// A key function of a stored index text that fails for one value.
void registerFailingKey() {
  zux::eval::registerFunction(
      "TESTKEYFAIL",
      [](zux::eval::Args& args) {
        std::string k = args.size() > 0 ? args[0].text() : std::string();
        if (k.rfind("BOOM", 0) == 0) zux::eval::raise(zux::eval::EG_ARG, "klucz nie do policzenia", "TESTKEYFAIL");
        return Value(k);
      },
      zux::eval::FnPure);
}

TEST(Damage, OneFailedIndexUpdateLeavesTheOthersRightAndItselfToBeBuiltAgain) {
  registerFailingKey();
  xbtest::TempDir d;
  makeTable(d);
  {
    Area& a = workspace().use(d / "T.DBF", {.share = Share::Exclusive});
    a.createIndex(d / "F.NTX", {.key = compileExpression("TESTKEYFAIL(FIELD->K)")});
    workspace().closeAll();
  }
  for (Share share : {Share::Shared, Share::Exclusive}) {
    SCOPED_TRACE(share == Share::Shared ? "shared" : "exclusive");
    fs::copy_file(d / "T.NTX", d / "K.NTX", fs::copy_options::overwrite_existing);
    fs::copy_file(d / "F.NTX", d / "G.NTX", fs::copy_options::overwrite_existing);
    Area& a = workspace().use(d / "T.DBF", {.share = share});
    a.addIndex(d / "G.NTX");  // fails for the new key
    a.addIndex(d / "K.NTX");  // after it: still brought up to date
    a.goTo(2);
    ASSERT_TRUE(a.lockRecord());
    a.put("K", Value(std::string("BOOM")));
    std::string file;
    std::string what = errorOf([&] { a.commit(); }, &file);
    EXPECT_NE(what.find("klucz nie do policzenia"), std::string::npos) << what;
    // The record and the other index have the change.
    a.setOrder(2);
    EXPECT_TRUE(a.seek(Value(std::string("BOOM"))));
    EXPECT_EQ(a.recno(), 2u);
    EXPECT_TRUE(a.checkIndex(2).ok) << a.checkIndex(2).problem;
    // The failed one is not used any more, and is left to be built again.
    a.setOrder(1);
    std::string failed = errorOf([&] { a.goTop(); }, &file);
    EXPECT_EQ(file, d / "G.NTX") << failed;
    a.setOrder(0);
    workspace().closeAll();
    EXPECT_NE(indexProblem(d / "G.NTX"), "");
    EXPECT_EQ(indexProblem(d / "K.NTX"), "");
    auto ix = ntxwalk::read(d / "K.NTX");
    EXPECT_EQ(ix.items.size(), 4u);
    // Put back for the next round.
    Area& b = workspace().use(d / "T.DBF", {.share = Share::Exclusive});
    b.goTo(2);
    b.put("K", Value(std::string("R2")));
    workspace().closeAll();
  }
}

// A process holding an NTX semaphore or the memo allocation byte: the engine waits
// through the installed wait and, when that gives up, reports a lock error naming
// the file, having written nothing.
TEST(Damage, IndexAndMemoSemaphoresOfAnotherProcessAreWaitedForWithinBounds) {
  xbtest::TempDir d;
  makeTable(d);
  struct Case {
    const char* file;
    off_t offset;
    std::function<void(Area&)> act;
  };
  const Case cases[] = {
      {"T.NTX", 1000000000,
       [](Area& a) {
         a.goTo(2);
         a.lockRecord();
         a.put("K", Value(std::string("X2")));
         a.unlock();
       }},
      {"T.DBT", 0,
       [](Area& a) {
         a.goTo(2);
         a.lockRecord();
         a.put("OPIS", Value(std::string(3000, 'q')));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = d / c.file;
    Area& a = workspace().use(d / "T.DBF", {.share = Share::Shared});
    a.addIndex(d / "T.NTX");
    Holder h([&] { return zux::testing::lockByte(path, c.offset); });
    ASSERT_TRUE(h.took());
    std::string before[3] = {xbtest::readFile(d / "T.DBF"), xbtest::readFile(d / "T.DBT"), xbtest::readFile(d / "T.NTX")};
    int waits = 0;
    std::string waitedFor;
    setLockWait([&](const std::function<bool()>& attempt, const std::string& file) {
      ++waits;
      waitedFor = file;
      return attempt();  // one more try, then give up
    });
    std::string file;
    std::string what = errorOf([&] { c.act(a); }, &file);
    EXPECT_EQ(file, path) << what;
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(waitedFor, path);
    EXPECT_NE(what.find("zajęty"_cp), std::string::npos) << what;
    EXPECT_EQ(xbtest::readFile(d / "T.DBF"), before[0]);
    EXPECT_EQ(xbtest::readFile(d / "T.DBT"), before[1]);
    EXPECT_EQ(xbtest::readFile(d / "T.NTX"), before[2]);
    // Once it is let go the same change goes through.
    h.release();
    c.act(a);
    a.unlock();
    EXPECT_TRUE(a.checkIndex().ok);
    workspace().closeAll();
    setLockWait(nullptr);
  }
}

}  // namespace

// A table created again under its old name leaves its old index behind: the check
// given the table's record count finds the entries past its end, and a step onto
// one is an error that asks for a rebuild, never a record of the new table.
TEST(Damage, IndexOfATableMadeAnewIsFoundStale) {
  xbtest::TempDir d;
  makeTable(d);  // four records, T.NTX on K
  Workspace::create(d / "T.DBF", {{"K", 'C', 8, 0}, {"OPIS", 'M', 10, 0}});
  {
    Workspace ws;
    Area& a = ws.use(d / "T.DBF", {.share = Share::Exclusive});
    a.append();
    a.put("K", Value(std::string("R9")));
  }
  EXPECT_EQ(indexProblem(d / "T.NTX"), "");  // the file itself is whole
  std::string why = indexProblem(d / "T.NTX", 1);
  EXPECT_NE(why.find("spoza zbioru"), std::string::npos) << why;
  EXPECT_NE(why.find("T.NTX"), std::string::npos) << why;
  EXPECT_EQ(indexProblem(d / "T.NTX", 4), "");

  Workspace ws;
  Area& a = ws.use(d / "T.DBF", {.share = Share::Shared});
  a.addIndex(d / "T.NTX");
  try {
    a.goBottom();  // R4, record 4
    ADD_FAILURE() << "no error";
  } catch (const zux::eval::RuntimeError& e) {
    EXPECT_EQ(e.error()->subCode, kIndexNeedsRebuild);
    EXPECT_EQ(e.error()->filename, d / "T.NTX");
  }
}
