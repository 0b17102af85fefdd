/*
 * Turns the results of the closes and checks into reports and screen windows. Amounts become
 * fixed-width text first, that text is joined into lines or rows of cells, and these go to the
 * page-strip or grouped writer for print, or to a framed box or browse list for the screen. The
 * print functions return a count, and offerOutput and previewPrintout take a count of 0 to mean
 * there was no data. Nothing is kept between calls, but the look of amounts depends on the
 * session's reporting hooks.
 */
#include "booking/closes/close_print.hpp"

#include <algorithm>

#include "data/account_code.hpp"
#include "data/frontend.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "output/dispatcher.hpp"
#include "output/myprint.hpp"
#include "output/nodata.hpp"
#include "output/nprint.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "registers/form.hpp"
#include "session/reporting.hpp"
#include "ui/browse.hpp"
#include "ui/frame.hpp"

namespace zux::booking {

using namespace zux::literals;
using eval::Args;
using eval::Value;
using xbase::Money;

namespace {

// An amount in the reports' standard picture (N2STR), trimmed.
std::string amountText(Money m) {
  // The hook is optional; without it the amount's own 17-wide text is used. Both are trimmed, so
  // callers do the column padding.
  if (session::reporting().amountText) return text::trim(session::reporting().amountText(m.number()));
  return text::trim(m.text(17));
}
// An amount in the picture of the given width (UST_PICT), right-aligned in it.
std::string amountIn(Money m, int width) {
  std::string t;
  // With no hook the picture is empty and the amount falls through to amountText.
  const std::string picture = session::reporting().moneyPicture ? session::reporting().moneyPicture(width) : "";
  // A picture of whole units keeps the grosze an amount has (the standard
  // picture prints them then): the figure stays the journal's.
  if (!picture.empty() && (picture.find('.') != std::string::npos || m.grosze() % 100 == 0))
    t = text::trim(eval::transform(Value(m.number()), picture));
  else t = amountText(m);
  return text::padLeft(t, width);
}

// A page-strip report of lines: the title box, the page header on every page.
double stripReport(const std::string& name, const std::vector<std::string>& titles,
                   const std::vector<std::string>& pageHeader, const std::vector<std::string>& lines,
                   const std::string& endLine = {}) {
  // The callback prints text items only; stripReport hands over nothing else.
  output::NPRINT writer([](output::NPRINT& w, const Value& item) {
    if (item.isText()) w.ADDLINE(item);
  });
  writer.NAME = name;
  // Titles are numbered from 1 and those past the third are ignored. An empty title is still
  // passed on, so a later one keeps its number.
  for (std::size_t i = 0; i < titles.size() && i < 3; ++i) writer.RHEADER(titles[i], int(i) + 1);
  for (const std::string& h : pageHeader) writer.ADDPHEADER(h);
  if (!endLine.empty()) writer.ADDRFOOTER(endLine);
  std::vector<Value> items;
  items.reserve(lines.size());
  for (const std::string& l : lines) items.emplace_back(l);
  writer.AREXECUTE(items);
  // Counts the lines handed over, totals and verdicts included. A report that adds such fixed
  // lines never returns 0.
  return double(lines.size());
}

// Columns of 11, 20, 20 and 20 characters; the heading in printYearSums repeats these widths and
// must change with them. The balance is Ma less Wn: Wn 100 and Ma 250 give 150, the reverse gives
// -150.
std::string monthLine(const std::string& label, Money wn, Money ma) {
  return text::padRight(label, 11) + text::padLeft(amountText(wn), 20) + text::padLeft(amountText(ma), 20) +
         text::padLeft(amountText(ma - wn), 20);
}

}  // namespace

double DR_RAPORT(const std::vector<std::string>& lines, const std::string& name, const std::string& title1,
                 const std::string& title2, const std::string& title3, const std::string& endLine) {
  return stripReport(name, {title1, title2, title3}, {}, lines, endLine);
}

// Hands the report to WYDRUK through three private variables, so the scope has to stay alive until
// that call returns. The blocks hold their own copies of the two callbacks.
void offerOutput(const std::string& name, const std::function<void()>& preview, const std::function<double()>& print) {
  eval::PrivateScope contract;
  contract.declare("CZYM_DRUK", Value(eval::makeBlock([print](Args&) {
                     double n = print();
                     if (n == 0) output::tellNoData();
                     return Value(n);
                   })));
  // A preview has no count of its own, so the block answers with a fixed 1.
  contract.declare("CZYM_PRZEG", Value(eval::makeBlock([preview](Args&) {
                     preview();
                     return Value(1.0);
                   })));
  contract.declare("NT", Value(name));
  output::WYDRUK(Value(), {}, Value());
}

void previewPrintout(const std::function<double()>& print) {
  double n = registers::CALLPRINT(Value(eval::makeBlock([print](Args&) { return Value(print()); })), true, Value());
  if (n == 0) output::tellNoData();
}

void previewBox(const std::vector<std::string>& lines) {
  std::size_t width = 0;
  for (const std::string& l : lines) width = std::max(width, l.size());
  const int maxR = console::maxRow(), maxC = console::maxCol();
  // Two cells for the frame and one blank on each side make the width + 4, the frame rows make the
  // height + 2. Both are capped at the screen: 18 lines on 25 rows give a height of 20 and a top
  // row of (25 - 20) / 2 = 2.
  const int w = std::min(int(width) + 4, maxC + 1), h = std::min(int(lines.size()) + 2, maxR + 1);
  const int top = std::max(0, (maxR + 1 - h) / 2), left = std::max(0, (maxC + 1 - w) / 2);
  // Has to come before the window is drawn, and the restore after the key uses the same corners.
  const std::string saved = console::saveScreen(top, left, top + h - 1, left + w - 1);
  ui::WINDOW(top, left, top + h - 1, left + w - 1, Value(), std::nullopt);
  // The height is at most the line count + 2, so the index stays inside the lines. Text too long
  // for the box is cut.
  for (int i = 0; i < h - 2; ++i) console::say(top + 1 + i, left + 2, lines[std::size_t(i)].substr(0, std::size_t(w - 4)));
  console::inkeyWait(0);
  console::restScreen(top, left, top + h - 1, left + w - 1, saved);
}

void previewList(const std::string& title, const std::vector<std::string>& headings,
                 const std::vector<std::vector<std::string>>& rows, int start) {
  // Besides having nothing to show, an empty list would give the clamp below an upper bound of 0
  // under its lower bound of 1, which is undefined.
  if (rows.empty()) return;
  std::vector<Value> cols;
  // Each column pairs its heading with the 1-based number of its cell, as text.
  for (std::size_t i = 0; i < headings.size(); ++i)
    cols.push_back(Value::array({Value(headings[i]), Value(std::to_string(i + 1))}));
  std::vector<Value> items;
  for (const std::vector<std::string>& r : rows) {
    std::vector<Value> cells;
    // The headings set the cell count: a short row is filled with empty cells, surplus cells are
    // dropped.
    for (std::size_t i = 0; i < headings.size(); ++i) cells.emplace_back(i < r.size() ? r[i] : std::string());
    items.push_back(Value::array(std::move(cells)));
  }
  Value aRows = Value::array(std::move(items));
  // The start row goes in the fifth place, kept within the list: for 5 rows, 0 becomes 1 and 12
  // becomes 5.
  const Value seek = Value::array({Value(), Value(), Value(), Value(), Value(double(std::clamp(start, 1, int(rows.size()))))});
  const Value titles = Value::array({Value(title), Value(""), Value("Esc - wyjście"_cp)});
  ui::TAVOABROWSE(Value(), Value(), Value(), Value(), Value::array(std::move(cols)), seek, titles, aRows);
}

void previewLines(const std::string& title, const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& l : lines) rows.push_back({l});
  previewList(title, {""}, rows);
}

