// Printing a list of transfer orders (PRZZAPIS by name, to the print file of the
// output menu), compared byte for byte with files written out by hand: one
// order's four copies at 65, 136 and 260 columns; a collective order of three
// transfers as one summary slip and its attachment list; the caller's ordering
// and the default one; a user form with its variables and the split-payment
// override, a damaged form, no list at all; and the export handed to the
// payer's bank's writer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "output/form_fixture.hpp"
#include "payments_fixture.hpp"
#include "output/codepage.hpp"
#include "payments/exportfile.hpp"
#include "payments/standards.hpp"
#include "platform/xbase/area.hpp"
#include "session/settings.hpp"
#include "support/run_command.hpp"

using namespace zux::literals;
using namespace paytest;

namespace {

// One copy of the slip of the order below, as the printed slip shows it.
const std::string kCopy = R"(  ┌─────────────────────────────────────────────────────────────┐
  │         P O L E C E N I E    P R Z E L E W U            [A] │
  ├──────────────────────────────┬──────────────────────────────┤
  │     W ciężar rachunku        │     Na dobro rachunku        │
  ├──────────────────────────────┼──────────────────────────────┤
  │Firma Testowa Sp. z o.o.      │Hurtownia Kowalski            │
  │                              │Jan Kowalski                  │
  │                              │                              │
  │                              │                              │
  │ul. Polna 1                   │ul. Leśna 2                   │
  │00-001 Warszawa               │30-001 Kraków                 │
  ├──────────────────────────────┼──────────────────────────────┤
  │Bank Polski S.A.              │Bank Drugi                    │
  │Oddział 1 w Warszawie         │                              │
  │12 1020 1026 0000 0000 0000   │34 1140 0000 0000 0000        │
  │0001                          │0000 0002                     │
  ├──────────────────────────────┴──────────────────────────────┤
  │                               Kwota:       1.234,56         │
  │Słownie złotych: jeden tysiąc dwieście trzydzieści cztery    │
  │56/100                                                       │
  ├─────────────────────────────────────────────────────────────┤
  │Data: 24.03.05                                               │
  │Zapłata za fakturę FV/1/2024 z dnia 5 marca 2024 roku za     │
  │dostawę towarów handlowych według zamówienia nr 17/2024 oraz │
  │koszty transportu                        ┌───────────────────┤
  │                                         │                   │
  │                                         │                   │
  │                                         │                   │
  │                                         │                   │
  │                                         │                   │
  └─────────────────────────────────────────┴───────────────────┘)"_cp;

// The summary slip of the collective order below.
const std::string kSummary = R"(  ┌─────────────────────────────────────────────────────────────┐
  │         P O L E C E N I E    P R Z E L E W U            [A] │
  ├──────────────────────────────┬──────────────────────────────┤
  │     W ciężar rachunku        │     Na dobro rachunku        │
  ├──────────────────────────────┼──────────────────────────────┤
  │Firma Testowa Sp. z o.o.      │Liczba przelewów:    3        │
  │                              │                              │
  │                              │                              │
  │                              │                              │
  │ul. Polna 1                   │                              │
  │00-001 Warszawa               │                              │
  ├──────────────────────────────┼──────────────────────────────┤
  │Bank Polski S.A.              │Bank Drugi                    │
  │Oddział 1 w Warszawie         │                              │
  │12 1020 1026 0000 0000 0000   │34 1140     Według listy w    │
  │0001                          │załączniku                    │
  ├──────────────────────────────┴──────────────────────────────┤
  │                               Kwota:       3.600,49         │
  │Słownie złotych: trzy tysiące sześćset    49/100             │
  │                                                             │
  ├─────────────────────────────────────────────────────────────┤
  │Data: 24.03.28                                               │
  │                                                             │
  │                                                             │
  │                                         ┌───────────────────┤
  │                                         │                   │
  │                                         │                   │
  │                                         │                   │
  │                                         │                   │
  │                                         │                   │
  └─────────────────────────────────────────┴───────────────────┘)"_cp;

