// Table maintenance in the real program: "Indeksowanie zbiorów" and
// "Reorganizacja zbiorów" from the administration menu with "W. Wszystkie
// zbiory" on the demo year, its index files and KONTAP.DBF removed; the files
// checked from outside (an NTX walker of its own, Debian's python3-dbf), and a
// table that another process holds reported while the rest is done.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "data/creation.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/widths.hpp"
#include "demo_install.hpp"
#include "fintools/functions.hpp"
#include "fintools/maintenance.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/collate.hpp"
#include "platform/xbase/ntx_walker.hpp"
#include "support/fork_child.hpp"
#include "support/frontend.hpp"
#include "e2e/zux_fixture.hpp"

namespace {

using namespace zux;
using namespace zux::literals;
using eval::Value;
namespace fs = std::filesystem;
using e2e::capture;
using e2e::utf8;

// File names on disk may be in either case, so names are compared in capitals. The cast to
// unsigned char matters: toupper on a negative char is undefined.
std::string upperName(const fs::path& p) {
  std::string n = p.filename().string();
  for (char& c : n) c = char(std::toupper(static_cast<unsigned char>(c)));
  return n;
}

// The record count and, per record, the raw bytes of one field: read from the
// header of the file alone.
struct RawTable {
  // Taken from the header, so it includes rows marked as deleted.
  uint32_t count = 0;
  std::vector<std::string> values;
};
// Parses the DBF bytes without the program's own table code, so a fault shared by writer and
// reader can't hide. An unknown field leaves values empty while count is still filled, which
// walkAll relies on for compound keys.
RawTable rawField(const fs::path& dbf, const std::string& field) {
  std::string b = e2e::readFile(dbf);
  auto u16 = [&](std::size_t at) { return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8; };
  RawTable t;
  t.count = u16(4) | u16(6) << 16;
  // Offset starts at 1 because the first byte of each record is the deletion mark. With TYPE of 5
  // characters before NAME, NAME begins at 1 + 5 = 6.
  uint32_t header = u16(8), length = u16(10), offset = 1, width = 0;
  // Field descriptors are 32 bytes each, from byte 32 up to the 0x0D terminator; the name takes
  // the first 11 bytes, the width is at byte 16.
  for (std::size_t d = 32; d + 32 <= header && b[d] != '\x0D'; d += 32) {
    std::string name = b.substr(d, 11);
    name = name.substr(0, name.find('\0'));
    if (name == field) {
      width = uint8_t(b[d + 16]);
      break;
    }
    offset += uint8_t(b[d + 16]);
  }
  for (uint32_t r = 0; r < t.count && width; ++r) t.values.push_back(b.substr(header + r * length + offset, width));
  return t;
}

// SetUp fills the demo year through the table code in this process, then lets go of the files and
// strips the indexes. Each test runs the real program on that folder and checks the files left
// behind.
class Maintenance : public e2e::Zux {
 protected:
  void SetUp() override {
    Zux::SetUp();
    os::setRoot(root_.str());
    tools::setUpForDemo();
    data::registerFintoolsFunctions();
    data::ERASECHECKED();  // tables checked by an earlier test of this process
    // An alert while the data is prepared is recorded and answered with 1, so nothing waits for a
    // key. The list must be empty once the preparation ends.
    frontend_.onAlert = [this](const std::string& text, const std::vector<std::string>&) {
      prepAlerts.push_back(text);
      return 1;
    };
    data::setFrontend(&frontend_);
    for (const auto& e : fs::recursive_directory_iterator(root_.path())) {
      if (upperName(e.path()) == "FKMEM.MEM") year_ = e.path().parent_path();
      if (upperName(e.path()) == "FKWZOR.DBF") wzor_ = e.path();
    }
    ASSERT_FALSE(year_.empty());
    // Turns the year's folder into the program's own path form: a folder a/b below the root
    // becomes \a\b\.
    std::string text = "\\" + fs::relative(year_, root_.path()).generic_string() + "\\";
    std::replace(text.begin(), text.end(), '/', '\\');
    frontend_.onClassFolder = [text](std::string_view) -> std::optional<std::string> { return text; };
    {
      // The width variables come from the structure of FKWZOR.DBF and are set before the INI calls
      // create tables. The table is closed again at once.
      auto& a = xbase::workspace().use(wzor_.string());
      data::declareWidthVariables();
      data::setWidthVariables(data::widthsFromStructure(a.structure()));
      xbase::workspace().close();
    }
    eval::varSet("ARCHROK", Value("202501"));
    eval::varSet("MEMMC", Value("202501"));
    eval::varSet("MEMMM", Value("03"));
    eval::varSet("FKARCHIWUM", Value(false));
    // Every table of the year as the program keeps it, with rows in the postings.
    for (auto ini : {&data::INI1, &data::INI3, &data::INI4, &data::INI5, &data::INI6, &data::INI8, &data::INI11})
      ASSERT_TRUE(ini("P"));
    ASSERT_TRUE(data::INI9("P", 0));
    ASSERT_TRUE(data::INI13("AP"));
    xbase::Workspace::create((year_ / "PPK.DBF").string(), {{"TYPE", 'C', 5, 0}, {"NAME", 'C', 40, 0},
                                                             {"PATH", 'C', 40, 0}, {"MUST", 'C', 1, 0},
                                                             {"DEFAULT", 'C', 1, 0}});
    ASSERT_TRUE(data::OPENOR());
    // Rows with i % 4 == 1 are deleted: 1, 5, up to 397, which makes 100 of 400 and leaves 300
    // live. The reorganisation test counts on these numbers. The accounts repeat from 200 to 236,
    // so keys on KONTO contain duplicates.
    for (int i = 0; i < 400; ++i) {
      ASSERT_TRUE(data::ADDREC(false));
      auto& a = xbase::workspace().area();
      a.put("KONTO", Value(std::to_string(200 + i % 37)));
      a.put("MM", Value("03"));
      a.put("NRDOW", Value("D" + std::to_string(1000 + i)));
      a.put("WARTOSC", Value(double(i)));
      if (i % 4 == 1) a.deleteRecord();
      a.commit();
      a.unlock();
    }
    ASSERT_TRUE(data::OPENKSO());
    // The two names alternate and contain Polish letters, so an index keyed on NAZWA has to follow
    // the collation and not plain byte order.
    for (int i = 0; i < 50; ++i) {
      ASSERT_TRUE(data::ADDREC(false));
      xbase::workspace().area().put("KONTO", Value(std::to_string(200 + i)));
      xbase::workspace().area().put("NAZWA", Value(i % 2 ? "Środki"_cp : "Zobowiązania"_cp));
      xbase::workspace().area().unlock();
    }
    // Everything opened here is released before the program starts, as a table still held by this
    // process could be refused to it. The front end and the root are reset too, since they are
    // global to the process.
    xbase::workspace().closeAll();
    data::setFrontend(nullptr);
    console::closeConsole();
    os::setRoot("");
    ASSERT_TRUE(prepAlerts.empty()) << utf8(prepAlerts[0]);
    for (const auto& e : fs::directory_iterator(year_))
      if (upperName(e.path()).ends_with(".NTX") || upperName(e.path()) == "KONTAP.DBF") fs::remove(e.path());
  }

