// The form check of a package and the full check around it: every document and
// line tested for what posting needs, every document's balance, the cost balance
// and the control sum; the faults written to the package's fault list.
#include <array>
#include <map>
#include <set>
#include <unordered_map>

#include "booking/check/check.hpp"
#include "booking/packages/package.hpp"
#include "booking/values.hpp"
#include "data/areas.hpp"
#include "data/by_name.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "fintools/balances.hpp"
#include "fintools/forms.hpp"
#include "output/dispatcher.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "ui/support.hpp"

namespace zux::booking {

using namespace zux::literals;
using eval::Value;

namespace {

using values::amountPicture;
using values::flag;
using values::textOf;

// A total above this many grosze (10^14 zloty) is an overflow of the document.
constexpr int64_t kOverflow = int64_t(100000000000000) * 100;

// One line of the package as the check reads it; dates as their stored text
// "yyyymmdd" ("" when empty).
struct Line {
  // In str "W" means debit and anything else is summed as credit. A rodzPoz of "K" asks for the
  // test of konto4 when konto is a cost account.
  std::string nrdow, konto, konto4, dziennik, str, rodzPoz;
  bool noText = false;  // TRESC blank
  Money amount;
  std::string dataK, dataDow;
  // Zero in either is a fault of the line, kinds "3" and "4".
  int nrPoz = 0, kolPoz = 0;
};

// The fields of the lines table by position, looked up once; a line is read
// from the record's bytes in one go.
class LineReader {
 public:
  explicit LineReader(xbase::Area& a) : a_(a) {
    // A position of 0 stands for a field the table lacks: raw() then yields an empty view and the
    // amount becomes zero.
    for (std::size_t i = 0; i < kNames.size(); ++i) pos_[i] = a.fieldPos(kNames[i]);
  }
  // Into the line read before: its texts keep their room.
  void read(Line& l) {
    // The indexes here follow the order of kNames, so a name added or moved there must be matched
    // here and in the size of pos_.
    l.nrdow.assign(raw(0));
    l.konto.assign(raw(1));
    l.konto4.assign(raw(2));
    l.dziennik.assign(raw(3));
    l.str.assign(raw(4));
    // An empty view has no non-blank character either, so it counts as blank text.
    l.noText = raw(5).find_first_not_of(' ') == std::string_view::npos;
    l.rodzPoz.assign(raw(6));
    l.amount = pos_[7] ? a_.money(pos_[7]) : Money();
    l.dataK = values::rawDate(raw(8));
    l.dataDow = values::rawDate(raw(9));
    l.nrPoz = values::rawNumber(raw(10));
    l.kolPoz = values::rawNumber(raw(11));
  }

 private:
  static constexpr std::array<const char*, 12> kNames = {"NRDOW",    "KONTO",  "KONTO4",  "DZIENNIK",
                                                         "STR",      "TRESC",  "RODZ_POZ", "WARTOSC",
                                                         "DATA_K",   "DATA_DOW", "NR_POZ", "KOL_POZ"};
  std::string_view raw(std::size_t i) { return pos_[i] ? a_.raw(pos_[i]) : std::string_view(); }
  xbase::Area& a_;
  std::array<int, 12> pos_{};
};

// Whether the text is `width` digits (blanks or anything else refused).
bool digits(const std::string& s, int width) {
  // Trailing blanks after the digits are accepted. With width 3, "401  " passes, while "40 " and
  // "4010" fail; a width of zero or less refuses everything.
  if (width <= 0 || int(s.size()) < width) return false;
  for (int i = 0; i < width; ++i)
    if (s[std::size_t(i)] < '0' || s[std::size_t(i)] > '9') return false;
  for (std::size_t i = std::size_t(width); i < s.size(); ++i)
    if (s[i] != ' ') return false;
  return true;
}

// The fault list being written: one record per fault, each with the folder
// and the package identifier.
class FaultList {
 public:
  // The package identifier is read once here, so the records written through one FaultList carry
  // the same one.
  FaultList(xbase::Area& a, std::string folder) : a_(a), folder_(std::move(folder)), id_(packageId()) {}
  // A caller fills in just the fields that describe its fault. Which of them are filled is what
  // later selects the message in faultText.
  struct Fault {
    std::string nrdow, konto, dziennik, dataDd, pozos;
    int nrPoz = 0;
    Money wn, ma;
  };
  bool add(const Fault& f) {
    // The new record goes to the selected area, so the fault list is selected for the append and
    // the former selection is put back at the end; the caller is in the middle of walking the
    // lines table.
    int selected = xbase::workspace().select(a_.number());
    bool ok = data::ADDREC(false);
    if (ok) {
      a_.put("NRDOW", Value(f.nrdow));
      a_.put("KONTO", Value(f.konto));
      a_.put("DZIENNIK", Value(f.dziennik));
      a_.put("NR_POZ", Value(double(f.nrPoz)));
      a_.put("DATA_DD", Value(f.dataDd));
      a_.put("POZOS", Value(f.pozos));
      a_.put("WARTOSCWN", Value(f.wn.number()));
      a_.put("WARTOSCMA", Value(f.ma.number()));
      a_.put("PATH", Value(folder_));
      a_.put("ID_PACZ", Value(id_));
      a_.commit();
      a_.unlock();
      ++count_;
      // Only document dates are asked about one by one when posting; a
      // booking date at fault ("1", "3") stops the package.
      if (f.dataDd != "2" && f.dataDd != "4") onlyDates_ = false;
    }
    xbase::workspace().select(selected);
    return ok;
  }
  int count() const { return count_; }
  // True also for an empty list, so it says something only when count() is above zero. One line
  // fault such as kind "1" in POZOS leaves dataDd empty and turns it false.
  bool onlyDates() const { return onlyDates_; }

