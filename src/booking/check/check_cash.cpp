// The check of a cash report's document before the suite's cash program hands
// its package to posting: the number not posted yet, the journal known, every
// line with what posting needs, the document and its cost circle balanced. The
// faults go to the fault table BLDEK in this process's own folder.
#include <algorithm>

#include "accounts/structure.hpp"
#include "booking/check/check.hpp"
#include "booking/posting/posting_trial.hpp"
#include "booking/values.hpp"
#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/workdir.hpp"
#include "fintools/balances.hpp"
#include "output/nprint.hpp"
#include "payments/chart.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "registers/form.hpp"
#include "ui/alert.hpp"
#include "ui/support.hpp"

namespace zux::booking {

using namespace zux::literals;
using eval::Value;

namespace {

using values::flag;
using values::textOf;

xbase::Area* area(const char* alias) { return xbase::workspace().find(alias); }
// Does nothing for an alias that is not open, so clean-up code can call it without first working
// out how far the opening got.
void close(const char* alias) {
  if (xbase::Area* a = area(alias)) xbase::workspace().close(a->number());
}

// The fault table's entry: work area 502, in this process's own folder.
data::CatalogueEntry faultTableEntry() {
  // Built afresh for each use because the folder is this process's own and has to be asked for at
  // run time.
  data::CatalogueEntry e;
  e.number = 502;
  e.alias = "BLDEK";
  e.folder = data::workTableFolder();
  e.dbf = "BLDEK.DBF";
  // The key keeps the faults of one document together, which cashFaultLines needs for its
  // headings. The position is padded to six characters so that 9 sorts before 10, and faults of
  // the whole document, stored with position 0, come before those of its lines.
  e.indexes = {{"BLDEK.NTX", "FIELD->NRDOW+str(FIELD->NR_POZ,6)"}};
  struct F {
    const char* name;
    char type;
    int width, decimals;
  } fields[] = {{"NRDOW", 'C', 8, 0},     {"WARTOSCWN", 'N', 17, 2}, {"WARTOSCMA", 'N', 17, 2},
                {"S4", 'N', 17, 2},       {"S490", 'N', 17, 2},      {"S56", 'N', 17, 2},
                {"KONTO", 'C', 13, 0},    {"DZIENNIK", 'C', 3, 0},   {"NR_POZ", 'N', 6, 0},
                {"KOL_POZ", 'N', 4, 0},   {"DATA_DOW", 'D', 8, 0},   {"WSK", 'N', 2, 0}};
  for (const F& f : fields) e.fields.push_back({f.name, f.type, f.width, f.decimals, ""});
  return e;
}

std::string amount(Money m) { return K2ST(m.number()); }

// The document being checked: its number, journal and dates from its first line.
struct Document {
  // The number comes from the current line of PACZKA, the rest from the first DEKR line with that
  // number. dataK chooses the fiscal period in numberTest; dataDow is stored with each fault and
  // shown in the printout's heading.
  std::string nrdow, dziennik;
  eval::Date dataK, dataDow;
};

// Writes the faults of one document to BLDEK, which must be open already. It holds a reference, so
// the Document has to outlive it.
class Faults {
 public:
  explicit Faults(const Document& d) : doc_(d) {}
  // Appends a fault under a file lock of the fault table; a fault that cannot
  // be written is told to the user, never dropped silently.
  void add(int code, int nrPoz = 0, int kolPoz = 0, Money wn = {}, Money ma = {}, Money s4 = {}, Money s490 = {},
           Money s56 = {}) {
    xbase::Area* b = area("BLDEK");
    bool written = false;
    if (b) {
      // LOCKFILE and ADDREC are given no area, so the fault table is selected for them and the
      // caller's area is brought back afterwards.
      data::SavedArea caller = data::SAREA();
      xbase::workspace().select(b->number());
      if (data::LOCKFILE(false) && data::ADDREC(false, true)) {
        b->put("NRDOW", Value(doc_.nrdow));
        b->put("DZIENNIK", Value(doc_.dziennik));
        b->put("NR_POZ", Value(double(nrPoz)));
        b->put("KOL_POZ", Value(double(kolPoz)));
        b->put("DATA_DOW", Value(doc_.dataDow));
        b->put("WSK", Value(double(code)));
        const std::pair<const char*, Money> sums[] = {{"WARTOSCWN", wn}, {"WARTOSCMA", ma}, {"S4", s4}, {"S490", s490}, {"S56", s56}};
        for (const auto& [name, m] : sums) b->put(name, Value(m.number(), 17, 2));
        b->commit();
        // Set only after the commit. A missing table, a refused lock and a failed append therefore
        // all end in the alert below, which appears even when the check runs with show off.
        written = true;
      }
      b->unlock();
      data::RAREA(caller);
    }
    if (!written)
      data::alert("Nie zapisano błędu dowodu "_cp + text::trim(doc_.nrdow) + ": " + cashFaultText(code) +
                  ";Zbiór błędów BLDEK jest zajęty lub niedostępny."_cp);
  }