// The totals cover only the months listed. With book period 3 they sum three months, while
// printYearSums sums 13, so the two can differ when later months hold amounts.
void previewYearSums(const YearSums& s, int bookPeriod) {
  std::vector<std::string> lines{"    MIESIĄC            OBROTY WN         OBROTY MA             SALDO"_cp};
  Money wn, ma;
  for (int i = 0; i < std::min(bookPeriod, 14); ++i) {
    lines.push_back(text::padLeft(data::periodDigits(i + 1), 8) + text::padLeft(amountText(s.wn[i]), 21) +
                    text::padLeft(amountText(s.ma[i]), 18) + text::padLeft(amountText(s.ma[i] - s.wn[i]), 18));
    wn += s.wn[i];
    ma += s.ma[i];
  }
  lines.push_back(text::padRight("razem:", 8) + text::padLeft(amountText(wn), 21) + text::padLeft(amountText(ma), 18) +
                  text::padLeft(amountText(ma - wn), 18));
  lines.push_back("");
  lines.push_back(s.verdict);
  lines.push_back("Koniec kontroli.");
  previewBox(lines);
}

// Always 15 lines: 13 months, the total and the verdict.
double printYearSums(const YearSums& s) {
  std::vector<std::string> lines;
  Money wn, ma;
  for (int i = 0; i < 13; ++i) {
    lines.push_back(monthLine(data::periodDigits(i + 1), s.wn[i], s.ma[i]));
    wn += s.wn[i];
    ma += s.ma[i];
  }
  lines.push_back(monthLine("razem:", wn, ma));
  lines.push_back(s.verdict);
  const std::string heading = text::padRight("MIESIĄC"_cp, 11) + text::padLeft("OBROTY WN", 20) +
                              text::padLeft("OBROTY MA", 20) + text::padLeft("SALDO", 20);
  return stripReport("RO", {"Wyniki kontroli RDZIENN z OBRMC i OBRROCZ"}, {heading}, lines);
}