// Its attachment list.
const std::string kAttachment = R"(Załącznik do przelewu
Bank Drugi
  Lp Nazwisko i imię                     Nr rachunku          Tytuł                                           Kwota
---- ----------------------------------- -------------------- ----------------------------------- -----------------
   1 Jan Nowak                           34 1140 0000 0000    Wynagrodzenie za marzec 2024                 1.000,00
                                         0000 0000 0001
   2 Anna Wiśniewska-Kowalczyk           34 1140 0000 0000    Premia kwartalna                             2.500,50
                                         0000 0000 0002
   3 Piotr Zieliński                     34 1140 0000 0000    Zwrot kosztów podróży służbowej do              99,99
                                         0000 0000 0003       Krakowa w dniach 4-6 marca
===================================================================================================================
Razem:                                                                                                     3.600,49)"_cp;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The copy with another letter.
std::vector<std::string> copyLettered(const std::string& copy, char letter) {
  std::vector<std::string> out = lines(copy);
  out[1].replace(out[1].find("[A]"), 3, std::string("[") + letter + "]");
  return out;
}

// The four copies laid out `across` a row, in rows of copies: a row that does
// not fit on the rest of a 66-line page starts the next (FF CR); every line
// starts on a new line (CR LF), and the last is ended.
std::string slipFile(const std::string& copy, int across) {
  std::vector<std::vector<std::string>> copies;
  for (char c : {'A', 'B', 'C', 'D'}) copies.push_back(copyLettered(copy, c));
  std::string file;
  int row = 1, head = 0;  // the next row, the row the print head is on
  for (int first = 0; first < 4; first += across) {
    const int height = static_cast<int>(copies[std::size_t(first)].size());
    if (row > 1 && row + height > 66) {
      file += "\x0C\r";
      row = head = 1;
    }
    for (int l = 0; l < height; ++l, ++row) {
      for (; head < row; ++head) file += "\r\n";
      for (int c = first; c < first + across; ++c) file += copies[std::size_t(c)][std::size_t(l)];
    }
  }
  return file + "\r\n";
}

class Printing : public PaymentsTest {
 protected:
  // The order of the copy above, as a module builds it.
  static Value order() {
    return call("ARRTOPRZ",
                {texts({"Firma Testowa Sp. z o.o.", "", "", "", "ul. Polna 1", "00-001 Warszawa"}),
                 texts({"Bank Polski S.A.", "Oddział 1 w Warszawie"_cp, "12 1020 1026 0000 0000 0000", "0001"}),
                 texts({"Hurtownia Kowalski", "Jan Kowalski", "", "", "ul. Leśna 2"_cp, "30-001 Kraków"_cp}),
                 texts({"Bank Drugi", "", "34 1140 0000 0000 0000", "0000 0002"}), Value(1234.56),
                 texts({"Zapłata za fakturę FV/1/2024 z dnia 5 marca 2024 roku"_cp,
                        "za dostawę towarów handlowych według zamówienia nr 17/2024"_cp, "oraz koszty transportu", "",
                        "", "", "", ""}),
                 Value(zux::eval::makeDate(2024, 3, 5)), Value(), Value(0.0), Value(""), Value(""), Value(""),
                 Value(""), Value(""), Value(""), Value(false)});
  }
  // One of the three transfers of the collective order: from the firm's account
  // to accounts of one bank.
  static Value payment(const std::string& name, const std::string& last, double amount, const std::string& title) {
    return call("ARRTOPRZ",
                {texts({"Firma Testowa Sp. z o.o.", "", "", "", "ul. Polna 1", "00-001 Warszawa"}),
                 texts({"Bank Polski S.A.", "Oddział 1 w Warszawie"_cp, "12 1020 1026 0000 0000 0000", "0001"}),
                 texts({name, "", "", "", "", ""}), texts({"Bank Drugi", "", "34 1140 0000 0000 0000", last}),
                 Value(amount), texts({title, "", "", "", "", "", "", ""}), Value(zux::eval::makeDate(2024, 3, 28)),
                 Value(), Value(0.0), Value(""), Value(""), Value(""), Value(""), Value(""), Value(""), Value(false)});
  }
  static Value payroll() {
    return Value::array({payment("Jan Nowak", "0000 0001", 1000.0, "Wynagrodzenie za marzec 2024"),
                         payment("Anna Wiśniewska-Kowalczyk"_cp, "0000 0002", 2500.5, "Premia kwartalna"),
                         payment("Piotr Zieliński"_cp, "0000 0003", 99.99,
                                 "Zwrot kosztów podróży służbowej do Krakowa w dniach 4-6 marca"_cp)});
  }
  static Args printArgs(Value list, bool collective, Value layout = Value(), Value ordering = Value()) {
    return Args{std::move(list), Value(collective), Value("999,999,999.99"), Value(true), Value(true),
                Value(true), std::move(layout), std::move(ordering)};
  }
};