  // Looks in the folder anew at each call, so files the program has just made are found. The name
  // must be given in capitals; an empty path means there is no such file.
  fs::path file(const std::string& upper) const {
    for (const auto& e : fs::directory_iterator(year_))
      if (upperName(e.path()) == upper) return e.path();
    return {};
  }
  std::set<std::string> indexFiles() const {
    std::set<std::string> s;
    for (const auto& e : fs::directory_iterator(year_))
      if (upperName(e.path()).ends_with(".NTX")) s.insert(upperName(e.path()));
    return s;
  }
  // Each index, read by the walker: keys in collation order, one per record (or
  // per record meeting its condition), a single-field key equal to the field.
  void walkAll(const std::set<std::string>& files) {
    for (const std::string& f : files) {
      SCOPED_TRACE(f);
      ntxwalk::Index ix = ntxwalk::read(file(f).string());
      // Neighbouring keys may be equal, as duplicates are allowed; only a step backwards fails.
      for (std::size_t i = 1; i < ix.items.size(); ++i)
        EXPECT_LE(xbase::collate(ix.items[i - 1].key, ix.items[i].key), 0) << i;
      // The table's name is the index name cut at its first digit or dot: OBRMC2.NTX gives
      // OBRMC.DBF. The lines below correct the names this rule misses, such as RDZIEN1.NTX, which
      // belongs to RDZIENN.DBF, and KSONB.NTX, which belongs to KSO.DBF.
      std::string table = f.substr(0, f.find_first_of("0123456789.")) + ".DBF";
      if (f.rfind("RDZIEN", 0) == 0) table = "RDZIENN.DBF";
      if (f.rfind("SLOWNIK", 0) == 0) table = "SLOWNIKI.DBF";
      if (f.rfind("SLOWSPE", 0) == 0) table = "SLOWSPEC.DBF";
      if (f.rfind("KSO", 0) == 0) table = "KSO.DBF";
      ASSERT_FALSE(file(table).empty()) << table;
      std::string key = ix.keyText;
      // Only a key that is one bare field can be compared with the raw bytes: FIELD->KONTO gives
      // KONTO, while a key with + or a function call is checked for order and record numbers
      // alone. KONTO is then just a filler, since the count doesn't depend on the field.
      bool single = key.rfind("FIELD->", 0) == 0 && key.find_first_of("+(") == std::string::npos;
      std::string field = single ? key.substr(7) : "KONTO";
      RawTable t = rawField(file(table), field);
      // Without a condition the index must hold deleted rows as well, because the header counts
      // them.
      if (ix.forText.empty()) {
        EXPECT_EQ(ix.items.size(), t.count);
      }
      std::set<uint32_t> seen;
      for (const auto& it : ix.items) {
        // Record numbers start at 1 and may occur once. Together with the equal count above, this
        // proves that an index without a condition covers every record.
        EXPECT_TRUE(it.recno >= 1 && it.recno <= t.count && seen.insert(it.recno).second) << it.recno;
        // The range is tested again because a failed EXPECT doesn't stop the loop, and a bad
        // number would read outside values.
        if (single && it.recno >= 1 && it.recno <= t.count) {
          EXPECT_EQ(it.key, t.values[it.recno - 1]);
        }
      }
    }
  }

