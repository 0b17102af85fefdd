#include "statutory/jpk.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "accounts/settings.hpp"
#include "accounts/structure.hpp"
#include "data/account_code.hpp"
#include "data/areas.hpp"
#include "data/frontend.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/posting_walk.hpp"
#include "data/workdir.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/globals.hpp"
#include "statutory/jpk_driver.hpp"
#include "statutory/jpk_header.hpp"
#include "statutory/jpk_text.hpp"
#include "ui/alert.hpp"
#include "ui/support.hpp"
#include "ui/form.hpp"

namespace zux::statutory {

using eval::Args;
using eval::Value;
using xbase::Money;
using namespace zux::literals;

namespace {

// The postings' orders the sections walk (OBRROCZ1.NTX and OBRROCZ3.NTX).
constexpr int kByDocument = 2;  // MM+NRDOW+NR_POZ+KOL_POZ
constexpr int kByJournal = 4;   // DZIENNIK+MM+LP+KOL_POZ

// The last date the schema's date type takes.
const eval::Date& lastSchemaDate() {
  static const eval::Date d = eval::makeDate(2030, 12, 31);  // immutable
  return d;
}

std::string yearMonth(int period) {
  int y = 0, m = 0;
  data::periodMonth(period, data::fiscalStart(), y, m);
  char b[32];
  std::snprintf(b, sizeof b, "%04d%02d", y, m);
  return b;
}

int monthPart(const std::string& ym) {
  const std::string t = text::trim(ym);
  return t.size() >= 2 ? std::atoi(t.substr(t.size() - 2).c_str()) : 0;
}

// A fiscal month past the 12th is the closing period only when it is written
// as month 13; a calendar month after the fiscal year is not in it.
bool beyondYear(int period, const std::string& ym) { return period > 13 || (period > 12 && monthPart(ym) <= 12); }

eval::Date firstDay(int period) {
  int y = 0, m = 0;
  data::periodMonth(std::min(period, 12), data::fiscalStart(), y, m);
  return eval::makeDate(y, m, 1);
}

eval::Date lastDay(int period) {
  int y = 0, m = 0;
  data::periodMonth(std::min(period, 12), data::fiscalStart(), y, m);
  return eval::makeDate(y, m, std::atoi(data::LAST_DAY(std::to_string(y), std::to_string(m)).c_str()));
}

// The range form "Zakres": nothing on Esc.
std::optional<JpkRange> askRange() {
  const int book = std::clamp(data::periodOf(Value(data::memmm())), 1, 12);
  auto from = std::make_shared<std::string>(yearMonth(1));
  auto to = std::make_shared<std::string>(yearMonth(book));
  auto slot = [](const std::shared_ptr<std::string>& s) {
    return eval::makeBlock([s](Args& a) {
      if (a.size() > 0 && a[0].isText()) *s = a[0].text();
      return Value(*s);
    });
  };
  auto f = ui::GETNEW(0, 0, slot(from), "ODMC", "999999");
  ui::GETCARGOPREPARE(f, {}, "Od miesiąca: "_cp);
  f->postBlock = eval::makeBlock([from](Args&) {
    bool shown = false;
    const std::string problem = fromMonthProblem(*from, &shown);
    if (!problem.empty()) data::alert(problem);
    return Value(problem.empty() && !shown);
  });
  auto t = ui::GETNEW(1, 0, slot(to), "DOMC", "999999");
  ui::GETCARGOPREPARE(t, {}, "Do miesiąca: "_cp);
  t->postBlock = eval::makeBlock([from, to](Args&) {
    const std::string problem = toMonthProblem(*from, *to);
    if (!problem.empty()) data::alert(problem);
    return Value(problem.empty());
  });
  ui::AlertRequest q;
  q.text = "Zakres";
  q.options = Value::array({f->self(), t->self()});
  if (ui::alertBox(q) == 0) return std::nullopt;
  return rangeOf(*from, *to);
}

// The postings the two entry sections read: the year's (the closed months)
// and the open months', each in the sections' two orders. The open months'
// table has no journal-first index of its own: it is given both orders on
// work indexes of this process, which go with the object.
class Postings {
 public:
  Postings(xbase::Area& year, xbase::Area& month) : year_(year), month_(month) {
    static std::atomic<int> counter{0};  // the process's own folder: unique within it
    const std::string stem = data::workFile("jpkmc" + std::to_string(++counter));
    files_ = {stem + "d.ntx", stem + "j.ntx"};
    auto order = [this](int n) {
      xbase::IndexOptions o;
      o.key = xbase::compileExpression(year_.orderKey(n));
      o.scratch = true;
      return o;
    };
    month_.createIndexes({{files_[0], order(kByDocument)}, {files_[1], order(kByJournal)}});
  }
  ~Postings() {
    month_.clearIndexes();
    std::error_code ec;
    for (const std::string& f : files_) std::filesystem::remove(f, ec);
  }
  Postings(const Postings&) = delete;
  Postings& operator=(const Postings&) = delete;