TEST_F(Printing, OneOrderInFourCopiesAsWideAsThePrinterAllows) {
  struct Case {
    int width;
    int across;
  };
  // 65 columns: one copy below the other (the third on the next page); 136: two
  // rows of two; 260: the four side by side.
  for (Case c : {Case{65, 1}, Case{136, 2}, Case{260, 4}}) {
    SCOPED_TRACE(c.width);
    usePrinter(c.width);
    std::filesystem::remove(dir.file("WYNIK.PRN"));
    std::string file = printToFile(printArgs(Value::array({order()}), false));
    EXPECT_EQ(file, slipFile(kCopy, c.across));
  }
}

TEST_F(Printing, ACollectiveOrderIsOneSummarySlipAndItsAttachment) {
  std::string file = printToFile(printArgs(payroll(), true));
  // The summary's slip in two rows of two, a new page, then the attachment on a
  // page of its own, padded to the page's 66 lines.
  std::string expected = slipFile(kSummary, 2);
  expected.resize(expected.size() - 2);  // the page ends where the slips end
  expected += "\x0C\r";
  std::vector<std::string> page = lines(kAttachment);
  page.resize(66);
  for (const std::string& l : page) expected += l + "\r\n";
  EXPECT_EQ(file, expected);
}

TEST_F(Printing, NoWordsForAnAmountOfZeroOrLess) {
  const std::string label = "  │Słownie złotych:                                             │\r\n"_cp;
  for (double amount : {0.0, -5.0}) {
    SCOPED_TRACE(amount);
    Value o = order();
    o.array()->items[8] = Value(amount, 17, 2);
    std::filesystem::remove(dir.file("WYNIK.PRN"));
    std::string file = printToFile(printArgs(Value::array({o}), false));
    EXPECT_NE(file.find(label), std::string::npos);
    EXPECT_EQ(file.find("zero"), std::string::npos);
    EXPECT_EQ(file.find("minus"), std::string::npos);
  }
}