  fs::path year_, wzor_;
  std::vector<std::string> prepAlerts;
  zux::testing::TestFrontend<> frontend_;
};

// The indexes that must exist after a full run. The tests look for each of these names, so an
// additional index file is no failure, but walkAll still checks it.
const std::set<std::string> kEvery = {
    "DEFPLK1.NTX",  "DEFPLK2.NTX", "KONTAP.NTX",  "KOSZTY.NTX",   "KSO.NTX",      "KSOB.NTX",     "KSON.NTX",
    "KSONB.NTX",    "KSONP.NTX",   "KSOP.NTX",    "OBRMC.NTX",    "OBRMC1.NTX",   "OBRMC2.NTX",   "OBRROCZ.NTX",
    "OBRROCZ1.NTX", "OBRROCZ2.NTX", "PLANB.NTX",  "PPK.NTX",      "RDZIEN1.NTX",  "RDZIEN2.NTX",  "ROZLICZ.NTX",
    "SLOWDEF1.NTX", "SLOWDEF2.NTX", "SLOWNIK1.NTX", "SLOWNIK2.NTX", "SLOWSPE1.NTX", "SLOWSPE2.NTX"};

TEST_F(Maintenance, IndexingEveryTableBringsBackEveryIndexAndTheMissingTable) {
  ASSERT_FALSE(startUpMissing()) << errors();
  EXPECT_EQ(run("ADMIN{Enter}", "KEYB=A81W"), 0) << errors();
  EXPECT_TRUE(shows(" W. Wszystkie zbiory")) << dump();  // the menu again, after the work
  EXPECT_TRUE(fs::exists(file("KONTAP.DBF")));
  std::set<std::string> have = indexFiles();
  for (const std::string& f : kEvery) EXPECT_TRUE(have.count(f)) << f;
  walkAll(have);
}

TEST_F(Maintenance, AHeldTableIsReportedAndTheRestIsDone) {
  ASSERT_FALSE(startUpMissing()) << errors();
  std::string kso = file("KSO.DBF").string();
  // A separate process keeps KSO.DBF open exclusively until holder.end(). The step is asserted
  // before the program runs, so the table is surely held by then.
  zux::testing::Child holder({[kso] {
    xbase::UseOptions u;
    u.share = xbase::Share::Exclusive;
    xbase::workspace().use(kso, u);
    return true;
  }});
  ASSERT_TRUE(holder.step());
  // Left at the report: the program ends there with the box on the screen.
  EXPECT_EQ(run("ADMIN{Enter}", "KEYB=A81W"), 0) << errors();
  EXPECT_TRUE(shows("KSO")) << dump();
  EXPECT_TRUE(shows("Naciśnij ENTER lub ESC"_cp)) << dump();
  // Esc gives up the wait, Enter closes the report: every other table is done.
  EXPECT_EQ(run("ADMIN{Enter}{Esc}{Enter}", "KEYB=A81W"), 0) << errors();
  EXPECT_TRUE(shows(" W. Wszystkie zbiory")) << dump();
  std::set<std::string> have = indexFiles();
  // The six indexes whose names begin with KSO belong to the held table. SetUp removed them, so
  // they must still be absent, while the others must be back.
  for (const std::string& f : kEvery)
    EXPECT_EQ(have.count(f), f.rfind("KSO", 0) == 0 ? 0u : 1u) << f;
  holder.end();
  have.erase("KSO.NTX");
  walkAll(have);
}

TEST_F(Maintenance, ReorganisingDropsTheDeletedRowsAndKeepsTheOthersInOrder) {
  ASSERT_FALSE(startUpMissing()) << errors();
  std::string table = file("OBRROCZ.DBF").string();
  // Prints two lines: the total and deleted counts, then the NRDOW values of the live rows in file
  // order.
  std::string count = "/usr/bin/python3 -c \"import dbf; t = dbf.Table('" + table +
                      "'); t.open(); print(len(t), sum(1 for r in t if dbf.is_deleted(r))); "
                      "print(','.join(r.nrdow.strip() for r in t if not dbf.is_deleted(r)))\" 2>&1";
  // The output begins with 0 only if the import succeeded silently; an error message would come
  // before the exit code.
  if (capture("/usr/bin/python3 -c 'import dbf' 2>&1; echo $?").find('0') != 0)
    GTEST_SKIP() << "python3-dbf is not installed";
  std::string before = capture(count);
  ASSERT_EQ(before.substr(0, before.find('\n')), "400 100") << before;
  EXPECT_EQ(run("ADMIN{Enter}", "KEYB=A82W"), 0) << errors();
  EXPECT_TRUE(shows(" W. Wszystkie zbiory")) << dump();
  std::string after = capture(count);
  ASSERT_EQ(after.substr(0, after.find('\n')), "300 0") << after;
  // From the first line break on, only the list of live rows is compared, since the counts are
  // meant to differ. D1001 was deleted and is in neither list.
  EXPECT_EQ(after.substr(after.find('\n')), before.substr(before.find('\n')));  // the same rows, in order
  std::set<std::string> have = indexFiles();
  for (const std::string& f : kEvery) EXPECT_TRUE(have.count(f)) << f;
  walkAll(have);
}

}  // namespace
