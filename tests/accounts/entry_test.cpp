/*
 * Puts a small account plan through code entry: splitting a code into segments, describing a
 * segment code from its dictionary, proposing an account name and adding new dictionary codes.
 * Account 201 has two dictionary segments and 202 has none, so the two show both ways a code is
 * divided and named. The last test brings in a second process that adds the same code first; the
 * order is fixed by stepping that process from the lock-wait hook of this one.
 */
#include "accounts/entry.hpp"

#include "chart_fixture.hpp"
#include "platform/console/console.hpp"
#include "support/fork_child.hpp"

namespace zux::accounts::test {

class Entry : public ChartFixture {
 protected:
  // The segments of 201 begin at positions 4 and 7, three characters each, so 201001010 reads as
  // 201, KL code 001 and RE code 010.
  void SetUp() override {
    ChartFixture::SetUp();
    plan("201", "###-###-###", "", "", "", "Rozrachunki z odbiorcami");
    dictionary("KL", "KLI", 3, {"Nazwa", "Miasto", "Ulica", "NIP"});
    dictionary("RE", "REG", 3, {"Region"});
    segment("201", 4, 3, "KLI", true);
    segment("201", 7, 3, "REG");
    entry("KL", "001", {"Przedsiebiorstwo", "Warszawa", "Marszalkowska", "5250000000"});
    entry("KL", "002", {"Hurtownia"});
    // Four characters in a dictionary of length 3: a list made for length 3 has to leave this code
    // out.
    entry("KL", "0003", {"Za dluga"});
    entry("RE", "010", {"Mazowsze"});
    plan("202", "###-#####", "", "", "", "Dostawcy");
  }
};

TEST_F(Entry, SegmentLayout) {
  const auto rows = [](const std::vector<LayoutRow>& l) {
    std::vector<std::string> out;
    for (const LayoutRow& r : l)
      out.push_back(std::to_string(r.start) + "/" + std::to_string(r.length) + (r.attached ? "S" : ""));
    return out;
  };
  EXPECT_EQ(rows(ROB_SA("2010010100", 9)), (std::vector<std::string>{"4/3S", "7/3S"}));
  // Without segments: one free segment over the rest of the code.
  EXPECT_EQ(rows(ROB_SA("2020000000", 8)), (std::vector<std::string>{"4/5"}));
  // The blank inside the code becomes a zero.
  EXPECT_EQ(segmentCode("1 3"), "103");
}

TEST_F(Entry, DescriptionsAndNameProposal) {
  // Each of the four columns is cut or padded to 14 characters, with a blank between them: the
  // 16-character first value loses two, and the whole is 4 * 14 + 3 = 59 long.
  EXPECT_EQ(codeDescription("KL", "001"),
            std::string("Przedsiebiorst Warszawa       Marszalkowska  5250000000    "));
  EXPECT_EQ(codeDescription("RE", "010"), text::padRight("Mazowsze", 30));
  EXPECT_EQ(codeDescription("KL", "009"), std::nullopt);
  // Nine characters per column with four columns; the region's one column 30.
  EXPECT_EQ(DOD_NAZWA("201001010", true),
            text::padRight("Rozrachunki z odbiorcami-Przedsieb Warszawa  Marszalko 525000000 Mazowsze", 40));
  EXPECT_EQ(DOD_NAZWA("201001010", false), "Rozrachunki z odbiorcami");
  // With no dictionary segment under 202 the bare name comes back, even though descriptions are
  // asked for.
  EXPECT_EQ(DOD_NAZWA("202123450", true), "Dostawcy");
}

TEST(ColumnWidths, ShareTheRowEqually) {
  const std::vector<std::pair<int, int>> cases = {{5, 15}, {4, 19}, {3, 26}, {2, 39}, {1, 31}};
  for (auto [columns, width] : cases) {
    ColumnWidths w = UST_SZER(1, columns);
    EXPECT_EQ(w.width, width) << columns;
    EXPECT_EQ(w.starts.size(), std::size_t(columns));
    // The last column starts whole widths after position 1: four columns of 19 put it at 1 + 3 *
    // 19 = 58.
    EXPECT_EQ(w.starts.back(), 1 + (columns - 1) * width);
  }
}

TEST_F(Entry, DictionaryListTakesCodesOfItsLength) {
  DictionaryList l = TWORZ_SUB("KL", 3);
  EXPECT_EQ(l.heading, "Nazwa Miasto Ulica NIP");
  ASSERT_EQ(l.entries.size(), 2u);
  EXPECT_EQ(l.entries[0].first, "001");
  EXPECT_EQ(l.entries[1].first, "002");
}

TEST_F(Entry, AddingADictionaryCode) {
  EXPECT_EQ(addDictionaryEntry("KL", "004", {"Nowa firma"}), AddResult::Added);
  EXPECT_EQ(codeDescription("KL", "004").value().substr(0, 10), "Nowa firma");
  EXPECT_EQ(addDictionaryEntry("KL", "004", {"Druga"}), AddResult::Exists);
  EXPECT_EQ(alerts, std::vector<std::string>{"To subkonto już istnieje !"_cp});
  EXPECT_EQ(TWORZ_SUB("KL", 3).entries.size(), 3u);
}

TEST_F(Entry, TwoProcessesAddingOneCodeAddItOnce) {
  console::openHeadless(25, 80);
  eval::varSet("PRNTF", Value(2));
  // The other user holds the table while he adds the same code; this one finds
  // it free again when the other has written it.
  const std::string file = path("SLOWNIKI.DBF");
  const std::vector<std::string> indexes = {path("SLOWNIK1.NTX"), path("SLOWNIK2.NTX")};
  // Static because both steps of the child use it: the table and its file lock must outlive the
  // first step, which returns before the second one writes.
  static xbase::Area* held = nullptr;  // the other process's table
  testing::Child other({[file, indexes] {
                          static xbase::Workspace ws;
                          held = &ws.use(file, {.alias = "OTHER", .share = xbase::Share::Shared});
                          // Both indexes are opened with the table so that the append enters its
                          // record in them; a search through them would otherwise miss 005.
                          for (const std::string& i : indexes) held->addIndex(i);
                          return held->lockFile();
                        },
                        [] {
                          xbase::Area& a = *held;
                          if (!a.append(false)) return false;
                          a.put("IDENT", Value("KL"));
                          a.put("SUBKONTO", Value("005"));
                          a.put("OPIS1", Value("Od innego"));
                          // Written out before the lock goes, so that whoever takes the lock next
                          // finds the record.
                          a.commit();
                          a.unlock();
                          return true;
                        }});
  ASSERT_TRUE(other.step());
  bool released = false;
  // Called while the add below waits for the lock. The flag lets the first pause alone step the
  // child, whose second step must run once.
  frontend.onLockPause = [&] {
    if (released) return;
    released = true;
    EXPECT_TRUE(other.step());
    other.end();
  };
  // Exists comes back only if the code is looked up after the lock is gained; relying on a look
  // before the wait would store 005 twice.
  EXPECT_EQ(addDictionaryEntry("KL", "005", {"Moja"}), AddResult::Exists);
  EXPECT_TRUE(released);
  EXPECT_EQ(TWORZ_SUB("KL", 3).entries.size(), 3u);
  console::closeConsole();
}

}  // namespace zux::accounts::test
