// DBF and DBT files: round trips of every field type, wide text fields, memos,
// empty values, the reference table, and clear errors for bad input.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <vector>

#include "helpers.hpp"
#include "platform/eval/record_plan.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/file.hpp"

using namespace zux::literals;
using namespace zux::xbase;
using zux::eval::Date;
using zux::eval::makeDate;
using zux::eval::Value;

namespace {

const Structure kAll = {
    {"NAZWA", 'C', 20, 0}, {"KWOTA", 'N', 12, 2}, {"ILOSC", 'N', 5, 0}, {"DATA", 'D', 8, 0},
    {"ZNAK", 'L', 1, 0},   {"OPIS", 'M', 10, 0},  {"DLUGI", 'C', 1024, 0},
};

// Blank records appended to a new table of `s` and their bytes replaced by
// `records` (deletion flag first), as another program might have written them.
void tableOfRawRecords(const std::filesystem::path& file, const Structure& s, const std::vector<std::string>& records) {
  Workspace& ws = workspace();
  Workspace::create(file, s);
  Area& a = ws.use(file, {.share = Share::Exclusive});
  for (std::size_t i = 0; i < records.size(); ++i) ASSERT_TRUE(a.append());
  const std::size_t header = 32 + 32 * s.size() + 1, record = a.recordLength();
  ws.closeAll();
  std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
  for (std::size_t i = 0; i < records.size(); ++i) {
    ASSERT_EQ(records[i].size(), record);
    out.seekp(std::streamoff(header + i * record));
    out.write(records[i].data(), std::streamsize(record));
  }
}

TEST(Dbf, EveryFieldTypeRoundTripsThroughCloseAndReopen) {
  xbtest::TempDir d;
  Workspace& ws = workspace();
  Workspace::create(d / "T.DBF", kAll);
  std::string wide(1024, 'x');
  wide[0] = 'A';
  wide[1023] = 'Z';
  {
    Area& a = ws.use(d / "T.DBF", {.share = Share::Exclusive});
    ASSERT_TRUE(a.append());
    a.put("NAZWA", "Żółć"_cp);
    a.put("KWOTA", Value(-1234.5));
    a.put("ILOSC", Value(42));
    a.put("DATA", Value(makeDate(2024, 2, 29)));
    a.put("ZNAK", Value(true));
    a.put("OPIS", std::string("pierwsza linia\r\ndruga ") + std::string(700, 'm'));
    a.put("DLUGI", wide);
    ASSERT_TRUE(a.append());  // a record left empty
    ws.close();
  }
  Area& a = ws.use(d / "T.DBF");
  EXPECT_EQ(a.structure(), kAll);
  EXPECT_EQ(a.recCount(), 2u);
  a.goTo(1);
  EXPECT_EQ(a.get("NAZWA").text(), "Żółć"_cp + std::string(16, ' '));
  EXPECT_DOUBLE_EQ(a.get("KWOTA").number(), -1234.5);
  EXPECT_EQ(a.get("KWOTA").width(), 12);
  EXPECT_EQ(a.get("KWOTA").decimals(), 2);
  EXPECT_DOUBLE_EQ(a.get("ILOSC").number(), 42);
  EXPECT_EQ(a.get("DATA").date(), makeDate(2024, 2, 29));
  EXPECT_TRUE(a.get("ZNAK").logical());
  EXPECT_EQ(a.get("OPIS").text(), std::string("pierwsza linia\r\ndruga ") + std::string(700, 'm'));
  EXPECT_EQ(a.get("DLUGI").text(), wide);
  a.goTo(2);
  EXPECT_EQ(a.get("NAZWA").text(), std::string(20, ' '));
  EXPECT_EQ(a.get("KWOTA").number(), 0);
  EXPECT_TRUE(a.get("DATA").date().empty());
  EXPECT_FALSE(a.get("ZNAK").logical());
  EXPECT_EQ(a.get("OPIS").text(), "");
  EXPECT_EQ(a.fieldCount(), 7);
  EXPECT_EQ(a.fieldPos("opis"), 6);
  EXPECT_EQ(a.fieldName(7), "DLUGI");
  EXPECT_EQ(a.fieldName(8), "");
}

TEST(Dbf, HeaderAndRecordBytesFollowTheClassicLayout) {
  xbtest::TempDir d;
  Workspace::create(d / "B.DBF", {{"KOD", 'C', 3, 0}, {"WART", 'N', 6, 2}, {"DLUGI", 'C', 300, 0}});
  Area& a = workspace().use(d / "B.DBF", {.share = Share::Shared});
  ASSERT_TRUE(a.append());
  a.put("KOD", "AB");
  a.put("WART", Value(-1.5));
  a.commit();
  std::ifstream f(d / "B.DBF", std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  int hdr = 32 + 3 * 32 + 1, rec = 1 + 3 + 6 + 300;
  ASSERT_EQ(b.size(), std::size_t(hdr + rec + 1));
  EXPECT_EQ(uint8_t(b[0]), 0x03);
  EXPECT_EQ(uint8_t(b[4]), 1);  // record count
  EXPECT_EQ(uint8_t(b[8]) | uint8_t(b[9]) << 8, hdr);
  EXPECT_EQ(uint8_t(b[10]) | uint8_t(b[11]) << 8, rec);
  EXPECT_EQ(b.substr(32, 4), std::string("KOD\0", 4));
  // A text field over 255 keeps its length as decimals * 256 + length.
  EXPECT_EQ(uint8_t(b[64 + 32 + 16]), 300 % 256);
  EXPECT_EQ(uint8_t(b[64 + 32 + 17]), 1);
  EXPECT_EQ(uint8_t(b[hdr - 1]), 0x0D);
  EXPECT_EQ(b.substr(std::size_t(hdr), 10), " AB  -1.50");
  EXPECT_EQ(uint8_t(b.back()), 0x1A);
}

// Wide amounts are mostly blanks, looked through a word at a time: whether the
// text is copied as stored must not depend on where the first digit falls.
TEST(Dbf, AWideAmountIsCopiedAsStoredOnlyWhenWrittenSo) {
  xbtest::TempDir d;
  Workspace& ws = workspace();
  const Structure s = {{"A", 'N', 17, 2}, {"W", 'N', 12, 0}};
  Workspace::create(d / "T.DBF", s);
  struct Row {
    const char *a, *w;
    bool asStored;  // both written as a write would
  } rows[] = {
      {"            12.50", "           7", true},  {"        -12345.67", "        -123", true},
      {"             0.00", "           0", true},  {"             0.01", "1           ", false},
      {"            -0.00", "          -0", false}, {"         0012.50 ", "       0012 ", false},
      {"12345678901234.56", "123456789012", false}, {"                 ", "            ", false},
      {"        1 2345.67", "     1 2    ", false}, {"  x        12.50 ", "  x       12", false},
      {"1234567.50       ", "12          ", false}, {"   123456789.00  ", " 99999999999", false},
      {" 123456789012.34", "  -        1", false},  {"       -      1.00", "           -", false},
  };
  std::vector<std::string> records;
  for (const Row& r : rows)
    records.push_back(" " + zux::text::padRight(r.a, 17).substr(0, 17) + zux::text::padRight(r.w, 12));
  tableOfRawRecords(d / "F.DBF", s, records);
  ws.select(1);
  Area& f = ws.use(d / "F.DBF", {.share = Share::Exclusive});
  ws.select(2);
  Area& t = ws.use(d / "T.DBF", {.share = Share::Exclusive});
  const Area::CopyPlan plan = t.copyPlan(f, std::vector<std::pair<int, int>>{{1, 1}, {2, 2}});
  for (f.goTop(); !f.eof(); f.skip()) {
    const Row& r = rows[f.recno() - 1];
    SCOPED_TRACE(r.a);
    EXPECT_EQ(zux::eval::canonicalNumber(f.raw(1).data(), 17, 2) && zux::eval::canonicalNumber(f.raw(2).data(), 12, 0),
              r.asStored);
    std::vector<char> rec(t.recordLength(), ' ');
    t.copyFieldsInto(rec.data(), f, plan);
    ASSERT_EQ(t.appendRecords(rec.data(), 1), 1u);
    t.commit();
    const std::string copied = std::string(t.raw(1)) + std::string(t.raw(2));
    ASSERT_TRUE(t.append());
    t.put(1, f.get(1));
    t.put(2, f.get(2));
    t.commit();
    EXPECT_EQ(copied, std::string(t.raw(1)) + std::string(t.raw(2)));
  }
  ws.closeAll();
}

// A long copy moves field bytes as stored; the result must be byte for byte what
// putting the field's value would store, for text other programs left behind too
// (blank, left-aligned or zero-led numbers, "-0", impossible dates, odd logicals).
TEST(Dbf, CopyingAFieldStoresWhatPuttingItsValueWould) {
  xbtest::TempDir d;
  Workspace& ws = workspace();
  const Structure from = {{"T", 'C', 5, 0}, {"A", 'N', 7, 2}, {"W", 'N', 4, 0}, {"D", 'D', 8, 0}, {"L", 'L', 1, 0}};
  // Narrower and wider text, the same amount, another amount size, date, logical.
  const Structure to = {{"T3", 'C', 3, 0}, {"T8", 'C', 8, 0}, {"A", 'N', 7, 2}, {"A2", 'N', 9, 3},
                        {"W", 'N', 4, 0},  {"D", 'D', 8, 0},  {"L", 'L', 1, 0}};
  Workspace::create(d / "T.DBF", to);
  struct Row {
    std::string t;
    const char *a, *w, *d, *l;
  };
  const Row rows[] = {
      {"Żółw"_cp, "  12.50", "   7", "20241231", "T"}, {"abcde", "  -0.00", "    ", "20240230", "F"},
      {"     ", "12.5   ", "007 ", "        ", " "},  {"x", "   0.00", "  -3", "2024 101", "y"},
      {"ab", "-123.45", "9999", "00000101", "N"},     {"z", " 1.2.3 ", " -0 ", "19000229", "?"},
      {"q", "   1.00", "   1", "20000229", "T"},       {"q", "   1.00", "   1", "21000229", "T"},
      {"q", "   1.00", "   1", "20240431", "T"},       {"q", "   1.00", "   1", "20241301", "T"},
      {"q", "   1.00", "   1", "99991231", "T"},       {"q", "   1.00", "   1", "00010101", "T"},
      {"q", "   1.00", "   1", "20240100", "T"},       {"q", "   1.00", "   1", "20231229", "T"},
  };
  // The odd texts written as another program might have.
  std::vector<std::string> records;
  for (const Row& r : rows) records.push_back(" " + zux::text::padRight(r.t, 5) + r.a + r.w + r.d + r.l);
  tableOfRawRecords(d / "F.DBF", from, records);
  ws.select(1);
  Area& f = ws.use(d / "F.DBF", {.share = Share::Exclusive});
  ws.select(2);
  Area& t = ws.use(d / "T.DBF", {.share = Share::Exclusive});
  ASSERT_EQ(f.recCount(), std::size(rows));
  const std::pair<int, int> pairs[] = {{1, 1}, {1, 2}, {2, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 7}};
  const Area::CopyPlan plan =
      t.copyPlan(f, std::vector<std::pair<int, int>>{{5, 7}, {1, 1}, {2, 4}, {1, 2}, {2, 3}, {3, 5}, {4, 6}, {1, 1}});
  // A number, a date and a logical lying alike in both tables: one piece, each
  // field of it checked.
  const Area::CopyPlan run = t.copyPlan(f, std::vector<std::pair<int, int>>{{3, 5}, {4, 6}, {5, 7}});
  ASSERT_EQ(run.steps.size(), 1u);
  // With putting's errors: a number too wide for its field, a text into a date.
  EXPECT_THROW(t.fieldBytes(5, Value(123456.0)), zux::eval::RuntimeError);
  EXPECT_THROW(t.fieldBytes(6, Value("x")), zux::eval::RuntimeError);
  for (f.goTop(); !f.eof(); f.skip()) {
    ASSERT_TRUE(t.append());
    for (auto [s, o] : pairs) t.copyField(o, f, s);
    t.commit();
    std::string copied;
    for (int i = 1; i <= t.fieldCount(); ++i) copied += std::string(t.raw(i));
    ASSERT_TRUE(t.append());
    for (auto [s, o] : pairs) t.put(o, f.get(s));
    t.commit();
    std::string put;
    for (int i = 1; i <= t.fieldCount(); ++i) put += std::string(t.raw(i));
    EXPECT_EQ(copied, put) << "row " << f.recno();
    // A value's bytes worked out once for many records are what putting it stores.
    for (auto [s, o] : pairs) EXPECT_EQ(t.fieldBytes(o, f.get(s)).bytes, std::string(t.raw(o))) << "row " << f.recno();
    // The whole record's fields at once, some twice and out of order.
    ASSERT_TRUE(t.append());
    t.copyFields(f, std::vector<std::pair<int, int>>{{5, 7}, {1, 1}, {2, 4}, {1, 2}, {2, 3}, {3, 5}, {4, 6}, {1, 1}});
    t.commit();
    std::string together;
    for (int i = 1; i <= t.fieldCount(); ++i) together += std::string(t.raw(i));
    EXPECT_EQ(together, put) << "row " << f.recno();
    // And by a plan of the same fields worked out once, into a record put
    // together in memory and appended as it stands.
    auto planned = [&](const Area::CopyPlan& p) {
      std::vector<char> rec(t.recordLength(), ' ');
      t.copyFieldsInto(rec.data(), f, p);
      EXPECT_EQ(t.appendRecords(rec.data(), 1), 1u);
      t.commit();
      std::string text;
      for (int i = 1; i <= t.fieldCount(); ++i) text += std::string(t.raw(i));
      return text;
    };
    EXPECT_EQ(planned(plan), put) << "row " << f.recno();
    const std::size_t tail = 3 + 8 + 7 + 9;  // the fields before W
    EXPECT_EQ(planned(run).substr(tail), put.substr(tail)) << "row " << f.recno();
  }
  // Into a record already written: the old keys are noted before the first byte
  // moves, so an index follows the change; a narrower text leaves no old byte
  // after it.
  ws.closeAll();
  Workspace::create(d / "K.DBF", to);
  ws.select(3);
  Area& k = ws.use(d / "K.DBF", {.share = Share::Exclusive});
  k.createIndex(d / "K.NTX", {.key = compileExpression("T8+DTOS(D)")});
  k.setOrder(1);
  ws.select(4);
  Area& g = ws.use(d / "F.DBF", {.share = Share::Exclusive});
  ASSERT_TRUE(k.append());
  k.put("T8", Value("zzzzzzzz"));
  k.commit();
  g.goTo(1);
  k.goTop();
  k.copyFields(g, std::vector<std::pair<int, int>>{{1, 2}, {4, 6}});
  k.commit();
  EXPECT_EQ(std::string(k.raw(2)), std::string(g.raw(1)) + "   ");
  const std::string key = std::string(k.raw(2)) + std::string(k.raw(6));
  k.goTop();
  ASSERT_TRUE(k.seek(Value(key)));
  EXPECT_FALSE(k.seek(Value("zzz")));
}

TEST(Dbf, NumberTooWideForItsFieldIsAnErrorAndChangesNothing) {
  xbtest::TempDir d;
  Workspace::create(d / "N.DBF", {{"N", 'N', 5, 2}});
  Area& a = workspace().use(d / "N.DBF", {.share = Share::Exclusive});
  ASSERT_TRUE(a.append());
  a.put("N", Value(12.25));
  try {
    a.put("N", Value(1000.0));
    FAIL() << "no error";
  } catch (const zux::eval::RuntimeError& e) {
    EXPECT_EQ(e.error()->genCode, zux::eval::EG_DATAWIDTH);
    EXPECT_EQ(e.error()->filename, d / "N.DBF");
  }
  EXPECT_DOUBLE_EQ(a.get("N").number(), 12.25);
  EXPECT_THROW(a.put("N", Value("tekst")), zux::eval::RuntimeError);
  EXPECT_THROW(a.get("BRAK"), zux::eval::RuntimeError);
}

// A number put into a field is written right-aligned, rounded half away from
// zero at its decimals, a negative that rounds to zero without its sign; one
// that needs every place of the field fits, one place more is refused and
// leaves the field as it was.
TEST(Dbf, NumbersPutIntoFieldsAreWrittenAsTheFieldShowsThem) {
  xbtest::TempDir d;
  const Structure s = {{"A", 'N', 6, 2}, {"B", 'N', 17, 2}, {"C", 'N', 3, 0}, {"E", 'N', 20, 17}};
  Workspace::create(d / "N.DBF", s);
  Area& a = workspace().use(d / "N.DBF", {.share = Share::Exclusive});
  ASSERT_TRUE(a.append());
  struct Case {
    int field;  // position
    double value;
    const char* stored;  // null: refused, the field keeps what it held
  } cases[] = {
      {1, -1.5, " -1.50"},
      {1, 0.125, "  0.13"},
      {1, -0.004, "  0.00"},
      {1, 999.99, "999.99"},
      {1, -99.99, "-99.99"},
      {1, 1000.0, nullptr},
      {1, -100.0, nullptr},
      {2, 12345678901234.5, "12345678901234.50"},
      {2, -1234567890123.45, "-1234567890123.45"},
      {2, 123456789012345.0, nullptr},
      {3, 7.0, "  7"},
      {3, 999.4, "999"},
      {3, 999.5, nullptr},
      {4, 0.5, " 0.50000000000000000"},
  };
  std::string last[5];
  for (const Case& c : cases) {
    bool refused = false;
    try {
      a.put(c.field, Value(c.value));
    } catch (const zux::eval::RuntimeError& e) {
      refused = true;
      EXPECT_EQ(e.error()->genCode, zux::eval::EG_DATAWIDTH) << c.field << " " << c.value;
    }
    EXPECT_EQ(refused, c.stored == nullptr) << c.field << " " << c.value;
    if (c.stored) last[c.field] = c.stored;
    a.commit();
    std::ifstream f(d / "N.DBF", std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::size_t at = 32 + 4 * 32 + 1 + 1;  // the header, the deletion flag
    for (int i = 1; i <= c.field - 1; ++i) at += std::size_t(s[std::size_t(i - 1)].width);
    const std::size_t width = std::size_t(s[std::size_t(c.field - 1)].width);
    const std::string want = last[c.field].empty() ? std::string(width, ' ') : last[c.field];
    ASSERT_GE(b.size(), at + width);
    EXPECT_EQ(b.substr(at, width), want) << c.field << " " << c.value;
  }
}

// A number field's text written the plain way is read without the C library;
// every text must read as strtod() reads it (the sign of a zero included), the
// odd ones another program may leave (blank, zero-led, signs, exponents, blanks
// after the digits, more digits than a double holds) as well as many plain ones.
TEST(Dbf, NumberFieldsReadAsTheCLibraryReadsTheirText) {
  xbtest::TempDir d;
  Workspace::create(d / "N.DBF", {{"A", 'N', 12, 2}, {"B", 'N', 20, 4}, {"C", 'N', 5, 0}});
  const std::size_t widths[] = {12, 20, 5};
  // Odd texts, blank-filled on the right to the field's width.
  const std::vector<std::string> odd = {
      "        0.00", "       -0.00", "  -123456.78", "000000012.50", "", "  12.5", "-  12.50", "  +12.50", "   1.25e3",
      "0x1A", "   .5", "   5.", "-.5", "1.2.3", "  12,50", "999999999.99", "-99999999.99", "         -", "inf", "nan",
      "1234567890123456.789", "  -0.0000000000001", "9007199254740993", "  -00.1", "   -0", "00000", "99999", "    .",
      "  - 1", "1e999", "-1e999",
      // Runs of digits and blanks across eight-byte groups, and the bytes either side
      // of the digits' (a carry out of a byte of 0xFA or more must not make the next
      // byte a digit or stop one from being one).
      "12345678.9", "        12345678", "       -12345678.1234", "123456781234567", "1234567812345678",
      "    1234/678", "    1234:678", "1234?6781234", "        12345678:123", "  12345678/", "\xFA" "12345678", "\xFF" "9", "12345678\xFF", "1234567\xFA" "9",
      std::string("  12\0", 5) + "34", "\xBF" "0", "-\xFF" "12345678", "        -0000000.01",
      // Text before the blanks of a number written the usual way, up to the field's decimals.
      "1  123456.78", "-  123456.78", "  --12345.67", "  1234567.\xFA" "1", "7            12.3456", "-            12.3456",
      "       -.12", " 12345678.90", "     1234.5-", "   12 34.56",
      // Whole digits and decimals eight together, or one more: both ways of
      // putting the two parts together.
      "   123456.78", "  -123456.78", "  1234567.89", " -1234567.89", "       0.01", "  -0000001.00",
      "        1234.5678", "       12345.6789", "      -1234.5678", "     -1234567.0001", "        0000.0000"};
  std::vector<std::string> texts[3];
  std::mt19937 rng(3);
  for (std::size_t f = 0; f < 3; ++f) {
    for (const std::string& t : odd)
      if (t.size() <= widths[f]) texts[f].push_back(t + std::string(widths[f] - t.size(), ' '));
    for (int i = 0; i < 1000; ++i) {
      // Plain texts of every length and place of the point, up to a digit past a double's.
      std::string digits;
      for (std::size_t n = 1 + rng() % (widths[f] - 1); digits.size() < n;) digits += char('0' + rng() % 10);
      if (rng() % 2 && digits.size() > 1) digits.insert(digits.size() - 1 - rng() % (digits.size() - 1), ".");
      if (rng() % 3 == 0 && digits.size() < widths[f]) digits.insert(0, "-");
      texts[f].push_back(std::string(widths[f] - digits.size(), ' ') + digits);
    }
  }
  std::vector<std::string> records;
  for (std::size_t i = 0; i < texts[0].size(); ++i) {
    std::string rec = " ";
    for (std::size_t f = 0; f < 3; ++f) rec += texts[f][i % texts[f].size()];
    records.push_back(rec);
  }
  {
    Area& a = workspace().use(d / "N.DBF", {.share = Share::Exclusive});
    for (std::size_t i = 0; i < records.size(); ++i) ASSERT_TRUE(a.append());
    workspace().closeAll();
    std::fstream f(d / "N.DBF", std::ios::in | std::ios::out | std::ios::binary);
    for (std::size_t i = 0; i < records.size(); ++i) {
      f.seekp(std::streamoff(32 + 3 * 32 + 1 + i * records[i].size()));
      f.write(records[i].data(), std::streamsize(records[i].size()));
    }
  }
  Area& a = workspace().use(d / "N.DBF", {.share = Share::Exclusive});
  for (a.goTop(); !a.eof(); a.skip()) {
    const std::string& rec = records[a.recno() - 1];
    for (int f = 0, at = 1; f < 3; at += int(widths[f]), ++f) {
      std::string text = rec.substr(std::size_t(at), widths[f]);
      std::size_t first = text.find_first_not_of(' ');
      double want = first == std::string::npos ? 0.0 : std::strtod(text.c_str() + first, nullptr);
      if (!std::isfinite(want)) want = 0.0;
      double got = a.get(f + 1).number();
      EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "\"" << text << "\": " << got << " against " << want;
    }
  }
}

// A table larger than the cache of a table held exclusively: reads that jump
// about once the cache is full go past it, reads in order take blocks in, and
// changes still cached are read back, written when blocks must make room, and
// all in the file after the commit.
TEST(Dbf, TableLargerThanTheCacheReadsBackEveryChange) {
  xbtest::TempDir d;
  constexpr uint32_t kCount = 17500;  // records of 4000 bytes: 70 MB, more than the cache holds
  Workspace::create(d / "B.DBF", {{"T", 'C', 3990, 0}, {"N", 'N', 9, 0}});
  auto text = [](uint32_t recno, int round) {
    return std::to_string(recno * 7 + uint32_t(round)) + std::string(40, char('a' + (recno + uint32_t(round)) % 26));
  };
  std::vector<int> round(kCount + 1, 0);
  Area& a = workspace().use(d / "B.DBF", {.share = Share::Exclusive});
  for (uint32_t r = 1; r <= kCount; ++r) {
    ASSERT_TRUE(a.append());
    a.put("T", Value(text(r, 0)));
    a.put("N", Value(int(r)));
  }
  a.commit();
  std::mt19937 rng(11);
  auto check = [&](uint32_t r) {
    a.goTo(r);
    ASSERT_EQ(zux::text::rtrim(a.get("T").text()), text(r, round[r])) << r;
    ASSERT_EQ(a.get("N").number(), double(r)) << r;
  };
  for (int pass = 1; pass <= 3; ++pass) {
    for (int i = 0; i < 3000; ++i) {
      uint32_t r = 1 + rng() % kCount;
      if (rng() % 4 == 0) {
        a.goTo(r);
        round[r] = pass * 10 + i % 7;
        a.put("T", Value(text(r, round[r])));
      } else {
        check(r);
      }
    }
    for (uint32_t r = 1 + rng() % 50; r <= kCount; r += 1 + rng() % 3) check(r);  // in order, through the cache
  }
  workspace().closeAll();
  Area& b = workspace().use(d / "B.DBF", {.share = Share::Shared, .readOnly = true});
  for (uint32_t r = 1; r <= kCount; r += 1 + rng() % 5) {
    b.goTo(r);
    ASSERT_EQ(zux::text::rtrim(b.get("T").text()), text(r, round[r])) << r;
  }
}

// Every record of an exclusive table changed and a few appended: the changed
// blocks, from the header's on to the short last one, more than one write
// takes, reach the file as the cache held them, the header written last with
// the new count. The file is read back as bytes.
TEST(Dbf, ARunOfChangedBlocksReachesTheFileWhole) {
  xbtest::TempDir d;
  constexpr uint32_t kCount = 300, kMore = 5;  // records of 4000 bytes: about 75 blocks of the cache
  Workspace::create(d / "G.DBF", {{"T", 'C', 3990, 0}, {"N", 'N', 9, 0}});
  auto text = [](uint32_t recno, int round) {
    return std::to_string(recno * 3 + uint32_t(round)) + std::string(30, char('a' + (recno + uint32_t(round)) % 26));
  };
  Area& a = workspace().use(d / "G.DBF", {.share = Share::Exclusive});
  for (uint32_t r = 1; r <= kCount; ++r) {
    ASSERT_TRUE(a.append());
    a.put("T", Value(text(r, 0)));
    a.put("N", Value(int(r)));
  }
  a.commit();
  for (uint32_t r = 1; r <= kCount; ++r) {
    a.goTo(r);
    a.put("T", Value(text(r, 1)));
  }
  for (uint32_t r = kCount + 1; r <= kCount + kMore; ++r) {
    ASSERT_TRUE(a.append());
    a.put("T", Value(text(r, 1)));
    a.put("N", Value(int(r)));
  }
  a.commit();
  workspace().closeAll();
  std::ifstream in(d / "G.DBF", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto le = [&](std::size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v * 256 + uint8_t(bytes[at + std::size_t(i)]);
    return v;
  };
  const uint32_t n = le(4, 4), hdr = le(8, 2), len = le(10, 2);
  ASSERT_EQ(n, kCount + kMore);
  ASSERT_EQ(len, 4000u);
  ASSERT_EQ(bytes.size(), std::size_t(hdr) + std::size_t(n) * len + 1);
  EXPECT_EQ(bytes.back(), '\x1A');
  for (uint32_t r = 1; r <= n; ++r) {
    const std::string rec = bytes.substr(std::size_t(hdr) + std::size_t(r - 1) * len, len);
    ASSERT_EQ(rec[0], ' ') << r;
    std::string t = text(r, 1);
    t.resize(3990, ' ');
    char num[16];
    std::snprintf(num, sizeof num, "%9u", r);
    ASSERT_EQ(rec.substr(1, 3990), t) << r;
    ASSERT_EQ(rec.substr(3991, 9), num) << r;
  }
}

TEST(Dbf, MemoThatGrowsMovesToFreeBlocksAndShortOneStaysInPlace) {
  xbtest::TempDir d;
  Workspace::create(d / "m.dbf", {{"OPIS", 'M', 10, 0}});
  EXPECT_TRUE(std::filesystem::exists(d / "m.dbt"));
  Area& a = workspace().use(d / "m.dbf", {.share = Share::Exclusive});
  ASSERT_TRUE(a.append());
  a.put("OPIS", "krótki"_cp);
  ASSERT_TRUE(a.append());
  a.put("OPIS", std::string(100, 'b'));
  a.goTo(1);
  a.put("OPIS", std::string(2000, 'a'));  // no longer fits in one block
  a.goTo(2);
  a.put("OPIS", std::string(10, 'c'));
  a.commit();
  a.goTo(1);
  EXPECT_EQ(a.get("OPIS").text(), std::string(2000, 'a'));
  a.goTo(2);
  EXPECT_EQ(a.get("OPIS").text(), std::string(10, 'c'));
  std::ifstream f(d / "m.dbt", std::ios::binary);
  std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(b.size() % 512, 0u);
  EXPECT_EQ(uint8_t(b[0]) | uint8_t(b[1]) << 8, int(b.size() / 512));  // next free block
  EXPECT_EQ(b.substr(512 * 2, 10), std::string(10, 'c'));               // rewritten in place
  EXPECT_EQ(b.substr(512 * 2 + 10, 2), "\x1A\x1A");
}

TEST(Dbf, ReferenceTableReadsExactly) {
  xbtest::TempDir d;
  xbtest::copyFixtures(d);
  Area& a = workspace().use(d / "u.dbf", {.share = Share::Shared});  // name case does not matter
  EXPECT_EQ(a.recCount(), 5000u);
  Structure want = {{"KONTO", 'C', 13, 0}, {"MM", 'C', 2, 0},     {"DATA_K", 'D', 8, 0}, {"NRDOW", 'C', 10, 0},
                    {"WARTOSC", 'N', 17, 2}, {"TRESC", 'C', 30, 0}, {"ZNAK", 'L', 1, 0},  {"OPIS", 'M', 10, 0}};
  EXPECT_EQ(a.structure(), want);
  a.goTo(1);
  EXPECT_EQ(a.get("KONTO").text(), "000-5952     ");
  EXPECT_EQ(a.get("DATA_K").date(), makeDate(2024, 3, 29));
  EXPECT_DOUBLE_EQ(a.get("WARTOSC").number(), 77344.68);
  EXPECT_EQ(a.get("TRESC").text().substr(0, 6), "Zakład"_cp);
  a.goTo(7);
  EXPECT_EQ(a.get("OPIS").text().substr(0, 15), "Memo          7");
  EXPECT_EQ(a.get("OPIS").text().substr(a.get("OPIS").text().size() - 5), "tekst");
  // Every 11th record is deleted and hidden; ShowDeleted shows it.
  long visible = 0;
  for (a.goTop(); !a.eof(); a.skip()) ++visible;
  EXPECT_EQ(visible, 5000 - 5000 / 11);
  a.goTo(11);
  EXPECT_TRUE(a.deleted());
  {
    ShowDeleted show;
    long all = 0;
    for (a.goTop(); !a.eof(); a.skip()) ++all;
    EXPECT_EQ(all, 5000);
  }
  long memos = 0, marks = 0;
  for (a.goTop(); !a.eof(); a.skip()) {
    if (!a.get("OPIS").text().empty()) ++memos;
    if (a.get("ZNAK").logical()) ++marks;
  }
  EXPECT_GT(memos, 600);
  EXPECT_GT(marks, 1500);
}

TEST(Dbf, DamagedFilesGiveAnErrorNamingTheFile) {
  xbtest::TempDir d;
  xbtest::copyFixtures(d);
  struct Case {
    const char* name;
    std::size_t keep;     // truncate to this many bytes (0: keep)
    std::size_t poke;     // offset to overwrite (0: none)
    char value;
  };
  const Case cases[] = {
      {"empty", 0, 0, 0},          // no header at all
      {"short header", 20, 0, 0},  // cut inside the header
      {"cut descriptors", 100, 0, 0},
      {"bad version", 0, 1, 'Z'},  // byte 0 overwritten below
      {"bad field type", 0, 32 + 11 + 1, 'X'},
  };
  for (const auto& c : cases) {
    std::string p = d / "BAD.DBF";
    std::filesystem::copy_file(d / "U.DBF", p, std::filesystem::copy_options::overwrite_existing);
    if (std::string(c.name) == "empty") std::filesystem::resize_file(p, 0);
    if (c.keep) std::filesystem::resize_file(p, c.keep);
    if (c.poke) {
      std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(std::streamoff(c.poke - 1));
      f.put(c.value);
    }
    try {
      workspace().use(p);
      ADD_FAILURE() << c.name << ": opened";
    } catch (const zux::eval::RuntimeError& e) {
      EXPECT_EQ(e.error()->filename, p) << c.name;
      EXPECT_NE(std::string(e.what()).find("BAD.DBF"), std::string::npos) << c.name;
    }
  }
  // A memo block number beyond the memo file.
  std::filesystem::resize_file(d / "U.dbt", 512 * 3);
  Area& a = workspace().use(d / "U.DBF");
  a.goTo(7);
  EXPECT_EQ(a.get("OPIS").text().substr(0, 4), "Memo");
  a.goTo(70);
  try {
    a.get("OPIS");
    ADD_FAILURE() << "memo past the end read";
  } catch (const zux::eval::RuntimeError& e) {
    EXPECT_NE(e.error()->filename.find("U.dbt"), std::string::npos);
  }
}

// A table opened read-only refuses every change at once, with the read-only error
// naming the file, and its bytes stay as they were (shared or exclusive opening).
TEST(Dbf, ReadOnlyTableRefusesEveryChange) {
  xbtest::TempDir d;
  std::string p = d / "RO.DBF";
  Workspace::create(p, {{"K", 'C', 4, 0}});
  {
    Area& a = workspace().use(p, {.share = Share::Exclusive});
    for (const char* k : {"AA", "BB"}) {
      ASSERT_TRUE(a.append());
      a.put("K", Value(std::string(k)));
    }
    a.deleteRecord();
    workspace().closeAll();
  }
  auto bytes = [&] {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string before = bytes();
  const std::pair<const char*, std::function<void(Area&)>> ops[] = {
      {"put", [](Area& a) { a.put("K", Value(std::string("ZZ"))); }},
      {"delete", [](Area& a) { a.deleteRecord(); }},
      {"recall", [](Area& a) { a.recall(); }},
      {"append", [](Area& a) { a.append(); }},
      {"pack", [](Area& a) { a.pack(); }},
      {"zap", [](Area& a) { a.zap(); }},
  };
  for (Share share : {Share::Shared, Share::Exclusive}) {
    for (auto& [name, op] : ops) {
      Area& a = workspace().use(p, {.share = share, .readOnly = true});
      ShowDeleted show;
      a.goTo(std::string(name) == "recall" ? 2 : 1);
      a.lockFile();
      try {
        op(a);
        ADD_FAILURE() << name << ": allowed on a read-only table";
      } catch (const zux::eval::RuntimeError& e) {
        EXPECT_EQ(e.error()->genCode, zux::eval::EG_READONLY) << name;
        EXPECT_EQ(e.error()->filename, p) << name;
        EXPECT_EQ(e.error()->description, "Zbiór otwarty tylko do odczytu"_cp) << name;
      }
      EXPECT_EQ(a.recCount(), 2u) << name;
      EXPECT_EQ(a.deleted(), std::string(name) == "recall") << name;
      workspace().closeAll();
      EXPECT_EQ(bytes(), before) << name;
    }
  }
}

}  // namespace

namespace {

// The keys and memo texts of the live records, in record order.
std::vector<std::string> liveRecords(const std::string& path) {
  Workspace ws;
  Area& a = ws.use(path, {.share = Share::Shared, .readOnly = true});
  std::vector<std::string> out;
  for (a.goTop(); !a.eof(); a.skip())
    if (!a.deleted()) out.push_back(a.get("K").text() + "/" + a.get("OPIS").text());
  ws.closeAll();
  return out;
}

}  // namespace

// An exclusive pack writes the live records into a new file renamed over the
// table: a kill before the rename leaves the old table whole (deleted records
// and all), the pack afterwards keeps every live record with its memo, and the
// index is built again over the packed records.
TEST(Dbf, PackByANewFileSurvivesAKillAndKeepsMemos) {
  xbtest::TempDir d;
  const std::string p = d / "P.DBF";
  Workspace::create(p, {{"K", 'C', 6, 0}, {"OPIS", 'M', 10, 0}});
  {
    Area& a = workspace().use(p, {.share = Share::Exclusive});
    for (int i = 1; i <= 9; ++i) {
      ASSERT_TRUE(a.append());
      a.put("K", Value("R" + std::to_string(i)));
      a.put("OPIS", Value("memo " + std::to_string(i)));
      if (i % 3 == 0) a.deleteRecord();
    }
    workspace().closeAll();
  }
  const std::vector<std::string> live = liveRecords(p);
  ASSERT_EQ(live.size(), 6u);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("ZUX_CRASH_POINT", "pack.before_rename", 1);
    Area& a = workspace().use(p, {.share = Share::Exclusive});
    a.pack();
    ::_exit(3);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  ASSERT_TRUE(WIFSIGNALED(st)) << st;
  {
    Workspace ws;
    Area& a = ws.use(p, {.share = Share::Shared, .readOnly = true});
    EXPECT_EQ(a.recCount(), 9u);  // the old table, untouched
    ws.closeAll();
  }
  Area& a = workspace().use(p, {.share = Share::Exclusive});
  IndexOptions o;
  o.key = xbtest::fx("K", [] { return workspace().area().get("K"); });
  a.createIndex(d / "P.NTX", o);
  a.pack();
  EXPECT_EQ(a.recCount(), 6u);
  EXPECT_TRUE(a.checkIndex(1).ok);
  EXPECT_TRUE(a.seek(Value(std::string("R8"))));
  EXPECT_EQ(a.get("OPIS").text(), "memo 8");
  workspace().closeAll();
  EXPECT_EQ(liveRecords(p), live);
  // The temporary file of the killed pack went with the next pack of the
  // table (its writer is gone), and the pack left none of its own.
  int strays = 0;
  for (const auto& e : std::filesystem::directory_iterator(d.path()))
    if (e.path().filename().string().find(".tmp-") != std::string::npos) ++strays;
  EXPECT_EQ(strays, 0);
}

namespace {

// The record a table of the block-cache test holds at `i`: each table its own
// letters, with blank, negative, zero-led and too-wide values among them.
struct CacheRow {
  std::string text;
  double number = 0;
  bool deleted = false;
};
CacheRow cacheRow(int table, int i) {
  CacheRow r;
  r.deleted = i % 7 == 0;
  if (i % 11 == 0) return r;  // blank
  const char letter = char('p' + table);
  switch (i % 5) {
    case 0: r.text = "000" + std::to_string(i); break;
    case 1: r.text = std::string(300, letter); break;  // wider than the field
    default: r.text = std::string(std::size_t(1 + i % 200), letter) + std::to_string(i);
  }
  r.number = i % 3 == 0 ? -(i + 0.25) : i % 4 == 0 ? 0 : i;
  return r;
}

}  // namespace

// The block cache's large pieces go from a table given up to the next table
// cached: whatever table a piece served before, each table read through the
// cache, alone or beside another whose cache is dropped and refilled meanwhile,
// reads what plain reads of the file read and what was written.
TEST(BlockCache, PiecesPassedFromTableToTableCarryNothingAlong) {
  xbtest::TempDir d;
  constexpr int kTables = 4, kMany = 9000;  // 9,000 records of 256 bytes: large pieces
  const Structure st = {{"T", 'C', 240, 0}, {"N", 'N', 14, 2}};
  auto name = [&](int t) { return d / ("C" + std::to_string(t) + ".DBF"); };
  for (int t = 0; t < kTables; ++t) {
    Workspace::create(name(t), st);
    Workspace ws;
    Area& a = ws.use(name(t), {.share = Share::Exclusive});
    for (int i = 1; i <= kMany; ++i) {
      ASSERT_TRUE(a.append());
      CacheRow r = cacheRow(t, i);
      if (!r.text.empty()) a.put("T", Value(r.text));
      a.put("N", Value(r.number));
      if (r.deleted) a.deleteRecord();
    }
  }
  using Seen = std::vector<std::tuple<std::string, double, bool>>;
  // Records read in a jumping order, so that blocks come into the cache one by one.
  auto walk = [](Area& a) {
    Seen seen(kMany);
    for (int step = 0; step < kMany; ++step) {
      const int i = 1 + int((uint64_t(step) * 7919) % kMany);
      a.goTo(uint32_t(i));
      seen[std::size_t(i - 1)] = {a.get("T").text(), a.get("N").number(), a.deleted()};
    }
    return seen;
  };
  auto expected = [&](int t) {
    Seen want;
    for (int i = 1; i <= kMany; ++i) {
      CacheRow r = cacheRow(t, i);
      std::string text = r.text.substr(0, 240);
      want.emplace_back(text + std::string(240 - text.size(), ' '), r.number, r.deleted);
    }
    return want;
  };
  auto plain = [&](int t) {
    Workspace ws;
    return walk(ws.use(name(t), {.share = Share::Shared}));
  };
  Seen first, beside, again[kTables];
  {
    // One table stays open, its cache full; the others come and go beside it.
    Workspace keep;
    Area& kept = keep.use(name(0), {.share = Share::Exclusive});
    first = walk(kept);
    for (int t = 1; t < kTables; ++t) {
      Workspace ws;
      again[t] = walk(ws.use(name(t), {.share = Share::Exclusive}));
    }
    beside = walk(kept);
    // Its own cache given up and filled again from the kept pieces.
    kept.goTo(5);
    kept.put("N", Value(-5.5));
    kept.commit();
    keep.close(kept.number());
    Area& back = keep.use(name(0), {.share = Share::Exclusive});
    again[0] = walk(back);
  }
  Seen want0 = expected(0);
  std::get<1>(want0[4]) = -5.5;
  EXPECT_EQ(first, expected(0));
  EXPECT_EQ(beside, expected(0));
  EXPECT_EQ(again[0], want0);
  EXPECT_EQ(plain(0), want0);
  for (int t = 1; t < kTables; ++t) {
    EXPECT_EQ(again[t], expected(t)) << "table " << t;
    EXPECT_EQ(plain(t), expected(t)) << "table " << t;
  }
  // No byte of one table's letters in another's file.
  for (int t = 0; t < kTables; ++t) {
    std::string bytes = xbtest::readFile(name(t));
    ASSERT_GT(bytes.size(), 10u);
    const std::string records = bytes.substr(le16(bytes.data() + 8));
    for (int u = 0; u < kTables; ++u)
      if (u != t) {
        EXPECT_EQ(records.find(char('p' + u)), std::string::npos) << "table " << t << " holds " << u;
      }
  }
}