// Two rows for an account, the chart's turnovers above those of the postings, so 100 + 50 in the
// chart shows as 150 over, say, 140.
void previewDisagreements(const std::vector<Disagreement>& rows) {
  std::vector<std::vector<std::string>> shown;
  for (const Disagreement& d : rows) {
    // The name field doubles as a marker for an account missing on one side; that side is left
    // blank instead of showing zeros. The full text is compared, before the name is cut to 20.
    const bool noChart = d.nazwa == kNoChartAccount, noPostings = d.nazwa == kNoPostingsAccount;
    shown.push_back({data::AccountCode::stored(d.konto).pictured(), d.nazwa.substr(0, 20),
                     noChart ? std::string() : amountIn(d.narwn + d.mieswn, 18),
                     noChart ? std::string() : amountIn(d.narma + d.miesma, 18)});
    shown.push_back({"", "", noPostings ? std::string() : amountIn(d.obrwn, 18),
                     noPostings ? std::string() : amountIn(d.obrma, 18)});
  }
  previewList("            Konta rozbieżne w KSO i OBRROCZ.                     ESC -powrót. "_cp,
              {"Konto", "Nazwa konta", "Obr.KSO/ROCZ WN", "Obr.KSO/ROCZ MA"}, shown);
}

double printDisagreements(const std::vector<Disagreement>& rows) {
  // The account in the first 21 columns, the four amounts at 21, 41, 61 and 81.
  auto line = [](const std::string& account, const std::string& a, const std::string& b, const std::string& c,
                 const std::string& d) {
    std::string l = text::padRight(account, 21) + a + "  " + b + "  " + c + "  " + d;
    // Drops the trailing blanks. For a line of blanks only, npos + 1 wraps to 0 and the whole line
    // is erased.
    l.erase(l.find_last_not_of(' ') + 1);
    return l;
  };
  // As wide as a formatted amount, so a missing side does not shift the columns after it.
  const std::string blank(18, ' ');
  std::vector<std::string> lines;
  for (const Disagreement& d : rows) {
    const bool noChart = d.nazwa == kNoChartAccount, noPostings = d.nazwa == kNoPostingsAccount;
    // Each account takes two lines, figures then full name, so the returned count is twice the
    // number of accounts.
    lines.push_back(line(data::AccountCode::stored(d.konto).shown(), noChart ? blank : amountIn(d.narwn + d.mieswn, 18),
                         noChart ? blank : amountIn(d.narma + d.miesma, 18), noPostings ? blank : amountIn(d.obrwn, 18),
                         noPostings ? blank : amountIn(d.obrma, 18)));
    lines.push_back(d.nazwa);
  }
  // The rule is 99 long because the last amount starts at 81 and is 18 wide.
  const std::vector<std::string> header{
      line("Konto", text::padLeft("Obroty KSO Wn", 18), text::padLeft("Obroty KSO Ma", 18),
           text::padLeft("Obr. ROCZ. Wn", 18), text::padLeft("Obr. ROCZ. Ma", 18)),
      "Nazwa konta", std::string(99, '-')};
  return stripReport("KR", {"Zestawienie kont z KSO i OBRROCZ o rozbieżnych obrotach"_cp}, header, lines);
}

double printJournalCheck(const std::string& heading, const std::vector<std::string>& rows, const std::string& verdict) {
  // The heading is an ordinary first line here, so it is not repeated on each page as a page
  // header would be.
  std::vector<std::string> lines{heading};
  lines.insert(lines.end(), rows.begin(), rows.end());
  lines.push_back("");
  lines.push_back(verdict);
  return stripReport("DZ", {"Wyniki kontroli RDZIENN z OBRMC i OBRROCZ"}, {}, lines);
}

double printNewAccounts(const std::vector<std::string>& accounts) {
  std::size_t next = 0;
  output::GroupedReport r;
  // The writer pulls one record a call until false comes back; the first flag rewinds to the start
  // of the list. The captures by reference hold because MYPRINT runs before this function returns.
  r.source = [&](bool first, output::RecordValues& v) {
    if (first) next = 0;
    if (next >= accounts.size()) return false;
    v[0] = Value(double(next + 1));
    v[1] = Value(accounts[next]);
    ++next;
    return true;
  };
  // Shared by the detail line and the column header to keep them aligned.
  const int width = data::dlK() + 4;
  r.detail = [width](const Value&, output::RecordValues& v) {
    // Reads the slots the source filled: 0 the running number, 1 the account as stored. The number
    // is cast back to long so that it prints without decimals.
    return Value(text::padLeft(std::to_string(long(v[0].number())), 5) + "  " +
                 text::padRight(data::AccountCode::stored(v[1].text()).pictured(), width));
  };
  r.titles = [](output::RecordValues&) { return Value::array({Value("WYKAZ NOWYCH KONT W OBROTACH MIESIĘCZNYCH"_cp)}); };
  r.width = 80;
  r.columnHeader = [width](int, output::RecordValues&) {
    return Value(text::padLeft("LP", 5) + "  " + text::padRight("Konto", width));
  };
  return double(output::MYPRINT(r));
}

}  // namespace zux::booking
