#include "payments/print.hpp"

#include <algorithm>
#include <fstream>
#include <optional>
#include <span>

#include "data/by_name.hpp"
#include "data/open.hpp"
#include "output/dispatcher.hpp"
#include "output/forms.hpp"
#include "output/nprint.hpp"
#include "output/printers.hpp"
#include "output/sink.hpp"
#include "output/textout.hpp"
#include "payments/standards.hpp"
#include "payments/words.hpp"
#include "payments/writers.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "registers/form.hpp"
#include "session/datasets.hpp"
#include "ui/alert.hpp"

namespace zux::payments {

using eval::Args;
using eval::Value;
using namespace zux::literals;

namespace {

std::string defaultKey(const Transfer& t) { return t.payerBank + t.payerAccount + t.payeeBank; }

}  // namespace

void sortOrders(std::vector<Transfer>& records, const Value& ordering) {
  if (records.size() < 2) return;
  if (!ordering.isBlock()) {
    std::stable_sort(records.begin(), records.end(),
                     [](const Transfer& a, const Transfer& b) { return defaultKey(a) < defaultKey(b); });
    return;
  }
  // The caller's block sees the records as arrays, made once each.
  std::vector<std::pair<Value, std::size_t>> keyed;
  for (std::size_t i = 0; i < records.size(); ++i) keyed.emplace_back(records[i].toArray(), i);
  std::stable_sort(keyed.begin(), keyed.end(), [&ordering](const auto& a, const auto& b) {
    return eval::evalValue(ordering, Args{a.first, b.first}).logical();
  });
  std::vector<Transfer> sorted;
  sorted.reserve(records.size());
  for (const auto& k : keyed) sorted.push_back(std::move(records[k.second]));
  records = std::move(sorted);
}

// ---------------------------------------------------------------------------
// Printing.

namespace {

const char* const kReport = "PRZELEWY";

// The slips go to the printer line by line, a row of copies kept on one page.
class SlipPrinter {
 public:
  // A printout left by a runtime error gives the device back to the screen.
  ~SlipPrinter() {
    if (open_) output::setDevice(output::Device::Screen);
  }
  bool begin() {
    if (open_) return true;
    if (!output::POCZDR()) return false;
    if (!output::STARTPRINTDOC(kReport)) {
      output::setDevice(output::Device::Screen);
      ui::alert("Błąd podczas próby przygotowania do wydruku drukarki:;"_cp + output::currentPrinterName());
      return false;
    }
    open_ = true;
    row_ = 1;
    return true;
  }
  bool print(const std::vector<CopyRow>& rows) {
    for (const CopyRow& r : rows) {
      int height = static_cast<int>(r.lines.size());
      if (row_ > 1 && row_ + height > output::PRNLENGTHPRN() && !breakPage(height)) return false;
      for (std::size_t i = 0; i < r.lines.size(); ++i) {
        output::WINDEVPOS(row_++, 0);
        output::WINDEVOUT(Value(i == 0 ? output::PRNWIDTH(r.width) + r.lines[i] : r.lines[i]));
      }
    }
    return true;
  }
  // What follows the slips starts on a page of its own.
  bool newPage() { return breakPage(output::PRNLENGTHPRN()); }
  void end() {
    if (!open_) return;
    open_ = false;
    output::WINDEVPOS(row_, 0);  // the last line ended
    output::ENDPRINTDOC();
    output::setDevice(output::Device::Screen);
    output::flushPrintFile();
  }