  // Both tables in the order by month and document, or by journal.
  void byDocument() {
    year_.setOrder(kByDocument);
    month_.setOrder(1);
  }
  void byJournal() {
    year_.setOrder(kByJournal);
    month_.setOrder(2);
  }
  std::array<xbase::Area*, 2> tables() { return {&year_, &month_}; }

 private:
  xbase::Area& year_;
  xbase::Area& month_;
  std::array<std::string, 2> files_;
};

// Whether the postings hold an entry of the range (their order by month).
bool anyPosting(Postings& postings, const JpkRange& r) {
  postings.byDocument();
  for (xbase::Area* a : postings.tables()) {
    a->seek(Value(data::STRMCFIN(r.from)), true);
    if (!a->eof() && a->get("MM").text() <= data::STRMCFIN(r.to)) return true;
  }
  return false;
}

// The progress box: one line of up to 55 characters.
class Progress {
 public:
  Progress() : saved_(console::saveScreen(10, 10, 14, 70)) {
    console::box(10, 10, 14, 70, std::string(console::B_DOUBLE) + " ", ui::C_S());
  }
  ~Progress() { console::restScreen(10, 10, 14, 70, saved_); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  void show(const std::string& line) { console::say(12, 12, text::padRight(line, 55), ui::C_S()); }

 private:
  std::string saved_;
};

// Whether a text holds nothing but blanks, which the schema collapses: a
// required text like that is empty to it and needs a stand-in.
bool blankText(std::string_view s) { return s.find_first_not_of(" \t\r\n") == std::string_view::npos; }

struct Fields {
  explicit Fields(xbase::Area& a) : area(a) {}
  int operator()(const char* name) const { return area.fieldPos(name); }
  xbase::Area& area;
};

// The accounts' shown forms by their stored field, each made once for both
// sections that show them and kept as the file's UTF-8 (jpkText of the form
// trimmed), which `TJPKDrvr::value` writes as `text` would write the form.
// Looked up once a posting in no order the chart helps: an open-addressed
// table of 16-byte slots (a part of the code's hash and where its entry is),
// each entry's code and form side by side in blocks that never move, so that
// a look-up touches one slot and one entry.
class AccountsShown {
 public:
  std::string_view operator()(std::string_view stored) {
    const std::size_t from = stored.find_first_not_of(' ');
    const std::string_view code =
        from == std::string_view::npos ? std::string_view() : stored.substr(from, stored.find_last_not_of(' ') - from + 1);
    if (2 * (used_ + 1) > slots_.size()) grow();
    const std::size_t hash = std::hash<std::string_view>{}(code);
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& s = slots_[i];
      if (!s.entry) {
        s = Slot{add(code, jpkText(jpkTrimmed(shown_.shown(code)))), tag, static_cast<std::uint32_t>(hash)};
        ++used_;
        return shownOf(s.entry);
      }
      if (s.tag == tag && codeOf(s.entry) == code) return shownOf(s.entry);
    }
  }