TEST_F(Printing, AnEmptyTitleAndOneLongerThanTheSlip) {
  // Eight full lines of 62 and more: the record keeps what it was given, the
  // slip shows what its lines hold.
  std::vector<std::string> long8;
  for (int i = 0; i < 8; ++i) long8.push_back(std::string(60, char('a' + i)) + " " + std::to_string(i) + "x");
  usePrinter(65);  // one copy a line
  Value o = order();
  o.array()->items[9] = Value(zux::text::padRight("", 8));
  std::string file = printToFile(printArgs(Value::array({o}), false));
  const std::string bar = "│"_cp, blank = "  " + bar + std::string(61, ' ') + bar + "\r\n";
  EXPECT_NE(file.find("  " + bar + zux::text::padRight("Data: 24.03.05", 61) + bar + "\r\n" + blank + blank + "  " +
                      bar + std::string(41, ' ') + "┌───────────────────┤"_cp),
            std::string::npos);
  Value parts = call("ARRTOPRZ", {texts({"A"}), texts({"B"}), texts({"C"}), texts({"D"}), Value(1.0),
                                  texts(long8), Value(), Value(), Value(0.0), Value(""), Value(""), Value(""),
                                  Value(""), Value(""), Value(""), Value(false)});
  std::string joined;
  for (const std::string& l : long8) joined += l + " ";
  EXPECT_EQ(parts.array()->items[9].text(), joined);
  std::filesystem::remove(dir.file("WYNIK.PRN"));
  file = printToFile(printArgs(Value::array({parts}), false));
  EXPECT_NE(file.find("  " + bar + std::string(60, 'a') + " " + bar), std::string::npos);
  // The title goes on where the two lines were cut: the second word, then the
  // next line's letters beside the stamp's place, cut hard.
  EXPECT_NE(file.find("  " + bar + zux::text::padRight("0x", 61) + bar), std::string::npos);
  EXPECT_NE(file.find("  " + bar + std::string(41, 'b') + "┌"_cp), std::string::npos);
  EXPECT_NE(file.find("  " + bar + zux::text::padRight(std::string(19, 'b') + " 1x", 41) + bar), std::string::npos);
}

TEST_F(Printing, TheCallersOrderingAndTheDefaultOneKeepEqualOrdersInTheirPlace) {
  // Descending amounts by the caller's block.
  Value byAmount(zux::eval::compileBlock("{|a, b| a[9] > b[9]}"));
  std::string file = printToFile(printArgs(payroll(), true, Value(), byAmount));
  std::size_t anna = file.find("Anna"), jan = file.find("Jan Nowak"), piotr = file.find("Piotr");
  ASSERT_NE(anna, std::string::npos);
  EXPECT_LT(anna, jan);
  EXPECT_LT(jan, piotr);
  // Without a block: payer's bank, account and payee's bank; the three are equal
  // there and keep the caller's order, a transfer to another bank goes after.
  Value list = payroll();
  Value other = payment("Zofia Bank A", "0000 0009", 5.0, "Inny bank");
  other.array()->items[4] = Value(zux::text::padRight("Bank Alfa", 60));
  list.array()->items.insert(list.array()->items.begin(), other);
  std::filesystem::remove(dir.file("WYNIK.PRN"));
  file = printToFile(printArgs(list, false));
  std::size_t zofia = file.find("Zofia");
  jan = file.find("Jan Nowak");
  anna = file.find("Anna");
  piotr = file.find("Piotr");
  ASSERT_NE(zofia, std::string::npos);
  EXPECT_LT(zofia, jan);  // "Bank Alfa" before "Bank Drugi"
  EXPECT_LT(jan, anna);
  EXPECT_LT(anna, piotr);
}