 private:
  bool breakPage(int height) {
    if (!output::SPR_STRONY(height, row_)) return false;
    row_ = 1;
    return true;
  }
  bool open_ = false;
  int row_ = 1;
};

// The form chosen among the user's "{prz*.dbf" forms: its folder and name, when
// it can be read; none means the built-in slip.
std::optional<std::string> chosenForm() {
  std::string folder = session::SETDRVRPATH("ZR_FZA");
  std::string name = text::trim(output::READFORM(folder, "{prz*.dbf"));
  if (name.empty()) return std::nullopt;
  std::string base = folder + "{" + name;
  if (!data::dataFileExists(base + ".mem")) return std::nullopt;
  // The line table must be a table: its header whole and the records after it.
  std::ifstream dbf(data::dataFilePath(base + ".dbf"), std::ios::binary);
  unsigned char h[32] = {};
  if (!dbf.read(reinterpret_cast<char*>(h), sizeof h)) return std::nullopt;
  dbf.seekg(0, std::ios::end);
  const long size = static_cast<long>(dbf.tellg());
  const long header = h[8] | (h[9] << 8);
  const long record = h[10] | (h[11] << 8);
  const long count = h[4] | (h[5] << 8) | (h[6] << 16) | (long(h[7]) << 24);
  if ((h[0] != 0x03 && h[0] != 0x83) || header < 65 || record < 1 || header + count * record > size)
    return std::nullopt;
  return folder + name;
}

// One order through the user's form, its variables visible to the form.
void printWithForm(const std::string& form, const Transfer& t) {
  FormVariables v = formVariables(t);
  eval::PrivateScope scope;
  scope.declare("NAZWAOFULL", Value(v.payeeFull));
  scope.declare("NAZWAO", Value(v.payee));
  scope.declare("NAZWAOCD", Value(v.payeeMore));
  scope.declare("RACHO", Value(v.payeeAccount));
  scope.declare("RACHZ", Value(v.payerAccount));
  scope.declare("NAZWAZFULL", Value(v.payerFull));
  scope.declare("NAZWAZ", Value(v.payer));
  scope.declare("NAZWAZCD", Value(v.payerMore));
  scope.declare("KWOTA", Value(v.amount.number(), 17, 2));
  scope.declare("TYTULEMFULL", Value(v.titleFull));
  scope.declare("TYTULEM", Value(v.title));
  scope.declare("TYTULEMCD", Value(v.titleMore));
  scope.declare("DATAPRZ", Value(v.date));
  output::W_FORM(form, Value(), true, kReport);
}

// The attachment of a collective order through the page-strip writer.
void printAttachment(std::span<const Transfer> group, const PrintRequest& r) {
  const Attachment a = attachmentOf(r.layout);
  Money sum;
  for (const Transfer& t : group) sum += t.amount;
  auto w = output::NPRINTNEW([group, &a, &r, sum](output::NPRINT& w, const Value& item) {
    std::vector<std::string> lines;
    if (item.isNil()) {
      lines = a.total(sum, r.slip);
    } else {
      int n = static_cast<int>(item.number());
      lines = a.row(group[std::size_t(n - 1)], n, r.slip);
    }
    for (std::string& l : lines) w.ADDLINE(Value(std::move(l)));
  });
  w->ISHEAD = 0;
  w->NAME = "Załącznik do przelewu"_cp;
  w->ADDPHEADER(w->NAME);
  w->ADDPHEADER(squeezeBlanks(group.front().payeeBank));
  for (const std::string& l : a.header()) w->ADDPHEADER(l);
  std::vector<Value> items;
  items.reserve(group.size());
  for (std::size_t i = 1; i <= group.size(); ++i) items.emplace_back(static_cast<double>(i), -1, 0);
  w->AREXECUTE(items);
}

}  // namespace

double printOrders(const PrintRequest& r) {
  const std::optional<std::string> form = chosenForm();
  const int width = output::PRNWIDMAX();
  double printed = 0;
  SlipPrinter slips;
  auto printOne = [&](const Transfer& t) {
    if (form) {
      printWithForm(*form, t);
      return true;
    }
    return slips.begin() && slips.print(slipRows(t, r.slip, width));
  };
  if (!r.collective) {
    for (const Transfer& t : r.records) {
      if (!printOne(t)) break;
      ++printed;
    }
    slips.end();
    return printed;
  }
  for (std::size_t from = 0; from < r.records.size();) {
    std::size_t to = from + 1;
    while (to < r.records.size() && sameCollective(r.records[from], r.records[to])) ++to;
    std::span<const Transfer> group(r.records.data() + from, to - from);
    if (!printOne(collectiveSummary(group, layoutTitle(r.layout)))) break;
    if (!form && !slips.newPage()) break;
    slips.end();
    printAttachment(group, r);
    printed += static_cast<double>(group.size());
    from = to;
  }
  return printed;
}

// ---------------------------------------------------------------------------
// Export.

namespace {

Transfer cleaned(Transfer t) {
  for (std::string* s : {&t.payerBank, &t.payerName, &t.payerAddress, &t.payerAccount, &t.payeeBank, &t.payeeName,
                         &t.payeeAddress, &t.payeeAccount, &t.title, &t.invoice, &t.nip, &t.currency, &t.taxPayer,
                         &t.taxPeriod, &t.taxForm, &t.bankMessage})
    *s = squeezeBlanks(*s);
  if (t.foreignCode.isText()) t.foreignCode = Value(squeezeBlanks(t.foreignCode.text()));
  return t;
}

// What of a list was not exported, and why, for the closing message.
struct Missed {
  std::size_t orders = 0;
  std::string key, why;
};

// The writer of the run's bank: true when the run was written (its count added
// to `total`); otherwise what went wrong in `missed`.
bool writeRun(std::span<const Transfer> run, int& total, bool collective, const eval::Value& layout, Missed& missed) {
  missed.orders = run.size();
  missed.key = text::trim(bankKey(run.front()));
  const Standard* standard = ABANKBLSCAN(bankKey(run.front()));
  if (!standard) {
    missed.why = "brak standardu konwersji banku";
    return false;
  }
  int count = 0;
  const bool ok = writeOrders(*standard, run, count, ExportContext{collective, layout}, &missed.why);
  total += count;
  if (!ok && missed.why.empty()) missed.why = "eksport nie powiódł się"_cp;
  return ok;
}

// "Zakończono eksport przelewów." with the count written and, for every run
// not written, its orders, its bank and the reason.
std::string closingMessage(int total, const std::vector<Missed>& missed) {
  std::string text = "Zakończono eksport przelewów.;Poprawnie przepisano "_cp + text::padLeft(std::to_string(total), 5) +
                     " przelewów."_cp;
  std::size_t left = 0;
  for (const Missed& m : missed) left += m.orders;
  if (left == 0) return text;
  text += ";Nie przepisano "_cp + text::padLeft(std::to_string(left), 5) + " przelewów:"_cp;
  for (const Missed& m : missed)
    text += ";" + std::to_string(m.orders) + (m.key.empty() ? std::string() : " - bank " + m.key) + ": " + m.why;
  return text;
}

}  // namespace

void exportOrders(const std::vector<Transfer>& records, bool collective, const eval::Value& layout) {
  std::vector<Transfer> list;
  list.reserve(records.size());
  for (const Transfer& t : records) list.push_back(cleaned(t));
  int total = 0;
  std::vector<Missed> missed;
  // Each bank's orders go through its own writer into its own file: a run ends
  // where the payer's bank key changes (in collective mode, the payer's account).
  // A bank without a standard skips its own orders; a file that failed, or the
  // user giving up, ends the export, and the orders after it are not written.
  for (std::size_t from = 0; from < list.size();) {
    std::size_t to = from + 1;
    while (to < list.size() && bankKey(list[from]) == bankKey(list[to]) &&
           (!collective || samePayer(list[from], list[to])))
      ++to;
    Missed m;
    const bool written = writeRun(std::span<const Transfer>(list.data() + from, to - from), total, collective, layout, m);
    from = to;
    if (written) continue;
    const bool noStandard = !ABANKBLSCAN(bankKey(list[from - 1]));
    missed.push_back(std::move(m));
    if (noStandard) continue;
    if (from < list.size()) missed.push_back({list.size() - from, "", "eksport przerwany"});
    break;
  }
  ui::alert(closingMessage(total, missed));
}

void printAttachmentList(std::span<const Transfer> group, const eval::Value& layout, const std::string& picture) {
  auto request = std::make_shared<PrintRequest>();
  request->records.assign(group.begin(), group.end());
  request->layout = layout;
  request->slip.picture = picture;
  auto body = [request](bool preview) {
    Value print(eval::makeBlock([request](Args&) {
      printAttachment(request->records, *request);
      return Value(static_cast<double>(request->records.size()));
    }));
    return Value(eval::makeBlock([print, preview](Args&) { return Value(registers::CALLPRINT(print, preview, Value())); }));
  };
  eval::PrivateScope contract;
  contract.declare("CZYM_DRUK", body(false));
  contract.declare("CZYM_PRZEG", body(true));
  contract.declare("NT", Value(""));
  output::WYDRUK(Value(), {}, Value(kReport));
}

bool PRZZAPIS(PrintRequest r) {
  ZUX_PROCEDURE("PRZZAPIS");
  if (r.records.empty()) return true;
  sortOrders(r.records, r.ordering);
  auto request = std::make_shared<PrintRequest>(std::move(r));
  // The export is offered only for a bank with a standard of its own.
  Value exportBlock;
  if (ISCONVER(request->records))
    exportBlock = Value(eval::makeBlock([request](Args&) {
      exportOrders(request->records, request->collective, request->layout);
      return Value();
    }));
  auto body = [request](bool preview) {
    Value print(eval::makeBlock([request](Args&) { return Value(printOrders(*request)); }));
    return Value(eval::makeBlock([print, preview](Args&) { return Value(registers::CALLPRINT(print, preview, Value())); }));
  };
  eval::PrivateScope contract;
  contract.declare("CZYM_DRUK", body(false));
  contract.declare("CZYM_PRZEG", body(true));
  contract.declare("NT", Value(""));
  output::WYDRUK(exportBlock, {}, Value(kReport));
  return true;
}

namespace {

Value przzapisFn(Args& a) {
  PrintRequest r;
  if (a[0].isArray())
    for (const Value& v : a[0].array()->items)
      if (v.isArray()) r.records.push_back(Transfer::fromArray(v));
  r.collective = a[1].logical();
  r.slip.picture = a[2].isText() ? a[2].text() : std::string();
  r.slip.words = a[3].isLogical() ? a[3].logical() : true;
  r.slip.decimalComma = a[4].logical();
  r.slip.addresses = a[5].isLogical() ? a[5].logical() : true;
  r.layout = a[6];
  r.ordering = a[7];
  return Value(PRZZAPIS(std::move(r)));
}

Value przodczytFn(Args&) { return Value::array({}); }

constexpr eval::FnRow kPrintFunctions[] = {
    {"PRZZAPIS", przzapisFn},
    {"PRZODCZYT", przodczytFn},
};

}  // namespace

void registerPrintFunctions() { eval::registerFunctions(kPrintFunctions); }

}  // namespace zux::payments