 private:
  // An entry: the code's length and the form's (four bytes each), the code,
  // the form.
  struct Slot {
    const char* entry = nullptr;
    std::uint32_t tag = 0, low = 0;  // the hash's upper and lower half
  };
  static std::uint32_t lengthAt(const char* p) {
    std::uint32_t n;
    std::memcpy(&n, p, sizeof n);
    return n;
  }
  static std::string_view codeOf(const char* e) { return {e + 8, lengthAt(e)}; }
  static std::string_view shownOf(const char* e) { return {e + 8 + lengthAt(e), lengthAt(e + 4)}; }
  const char* add(std::string_view code, const std::string& shown) {
    const std::size_t need = 8 + code.size() + shown.size();
    if (blocks_.empty() || left_ < need) {
      const std::size_t size = std::max<std::size_t>(kBlock, need);
      blocks_.emplace_back(new char[size]);
      next_ = blocks_.back().get();
      left_ = size;
    }
    char* e = next_;
    const auto codeSize = static_cast<std::uint32_t>(code.size()), shownSize = static_cast<std::uint32_t>(shown.size());
    std::memcpy(e, &codeSize, 4);
    std::memcpy(e + 4, &shownSize, 4);
    std::memcpy(e + 8, code.data(), code.size());
    std::memcpy(e + 8 + code.size(), shown.data(), shown.size());
    next_ += need;
    left_ -= need;
    return e;
  }
  void grow() {
    std::vector<Slot> old(std::max<std::size_t>(1024, slots_.size() * 2));
    old.swap(slots_);
    for (const Slot& s : old) {
      if (!s.entry) continue;
      const std::size_t hash = (std::size_t(s.tag) << 32) | s.low;
      std::size_t i = hash & (slots_.size() - 1);
      while (slots_[i].entry) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = s;
    }
  }
  static constexpr std::size_t kBlock = 64 * 1024;
  data::ShownAccounts shown_;
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  std::size_t left_ = 0;
};

// Section ZOiS: every account of the chart in account order.
bool writeBalances(TJPKDrvr& d, const JpkRange& r, AccountsShown& shown, Progress& progress) {
  xbase::Area& kso = *xbase::workspace().find("KSO");
  xbase::Area& plan = *xbase::workspace().find("DEFPLK");
  Fields at(kso);
  const int konto = at("KONTO"), nazwa = at("NAZWA"), offBalance = at("POZABILANS"), bown = at("BOWN"),
            boma = at("BOMA");
  int wn[14] = {}, ma[14] = {};
  for (int p = 1; p <= 13; ++p) {
    const std::string two = data::STRMCFIN(p);
    wn[p] = at(("WN" + two).c_str());
    ma[p] = at(("MA" + two).c_str());
  }
  const int synt = std::max(accounts::settings::MEMSYNT(), 1);
  plan.setOrder(1);
  // The synthetic account of the last account: its name and settlement flag.
  std::string lastSynthetic = "\x01";
  std::string category;
  bool settlement = false;
  bool toldEmpty = false;
  long count = 0;
  kso.setOrder(1);
  xbase::Area::Scan scan(kso);
  for (kso.goTop(); !kso.eof(); kso.skip()) {
    const std::string account = text::trim(kso.raw(konto));
    if (account.empty()) {
      if (!toldEmpty)
        data::alert("W KSO znaleziono puste konto.;Prawdopodobnie wynika to z błędu w bazie FK.;Proszę zweryfikować dane."_cp);
      toldEmpty = true;
      continue;
    }
    if (++count % 500 == 1) progress.show("Zestawienie obrotów i sald: "_cp + account);
    const std::string synthetic = account.substr(0, std::size_t(synt));
    if (synthetic != lastSynthetic) {
      lastSynthetic = synthetic;
      category = synthetic;
      if (plan.seek(Value(synthetic)) && text::trim(plan.get("KONTO").text()) == synthetic) {
        const std::string name = text::trim(plan.get("NAZWA").text());
        if (!name.empty()) category = name;
      }
      settlement = accounts::SPR_KR(1, account);
    }
    Money openWn = kso.money(bown), openMa = kso.money(boma);
    Money periodWn, periodMa, sumWn = openWn, sumMa = openMa;
    for (int p = 1; p <= r.to; ++p) {
      const Money w = kso.money(wn[p]), m = kso.money(ma[p]);
      sumWn += w;
      sumMa += m;
      if (p >= r.from) {
        periodWn += w;
        periodMa += m;
      }
    }
    const Money balance = sumWn - sumMa;
    std::string kind = text::trim(kso.raw(offBalance)) == "T" ? "Pozabilansowe" : "Bilansowe";
    if (settlement) kind += ",Rozliczeniowe";
    const std::string name = text::trim(kso.raw(nazwa));
    const std::string group = account.substr(0, 1);
    const bool ok = d.BeginNode("tns:ZOiS", "typ", "G") && d.value("tns:KodKonta", shown(account)) &&
                    (blankText(jpkText(name)) ? d.value("tns:OpisKonta", shown(account))
                                              : d.text("tns:OpisKonta", name)) &&
                    d.value("tns:TypKonta", kind) && d.text("tns:KodZespolu", group) &&
                    d.text("tns:OpisZespolu", group) && d.text("tns:KodKategorii", synthetic) &&
                    d.text("tns:OpisKategorii", blankText(jpkText(category)) ? synthetic : category) &&
                    d.amount("tns:BilansOtwarciaWinien", openWn) &&
                    d.amount("tns:BilansOtwarciaMa", openMa) &&
                    d.amount("tns:ObrotyWinien", periodWn) &&
                    d.amount("tns:ObrotyMa", periodMa) &&
                    d.amount("tns:ObrotyWinienNarast", sumWn) &&
                    d.amount("tns:ObrotyMaNarast", sumMa) &&
                    d.amount("tns:SaldoWinien", balance > Money() ? balance : Money()) &&
                    d.amount("tns:SaldoMa", balance > Money() ? Money() : -balance) && d.EndNode();
    if (!ok) return false;
  }
  return true;
}

// The postings' fields the two entry sections read, by position.
struct PostingFields {
  explicit PostingFields(xbase::Area& a) {
    Fields at(a);
    mm = at("MM"), journal = at("DZIENNIK"), lp = at("LP"), kolPoz = at("KOL_POZ"), nrdow = at("NRDOW");
    side = at("STR"), konto = at("KONTO"), tresc = at("TRESC"), wartosc = at("WARTOSC"), user = at("NR_UZYTK");
    dataK = at("DATA_K"), dataDow = at("DATA_DOW"), dataOp = at("DATA_OP");
  }
  int mm, journal, lp, kolPoz, nrdow, side, konto, tresc, wartosc, user, dataK, dataDow, dataOp;
};

// The entry's number: journal "/" [calendar month "/"] line number "/"
// sub-position, made in one buffer kept across the postings; the month's text
// is made again only when the month changes.
class EntryNumbers {
 public:
  explicit EntryNumbers(bool monthly) : monthly_(monthly) {}
  const std::string& operator()(xbase::Area& a, const PostingFields& f) {
    n_.assign(a.raw(f.journal));
    n_ += '/';
    if (monthly_) {
      const std::string_view mm = a.raw(f.mm);
      if (mm != mm_) {
        mm_.assign(mm);
        month_ = data::mcnumprawd(data::periodOf(Value(mm_)), false, data::fiscalStart());
      }
      n_ += month_;
      n_ += '/';
    }
    n_ += a.raw(f.lp);
    n_ += '/';
    // The sub-position trimmed and right-aligned in six places (cut to six).
    std::string_view sub = a.raw(f.kolPoz);
    const std::size_t from = sub.find_first_not_of(' ');
    sub = from == std::string_view::npos ? std::string_view() : sub.substr(from, sub.find_last_not_of(' ') - from + 1);
    sub = sub.substr(0, 6);
    n_.append(6 - sub.size(), ' ');
    n_ += sub;
    return n_;
  }

