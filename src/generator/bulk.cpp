// The bulk generation: several algorithms run in batch for a date range and a
// booking month, each package posted (or trial-posted) from its folder when
// asked, and the reports of the generation and of the posting.
#include "generator/bulk.hpp"
#include <algorithm>

#include "booking/closes/close_print.hpp"
#include "booking/entry/entry_documents.hpp"
#include "booking/packages/folders.hpp"
#include "booking/parameters/parameters.hpp"
#include "booking/posting/posting_menus.hpp"
#include "booking/posting/posting_run.hpp"
#include "booking/posting/posting_steps.hpp"
#include "data/areas.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/periods.hpp"
#include "generator/algorithm_internal.hpp"
#include "generator/internal.hpp"
#include "generator/run_internal.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "session/module.hpp"
#include "session/session.hpp"
#include "ui/browse.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"
#include "ui/globals.hpp"
#include "ui/support.hpp"

namespace zux::generator {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace con = zux::console;
using namespace detail;

namespace {

// Whether an algorithm's rows ask the processing date ("#DATA=").
bool asksDate(const std::string& name) {
  // Rows that cannot be read count as not asking, and the reason is dropped here. Only the three
  // date columns are examined, and the whole expression must match, in either letter case:
  // "#data=" counts, a longer expression containing it does not.
  std::string error;
  std::optional<std::vector<Row>> rows = loadRows(name, true, error);
  if (!rows) return false;
  for (const Row& r : *rows)
    for (int c : {kOperationDate, kDocumentDate, kBookingDate})
      if (text::asciiUpper(r.columns[std::size_t(c)]) == "#DATA=") return true;
  return false;
}

}  // namespace

std::vector<BulkAlgorithm> bulkAlgorithms() {
  std::vector<BulkAlgorithm> out;
  for (const std::string& name : algorithmNames()) {
    // An algorithm without a record in the list still gets an entry, with the struct's defaults:
    // output "PACZKA" and not chosen.
    Header h = loadHeader(name).value_or(Header{});
    out.push_back({name, h.output, h.preselected});
  }
  return out;
}

bool ZBCHOOSEALG(std::vector<BulkAlgorithm>& algorithms) {
  ZUX_PROCEDURE("ZBCHOOSEALG");
  // Remembers the last item picked, so that the rebuilt list opens on it again.
  int pos = 1;
  for (;;) {
    std::vector<std::string> items;
    for (const BulkAlgorithm& a : algorithms) items.push_back(std::string(a.chosen ? "[X] " : "[ ] ") + a.name);
    items.push_back("Wszystkie");
    int pick = data::uiChoose("Wybór algorytmów"_cp, items, pos);
    // This is the only way out, so the result is true however the marks stand; the choice itself
    // is in the vector changed in place.
    if (pick < 1) return true;
    pos = pick;
    // The last item is "Wszystkie". With three algorithms pick 4 marks them all, and pick 2 flips
    // algorithms[1]. Picking "Wszystkie" again does not unmark anything. With no algorithms it is
    // the sole item, so the index below is not reached.
    if (pick == int(items.size())) {
      for (BulkAlgorithm& a : algorithms) a.chosen = true;
    } else {
      algorithms[std::size_t(pick - 1)].chosen = !algorithms[std::size_t(pick - 1)].chosen;
    }
  }
}

BulkResult ZBGENTW(const std::string& name, const BatchInput& input) {
  ZUX_PROCEDURE("ZBGENTW");
  BulkResult r;
  r.name = name;
  std::string error;
  // The text and the outcome are separate: a generation that succeeds may still leave a message,
  // which is then reported instead of the closing phrase. Callers must judge by failed, not by the
  // text.
  r.failed = !PKTWORZ(name, true, error, input);
  // A message meant for the alert box breaks its lines at ";": on the report's
  // one line the break is a space.
  std::replace(error.begin(), error.end(), ';', ' ');
  r.text = error.empty() ? std::string("Generowanie zakończone."_cp) : error;
  return r;
}

std::vector<booking::RunRow> ZBKS(const std::vector<BulkAlgorithm>& algorithms, int fiscalMonth, bool trial) {
  ZUX_PROCEDURE("ZBKS");
  // The module code and the posting month are the run's for its duration and
  // come back on every way out.
  const std::string code = session::GCFGNS();
  // SETCMCDOP sets the new month and its result is kept as the former one, which the guard hands
  // back to it. The guard is in place before the module code changes, so that change is covered
  // too.
  const std::string month = booking::SETCMCDOP(data::periodDigits(fiscalMonth));
  os::ScopeGuard back([&] {
    session::GCFGNS(code);
    booking::SETCMCDOP(month);
  });
  session::GCFGNS("FK");
  std::vector<booking::RunRow> rows;
  for (const BulkAlgorithm& a : algorithms) {
    const FileName out = fileName(a.output);
    // The block holds its own copy of trial and decides between trial and real posting when it is
    // called, not here.
    booking::PackageOperation op = [trial] { return trial ? booking::PROBNE_KS() : booking::FKPR_DOP("pk"); };
    // A false result ends the whole run: the remaining packages are not posted, and the rows
    // gathered so far are returned.
    if (!booking::GENONEPK(out.folder, out.file, a.name, rows, op)) break;
  }
  return rows;
}

std::vector<std::string> ZBGENLINE(const std::vector<BulkResult>& results) {
  std::vector<std::string> lines;
  lines.push_back(text::padRight("Algorytm", 8) + " " + "Komnikat");
  // 80 dashes match the width of the lines: 8 for the name, a space and 71 for the message.
  lines.push_back(std::string(80, '-'));
  for (const BulkResult& r : results) {
    std::string message = r.text;
    std::string name = text::padRight(r.name, 8);
    // A long message goes on in the lines below, under its column.
    do {
      lines.push_back(name + " " + text::padRight(message.substr(0, 71), 71));
      message = message.size() > 71 ? message.substr(71) : std::string();
      name = std::string(8, ' ');
    } while (!message.empty());
  }
  return lines;
}

void ZBGENPRINT(const std::vector<BulkResult>& results) {
  ZUX_PROCEDURE("ZBGENPRINT");
  const std::vector<std::string> body = ZBGENLINE(results);
  // The lines are captured by value, so the preview and the direct printout work from the same
  // finished text and do not depend on this function's variables.
  auto print = [body] {
    return booking::DR_RAPORT(body, "Wykaz błędów zbiorczego generowania"_cp, "Raport zbiorczego generowania paczek", "",
                              "", "");
  };
  booking::offerOutput("Wykaz błędów zbiorczego generowania"_cp, [print] { booking::previewPrintout(print); }, print);
}

void ZBGENSHOWMSG(const std::vector<BulkResult>& results) {
  ZUX_PROCEDURE("ZBGENSHOWMSG");
  // Enter prints and comes back to the list; a result below 1 is what ends the loop.
  for (;;) {
    std::vector<Value> rows;
    for (const BulkResult& r : results)
      rows.push_back(Value::array({Value(text::padRight(r.name, 8)), Value(text::padRight(r.text, 60))}));
    Value cols =
        Value::array({Value::array({Value("Algorytm."), Value("1")}), Value::array({Value("Komunikat"), Value("2")})});
    Value titles = Value::array(
        {Value(" Raport zbiorczego generowania paczek "), Value(""), Value("Enter - wydruk;Esc - wyjście"_cp)});
    Value list = Value::array(rows);
    long pick = ui::TAVOABROWSE(Value(), Value(), Value(), Value(), cols, Value(), titles, list, 0, Value(), Value());
    if (pick < 1) return;
    ZBGENPRINT(results);
  }
}

std::vector<BulkResult> ZBGENKS(const std::vector<BulkAlgorithm>& algorithms, const BatchInput& given, int fiscalMonth,
                                bool post, bool trial) {
  ZUX_PROCEDURE("ZBGENKS");
  std::vector<BulkResult> results;
  if (algorithms.empty()) {
    data::alert("Nie wybrano algorytmów do przetwarzania."_cp);
    return results;
  }
  // "#DATA=" is asked once for the whole run.
  std::optional<eval::Date> asked;
  // Checked before the first generation, so that the question does not interrupt the run; the
  // search stops at the first algorithm that asks.
  if (std::any_of(algorithms.begin(), algorithms.end(), [](const BulkAlgorithm& a) { return asksDate(a.name); })) {
    bool ok = true;
    AUTO_DATA("#DATA=", ok, asked, fiscalMonth, false);
  }
  BatchInput input = given;
  // The input carries a pointer to the local variable, so it is valid only while this function
  // runs and must not be kept. It is set even when no algorithm asks, and then points to an empty
  // optional.
  input.processingDate = &asked;
  std::vector<BulkAlgorithm> made;
  // Each generation leaves a result, but only those that did not fail go on to posting: if the
  // second of three fails, the report has three entries and made has two.
  for (const BulkAlgorithm& a : algorithms) {
    results.push_back(ZBGENTW(a.name, input));
    if (!results.back().failed) made.push_back(a);
  }
  std::vector<booking::RunRow> posted;
  // Posting starts only after all the generations are done, and is skipped when none succeeded.
  if (post && !made.empty()) posted = ZBKS(made, fiscalMonth, trial);
  if (data::alert("Wyświetlić raport z generowania ?"_cp, {"Tak", "Nie"}) == 1) ZBGENSHOWMSG(results);
  // Asked whenever posting was requested, so posted may be empty here when no package was made.
  if (post && data::alert("Wyświetlić raport z księgowania ?"_cp, {"Tak", "Nie"}) == 1)
    booking::RAPKS(data::SETARCH("01_BA1"), "BLALLP", posted);
  return results;
}

void ZBGK() {
  ZUX_PROCEDURE("ZBGK");
  std::vector<BulkAlgorithm> algorithms = bulkAlgorithms();
  // The dialog's values are shared pointers because the blocks of the controls below hold them as
  // well and change them while the dialog is read.
  auto post = std::make_shared<Value>(Value(false));
  auto trial = std::make_shared<Value>(Value(false));
  // The calendar month of the book month.
  const int book = bookPeriod();
  int year = 0, month = 0;
  // The clamp to 1..12 serves only the proposed dates: a book month of 13 is offered the dates of
  // month 12, and 0 those of month 1. The period below keeps the month unclamped.
  data::periodMonth(std::min(std::max(book, 1), 12), data::fiscalStart(), year, month);
  const eval::Date first = eval::makeDate(year, month, 1);
  // The last day is the day before the first of the next month, so month lengths and leap years
  // need no table: for April it is 1 May less one day, 30 April. December goes over to 1 January
  // of the next year.
  const eval::Date last =
      month == 12 ? eval::Date{eval::makeDate(year + 1, 1, 1).jd - 1} : eval::Date{eval::makeDate(year, month + 1, 1).jd - 1};
  auto from = std::make_shared<Value>(Value(first));
  auto to = std::make_shared<Value>(Value(last));
  auto period = std::make_shared<Value>(Value(book));
  // One block both reads and writes: called with an argument it stores it, and in either case it
  // returns the current value.
  auto slotBlock = [](std::shared_ptr<Value> v) {
    return eval::makeBlock([v](Args& a) {
      if (a.size() > 0) *v = a[0];
      return *v;
    });
  };
  auto flag = [](const std::shared_ptr<Value>& v) { return v->isLogical() && v->logical(); };
  Value saved = booking::OKNO_CIEN("Zbiorcze generowanie paczek wg algorytmów"_cp, 6, 12, 18, 67, 1);
  // Brings the screen back on the Esc return too, and after the run and its reports.
  os::ScopeGuard back([&] { ui::RSCREEN(saved); });
  std::vector<con::GetPtr> gets;
  auto check = [&](int row, std::shared_ptr<Value> v, const std::string& label, eval::BlockPtr when) {
    ui::ButtonSpec b;
    // The caption is a block, not a fixed text, so the mark is worked out from the value each time
    // it is evaluated and follows the flip made by the action.
    b.caption = Value(eval::makeBlock([v, label, flag](Args&) { return Value(std::string(flag(v) ? "[X]" : "[ ]") + label); }));
    b.action = eval::makeBlock([v, flag](Args&) {
      *v = Value(!flag(v));
      return Value();
    });
    b.kind = ui::BT_CHECK;
    b.row = row;
    b.col = 15;
    b.when = std::move(when);
    gets.push_back(ui::BUTTONNEW(b));
  };
  check(8, post, " Łącznie z księgowaniem "_cp, nullptr);
  // The condition looks at the posting box whenever it is evaluated, so trial posting becomes
  // available only while posting is on.
  check(9, trial, " Próbne księgowanie "_cp, eval::makeBlock([post, flag](Args&) { return Value(flag(post)); }));
  {
    auto g = ui::GETNEW(11, 25, slotBlock(from), "dOd", "@D");
    ui::GETCARGOPREPARE(g, {}, "Od dnia:");
    gets.push_back(g);
    auto h = ui::GETNEW(11, 48, slotBlock(to), "dDo", "@D");
    ui::GETCARGOPREPARE(h, {}, "do dnia:");
    gets.push_back(h);
  }
  {
    ui::put(13, 15, "Miesiąc księgowania: "_cp, ui::C_S());
    Value dd = ui::DDARNEW();
    // The label is what the user sees and the month number is what lands in period.
    for (const auto& [p, label] : booking::offeredMonths()) ui::DDARADD(dd, Value(label), Value(p));
    auto var = slotBlock(period);
    ui::ButtonSpec s;
    s.caption = Value(eval::makeBlock([dd, var](Args&) { return Value(ui::DDARDISPLAY(dd, var)); }));
    s.kind = ui::BT_DROPDOWN;
    s.row = 13;
    s.col = 36;
    s.action = eval::makeBlock([dd, var](Args& a) {
      if (auto g = a[0].as<con::Get>()) return Value(ui::DDAREDIT(*g, dd, var));
      return Value(false);
    });
    gets.push_back(ui::BUTTONNEW(s));
  }
  {
    ui::ButtonSpec b;
    b.caption = Value("Wybór algorytmów"_cp);
    // The marks are changed directly in this function's vector, held by reference. That works
    // because the dialog is read to its end before the function returns.
    b.action = eval::makeBlock([&algorithms](Args&) {
      ZBCHOOSEALG(algorithms);
      return Value();
    });
    b.row = 15;
    b.col = 15;
    gets.push_back(ui::BUTTONNEW(b));
  }
  gets.push_back(ui::BUTTONOK(nullptr, {}, 17, 36));
  ui::READMODAL(gets, 0, 0, nullptr, true);
  // Esc drops everything entered, the marks included, before anything is generated.
  if (con::lastKey() == con::K_ESC) return;
  std::vector<BulkAlgorithm> chosen;
  for (const BulkAlgorithm& a : algorithms)
    if (a.chosen) chosen.push_back(a);
  BatchInput input;
  // A field that no longer holds a date becomes a default Date, so the limits passed on are in any
  // case of date type.
  input.from = from->isDate() ? from->date() : eval::Date{};
  input.to = to->isDate() ? to->date() : eval::Date{};
  const int fiscal = period->isNumber() ? int(period->number()) : book;
  // The batch input gets only whether the month is the book month (1) or another (2): with book
  // month 5 and 6 picked it is 2. The month itself goes to ZBGENKS separately.
  input.monthChoice = fiscal == book ? 1 : 2;
  const bool posting = flag(post);
  // The trial box keeps its mark when posting is switched off afterwards, so it counts only
  // together with posting.
  ZBGENKS(chosen, input, fiscal, posting, posting && flag(trial));
}

}  // namespace zux::generator