TEST_F(Printing, TheCallersAttachmentLayoutAndItsTitle) {
  Value layout = Value::array({Value::array({Value(20), Value(12)}), Value::array({Value("Pracownik"), Value("Kwota")}),
                               Value(zux::eval::compileBlock("{|r, n| {Trim(Left(r[6], 30)), r[9]}}")),
                               Value("Wynagrodzenia za marzec")});
  std::string file = printToFile(printArgs(payroll(), true, layout));
  EXPECT_NE(file.find("Pracownik            Kwota\r\n-------------------- ------------\r\n"), std::string::npos);
  EXPECT_NE(file.find("Jan Nowak            1000.00\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("Razem:                   3.600,49\r\n"), std::string::npos);
  // The layout's fourth element is the summary's title.
  EXPECT_NE(file.find("Wynagrodzenia za marzec"), std::string::npos);
}

TEST_F(Printing, NoListPrintsNothingAndAsksNothing) {
  // No menu: a menu would wait for keys the test does not give.
  EXPECT_TRUE(call("PRZZAPIS", printArgs(Value::array({}), false)).logical());
  EXPECT_TRUE(call("PRZZAPIS", printArgs(Value(), true)).logical());
  Value read = call("PRZODCZYT", {});
  ASSERT_TRUE(read.isArray());
  EXPECT_TRUE(read.array()->items.empty());
}

// ---------------------------------------------------------------------------
// A user-defined form.

class UserForm : public Printing {
 protected:
  void SetUp() override {
    Printing::SetUp();
    // The form's hook sees the order's variables while the form prints.
    fake("W_FORM1", [this](Args&) {
      Seen s;
      s.form = zux::eval::varGet("F_NAZWA").text();
      for (const char* n : {"NAZWAOFULL", "NAZWAO", "NAZWAOCD", "RACHO", "RACHZ", "NAZWAZFULL", "NAZWAZ", "NAZWAZCD",
                            "TYTULEMFULL", "TYTULEM", "TYTULEMCD"})
        s.vars[n] = zux::eval::varGet(n).text();
      s.amount = zux::eval::varGet("KWOTA").number();
      s.date = zux::eval::varGet("DATAPRZ").date();
      forms.push_back(s);
      return Value();
    });
  }
  // The form's files in the forms folder (the current folder: the data set has
  // no forms class here).
  void formFiles(bool damaged) {
    if (damaged) {
      std::ofstream(dir.file("{przT.mem"), std::ios::binary) << "\x1A";
      std::ofstream(dir.file("{przT.dbf"), std::ios::binary) << "to nie jest tabela";
      return;
    }
    formtest::writeForm(dir.path(), "przT", 80, {{"Odbiorca:", ""}}, {{"NAZWAO", "", 1, 11}},
                        {{"F_NAZWA", Value("przT")}});
  }
  struct Seen {
    std::string form;
    std::map<std::string, std::string> vars;
    double amount = 0;
    zux::eval::Date date;
  };
  std::vector<Seen> forms;
};

TEST_F(UserForm, TheFormReadsTheOrdersVariablesAndTheSplitPaymentsMessage) {
  formFiles(false);
  Value split = order();
  {
    // The same order as a split payment of an invoice.
    std::vector<Value>& r = split.array()->items;
    r[12] = Value(23.0);
    r[13] = Value("FV/1/2024");
    r[14] = Value("1234567890");
    r[15] = Value(true);
  }
  std::string file = printToFile(printArgs(Value::array({order(), split}), false));
  EXPECT_EQ(file.find("P O L E C E N I E"), std::string::npos) << "no built-in slip";
  ASSERT_EQ(forms.size(), 2u);
  const Seen& plain = forms[0];
  EXPECT_EQ(plain.form, "przT");
  EXPECT_EQ(plain.vars.at("NAZWAOFULL"), "Hurtownia Kowalski Jan Kowalski ul. Leśna 2 30-001 Kraków"_cp);
  // The title's first 53 characters and the next 53.
  const std::string title =
      "Zapłata za fakturę FV/1/2024 z dnia 5 marca 2024 roku za dostawę towarów handlowych według zamówienia nr "_cp
      "17/2024 oraz koszty transportu"_cp;
  EXPECT_EQ(plain.vars.at("TYTULEMFULL"), title);
  EXPECT_EQ(plain.vars.at("TYTULEM"), title.substr(0, 53));
  EXPECT_EQ(plain.vars.at("TYTULEMCD"), title.substr(53, 53));
  EXPECT_EQ(plain.vars.at("NAZWAZFULL"), "Firma Testowa Sp. z o.o. ul. Polna 1 00-001 Warszawa");
  EXPECT_EQ(plain.vars.at("NAZWAZ"), "Firma Testowa Sp. z o.o. ul. Polna 1 00-001 Warszawa");
  EXPECT_EQ(plain.vars.at("NAZWAZCD"), "");
  EXPECT_EQ(plain.vars.at("RACHO"), "34 1140 0000 0000 0000 0000 0002");
  EXPECT_EQ(plain.vars.at("RACHZ"), "12 1020 1026 0000 0000 0000 0001");
  EXPECT_DOUBLE_EQ(plain.amount, 1234.56);
  EXPECT_EQ(plain.date, zux::eval::makeDate(2024, 3, 5));
  // The split payment: the message's 53-character pieces in place of the
  // payer's second part and the title.
  const std::string message = "/VAT/23.00/IDC/1234567890/INV/FV/1/2024/TXT/" + title.substr(0, 33);
  EXPECT_EQ(forms[1].vars.at("NAZWAZCD"), message.substr(0, 53));
  EXPECT_EQ(forms[1].vars.at("TYTULEM"), message.substr(53));
  EXPECT_EQ(forms[1].vars.at("TYTULEMCD"), "");
  EXPECT_EQ(forms[1].vars.at("NAZWAZ"), plain.vars.at("NAZWAZ"));
}

TEST_F(UserForm, ADamagedFormPrintsTheBuiltInSlip) {
  formFiles(true);
  std::string file = printToFile(printArgs(Value::array({order()}), false));
  EXPECT_TRUE(forms.empty());
  EXPECT_EQ(file, slipFile(kCopy, 2));
  // A form without its variables file likewise.
  formFiles(false);
  std::filesystem::remove(dir.file("{przT.mem"));
  std::filesystem::remove(dir.file("WYNIK.PRN"));
  file = printToFile(printArgs(Value::array({order()}), false));
  EXPECT_TRUE(forms.empty());
  EXPECT_EQ(file, slipFile(kCopy, 2));
}

// ---------------------------------------------------------------------------
// The export.

class Export : public Printing {
 protected:
  void SetUp() override {
    Printing::SetUp();
    std::filesystem::create_directories(zux::session::installFile(""));
    zux::payments::ABANKINIT();
    // One bank with a standard of its own, one registered under a name that is
    // no standard's (no writer).
    zux::payments::ABANKPUT("12 102", "KB24", "");
    zux::payments::ABANKPUT("99 999", "Nieznany", "");
  }
  // The export file's lines (Windows-1250 as KB24 writes them).
  std::vector<std::string> exported(const std::string& file) {
    std::vector<std::string> out;
    std::ifstream f(dir.file(file), std::ios::binary);
    for (std::string l; std::getline(f, l);) out.push_back(l);
    return out;
  }
};

TEST_F(Export, RunsOfOnePayersAccountGoToItsBanksWriterTrimmed) {
  // Two orders from the registered account, one from an account of a bank with
  // no writer, between them.
  Value list = payroll();
  Value other = payment("Obcy", "0000 0004", 1.0, "Inny rachunek");
  other.array()->items[3] = Value(zux::text::padRight("99 9999 0000", 30) + zux::text::padRight("", 30));
  list.array()->items.insert(list.array()->items.begin() + 1, other);
  // "Eksport", after the printer entries; the file's name, folder and extension as proposed.
  keys("{Right*8}{Enter}{Enter}PRZELEWY{Enter}{Enter}");
  answerWith(zux::console::K_ESC);
  EXPECT_TRUE(call("PRZZAPIS", printArgs(list, true)).logical());
  EXPECT_TRUE(saw("Eksport"));
  // Sorted by the payer's account first: the registered account's three, then
  // the other one, which has no writer. Every text trimmed and its inner runs
  // of blanks reduced to one.
  const std::vector<std::string> lines = exported("PRZELEWY.CSV");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Wynagrodzenie za marzec 2024;1000.00;PLN;Jan Nowak;34 1140 0000 0000 0000 0000 0001\r");
  EXPECT_EQ(lines[2], zux::output::CPXCHANGE("Zwrot kosztów podróży służbowej do Krakowa w dniach 4-6 marca;99.99;PLN;"_cp +
                                                 "Piotr Zieliński;34 1140 0000 0000 0000 0000 0003\r"_cp,
                                             zux::output::ENC_852, zux::output::ENC_1250));
  EXPECT_TRUE(saw("Zakończono eksport przelewów."_cp));
  EXPECT_TRUE(saw("Poprawnie przepisano     3 przelewów."_cp));
}

TEST_F(Export, EachBanksOrdersGoToItsOwnFile) {
  // Two banks with standards: each run through its own writer and file.
  zux::payments::ABANKPUT("99 999", "DeutscheBank", "");
  Value list = payroll();
  Value other = payment("Obcy", "0000 0004", 1.0, "Inny rachunek");
  other.array()->items[3] = Value(zux::text::padRight("99 9999 0000", 30) + zux::text::padRight("", 30));
  list.array()->items.push_back(other);
  keys("{Right*8}{Enter}{Enter}PIERWSZY{Enter}{Enter}{Enter}{Ctrl+Y}DRUGI{Enter}{Enter}");
  answerWith(zux::console::K_ESC);
  EXPECT_TRUE(call("PRZZAPIS", printArgs(list, false)).logical());
  EXPECT_EQ(exported("PIERWSZY.CSV").size(), 3u);
  const std::vector<std::string> xml = exported("DRUGI.xml");
  ASSERT_EQ(xml.size(), 13u);
  EXPECT_EQ(xml[4], "<RACH_OBC>99 9999 0000</RACH_OBC>\r");
  EXPECT_TRUE(saw("Poprawnie przepisano     4 przelewów."_cp));
}

// The closing message names what was not written and why: the orders of a
// bank without a standard, and the orders of a file whose write failed (with
// those after it), instead of a success for all.
TEST_F(Export, TheClosingMessageNamesWhatWasNotExportedAndWhy) {
  Value list = payroll();
  Value other = payment("Obcy", "0000 0004", 1.0, "Inny rachunek");
  other.array()->items[3] = Value(zux::text::padRight("99 9999 0000", 30) + zux::text::padRight("", 30));
  list.array()->items.push_back(other);
  // A bank without a standard: its order is named, the others written.
  keys("{Right*8}{Enter}{Enter}PRZELEWY{Enter}{Enter}");
  answerWith(zux::console::K_ESC);
  call("PRZZAPIS", printArgs(list, false));
  EXPECT_TRUE(saw("Poprawnie przepisano     3 przelewów."_cp));
  EXPECT_TRUE(saw("Nie przepisano     1 przelewów:"_cp));
  EXPECT_TRUE(saw("1 - bank 99 999: brak standardu konwersji banku"_cp));
  // A write failing half way: nothing of that bank's is written, none is
  // counted as written, the reason is the file's.
  zux::payments::ExportFile::setLineFault([](long line) { return line == 2; });
  std::filesystem::remove(dir.file("PRZELEWY.CSV"));
  keys("{Right*8}{Enter}{Enter}PRZELEWY{Enter}{Enter}");
  answerWith(zux::console::K_ESC);
  call("PRZZAPIS", printArgs(payroll(), false));
  zux::payments::ExportFile::setLineFault(nullptr);
  EXPECT_TRUE(saw("Poprawnie przepisano     0 przelewów."_cp));
  EXPECT_TRUE(saw("Nie przepisano     3 przelewów:"_cp));
  EXPECT_TRUE(saw("3 - bank 12 102: błąd zapisu zbioru PRZELEWY.CSV"_cp));
  EXPECT_FALSE(std::filesystem::exists(dir.file("PRZELEWY.CSV")));
}

// "Dopisanie" to a DeutscheBank file puts the new orders inside its root: one
// declaration, one root, every order in it; a file that does not end with the
// root's closing tag is not appended to, and is left as it was.
TEST_F(Export, AppendingToADeutscheBankFileStaysOneDocument) {
  zux::payments::ABANKPUT("12 102", "DeutscheBank", "");
  auto exportOnce = [&](const std::string& answer) {
    keys("{Right*8}{Enter}{Enter}{Ctrl+Y}DB{Enter}{Enter}" + answer);
    answerWith(zux::console::K_ESC);
    call("PRZZAPIS", printArgs(payroll(), false));
  };
  exportOnce("");
  exportOnce("{Right*2}{Enter}");  // "Dopisanie"
  const std::string file = dir.file("DB.xml");
  int rc = 0;
  zux::testing::runCommand("xmllint --noout '" + file + "' 2>&1", &rc);
  EXPECT_EQ(rc, 0) << zux::testing::readFile(file);
  const std::string xml = zux::testing::readFile(file);
  auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = xml.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
  };
  EXPECT_EQ(count("<?xml"), 1u);
  EXPECT_EQ(count("<PRZELEWY>"), 1u);
  EXPECT_EQ(count("<PRZELEW>"), 6u);
  EXPECT_TRUE(saw("Poprawnie przepisano     3 przelewów."_cp));
  // Not this format's file: refused, untouched.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "<?xml version=\"1.0\"?>\r\n<INNE/>\r\n";
  exportOnce("{Right*2}{Enter}");
  EXPECT_TRUE(saw("Nie można dopisać przelewów do zbioru DB.xml"_cp));
  EXPECT_TRUE(saw("nie kończy się znacznikiem </PRZELEWY>."_cp));
  EXPECT_TRUE(saw("Nie przepisano     3 przelewów:"_cp));
  EXPECT_EQ(zux::testing::readFile(file), "<?xml version=\"1.0\"?>\r\n<INNE/>\r\n");
}

// A bank's export killed half way through its writing (SIGKILL at the named
// points of the writer) leaves the older file whole, as xmllint reads it, or
// no file.
TEST_F(Export, AKilledExportLeavesTheOldFileOrNone) {
  zux::payments::ABANKPUT("12 102", "DeutscheBank", "");
  const std::string file = dir.file("DB.xml");
  auto exportIn = [&](const char* point, bool replacing) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("ZUX_CRASH_POINT", point, 1);
      keys("{Right*8}{Enter}{Enter}{Ctrl+Y}DB{Enter}{Enter}" + std::string(replacing ? "{Enter}" : ""));
      answerWith(zux::console::K_ESC);
      call("PRZZAPIS", printArgs(payroll(), false));
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  };
  keys("{Right*8}{Enter}{Enter}{Ctrl+Y}DB{Enter}{Enter}");
  answerWith(zux::console::K_ESC);
  call("PRZZAPIS", printArgs(payroll(), false));
  const std::string old = zux::testing::readFile(file);
  ASSERT_NE(old.find("</PRZELEWY>"), std::string::npos);
  for (const char* point : {"staged_file.first_piece", "staged_file.before_rename"}) {
    EXPECT_TRUE(exportIn(point, true)) << point;
    EXPECT_EQ(zux::testing::readFile(file), old) << point;
    int rc = 0;
    zux::testing::runCommand("xmllint --noout '" + file + "' 2>&1", &rc);
    EXPECT_EQ(rc, 0) << point;
    std::filesystem::remove(file);
    EXPECT_TRUE(exportIn(point, false)) << point;
    EXPECT_FALSE(std::filesystem::exists(file)) << point;
    std::ofstream(file, std::ios::binary) << old;
  }
}

TEST_F(Export, NoExportWithoutARegisteredBank) {
  Value list = Value::array({order()});
  list.array()->items[0].array()->items[3] = Value("55 5555");
  // The menu as it is shown, then left.
  answerWith(zux::console::K_ESC);
  call("PRZZAPIS", printArgs(list, false));
  EXPECT_TRUE(saw("Zbiór"_cp));
  EXPECT_FALSE(saw("Eksport"));
}

}  // namespace