 private:
  bool monthly_;
  std::string n_, mm_ = "\x01", month_;
};

bool monthlyNumbers() { return eval::upper(text::trim(session::globals::text("MEMNUMDZ"))) == "M"; }

// A required text: the value, or "-" when it has nothing to show.
bool requiredText(TJPKDrvr& d, const char* name, std::string_view cp852) {
  return jpkBlank(cp852) ? d.value(name, "-") : d.text(name, cp852);
}

// The fields of the table the walk stepped to.
class FieldsOf {
 public:
  explicit FieldsOf(Postings& p) {
    for (xbase::Area* a : p.tables()) fields_.emplace_back(a, PostingFields(*a));
  }
  const PostingFields& operator()(const xbase::Area& a) const {
    return fields_[0].first == &a ? fields_[0].second : fields_[1].second;
  }

 private:
  std::vector<std::pair<const xbase::Area*, PostingFields>> fields_;
};

// Section Dziennik: the postings by journal, month, line number and
// sub-position, the closed and the open months as one sequence.
bool writeJournal(TJPKDrvr& d, Postings& postings, const JpkRange& r, Progress& progress) {
  xbase::Area& journals = *xbase::workspace().find("RDZN");
  // The journals' names: a handful of rows.
  std::vector<std::pair<std::string, std::string>> names;
  for (journals.goTop(); !journals.eof(); journals.skip()) {
    std::string name = text::trim(journals.get("NAZWAD").text());
    if (!blankText(jpkText(name))) names.emplace_back(journals.get("DZIENNIK").text(), std::move(name));
  }
  std::string unnamed;
  auto nameOf = [&names, &unnamed](std::string_view code) -> const std::string& {
    for (const auto& [c, n] : names)
      if (c == code) return n;
    return unnamed = text::trim(code);
  };
  const FieldsOf fieldsOf(postings);
  EntryNumbers entryNumber(monthlyNumbers());
  const std::string fromMm = data::STRMCFIN(r.from), toMm = data::STRMCFIN(r.to);
  // Each journal's entries of the range: those of earlier and later months
  // are passed over by seeking.
  auto inRange = [&fieldsOf, fromMm, toMm](xbase::Area& a) {
    const PostingFields& f = fieldsOf(a);
    while (!a.eof()) {
      const std::string journal(a.raw(f.journal));
      const std::string_view mm = a.raw(f.mm);
      if (mm < fromMm) a.seek(Value(journal + fromMm), true);
      else if (mm > toMm) a.seek(Value(journal + "\xff\xff"), true);
      else return true;
    }
    return false;
  };
  postings.byJournal();
  data::PostingWalk walk;
  for (xbase::Area* a : postings.tables()) {
    a->goTop();
    walk.add(*a, inRange);
  }
  long count = 0;
  Money sum;
  for (bool first = true; walk.next(first); first = false) {
    xbase::Area& a = walk.area();
    const PostingFields& f = fieldsOf(a);
    const std::string_view journal = a.raw(f.journal);
    if (++count % 1000 == 1) progress.show("Dziennik: zapis " + std::to_string(count));
    // The schema's dates cannot be empty: a date a line lacks is taken from
    // the others, the last day of the entry's month when it has none.
    std::string booked = dateText(a.raw(f.dataK)), docDate = dateText(a.raw(f.dataDow));
    if (docDate.empty()) docDate = booked;
    if (docDate.empty())
      docDate = dateText(lastDay(std::clamp(data::periodOf(Value(std::string(a.raw(f.mm)))), 1, 13)));
    if (booked.empty()) booked = docDate;
    std::string opDate = dateText(a.raw(f.dataOp));
    if (opDate.empty()) opDate = docDate;
    const Money amount = a.money(f.wartosc);
    sum += amount;
    const bool ok = d.BeginNode("tns:Dziennik", "typ", "G") &&
                    d.number("tns:LpZapisuDziennika", count) &&
                    d.text("tns:NrZapisuDziennika", entryNumber(a, f)) &&
                    d.text("tns:OpisDziennika", nameOf(journal)) &&
                    requiredText(d, "tns:NrDowoduKsiegowego", a.raw(f.nrdow)) &&
                    d.value("tns:RodzajDowodu", "PK") && d.value("tns:DataOperacji", opDate) &&
                    d.value("tns:DataDowodu", docDate) &&
                    d.value("tns:DataKsiegowania", booked) &&
                    requiredText(d, "tns:KodOperatora", a.raw(f.user)) &&
                    requiredText(d, "tns:OpisOperacji", a.raw(f.tresc)) &&
                    d.amount("tns:DziennikKwotaOperacji", amount) && d.EndNode();
    if (!ok) return false;
  }
  return d.BeginNode("tns:DziennikCtrl") && d.number("tns:LiczbaWierszyDziennika", count) &&
         d.amount("tns:SumaKwotOperacji", sum) && d.EndNode();
}

// Section KontoZapis: the postings by month, document, position and
// sub-position, from the first month of the range that has entries, the closed
// and the open months as one sequence.
bool writeAccountEntries(TJPKDrvr& d, Postings& postings, const JpkRange& r, AccountsShown& shown,
                         Progress& progress) {
  const FieldsOf fieldsOf(postings);
  EntryNumbers entryNumber(monthlyNumbers());
  const std::string toMm = data::STRMCFIN(r.to);
  postings.byDocument();
  data::PostingWalk walk;
  for (xbase::Area* a : postings.tables()) {
    a->seek(Value(data::STRMCFIN(r.from)), true);
    walk.add(*a, [&fieldsOf, toMm](xbase::Area& t) { return !t.eof() && t.raw(fieldsOf(t).mm) <= toMm; });
  }
  long count = 0;
  Money debits, credits;
  for (bool first = true; walk.next(first); first = false) {
    xbase::Area& a = walk.area();
    const PostingFields& f = fieldsOf(a);
    if (++count % 1000 == 1) progress.show("Zapisy na kontach: zapis " + std::to_string(count));
    const Money amount = a.money(f.wartosc);
    const std::string_view account = shown(a.raw(f.konto));
    const std::string_view tresc = a.raw(f.tresc);
    const bool debit = a.raw(f.side).substr(0, 1) == "W";
    (debit ? debits : credits) += amount;
    bool ok = d.BeginNode("tns:KontoZapis", "typ", "G") && d.number("tns:LpZapisu", count) &&
              d.text("tns:NrZapisu", entryNumber(a, f));
    // An empty description is optional and left out; an empty account takes
    // the schema's default.
    if (debit)
      ok = ok && d.value("tns:KodKontaWinien", account) && d.amount("tns:KwotaWinien", amount) &&
           (jpkBlank(tresc) || d.text("tns:OpisZapisuWinien", tresc)) && d.value("tns:KodKontaMa", "") &&
           d.value("tns:KwotaMa", "0.00");
    else
      ok = ok && d.value("tns:KodKontaWinien", "") && d.value("tns:KwotaWinien", "0.00") &&
           d.value("tns:KodKontaMa", account) && d.amount("tns:KwotaMa", amount) &&
           (jpkBlank(tresc) || d.text("tns:OpisZapisuMa", tresc));
    if (!(ok && d.EndNode())) return false;
  }
  return d.BeginNode("tns:KontoZapisCtrl") && d.number("tns:LiczbaWierszyKontoZapisj", count) &&
         d.amount("tns:SumaWinien", debits) && d.amount("tns:SumaMa", credits) && d.EndNode();
}

}  // namespace

std::string fromMonthProblem(const std::string& from, bool* shown) {
  if (shown) *shown = false;
  const int p = data::MCFIN(text::trim(from));
  if (p < 0) {
    if (shown) *shown = true;
    return {};
  }
  if (p == 0) return data::badMonthMessage();
  if (beyondYear(p, from)) return "Miesiąc początkowy przekracza rok obrachunkowy."_cp;
  return {};
}

std::string toMonthProblem(const std::string& from, const std::string& to) {
  const data::FiscalStart start = data::fiscalStart();
  const int p = data::mcfin(text::trim(to), start);
  if (p < data::mcfin(text::trim(from), start)) return "Miesiąc końcowy nie może być mniejszy niż miesiąc początkowy."_cp;
  if (beyondYear(p, to)) return "Miesiąc końcowy przekracza rok obrachunkowy."_cp;
  if (lastDay(p) > lastSchemaDate()) return "Plik JPK_KR obejmuje daty najpóźniej do 31.12.2030."_cp;
  return {};
}

JpkRange rangeOf(const std::string& from, const std::string& to) {
  const data::FiscalStart start = data::fiscalStart();
  JpkRange r;
  r.from = data::mcfin(text::trim(from), start);
  r.to = data::mcfin(text::trim(to), start);
  r.dataOd = firstDay(r.from);
  r.dataDo = lastDay(r.to);
  return r;
}

bool JPKFK() {
  eval::ProcFrame frame("JPKFK");
  os::ScopeGuard closeAll([] { data::DBCLOSEANY(); });
  if (!data::OPENDEFP() || !data::OPENKSO() || !data::OPENOR() || !data::OPENOM() || !data::OPENRDZN()) return false;
  std::optional<JpkRange> range = askRange();
  if (!range) return false;
  std::optional<Postings> postings;
  try {
    postings.emplace(*xbase::workspace().find("OBRROCZ"), *xbase::workspace().find("OBRMC"));
  } catch (const eval::RuntimeError& e) {
    data::alert("Nie można uporządkować obrotów miesięcy otwartych: "_cp + e.what() +
                ";Plik JPK nie został utworzony."_cp);
    return false;
  }
  // A file without entries is one the schema refuses (Dziennik and KontoZapis
  // must be there): nothing is written.
  if (!anyPosting(*postings, *range)) {
    data::alert("Brak zapisów księgowych w wybranym zakresie miesięcy.;Plik JPK nie został utworzony."_cp);
    return false;
  }
  std::string folder;
  std::unique_ptr<TJPKDrvr> d = TJPKDrvr::Create("KR", range->dataOd, range->dataDo, folder);
  if (!d) return false;
  const std::string shown = d->shownPath();
  bool ok = false;
  int error = 0;
  {
    Progress progress;
    // Accounts named as the printed books name them.
    AccountsShown shown;
    ok = writeBalances(*d, *range, shown, progress) && writeJournal(*d, *postings, *range, progress) &&
         writeAccountEntries(*d, *postings, *range, shown, progress) && d->Destroy();
    error = d->error();
    d.reset();  // a file not put in place goes with its writer
  }
  if (!ok) {
    reportWriteFailure(shown, error);
    return false;
  }
  data::alert("Koniec generowania JPK");
  return true;
}

}  // namespace zux::statutory
