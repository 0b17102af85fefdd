// A small firm's first quarter kept through the real zux's own menus on a fresh
// demo installation, as an accountant keeps it: two accounts added to the plan
// and the chart, the opening balance typed, three months of documents entered,
// checked and posted in packages, two months closed and the third left open, a
// package of a closed month refused; then the quarter's printouts, the audit
// file, a PDF, a workbook and a financial report, and the year closed on a copy
// of the installation. Every table and every output is set against the sums
// tests/e2e/quarter_sums.py computes from the documents this test types (its
// JSON fixture), reading the tables with Debian's python3-dbf.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>

#include "e2e/zux_fixture.hpp"
#include "support/cupsd.hpp"
#include "support/run_command.hpp"
#include "support/schemas.hpp"

using namespace zux::literals;
namespace fs = std::filesystem;
using namespace e2e;

namespace {

// A position as the accountant types it: the accounts short, the class-4
// account of a cost, the amount as written, the settlement identifier and the
// description (code page 852).
struct Position {
  const char *debit, *k4, *credit, *amount, *ident;
  std::string text;
};
struct Document {
  const char *number, *journal;
  std::vector<Position> positions;
};
struct Month {
  const char *mm, *folder;  // the package's folder, typed by hand
  std::vector<Document> documents;
};

// The quarter: cash and bank movements, a sale with VAT on a settlement account
// paid the next month, a purchase of materials (a cost with its class-4
// account) paid in two parts, a cost paid in cash with grosze, a sale left open
// at the quarter's end, a very large capital increase, and the two accounts the
// firm added (221 and 750).
const std::vector<Month> kQuarter = {
    {"01",
     "PK01",
     {{"RK/01/1", "KP", {{"100", "", "131", "2000", "", "Wypłata z banku"_cp}}},
      {"FV/01/1",
       "DZ",
       {{"201", "", "700", "10000", "FV/01/1", "Sprzedaż towarów"_cp},
        {"201", "", "221", "2300", "FV/01/1", "VAT należny"_cp}}},
      {"FZ/01/1", "DZ", {{"501", "401", "202", "4000", "FZ/01/1", "Zakup materiałów"_cp}}},
      {"WB/01/1", "BK", {{"131", "", "800", "98765432109.87", "", "Podwyższenie kapitału"_cp}}}}},
    {"02",
     "PK02",
     {{"WB/02/1", "BK", {{"131", "", "201", "12300", "FV/01/1", "Zapłata za FV/01/1"_cp}}},
      {"WB/02/2", "BK", {{"202", "", "131", "1500", "FZ/01/1", "Zaliczka za FZ/01/1"}}},
      {"RK/02/1", "KP", {{"501", "401", "100", "1234.56", "", "Materiały za gotówkę"_cp}}},
      {"FV/02/1", "DZ", {{"201", "", "700", "7654.32", "FV/02/1", "Sprzedaż usług"_cp}}}}},
    {"03",
     "PK03",
     {{"WB/03/1", "BK", {{"202", "", "131", "2500", "FZ/01/1", "Dopłata za FZ/01/1"_cp}}},
      {"RK/03/1", "KP", {{"100", "", "750", "99.99", "", "Odsetki"}}},
      {"WB/03/2", "BK", {{"221", "", "131", "2300", "", "Przelew VAT"}}}}},
};

// The opening balance {account, debit, credit} and the accounts the firm adds
// to its plan and chart {account, name}.
const std::vector<std::array<const char*, 3>> kOpening = {
    {"100", "5000", ""}, {"131", "120000", ""}, {"800", "", "125000"}};
const std::vector<std::pair<const char*, std::string>> kAdded = {{"221", "Rozrachunki publicznoprawne"},
                                                                 {"750", "Przychody finansowe"}};

// A correction typed in February into the folder "Korekty", which the firm
// keeps for packages that need not be posted before a month is closed.
const Document kCorrection = {"KOR/02/1", "DZ", {{"700", "", "201", "500", "FV/02/1", "Korekta sprzedaży"_cp}}};

// Comparisons that meet a fault whose mend has not landed yet, by the name the
// test gives them, with the fault. Each still runs and its findings are shown,
// but they do not fail the test; once the comparison agrees, the test fails
// until its entry is taken out of this list.
const std::map<std::string, std::string> kAwaitingMend = {};

std::string jsonText(const std::string& cp852) {
  std::string out = "\"";
  for (char c : utf8(cp852)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

template <class T, class Each>
std::string jsonList(const std::vector<T>& items, Each each) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + each(items[i]);
  return out + "]";
}

class QuarterInZux : public Zux {
 protected:
  void SetUp() override {
    Zux::SetUp();
    year_ = std::stoi(demoYearFolder().filename().string());
    script_ = std::string(ZUX_SOURCE_DIR) + "/tests/e2e/quarter_sums.py";
  }

  // ---- What the accountant types.

  // The journal in the document header's drop-down (BK, DZ, KP in their order).
  static std::string journal(const std::string& code) {
    if (code == "DZ") return "{Space}{Down}{Enter}";
    if (code == "KP") return "{Space}{Down*2}{Enter}";
    return "";
  }
  // A position in its box: LP offered, Wn, the class-4 account of a cost, Ma,
  // the amount, the operation date offered, the identifier, no delivery, the
  // description.
  static std::string position(const Position& p) {
    std::string keys = std::string("{Enter}") + p.debit + "{Enter}";
    // The class-4 account typed after the "4" its field offers.
    if (*p.k4) keys += std::string("{Ctrl+Y}") + (p.k4 + 1) + "{Enter}";
    return keys + p.credit + "{Enter}{Ctrl+Y}" + p.amount + "{Enter}{Enter}" + p.ident + "{Enter}{Enter}" +
           utf8(p.text) + "{Enter}";
  }
  // A package in document entry: the folder chosen (`choice`, up to the month,
  // offered as the book month), its identifier, every document (the first one's
  // header asked at once, the next ones after Alt+F6 "Dopisanie dowodu"; number,
  // journal, the dates offered, then "Dopisz" and its positions), and Ctrl+F2
  // "Kontrola paczki".
  static std::string package(const std::string& choice, const std::string& id, const std::vector<Document>& docs) {
    std::string keys = "11" + choice + id + "{Enter}";
    for (std::size_t i = 0; i < docs.size(); ++i) {
      if (i) keys += "{Esc}{Alt+F6}";
      keys += std::string(docs[i].number) + "{Enter}" + journal(docs[i].journal) + "{Enter}{Enter}{Enter}D";
      for (const Position& p : docs[i].positions) keys += position(p);
    }
    return keys + "{Esc}{Ctrl+F2}";
  }
  // "5 Księgowanie dowodów" of one folder of the catalogue's list (sorted by
  // name), marked alone.
  std::string post(const std::string& name) {
    std::vector<std::string> names = folders_;
    std::sort(names.begin(), names.end());
    const auto at = std::find(names.begin(), names.end(), name) - names.begin();
    return "ADMIN{Enter}15" + downs(static_cast<int>(at)) + "{Space}{Enter}";
  }
  static std::string downs(int n) { return n ? "{Down*" + std::to_string(n) + "}" : ""; }

  // ---- The fixture the independent side reads.

  // The documents of the months posted so far and the number of months closed.
  void fixture(std::size_t monthsPosted, int closed) {
    auto text = [](const std::string& s) { return jsonText(s); };
    auto position = [](const Position& p) {
      return "{\"debit\": " + jsonText(p.debit) + ", \"k4\": " + jsonText(p.k4) + ", \"credit\": " +
             jsonText(p.credit) + ", \"amount\": " + jsonText(p.amount) + ", \"ident\": " + jsonText(p.ident) + "}";
    };
    auto document = [&](const Document& d) {
      return "{\"number\": " + jsonText(d.number) + ", \"journal\": " + jsonText(d.journal) +
             ", \"positions\": " + jsonList(d.positions, position) + "}";
    };
    auto month = [&](const Month& m) {
      return "{\"mm\": " + jsonText(m.mm) + ", \"documents\": " + jsonList(m.documents, document) + "}";
    };
    auto opening = [&](const std::array<const char*, 3>& o) {
      return jsonList(std::vector<std::string>(o.begin(), o.end()), text);
    };
    auto added = [](const std::pair<const char*, std::string>& a) {
      return "[" + jsonText(a.first) + ", " + jsonText(a.second) + "]";
    };
    const std::vector<Month> posted(kQuarter.begin(), kQuarter.begin() + static_cast<std::ptrdiff_t>(monthsPosted));
    std::ofstream(work_ / "quarter.json", std::ios::binary)
        << "{\"year\": " << year_ << ", \"closed\": " << closed << ", \"settlement\": [\"201\", \"202\"]"
        << ", \"opening\": " << jsonList(kOpening, opening) << ", \"added\": " << jsonList(kAdded, added)
        << ", \"chart\": " << jsonList(chart_, text) << ", \"plan\": " << jsonList(plan_, text)
        << ", \"months\": " << jsonList(posted, month) << "}\n";
  }
  // What quarter_sums.py's `command` finds wrong with the files `args` name
  // ("" when everything agrees).
  std::string sums(const std::string& command, const std::vector<std::string>& args) {
    std::string cmd = "/usr/bin/python3 '" + script_ + "' " + command + " '" + (work_ / "quarter.json").string() + "'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    int rc = 0;
    std::string out = zux::testing::runCommand(cmd + " 2>&1", &rc);
    if (rc != 0) out += "(exit status " + std::to_string(rc) + ")\n";
    return out;
  }
  std::string ledgerSums(const fs::path& year) { return sums("ledger", {year.string()}); }
  // A comparison's findings: none expected, unless the comparison waits for a
  // mend (kAwaitingMend).
  void agrees(const std::string& name, const std::string& findings) {
    const auto awaiting = kAwaitingMend.find(name);
    if (awaiting == kAwaitingMend.end()) {
      EXPECT_EQ(findings, "") << name;
    } else if (findings.empty()) {
      ADD_FAILURE() << name << " agrees now: take it out of kAwaitingMend";
    } else {
      std::cout << "[ awaiting ] " << name << " (" << awaiting->second << "):\n" << findings;
    }
  }

  // A report printed to "Zbiór" under the name offered (WYDRUK.PRN in the
  // current folder), kept as `name`.
  fs::path printed(const std::string& keys, const std::string& name) {
    fs::remove(work_ / "WYDRUK.PRN");
    EXPECT_EQ(run("ADMIN{Enter}" + keys), 0) << errors();
    const fs::path kept = work_ / name;
    fs::remove(kept);
    if (fs::exists(work_ / "WYDRUK.PRN")) fs::rename(work_ / "WYDRUK.PRN", kept);
    return kept;
  }
  std::string headerRow() { return dump().substr(0, dump().find('\n')); }

  int year_ = 0;
  std::string script_;
  std::vector<std::string> chart_, plan_;      // the demo's accounts before the quarter
  std::vector<std::string> folders_ = {"Korekty"};  // the package-folder catalogue's names
};

TEST_F(QuarterInZux, AQuarterKeptThroughTheMenusAgreesWithIndependentSums) {
  ASSERT_FALSE(startUpMissing()) << errors();
  int rc = 0;
  zux::testing::runCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null", &rc);
  if (rc != 0) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  const fs::path year = demoYearFolder();
  const std::string y = std::to_string(year_);
  chart_ = tableRows("KSO.DBF", "konto");
  plan_ = tableRows("DEFPLK.DBF", "konto");
  ASSERT_FALSE(chart_.empty());

  {
    SCOPED_TRACE("the plan, the chart and the opening balance");
    fs::create_directories(root_.path() / "PKKOR");
    // "A Administracja", "9 Obsługa kodów": "1 Definicja planu kont", "Dopisz"
    // each account with its name, no flags, three characters long (the form
    // stays in "Dopisz" until Esc); "5 Ustaw katalogi dla paczek PK", the
    // folder "Korekty" that need not be posted before a month's close. Then
    // "2 Księgi rachunkowe": "3 Plan kont", each account added with the plan's
    // name; "2 Bilans otwarcia": "Aktualizuj" on 100, 131 and 800 with their
    // amounts, and Ctrl+F3 "Suma Bilansu Otwarcia".
    std::string keys = "ADMIN{Enter}A91D";
    for (const auto& [account, name] : kAdded)
      keys += std::string(account) + "{Enter}{Ctrl+Y}" + utf8(name) + "{Enter}{Enter}{Enter}{Enter}3{Enter}";
    keys += "{Esc}{Esc}5D{Ctrl+Y}Korekty{Enter}{Ctrl+Y}\\PKKOR\\{Enter}{Ctrl+Y}{Enter}{Ctrl+Y}{Enter}{Esc}{Esc}{Esc}{Esc}23D";
    for (const auto& added : kAdded) keys += std::string(added.first) + "{Enter}{Enter}{Enter}{Enter}{Enter}";
    // The chart's order: 010 100 131 201 202 221 401 490 501 700 750 800.
    keys += "{Esc}{Esc}2{Down}A{Enter}5000{Enter}{Enter}{Down}A{Enter}120000{Enter}{Enter}{Down*9}A{Enter}{Enter}"
            "125000{Enter}{Ctrl+F3}";
    ASSERT_EQ(run(keys), 0) << errors();
    EXPECT_TRUE(shows(" Saldo    :=             0,00")) << dump();
    fixture(0, 0);
    EXPECT_EQ(ledgerSums(year), "");
  }

  for (std::size_t m = 0; m < kQuarter.size(); ++m) {
    const Month& month = kQuarter[m];
    SCOPED_TRACE(std::string("month ") + month.mm);
    fs::create_directories(root_.path() / month.folder);
    const std::string folder = std::string("\\") + month.folder;
    // "Paczka z katalogu ..." (the last entry), the folder typed, "TAK" to a new
    // package, the month offered.
    EXPECT_EQ(run("ADMIN{Enter}" + package("{End}{Enter}" + folder + "{Enter}{Enter}{Enter}", std::string("P") + month.mm,
                                          month.documents)),
              0)
        << errors();
    EXPECT_TRUE(shows("Paczka poprawna")) << dump();
    folders_.push_back(folder);
    // The posting month offered is the book month.
    EXPECT_EQ(run(post(folder) + "{Enter}"), 0) << errors();
    EXPECT_TRUE(shows(folder) && shows("Paczka dopisana.")) << dump();
    fixture(m + 1, static_cast<int>(m));
    EXPECT_EQ(ledgerSums(year), "");
    if (m == 1) {
      // The correction in "Korekty" (the first entry), checked and left there.
      EXPECT_EQ(run("ADMIN{Enter}" + package("{Home}{Enter}{Enter}{Enter}", "KOREKTA", {kCorrection})), 0) << errors();
      EXPECT_TRUE(shows("Paczka poprawna")) << dump();
    }
    if (m + 1 == kQuarter.size()) break;  // the quarter's last month stays open
    // "5 Operacje okresowe", "1 Koniec miesiąca": "Zamknięcie", the next month
    // (offered), the renumbering's notice, the end.
    EXPECT_EQ(run("ADMIN{Enter}51{Enter}{Down}{Enter}{Enter}{Enter}"), 0) << errors();
    EXPECT_EQ(run("ADMIN{Enter}"), 0) << errors();
    EXPECT_NE(headerRow().find(y + "/" + kQuarter[m + 1].mm), std::string::npos) << dump();
    fixture(m + 1, static_cast<int>(m + 1));
    EXPECT_EQ(ledgerSums(year), "");
  }

  {
    SCOPED_TRACE("a package of a closed month");
    // February's correction posted in March: the month is not open any more;
    // "Rezygnacja". Nothing reaches the books and the package stays.
    EXPECT_EQ(run(post("Korekty") + "{Right}{Enter}"), 0) << errors();
    EXPECT_TRUE(shows("Korekty       Błędny miesiąc księgowania"_cp)) << dump();
    EXPECT_TRUE(fs::exists(root_.path() / "PKKOR" / "PACZKA.DBF"));
    EXPECT_EQ(ledgerSums(year), "");
  }

  {
    SCOPED_TRACE("the quarter's printouts");
    // "3 Wydruki"; every printout to "Zbiór" under the name offered. Where a
    // month is asked, March: the list runs to April, the month after the book
    // month. Wider than the paper: printed whole ("Nie").
    // "5", "3 Zbiorczy wydruk wieku należności/zobowiązań" made for 15 April
    // (typed over the end of the book month offered), with the four day bounds
    // chosen so that each month's open items fall into a class of their own:
    // March's (15 days) and February's (46) exactly on a bound (the lower
    // class), January's (74) past the last.
    const std::string asOf = std::to_string(year_) + "-04-15";
    const std::vector<std::string> bounds = {"10", "15", "46", "60"};
    std::string ageing = "353Z{Enter}" + std::to_string(year_) + "0415{Enter}{Enter}{Enter}{Enter}";
    for (const std::string& b : bounds) ageing += "{Ctrl+Y}" + b + "{Enter}";
    std::vector<std::string> ageingArgs = {asOf};
    ageingArgs.insert(ageingArgs.end(), bounds.begin(), bounds.end());
    struct Printout {
      std::string keys;
      const char* name;
      const char* check;
      std::vector<std::string> args;  // after the file
      std::vector<std::string> more;  // further comparisons of the same file, with the same arguments
    } printouts[] = {
        // "4 Wydruki z kartoteki sald i obrotów", "5", "2 Pełne", level 3.
        {"3452Z{Enter}{End}{Up}{Enter}{PgDn}{Right}{Enter}", "SYNT.PRN", "trial-balance", {"3"}, {"balance-total"}},
        // "6 Zestawienie obrotów i sald dla kont anal.", the levels 13 and 3.
        {"346Z{Enter}{End}{Up}{Enter}{PgDn}{Ctrl+Y}13{Enter}{PgDn}{Right}{Enter}",
         "ANAL.PRN",
         "analytic-balance",
         {"3"},
         {"balance-total"}},
        // "1 Wydruki ze zbiorów miesięcznych", "2", "1 Dziennik za miesiąc ":
        // the book month, the journal, "Ostateczny".
        {"3121{PgDn}Z{Enter}{Enter}{Right}{Enter}{Right}{Enter}", "BK03.PRN", "journal", {"BK", "3"}},
        {"3121{PgDn}Z{Enter}{Down*2}{Enter}{Right}{Enter}{Right}{Enter}", "KP03.PRN", "journal", {"KP", "3"}},
        // "2 Wydruki ze zbiorów rocznych", "2", "1": January of the year's table.
        {"3221{Enter}Z{Enter}{Down}{Enter}{Right}{Enter}", "DZ01.PRN", "journal", {"DZ", "1"}},
        // "3 Wydruki ze zb.rocznych i miesięcznych", "1 Obroty dla wybranego konta".
        {"331Z{Enter}{PgDn}", "KONTA.PRN", "account-ledger", {}},
        // "5 Wydruki z rozrachunków", "1 Zestawienie rozrachunków nierozliczonych".
        {"351Z{Enter}{PgDn}", "ROZRACH.PRN", "unsettled", {}, {"settled-left-out"}},
        {ageing, "WIEK.PRN", "ageing", ageingArgs},
        // "6 Wydruki kosztów", "3 Arkusz kosztów szczegółowy narastająco" for
        // 501; "5 Wydruk zbioru kosztów".
        {"363501{PgDn}Z{Enter}", "ARKUSZ.PRN", "cost-sheet", {"501"}},
        {"365Z{Enter}{PgDn}", "KOSZTY.PRN", "cost-list", {}},
    };
    for (const Printout& p : printouts) {
      SCOPED_TRACE(p.name);
      const fs::path file = printed(p.keys, p.name);
      ASSERT_TRUE(fs::exists(file)) << dump();
      std::vector<std::string> args = {file.string()};
      args.insert(args.end(), p.args.begin(), p.args.end());
      EXPECT_EQ(sums(p.check, args), "") << joined(printFileLines(p.name));
      agrees(std::string("accounts shown in ") + p.name, sums("accounts-shown", {file.string()}));
      for (const std::string& more : p.more) agrees(more + " of " + p.name, sums(more, args));
    }
  }

  // "3 Wydruki", "J Jednolity Plik Kontrolny": the months from and to, the
  // firm's form as the demo fills it, the file's name. Once for the two closed
  // months and once for the quarter, whose last month is still open.
  for (const auto& [name, last, file] : {std::tuple<std::string, int, std::string>{"audit file of the closed months", 2,
                                                                                    "ZAMKNIETE.XML"},
                                         {"audit file of the quarter", 3, "KWARTAL.XML"}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(run("ADMIN{Enter}3J" + y + "01{Enter}" + y + "0" + std::to_string(last) + "{Enter}{PgDn}{Down}{Ctrl+Y}" +
                  file + "{Enter}"),
              0)
        << errors();
    EXPECT_TRUE(shows("Koniec generowania JPK")) << dump();
    const fs::path path = root_.path() / "RV" / "JPK" / file;
    ASSERT_TRUE(fs::exists(path)) << dump();
    if (fs::is_directory(zux::testing::schemasFolder())) {
      zux::testing::SchemaCheck v = zux::testing::validateJpkKr(path.string());
      EXPECT_TRUE(v.valid) << v.errors;
    } else {
      EXPECT_FALSE(zux::testing::schemasRequired()) << "no official schemas in " << zux::testing::schemasFolder();
    }
    agrees(name, sums("audit-file", {path.string(), "1", std::to_string(last)}));
    agrees("accounts shown in " + file, sums("accounts-shown", {path.string()}));
  }

  {
    SCOPED_TRACE("a PDF and a workbook");
    // A print server of its own without queues: the PDF emulator is all
    // "Dopisz" offers. "A Administracja", "2 Parametry drukarki", "Dopisz", the
    // emulator named PDF, "Zapisz".
    zux::testing::PrivateCups cups;
    ASSERT_TRUE(cups.ready()) << "cupsd did not start";
    EXPECT_EQ(run("ADMIN{Enter}A2{Down*9}{Enter}{Enter}PDF{Enter}{Ctrl+End}{Enter}"), 0) << errors();
    // The turnover ledger of the quarter: "Drukarki...", "Wybór drukarki", the
    // emulator, then "Drukarka" and the file's name.
    EXPECT_EQ(run("ADMIN{Enter}331{Home}{Right*6}{Enter}{Enter}{Down}{Enter}{Home}{Right}{Enter}{Ctrl+Y}KSIEGA{Enter}{PgDn}"),
              0)
        << errors();
    const std::string pdf = findNoCase("KSIEGA.PDF");
    ASSERT_FALSE(pdf.empty()) << dump();
    const fs::path text = work_ / "ksiega.txt";
    ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + text.string() + "'").c_str()), 0);
    EXPECT_EQ(sums("account-ledger", {text.string()}), "");
    agrees("accounts shown in KSIEGA.PDF", sums("accounts-shown", {text.string()}));
    // The opening-balance register "Wydrukuj" to "Excel": the date format
    // offered, the range form, not opened, "Zapis" as BILANS.
    EXPECT_EQ(run("ADMIN{Enter}22W{Home}{Right*5}{Enter}{Enter}{PgDn}{Right}{Enter}{Right}{Enter}{Ctrl+Y}BILANS{Enter}"),
              0)
        << errors();
    const std::string book = findNoCase("BILANS.XLSX");
    ASSERT_FALSE(book.empty()) << dump();
    EXPECT_EQ(sums("spreadsheet", {book}), "");
  }