 private:
  const Document& doc_;
};

// The number test: the document number must not be in the postings of the
// period of its booking date, neither the month's nor the year's.
bool numberTest(const Document& d, Faults& faults, bool show, bool trial) {
  // Noted before the opening is tried, so closeOpened leaves alone a table the caller already had
  // open and closes what a half-successful opening left behind.
  bool monthOpened = !area("OBRMC"), yearOpened = !area("OBRROCZ");
  // A trial takes the month's postings from the trial folder; the year's are opened the same way
  // in both cases. The year's table is not tried once the month's has failed.
  bool ok = (!monthOpened || data::OPENOM(std::nullopt, "", trial ? std::optional(trialFolder()) : std::nullopt)) &&
            (!yearOpened || data::OPENOR());
  auto closeOpened = [&] {
    if (monthOpened) close("OBRMC");
    if (yearOpened) close("OBRROCZ");
  };
  // Without both tables the number cannot be ruled out, so the document fails with fault 8 instead
  // of passing untested.
  if (!ok) {
    closeOpened();
    if (show)
      data::alert("Ze względu na brak możliwości otwarcia zbiorów obrotów; z FK nie można w pełni skontrolować dowodu!"_cp);
    faults.add(8);
    return false;
  }
  // The fiscal period of the booking date: the period field holds it, and a
  // year that starts later than January puts months under other numbers.
  int y = 0, m = 0, dd = 0;
  eval::splitDate(d.dataK, y, m, dd);
  // Without a booking date the period is 0. The seek below then does not run and the document
  // passes this test.
  int period = d.dataK.empty() ? 0 : data::mcfin(std::to_string(y) + data::periodDigits(m),
                                                 data::fiscalStart());
  // Period digits followed by the document number: the same number in another period is no
  // duplicate. The clamp keeps a negative result of mcfin out of the key.
  std::string key = data::periodDigits(std::max(period, 0)) + d.nrdow;
  const std::pair<const char*, std::string> tables[] = {
      {"OBRMC", "Taki nr dokumentu już istnieje w zbiorze obrotów miesięcznych !"_cp},
      {"OBRROCZ", "Taki nr dokumentu już istnieje w zbiorze obrotów rocznych !"_cp}};
  const std::string* found = nullptr;
  for (const auto& [alias, message] : tables) {
    xbase::Area& t = *area(alias);
    int order = t.order();
    uint32_t rec = t.recno();
    t.setOrder(2);
    // The seek needs the second order, so a table with fewer than two orders gives no hit. Order
    // and record are put back at once because the table may be the caller's.
    bool hit = period > 0 && t.orderCount() >= 2 && t.seek(Value(key));
    t.setOrder(order);
    t.goTo(rec);
    if (hit) {
      // The month's table is searched first and the loop stops at the first hit, so a number
      // present in both tables gives one fault 1.
      found = &message;
      break;
    }
  }
  closeOpened();
  if (!found) return true;
  if (show) data::alert(*found);
  faults.add(1);
  return false;
}

// The journal test: the document's journal must be in the journals table.
bool journalTest(const Document& d, Faults& faults, bool show, bool trial) {
  bool opened = !area("RDZN");
  // After a failed opening there is nothing to close, hence the reset. The scan is then skipped,
  // known stays false and the document gets fault 2.
  if (opened && !data::OPENRDZN("", trial ? std::optional(trialFolder()) : std::nullopt)) opened = false;
  bool known = false;
  if (xbase::Area* j = area("RDZN")) {
    uint32_t rec = j->recno();
    int pos = j->fieldPos("DZIENNIK");
    // A plain scan that needs no index. Records marked as deleted do not make a journal known.
    for (j->goTop(); !j->eof() && !known; j->skip()) known = !j->deleted() && textOf(j->get(pos)) == d.dziennik;
    if (opened) close("RDZN");
    else j->goTo(rec);
  }
  if (known) return true;
  if (show) data::alert("Niezdefiniowany dziennik !");
  faults.add(2);
  return false;
}

// The line test over the document's lines (DEKR at its first line).
bool lineTest(const Document& d, Faults& faults, bool show, bool interactive) {
  // The loop stops at the first line with another number, so DEKR must be in document-number
  // order. The caller sets order 1 and seeks the document beforehand.
  xbase::Area& l = *area("DEKR");
  const bool invoices = flag("MEMFAK"), zeroAllowed = flag("RKB_MEMDEKR0"), emptyAllowed = flag("RKB_MEMEMPTRE");
  OffBalance offBalance;
  Money wn, ma, s4, s490, s56;
  bool lineFaults = false;
  int nrPoz = l.fieldPos("NR_POZ"), kolPoz = l.fieldPos("KOL_POZ"), konto = l.fieldPos("KONTO"),
      str = l.fieldPos("STR"), tresc = l.fieldPos("TRESC"), faktura = l.fieldPos("FAKTURA"),
      value = l.fieldPos("WARTOSC"), nrdow = l.fieldPos("NRDOW");
  for (; !l.eof() && l.raw(nrdow) == d.nrdow; l.skip()) {
    std::string account(l.raw(konto));
    Money v = l.money(value);
    bool debit = l.raw(str) == "W";
    std::string k3 = account.substr(0, 3);
    // Collects the three sides of the cost circle; the first matching branch takes the line. A
    // debit of 100.00 to 402, a credit of 100.00 to 490 and a debit of 100.00 to an account
    // KONTOKOSZT accepts leave 100.00 in s4, s490 and s56, which balances.
    if (debit && k3 >= "400" && k3 <= "489") s4 += v;
    else if (debit && data::KONTOKOSZT(account)) s56 += v;
    else if (!debit && account.starts_with("490")) s490 += v;
    int poz = values::rawNumber(l.raw(nrPoz)), kol = values::rawNumber(l.raw(kolPoz));
    // A line without what posting needs fails the document too.
    auto lineFault = [&](int code) {
      faults.add(code, poz, kol);
      lineFaults = true;
    };
    // A field position of 0 means the table has no such field, and the test is then left out. The
    // same holds for TRESC below.
    if (invoices && faktura && accounts::SPR_KR(1, text::trim(account)) && text::trim(l.raw(faktura)).empty())
      lineFault(6);
    if (v.zero() && !zeroAllowed) lineFault(14);
    if (tresc && text::trim(l.raw(tresc)).empty() && !emptyAllowed) lineFault(13);
    // Lines on off-balance accounts stay out of the debit and credit totals, yet they have passed
    // through the cost sums and line tests above like the others.
    if (!offBalance(account)) (debit ? wn : ma) += v;
  }
  bool ok = !lineFaults;
  if (show && interactive) {
    // Cells of 17 characters, the width of the picture in K2ST, keep the headings above their
    // amounts; semicolons separate the lines of the alert.
    auto cell = [](const std::string& s) { return text::padLeft(s, 17); };
    data::alert(cell("WINIEN") + cell("MA") + cell("SALDO") + ";" + cell(amount(wn)) + cell(amount(ma)) +
                cell(amount(wn - ma)) + ";Sumy obrotów WN i MA dowodu "_cp + text::trim(d.nrdow) +
                (wn == ma ? " są równe; sumy poprawne."_cp : " są różne !; Sumy niepoprawne!"_cp));
  }
  // Compared exactly, with no tolerance: 100.00 against 99.99 is fault 7. Both totals go into the
  // record because the printout shows them.
  if (wn != ma) {
    faults.add(7, 0, 0, wn, ma);
    ok = false;
  }
  if (flag("MEMKOSZ")) {
    // A document without cost lines has three zero sums and counts as balanced.
    bool balanced = s4 == s490 && s490 == s56;
    bool passes = balanced;
    if (show) {
      std::vector<std::string> buttons = {"KONTYNUACJA KONTROLI"};
      if (!balanced) buttons.push_back("REZYGNACJA");
      // With show on, the answer replaces the computed result: the first button lets even an
      // unbalanced circle through, and any other answer records fault 5. With show off, equal sums
      // alone decide.
      passes = data::alert("1) KONTA 400 - 489 (WN):" + amount(s4) + "   KOSZTY" +
                               (balanced ? " ZBILANSOWANE " : " NIEZBILANSOWANE ") + ";2) KONTO 490       (MA):" +
                               amount(s490) + ";3) KONTA KOSZTOWE  (WN):" + amount(s56) + ";",
                           buttons) == 1;
      if (!passes) ui::refuse();
    }
    if (!passes) {
      faults.add(5, 0, 0, {}, {}, s4, s490, s56);
      ok = false;
    }
  }
  return ok;
}

// The fault table's records in its order.
std::vector<CashFault> cashFaults() {
  // Copies the records out and gives the position back, so the printout can be built without
  // moving through the table again. The journal name stays empty here; printCashFaults fills it
  // in.
  std::vector<CashFault> out;
  xbase::Area* b = area("BLDEK");
  if (!b) return out;
  uint32_t rec = b->recno();
  for (b->goTop(); !b->eof(); b->skip()) {
    CashFault f;
    f.nrdow = textOf(b->get("NRDOW"));
    f.dziennik = textOf(b->get("DZIENNIK"));
    f.nrPoz = values::rawNumber(b->raw(b->fieldPos("NR_POZ")));
    f.kolPoz = values::rawNumber(b->raw(b->fieldPos("KOL_POZ")));
    Value date = b->get("DATA_DOW");
    if (date.isDate()) f.dataDow = date.date();
    f.code = values::rawNumber(b->raw(b->fieldPos("WSK")));
    f.wn = b->money("WARTOSCWN");
    f.ma = b->money("WARTOSCMA");
    f.s4 = b->money("S4");
    f.s490 = b->money("S490");
    f.s56 = b->money("S56");
    out.push_back(std::move(f));
  }
  b->goTo(rec);
  return out;
}

// The journal names the printout shows, from the journals table.
std::string journalName(const std::string& code) {
  // An unknown code or a table that cannot be opened gives an empty name, and the heading is
  // printed without it. That is the usual case for fault 2, whose journal is not in the table.
  bool opened = !area("RDZN");
  if (opened && !data::OPENRDZN()) return {};
  std::string name;
  xbase::Area& j = *area("RDZN");
  uint32_t rec = j.recno();
  for (j.goTop(); !j.eof(); j.skip())
    if (textOf(j.get("DZIENNIK")) == code) {
      name = text::trim(textOf(j.get("NAZWAD")));
      break;
    }
  if (opened) close("RDZN");
  else j.goTo(rec);
  return name;
}

double printCashFaults() {
  std::vector<CashFault> rows = cashFaults();
  if (rows.empty()) return 0;
  for (CashFault& f : rows) f.journalName = journalName(f.dziennik);
  // The first two lines returned are the title and the column heads, which go to the printout's
  // headers. The body therefore starts at index 2.
  std::vector<std::string> lines = cashFaultLines(rows);
  auto w = output::NPRINTNEW([](output::NPRINT& w, const Value& item) {
    if (!item.isNil()) w.ADDLINE(item);
  });
  w->NAME = "RAPORT BŁĘDÓW DOWODÓW"_cp;
  w->RHEADER(lines[0]);
  w->ADDPHEADER(lines[1]);
  std::vector<Value> body;
  for (std::size_t i = 2; i < lines.size(); ++i) body.emplace_back(lines[i]);
  w->AREXECUTE(body);
  return double(rows.size());
}

}  // namespace

std::string cashFaultText(int code) {
  // The code is the position in this list counted from 1 and is what WSK stores, so inserting or
  // reordering texts would change the meaning of recorded faults. A text added at the end needs
  // the bound 14 below raised too.
  static const std::string kTexts[] = {"Błędny numer dowodu-już jest zaksięgowany"_cp,
                                       "Brak takiego dziennika",
                                       "Brak pozycji dowodu dla pozycji raportu",
                                       "Sumy pozycji raportu i pozycji dowodu niezgodne",
                                       "Niezbilansowany krąg kosztowy"_cp,
                                       "Niewypełnione pole \"identyfikator rozr.\""_cp,
                                       "Niezbilansowany dowód"_cp,
                                       "Brak zbioru obrotów w FK"_cp,
                                       "Brak dodatkowych końcowych poz. w rap.(WN lub MA)"_cp,
                                       "Błędna wartość w dodatkowej pozycji w raporcie."_cp,
                                       "Brak zwykłej pozycji w raporcie !"_cp,
                                       "Brak dostępu do zbiorów w FK"_cp,
                                       "Puste pole Treść."_cp,
                                       "Wartość powinna być różna od zera."_cp};
  return code >= 1 && code <= 14 ? kTexts[code - 1] : std::string();
}

std::vector<std::string> cashFaultLines(const std::vector<CashFault>& rows) {
  // The columns take 11 + 16 + 16 + 49 characters and three blanks between them, 95 in all, the
  // length of the dashed rule below.
  auto line = [](const std::string& pos, const std::string& wn, const std::string& ma, const std::string& what) {
    return text::padRight(pos, 11) + " " + text::padLeft(wn, 16) + " " + text::padLeft(ma, 16) + " " +
           text::padRight(what, 49);
  };
  auto sum = [](Money m) { return text::trim(amount(m)); };
  std::vector<std::string> out;
  out.push_back("RAPORT BŁĘDÓW DOWODÓW"_cp);
  out.push_back(line("NR POZ.", "WARTOŚĆ WN"_cp, "WARTOŚĆ MA"_cp, "OPIS BŁĘDU"_cp));
  std::string current;
  bool first = true;
  for (const CashFault& f : rows) {
    // A heading is due whenever the number changes, so unsorted rows would repeat headings. The
    // first flag gives a heading even to a leading document with an empty number, which equals the
    // initial value of current.
    if (first || f.nrdow != current) {
      out.push_back(std::string(95, '-'));
      out.push_back("dowód nr:"_cp + f.nrdow + " dziennik:" + f.dziennik + " " + f.journalName + " data dowodu:" +
                    eval::dtoc(f.dataDow));
      current = f.nrdow;
      first = false;
    }
    const std::string text = cashFaultText(f.code), pos = std::to_string(f.nrPoz);
    switch (f.code) {
      case 4:
        out.push_back(line("", "RAZEM poz.WN:", "RAZEM poz.MA:", ""));
        out.push_back(line(pos, sum(f.wn), sum(f.ma), text));
        break;
      // Three sums do not fit the two amount columns, so this fault brings its own heads and the
      // third sum shares the description column with the text.
      case 5:
        out.push_back(line("", "Konta 4:", "Konta 490:", "Konta 5,6:"));
        out.push_back(line("", sum(f.s4), sum(f.s490), sum(f.s56) + " " + text));
        break;
      // Faults of a single line show both position numbers, for example 3/2 for NR_POZ 3 and
      // KOL_POZ 2.
      case 6:
      case 13:
      case 14: out.push_back(line(pos + "/" + std::to_string(f.kolPoz), sum(f.wn), sum(f.ma), text)); break;
      case 7: out.push_back(line("", sum(f.wn), sum(f.ma), text)); break;
      case 8:
      case 9:
      case 10:
      case 11:
      case 12: out.push_back(line("", "", "", text)); break;
      // Codes 1 to 3 and unknown ones land here; an unknown code prints with an empty description.
      default: out.push_back(line(pos, "", "", text));
    }
  }
  return out;
}

// The picture is 17 characters wide and has no comma above the millions: 1234567890.12 comes out
// as 1234,567,890.12, with blanks in front.
std::string K2ST(double amount) { return eval::transform(Value(amount, 17, 2), "999999,999,999.99"); }

void SUM_DOW(const std::string& kind, Money& wn, Money& ma) {
  // Cleared first, so a missing table or field leaves zeros and not the caller's old values.
  wn = ma = Money();
  xbase::Area* l = area("DEKR");
  xbase::Area* report = area("RKASOWY");
  if (!l || !report) return;
  std::string ident = textOf(report->get("IDENT"));
  Value until = report->get("DODATY");
  // If the report has no last day the year stays 0, and lines with an ordinary date do not match
  // it.
  int year = 0, m = 0, d = 0;
  if (until.isDate()) eval::splitDate(until.date(), year, m, d);
  uint32_t rec = l->recno();
  int kindPos = l->fieldPos("RODZDEKR"), datePos = l->fieldPos("DATA_DOW"), nrPos = l->fieldPos("NRDOW"),
      strPos = l->fieldPos("STR"), valuePos = l->fieldPos("WARTOSC");
  if (kindPos && datePos && nrPos && strPos && valuePos) {
    // Goes through the whole table, since the lines are picked by kind, number and year and not by
    // an order. A line with neither W nor M as its side adds to neither sum.
    for (l->goTop(); !l->eof(); l->skip()) {
      std::string date = values::rawDate(l->raw(datePos));
      if (textOf(l->get(kindPos)) != kind || textOf(l->get(nrPos)) != ident || date.empty() ||
          std::atoi(date.substr(0, 4).c_str()) != year)
        continue;
      std::string_view side = l->raw(strPos);
      if (side == "W") wn += l->money(valuePos);
      else if (side == "M") ma += l->money(valuePos);
    }
  }
  l->goTo(rec);
}

bool POPRD(bool show, bool interactive, bool trial) {
  data::SavedArea caller = data::SAREA();
  // 1. The finance tables with the finance settings.
  // Closed again at the end when opened here, also when the finance settings
  // were not found (the chart is open then all the same).
  const bool finance = flag("MOBWSPFK") && !area("KSO");
  if (finance) payments::STARTFK();
  auto endFinance = [&] {
    if (finance) payments::ENDFK();
  };
  // 2. The package's lines, and a second view of them at the document.
  if (!area("PACZKA") && !data::OPENPACZ()) {
    endFinance();
    data::RAREA(caller);
    return false;
  }
  xbase::Area& lines = *area("PACZKA");
  Document doc;
  doc.nrdow = textOf(lines.get("NRDOW"));
  // The separate view lets the line test walk through the document while PACZKA stays on its
  // current line.
  bool dekrOpened = !area("DEKR");
  if (dekrOpened && !data::OPENPACZ(false, std::string("DEKR"))) {
    endFinance();
    data::RAREA(caller);
    return false;
  }
  xbase::Area& dekr = *area("DEKR");
  dekr.setOrder(1);
  dekr.seek(Value(doc.nrdow));
  // If no line has the number, journal and dates stay empty: the number test does not seek, and
  // the line test has nothing to scan.
  if (!dekr.eof()) {
    doc.dziennik = textOf(dekr.get("DZIENNIK"));
    Value k = dekr.get("DATA_K"), dd = dekr.get("DATA_DOW");
    if (k.isDate()) doc.dataK = k.date();
    if (dd.isDate()) doc.dataDow = dd.date();
  }
  // From here on each return goes through finish, which closes what was opened here and restores
  // the caller's area. The two returns above had to do this by hand.
  auto finish = [&](bool result) {
    if (dekrOpened) close("DEKR");
    endFinance();
    data::RAREA(caller);
    return result;
  };
  // 3. A fresh fault table.
  if (interactive) {
    // Closed before the files are deleted, since this process may still hold them from an earlier
    // run. The index goes too, so that no old keys remain beside the new table.
    close("BLDEK");
    const std::string folder = data::workTableFolder();
    if (!data::deleteDataFile(folder + "BLDEK.DBF") || !data::deleteDataFile(folder + "BLDEK.NTX")) {
      data::alert("Zbiór do kontroli poprawności dowodów; w użyciu z innego stanowiska!"_cp);
      return finish(false);
    }
    data::CatalogueEntry e = faultTableEntry();
    if (!data::DBFOPEN(&e, "XAE")) return finish(false);
  }
  // 4. The three tests.
  Faults faults(doc);
  // Each test is run into its own variable. Joining the calls with && would stop at the first
  // failure, and the later faults would be missing from the list.
  bool number = numberTest(doc, faults, show, trial);
  bool journal = journalTest(doc, faults, show, trial);
  bool lineOk = lineTest(doc, faults, show, interactive);
  bool result = number && journal && lineOk;
  // 5. The verdict.
  if (interactive) {
    xbase::Area* b = area("BLDEK");
    if (result) {
      data::alert("Dowód poprawny."_cp);
    } else if (b && b->recCount() > 0 &&
               data::alert("Dowód niepoprawny! Czy drukować błędy ?"_cp, {"TAK", "NIE"}) == 1) {
      // The block reads BLDEK when the printing runs it, so the table may be closed only after
      // CALLPRINT has returned.
      Value body(eval::makeBlock([](eval::Args&) { return Value(printCashFaults()); }));
      registers::CALLPRINT(body, false, Value());
    }
    close("BLDEK");
  }
  return finish(result);
}

}  // namespace zux::booking