 private:
  xbase::Area& a_;
  std::string folder_, id_;
  int count_ = 0;
  bool onlyDates_ = true;
};

// The journal codes of the journals table (opened for the call when closed).
std::set<std::string> journalCodes() {
  std::set<std::string> codes;
  data::SavedArea caller = data::SAREA();
  xbase::Area* j = xbase::workspace().find("RDZN");
  bool opened = false;
  if (!j && data::OPENRDZN()) {
    opened = true;
    j = xbase::workspace().find("RDZN");
  }
  // When the table can't be opened the set stays empty, and the check then accepts no line's
  // journal. A table that was already open is left open.
  if (j) {
    int pos = j->fieldPos("DZIENNIK");
    xbase::Area::Scan scan(*j);
    for (j->goTop(); !j->eof(); j->skip())
      if (!j->deleted()) codes.insert(textOf(j->get(pos)));
    if (opened) xbase::workspace().close(j->number());
  }
  data::RAREA(caller);
  return codes;
}

// Opens the fault list anew (an open one is emptied and reused).
xbase::Area* freshFaultList(const std::string& folder) {
  // The open list is kept and emptied under a file lock; without the lock the result is null and
  // the check doesn't start.
  if (xbase::Area* open = xbase::workspace().find("BLPOL")) {
    data::SavedArea caller = data::SAREA();
    xbase::workspace().select(open->number());
    bool ok = data::LOCKFILE(false);
    if (ok) {
      open->zap();
      open->unlock();
    }
    data::RAREA(caller);
    return ok ? open : nullptr;
  }
  data::SavedArea caller = data::SAREA();
  // Each step runs only after the one before succeeded: the old file removed, the new one created,
  // then opened.
  bool ok = data::DEL_BLPOL(folder) && data::CREATE_BLPOL(folder) && data::OPENBLPOL(false, folder);
  data::RAREA(caller);
  return ok ? xbase::workspace().find("BLPOL") : nullptr;
}

// The table is closed before its file is removed. With remove false the file stays, so the faults
// can still be read from it later.
void closeFaultList(const std::string& folder, bool remove) {
  if (xbase::Area* b = xbase::workspace().find("BLPOL")) xbase::workspace().close(b->number());
  if (remove) data::DEL_BLPOL(folder);
}

// The fault list offered to the output dispatcher, printed and previewed by its
// printout.
void offerFaultList(const std::string& folder) {
  // The two blocks are handed over as variables found by name, and they last as long as this
  // scope, which covers the dispatcher call. Each block holds its own copy of the folder.
  eval::PrivateScope contract;
  contract.declare("CZYM_DRUK", Value(eval::makeBlock([folder](eval::Args&) { return Value(printFaultList(folder, false, false)); })));
  contract.declare("CZYM_PRZEG", Value(eval::makeBlock([folder](eval::Args&) { return Value(printFaultList(folder, true, false)); })));
  contract.declare("NT", Value(""));
  output::WYDRUK(Value(), {}, Value());
}

}  // namespace

bool OffBalance::operator()(const std::string& konto) {
  // The answer is kept per account, so the chart is searched once for each account however many
  // lines use it. A change to the chart during the life of this object goes unnoticed.
  auto it = known_.find(konto);
  if (it != known_.end()) return it->second;
  bool off = false;
  bool inChart = false;
  // The search needs an index, so a table without one is passed over and data::POZABILANS decides,
  // as it does for an account not found. The table's order and record are put back afterwards.
  if (xbase::Area* kso = xbase::workspace().find("KSO"); kso && kso->orderCount() > 0) {
    data::SavedArea caller = data::SAREA();
    uint32_t rec = kso->recno();
    int order = kso->order();
    kso->setOrder(1);
    if (kso->seek(Value(konto))) {
      inChart = true;
      off = textOf(kso->get("POZABILANS")) == "T";
    }
    kso->setOrder(order);
    kso->goTo(rec);
    data::RAREA(caller);
  }
  if (!inChart) off = data::POZABILANS(konto);
  known_.emplace(konto, off);
  return off;
}

std::string faultText(const std::string& pozos, const std::string& dataDd, const std::string& dziennik) {
  static const std::string kDates[] = {"Nieprawidłowa data księgowania"_cp, "Nieprawidłowa data dowodu"_cp,
                                       "Nieprawidłowe daty księg. i dowodu"_cp,
                                       "W ramach dowodu występują różne daty dowodu"_cp};
  static const std::string kLines[] = {"Wartość powinna być różna od zera!"_cp,
                                       "Nieprawidłowe konto 4!"_cp,
                                       "Nieprawidłowy numer pozycji!"_cp,
                                       "Zła kolumna pozycji-zaktualizuj/skasuj pozycję!"_cp,
                                       "Nieprawidł.rodzaj poz.-sprawdź algorytm PK!"_cp,
                                       "Dowód o tym numerze jest już zaksięgowany."_cp,
                                       "Puste pole Treść."_cp};
  // The date kind is tested first because date faults are also written with "0" in POZOS. A record
  // with dataDd "2" and pozos "0" gives kDates[1], the wrong document date, and not the missing
  // document number.
  if (dataDd.size() == 1 && dataDd[0] >= '1' && dataDd[0] <= '4') return kDates[dataDd[0] - '1'];
  if (pozos == "0") return "Brak numeru dowodu!";
  if (pozos.size() == 1 && pozos[0] >= '1' && pozos[0] <= '7') return kLines[pozos[0] - '1'];
  if (dziennik == "***") return "Nieprawidłowy dziennik"_cp;
  if (dziennik == "  *") return "Nieprawidł.dziennik-zaktualizuj nagł.dok.-Ctrl+F9"_cp;
  // The account fault has no kind of its own: it is what remains when dates, position kind and
  // journal mark say nothing.
  return "Nieprawidłowy symbol konta"_cp;
}

// The return value tells whether the check ran to its end, and passed tells whether the package
// may go on. A false return means no lines table, no lines, no fault list, or a user who chose to
// stop.
bool FKSPRPK(bool& passed, const std::string& folder, bool recreate, Money& packageSum, CheckTotals& totals,
             const std::string& month, bool deleteList, bool interactive) {
  passed = false;
  xbase::Area* lines = xbase::workspace().find("PACZKA");
  if (!lines) {
    if (interactive) data::alert("Brak dostępu do zbioru PACZKA.DBF"_cp);
    return false;
  }
  data::SavedArea caller = data::SAREA();
  xbase::workspace().select(lines->number());
  uint32_t startRec = lines->recno();
  int startOrder = lines->order();
  // A document ends where NRDOW changes, so the walk depends on this order keeping the lines of
  // one document together. The order and the record found on entry are restored on the way out.
  lines->setOrder(1);
  lines->goTop();
  if (lines->eof()) {
    if (interactive) data::alert("Brak transakcji w paczce  POLECEN KSIEGOWANIA.");
    lines->setOrder(startOrder);
    data::RAREA(caller);
    return false;
  }
  xbase::Area* list = nullptr;
  if (recreate) {
    if (interactive) data::uiCmt("Trwa kontrola paczki");
    list = freshFaultList(folder);
  } else {
    // Without recreate the list must already be open; its earlier records stay, and they are not
    // in the count kept by the new FaultList.
    list = xbase::workspace().find("BLPOL");
  }
  if (!list) {
    if (interactive) data::alert("Brak dostępu do zbioru roboczego"_cp);
    lines->setOrder(startOrder);
    lines->goTo(startRec);
    data::RAREA(caller);
    return false;
  }
  FaultList faults(*list, folder);
  std::set<std::string> journals = journalCodes();
  OffBalance offBalance;
  const int dlK = data::dlK();
  const bool archive = data::fkarchiwum();
  // An archive expects documents dated in December whatever month was passed; otherwise the text
  // is taken as a number, so "07" gives 7.
  const int wantMonth = archive ? 12 : std::atoi(month.c_str());
  // Booking dates as stored, "yyyymmdd": the fiscal year's first and last day.
  const data::FiscalDays year = data::fiscalYearDays(data::fiscalStart());
  // Texts of the form yyyymmdd sort in date order, so the range test further down can compare them
  // as strings.
  const std::string yearFirst = eval::dtos(year.first), yearLast = eval::dtos(year.last);
  const bool zeroAllowed = flag("MEMDEKR0");
  const bool emptyTextAllowed = flag("MEMEMPTRE");
  totals = {};

  // One pass forward: on a shared table the records come a buffer at a time.
  xbase::Area::Scan scan(*lines);
  LineReader reader(*lines);
  // A line with a blank KONTO4 borrows it from the line three places back, hence exactly three are
  // kept.
  std::array<std::string, 3> lastKonto4;  // KONTO4 of the three records before, oldest first
  int seen = 0;
  Line line;
  reader.read(line);
  // Whether an account is a cost one, asked of the plan once per account.
  std::unordered_map<std::string, bool> costAccount;
  // The map saves asking data::KONTOKOSZT again for each line of the same account.
  auto isCost = [&](const std::string& konto) {
    auto it = costAccount.find(konto);
    return it != costAccount.end() ? it->second : costAccount.emplace(konto, data::KONTOKOSZT(konto)).first->second;
  };
  while (!lines->eof()) {
    // One document: the lines with this NRDOW.
    const std::string nrdow = line.nrdow;
    // A copy, since reading the next record overwrites line.
    const std::string firstDataDow = line.dataDow;
    Money docWn, docMa;
    // These keep one mistake from being reported again on every line: headerFault holds back the
    // date faults, and starFault the repeated journal faults as well.
    bool headerFault = false, starFault = false;
    using F = FaultList::Fault;
    if (text::trim(nrdow).empty()) {
      faults.add(F{.nrdow = "", .konto = line.konto, .pozos = "0", .nrPoz = line.nrPoz});
      headerFault = true;
    }
    // Characters five and six are the month: "20240715" gives 7. An empty date gives 0.
    int m = firstDataDow.empty() ? 0 : std::atoi(firstDataDow.substr(4, 2).c_str());
    if (m != wantMonth) {
      faults.add(F{.nrdow = nrdow, .dataDd = "2", .pozos = "0", .nrPoz = line.nrPoz});
      headerFault = true;
    }
    bool firstLine = true;
    while (!lines->eof() && line.nrdow == nrdow) {
      if (!digits(line.konto, dlK)) {
        std::string k = text::trim(line.konto);
        // A short symbol is filled up with stars to the account width, so the missing places show
        // in the printout: "40" with a width of 7 is recorded as "40*****".
        if (int(k.size()) < dlK) k += std::string(std::size_t(dlK) - k.size(), '*');
        faults.add(F{.nrdow = nrdow, .konto = k, .nrPoz = line.nrPoz});
      }
      // Compared with the document's first line and not with the line before, so each line that
      // departs from the first gets its own record.
      if (line.dataDow != firstDataDow)
        faults.add(F{.nrdow = nrdow, .dataDd = "4", .pozos = "0", .nrPoz = line.nrPoz});
      if (text::trim(line.dziennik).empty() || !journals.count(line.dziennik)) {
        // A bad journal on the first line of a document with a sound header is recorded once as
        // "***", and later ones are silent. If the first line is good and the third and fifth are
        // bad, those two get "  *" each.
        if (firstLine && !headerFault) {
          faults.add(F{.nrdow = nrdow, .dziennik = "***", .nrPoz = line.nrPoz});
          starFault = true;
        } else if (!starFault) {
          faults.add(F{.nrdow = nrdow, .dziennik = "  *", .nrPoz = line.nrPoz});
        }
      }
      // A booking date outside the fiscal year is as wrong as none.
      const bool badDataK = line.dataK.empty() || line.dataK < yearFirst || line.dataK > yearLast;
      // At most one such record per document, because headerFault is set right after it. Kind "1"
      // is the booking date, "2" the document date, "3" both.
      if ((badDataK || line.dataDow.empty()) && !headerFault && !starFault) {
        const char* kind = badDataK && line.dataDow.empty() ? "3" : badDataK ? "1" : "2";
        faults.add(F{.nrdow = nrdow, .dataDd = kind, .pozos = "0", .nrPoz = line.nrPoz});
        headerFault = true;
      }
      auto lineFault = [&](const char* kind, const std::string& konto) {
        faults.add(F{.nrdow = nrdow, .konto = konto, .pozos = kind, .nrPoz = line.nrPoz});
      };
      if (line.amount.zero() && !zeroAllowed) lineFault("1", line.konto);
      if (line.noText && !emptyTextAllowed) lineFault("7", line.konto);
      // For a cost account the KONTO4 must be a full-width number beginning with 4.
      if (line.rodzPoz == "K" && isCost(line.konto)) {
        const std::string* k4 = &line.konto4;
        bool ok = true;
        if (text::trim(line.konto4).empty()) {
          // Before the fourth line of the package there is nothing to borrow. On the fourth line
          // seen is 3 and lastKonto4[0] holds the first line's account.
          if (seen < 3) ok = false;
          else k4 = &lastKonto4[0];
        }
        if (ok) ok = digits(*k4, dlK) && (*k4)[0] == '4';
        // The line's own KONTO4 is recorded, even when the one tested was borrowed.
        if (!ok) lineFault("2", line.konto4);
      }
      if (line.nrPoz == 0) lineFault("3", line.konto);
      if (line.kolPoz == 0) lineFault("4", line.konto);
      if (line.rodzPoz != " " && line.rodzPoz != "" && line.rodzPoz != "K") lineFault("5", line.konto);
      bool debit = line.str == "W";
      // Off-balance amounts go straight to their own totals, so they don't affect whether the
      // document balances.
      if (offBalance(line.konto)) (debit ? totals.offWn : totals.offMa) += line.amount;
      else (debit ? docWn : docMa) += line.amount;

      // The window moves on by swapping, which reuses the strings' memory. It must happen before
      // the next read, while line still holds the present record.
      lastKonto4[0].swap(lastKonto4[1]);
      lastKonto4[1].swap(lastKonto4[2]);
      lastKonto4[2] = line.konto4;
      ++seen;
      firstLine = false;
      lines->skip();
      // At the end of the table line keeps the last record's values, so it is the eof test that
      // closes the last document.
      if (!lines->eof()) reader.read(line);
    }
    // The account "***" marks the record as an unbalanced document, which the printout shows with
    // its amounts. Sums beyond the limit are written as zeros.
    if (docWn != docMa) {
      bool over = docWn.grosze() > kOverflow || docMa.grosze() > kOverflow || docWn.grosze() < -kOverflow ||
                  docMa.grosze() < -kOverflow;
      if (over && interactive) data::uiComment("Uwaga.Przepełnienie w dok. "_cp + nrdow);
      faults.add(F{.nrdow = nrdow, .konto = "***", .wn = over ? Money() : docWn, .ma = over ? Money() : docMa});
    }
    totals.wn += docWn;
    totals.ma += docMa;
  }
  // The debit total without off-balance amounts; the caller compares it with the control sum.
  packageSum = totals.wn;
  lines->setOrder(startOrder);
  lines->goTo(startRec);
  data::RAREA(caller);

  if (faults.count() == 0) {
    closeFaultList(folder, deleteList);
    passed = true;
  } else {
    if (interactive) {
      data::warning("W paczce występują niezbilansowane PK lub błędnie podane konta."_cp);
      offerFaultList(folder);
      // An answer other than the first button ends the check with both results false, which the
      // caller takes as a refusal.
      if (data::alert("Kontynuacja kontroli paczki ?", {"TAK", "NIE"}) != 1) {
        closeFaultList(folder, deleteList);
        passed = false;
        return false;
      }
    }
    // Faults limited to document dates let the package pass, since those are asked about when
    // posting. Without interaction this is reached directly.
    passed = faults.onlyDates();
    closeFaultList(folder, deleteList);
  }
  // A last test over the whole package. Two documents off by +10 and -10 cancel out here, but each
  // already has its own fault record.
  if (totals.wn != totals.ma) {
    passed = false;
    if (interactive) data::alert("Paczka nie jest poprawna.");
  }
  return true;
}

}  // namespace zux::booking