  {
    SCOPED_TRACE("a financial report");
    // "4 Raporty finansowe", "2 Definiowanie raportu": a new definition, not
    // copied, 80 columns, its title; two lines inserted; on each line its label
    // and, at column 21, a formula (Tab, "Dopisz", the formula): the balances
    // of 100 and 131, then their sum. Left with "1 Wyjście z zapisem".
    std::string keys = "ADMIN{Enter}42{Enter}KWARTAL{Enter}{Right}{Enter}{Ctrl+Y}80{Enter}" + utf8("Kwartał"_cp) +
                       "{Enter}{Ctrl+N*2}";
    const std::pair<std::string, std::string> rows[] = {
        {"Kasa", "SALDO(100)"}, {"Bank", "SALDO(131)"}, {"Razem", "RUB00001+RUB00002"}};
    for (std::size_t i = 0; i < std::size(rows); ++i)
      keys += std::string(i ? "{Down}{Home}" : "") + rows[i].first + "{Right*" +
              std::to_string(20 - rows[i].first.size()) + "}{Tab}{Enter}{Down*4}" + rows[i].second + "{Enter}{Enter}";
    EXPECT_EQ(run(keys + "{Esc}{Down}{Enter}0"), 0) << errors();
    // "1 Wydruk raportu": "1 Naliczanie raportu" for the current month, the
    // definition; "2 Wydruk raportu" to the file KWARTAL.PRN.
    EXPECT_EQ(run("ADMIN{Enter}411{Enter}{Down}{Enter}"), 0) << errors();
    EXPECT_EQ(run("ADMIN{Enter}412{Down}{Enter}{Right*2}{Enter}{Ctrl+Y}KWARTAL{Enter}"), 0) << errors();
    EXPECT_TRUE(shows("Wydruk został wykonany."_cp)) << dump();
    EXPECT_EQ(sums("report", {(work_ / "KWARTAL.PRN").string(), "Kasa=100", "Bank=131", "Razem="}), "");
  }

