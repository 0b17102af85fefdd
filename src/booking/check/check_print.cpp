// The fault list's printout: its lines composed from the list's records.
#include <algorithm>

#include "booking/check/check.hpp"
#include "booking/packages/folders.hpp"
#include "booking/packages/package.hpp"
#include "booking/values.hpp"
#include "data/areas.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "output/nodata.hpp"
#include "output/nprint.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "registers/form.hpp"
#include "ui/alert.hpp"

namespace zux::booking {

using namespace zux::literals;
using eval::Value;

namespace {

using values::amountPicture;
using values::flag;
using values::textOf;

// Padded to the column's width; a longer text is kept whole.
std::string fit(const std::string& s, int width) {
  return int(s.size()) >= width ? s : s + std::string(std::size_t(width) - s.size(), ' ');
}

}  // namespace

std::vector<FaultRow> faultRows(xbase::Area& b) {
  std::vector<FaultRow> rows;
  uint32_t rec = b.recno();
  int order = b.order();
  // The second order is used if the list has one, else stored order. The printout for several
  // packages starts a heading whenever the folder changes, so the row order decides how many
  // headings appear.
  b.setOrder(b.orderCount() >= 2 ? 2 : 0);
  for (b.goTop(); !b.eof(); b.skip()) {
    FaultRow r;
    r.path = textOf(b.get("PATH"));
    r.id = textOf(b.get("ID_PACZ"));
    r.nrdow = textOf(b.get("NRDOW"));
    r.konto = textOf(b.get("KONTO"));
    r.dziennik = textOf(b.get("DZIENNIK"));
    r.dataDd = textOf(b.get("DATA_DD"));
    r.pozos = textOf(b.get("POZOS"));
    Value n = b.get("NR_POZ");
    r.nrPoz = n.isNumber() ? int(n.number()) : 0;
    r.wn = b.money("WARTOSCWN");
    r.ma = b.money("WARTOSCMA");
    rows.push_back(std::move(r));
  }
  // An open list may be in use by the caller, so its order and record are put back.
  b.setOrder(order);
  b.goTo(rec);
  return rows;
}

// Reads the list that is open, whatever folder was given; otherwise it opens the folder's list for
// the call and closes it again. When none can be opened the result is empty, which the printing
// reports as no data.
std::vector<FaultRow> faultRows(const std::string& folder) {
  std::vector<FaultRow> rows;
  data::SavedArea caller = data::SAREA();
  if (xbase::Area* open = xbase::workspace().find("BLPOL")) {
    rows = faultRows(*open);
  } else if (data::OPENBLPOL(false, folder)) {
    if (xbase::Area* b = xbase::workspace().find("BLPOL")) {
      rows = faultRows(*b);
      xbase::workspace().close(b->number());
    }
  }
  data::RAREA(caller);
  return rows;
}

// The first five lines are always title, month, rule, column heads and rule. writeFaultList takes
// them by index, so a line added or removed among them must be changed there too.
std::vector<std::string> faultListLines(const std::vector<FaultRow>& rows, bool multi, const std::string& month,
                                        const std::string& id) {
  const std::string picture = amountPicture();
  // The lower limits 5 and 12 are the lengths of the column heads, which would otherwise be wider
  // than their columns.
  const int wD = std::max(data::dlD(), 5);
  const int wK = std::max(data::dlK() + 5, 12);
  // The amount width is measured by formatting a zero with the picture in use. With widths 5, 12
  // and 17 the whole line is 5 + 1 + 12 + 3 * 18 = 72 characters.
  const int wW = int(eval::transform(Value(0.0, 17, 2), picture).size());
  const int width = wD + 1 + wK + 3 * (1 + wW);
  const std::string rule(std::size_t(width), '-');
  auto amount = [&](Money m) { return eval::transform(Value(m.number(), 17, 2), picture); };
  std::vector<std::string> out;
  out.push_back("WYKAZ BŁĘDNYCH POLECEŃ KSIĘGOWANIA"_cp);
  out.push_back("MIESIĄC: "_cp + month + (multi ? std::string() : " ID. PACZKI: " + id));
  out.push_back(rule);
  out.push_back(text::padRight("Dowód"_cp, wD) + " " + text::padRight("Nr poz/Konto", wK) + " " +
                text::padLeft("Obroty Wn", wW) + " " + text::padLeft("Obroty Ma", wW) + " " +
                text::padLeft("Różnica"_cp, wW));
  out.push_back(rule);
  if (rows.empty()) {
    out.push_back("Brak danych do wydruku");
    return out;
  }
  std::string group;
  bool first = true;
  for (const FaultRow& r : rows) {
    // The test of first gives the opening package its heading even when its folder text is empty
    // and so equal to the initial group.
    if (multi && (first || r.path != group)) {
      out.push_back(rule);
      out.push_back("Paczka z folderu: " + text::trim(r.path) + " Ident.: " + text::trim(r.id));
      group = r.path;
    }
    first = false;
    std::string nr = fit(r.nrdow, wD);
    // An unbalanced document has no message text; its three amount columns take that place. Debit
    // 100 and credit 80 show a difference of 20.
    if (r.konto == "***" || text::trim(r.konto) == "***") {
      out.push_back(nr + " " + text::padRight("Niepr. dowód"_cp, wK) + " " + amount(r.wn) + " " + amount(r.ma) + " " +
                    amount(r.wn - r.ma));
      continue;
    }
    std::string pos = std::to_string(r.nrPoz);
    // The account-symbol fault is the one with no kind of its own.
    bool accountFault = text::trim(r.pozos).empty() && text::trim(r.dataDd).empty() && text::trim(r.dziennik).empty();
    // The account is joined to the position where it helps to find the fault: position 3 gives
    // "3/" and the account. For kind "2" the value shown after blanks is the KONTO4 that was
    // recorded.
    if (r.pozos == "1" || r.pozos == "7" || accountFault) pos += "/" + text::trim(r.konto);
    else if (r.pozos == "2") pos += "   " + text::trim(r.konto);
    out.push_back(nr + " " + fit(pos, wK) + " " + faultText(r.pozos, r.dataDd, r.dziennik));
  }
  out.push_back(rule);
  return out;
}

namespace {

// The package's month as year/month: its fiscal month, else the book month.
std::string packageMonth() {
  // An empty or non-text value falls back to the book month, and a number below 1 is taken as the
  // first period.
  auto v = eval::varValue("PACZ_MCKS");
  std::string mcks = v && v->isText() ? text::trim(v->text()) : std::string();
  if (mcks.empty()) mcks = data::memmm();
  int period = std::atoi(mcks.c_str());
  return data::mcnumprawd(period < 1 ? 1 : period, true, data::fiscalStart());
}

// The fault list through the page-strip writer: the title and the month in the
// header box, the column heads on every page, a line per fault. The number of
// faults printed.
double writeFaultList(const std::vector<FaultRow>& rows, bool multi) {
  // Returning 0 without starting a printout is what makes printFaultRows tell the user there is no
  // data.
  if (rows.empty()) return 0;
  std::vector<std::string> lines = faultListLines(rows, multi, packageMonth(), packageId());
  // Title, month, rule, heads, rule, then the body with its closing rule.
  auto w = output::NPRINTNEW([](output::NPRINT& w, const Value& item) {
    if (!item.isNil()) w.ADDLINE(item);
  });
  w->NAME = "Wydruk błędnych poleceń księgowania"_cp;
  w->RHEADER(lines[0], 1).RHEADER(lines[1], 2);
  // Indexes 2 to 4 are the rule, the heads and the second rule, set as page heads; the body starts
  // at index 5.
  for (std::size_t i = 2; i < 5; ++i) w->ADDPHEADER(lines[i]);
  std::vector<Value> body;
  for (std::size_t i = 5; i < lines.size(); ++i) body.emplace_back(lines[i]);
  w->AREXECUTE(body);
  // Faults are counted, not printed lines: headings and rules are left out.
  return double(rows.size());
}

}  // namespace

double DRUKBD(bool preview, bool multi) {
  return printFaultList(folderText(currentFolder()), preview, multi);
}

double printFaultList(const std::string& folder, bool preview, bool multi) {
  return printFaultRows(faultRows(folder), preview, multi);
}

double printFaultRows(const std::vector<FaultRow>& rows, bool preview, bool multi) {
  // The block holds its own copy of the rows, so it doesn't depend on the fault list still being
  // open when CALLPRINT runs it.
  Value body(eval::makeBlock([rows, multi](eval::Args&) { return Value(writeFaultList(rows, multi)); }));
  double n = registers::CALLPRINT(body, preview, Value());
  if (n == 0) output::tellNoData();
  return n;
}

}  // namespace zux::booking