  {
    SCOPED_TRACE("the year closed on a copy");
    zux::testing::TempDir copy;
    for (const auto& e : fs::directory_iterator(root_.path()))
      if (e.path() != work_) fs::copy(e.path(), copy.path() / e.path().filename(), fs::copy_options::recursive);
    // March closed (the next month offered), then "2 Koniec roku":
    // "Zamknięcie", "TAK" to the new year, no closing balance printed, the
    // opening balances computed, the notices, no opening balance printed.
    EXPECT_EQ(runIn(copy.str(), "ADMIN{Enter}51{Enter}{Enter}{Enter}{Enter}"), 0) << errors();
    EXPECT_EQ(runIn(copy.str(), "ADMIN{Enter}52{Right}{Enter}{Right}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"), 0)
        << errors();
    EXPECT_TRUE(shows("został zamknięty po raz pierwszy."_cp)) << dump();
    fs::path archive;
    for (const auto& e : fs::recursive_directory_iterator(copy.path() / "RV"))
      if (e.is_directory() && e.path().filename() == y + "01") archive = e.path();
    ASSERT_FALSE(archive.empty()) << dump();
    fixture(kQuarter.size(), static_cast<int>(kQuarter.size()));
    EXPECT_EQ(sums("year-close", {archive.string(), (copy.path() / fs::relative(year, root_.path())).string()}), "");
  }
}

}  // namespace
