// The printout of an algorithm: its header and every row with its conditions
// and expressions, through the output dispatcher.
#include <algorithm>

#include "booking/closes/close_print.hpp"
#include "data/frontend.hpp"
#include "generator/algorithm_internal.hpp"
#include "generator/editor.hpp"
#include "generator/internal.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"

namespace zux::generator {

using namespace zux::literals;
using eval::Value;
using namespace detail;

namespace {

// Conditions wrap at this fixed width, whatever width the rows give the other values.
constexpr std::size_t kConditionPart = 110;

// Trimmed text of a field by name. A missing field and a value that is not text both read as
// empty, so callers that must tell a missing field apart check fieldPos themselves.
std::string fieldText(xbase::Area& a, const std::string& name) {
  const int pos = a.fieldPos(name);
  if (pos == 0) return {};
  Value v = a.get(pos);
  return v.isText() ? text::trim(v.text()) : std::string();
}

// A labelled value: the indent of 4, the label in 15 (or its own width and a
// blank), the value in parts of `width` under one another.
void labelled(std::vector<std::string>& out, const std::string& label, const std::string& value, std::size_t width) {
  // With the label "Uwagi:" and a width of 67, a value of 150 characters gives parts of 67, 67 and
  // 16, each starting at column 19 (4 + 15).
  std::string rest = value;
  // A label longer than its column (the header's) keeps its whole text.
  const int labelWidth = std::max(15, int(label.size()) + 1);
  std::string head = std::string(4, ' ') + text::padRight(label, labelWidth);
  // The test stands at the end so that an empty value still prints its label once.
  do {
    std::string line = head + rest.substr(0, width);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out.push_back(line);
    rest = rest.size() > width ? rest.substr(width) : std::string();
    // Later parts get blanks as wide as the indent and label, which keeps them under the first
    // part.
    head = std::string(std::size_t(4 + labelWidth), ' ');
  } while (!rest.empty());
}

}  // namespace

namespace detail {

// Walks the rows twice: first to collect the undeleted record numbers and the widest text, then to
// print. It moves the table's record pointer and puts it back on both normal returns. No rows
// gives an empty result, even when the header is filled.
std::vector<std::string> algorithmPrintLines(const std::string& name, const Header& h, xbase::Area& rows) {
  std::vector<std::string> out;
  struct Expression {
    std::string label;
    const char* field;
  };
  // The order of this table is the order of printing, which is not that of the field numbers: A8
  // comes straight after A4.
  static const Expression expressions[] = {
      {"Strona:", "A1"},      {"Nr dowodu:", "A2"},  {"Ident.rozr.:", "A3"}, {"Konto:", "A4"},
      {"Konto 4:", "A8"},     {"Wartość:"_cp, "A5"},    {"Data księg.:"_cp, "A11"}, {"Data dow.:", "A10"},
      {"Data oper.:", "A9"},  {"Dziennik:", "A12"},  {"Treść:"_cp, "A6"},       {"Nazwa konta:", "A7"},
  };
  // The value column: as wide as the longest text of the rows, 67 to 110.
  std::size_t width = 67;
  // Kept for the return, because the caller's table is used directly and its position would
  // otherwise be lost.
  const uint32_t here = rows.recno();
  std::vector<uint32_t> order;
  for (rows.goTop(); !rows.eof(); rows.skip()) {
    if (rows.deleted()) continue;
    order.push_back(rows.recno());
    for (const char* f : {"WAR1", "WAR2", "WAR3", "UWAGI", "A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "A10",
                          "A11", "A12"})
      width = std::max(width, fieldText(rows, f).size());
  }
  // A longest text of 40 keeps 67, one of 80 gives 80, and one of 200 gives 110 with the rest
  // wrapped by labelled.
  width = std::min<std::size_t>(width, 110);
  // DRUKPKK takes the empty result as nothing to print.
  if (order.empty()) {
    rows.goTo(here);
    return out;
  }
  out.push_back("ALGORYTM \"" + name + "\"");
  out.push_back(h.description);
  out.push_back("");
  // Leaves out an empty value together with its label; a direct call of labelled would print the
  // bare label.
  auto item = [&](const std::string& label, const std::string& value) {
    if (!value.empty()) labelled(out, label, value, width);
  };
  item("Zbiór wejściowy"_cp, h.input);
  item("Indeks zbioru wejściowego"_cp, h.inputIndex);
  item("Pole do kontr.mies.dokum", h.monthField);
  item("Pole do zapisu mies.księg"_cp, h.markField);
  // Anything but "T" or "t", an empty setting included, prints as "Nie", so this line is not
  // dropped by item.
  item("Czy tylko nowe pozycje?", text::asciiUpper(h.onlyNew) == "T" ? "Tak" : "Nie");
  item("Zbiór wyjściowy:"_cp, h.output);
  item("Kompensacja?", text::asciiUpper(h.compensation) == "T" ? "Tak" : "Nie");
  for (int n = 1; n <= 7; ++n) {
    const Related& r = h.related[std::size_t(n - 1)];
    item("Zbiór pomocniczy "_cp + std::to_string(n), r.table);
    item("Zbiór indeksowy"_cp, r.index);
    item("Relacja - klucz", r.relation);
  }
  for (uint32_t r : order) {
    rows.goTo(r);
    out.push_back("");
    out.push_back("Numer kolejny: " + fieldText(rows, "LP") + "   Poziom: " + fieldText(rows, "GR"));
    bool zero = false;
    // The flag may be a logical field or a text "T". Without the field, zero amounts are shown as
    // not allowed.
    if (int pos = rows.fieldPos("ZERO"); pos > 0) {
      Value v = rows.get(pos);
      zero = v.isLogical() ? v.logical() : (v.isText() && text::trim(v.text()) == "T");
    }
    out.push_back(std::string(zero ? "Dopuszczalne" : "Nied" + std::string("opuszczalne")) +
                  " dekrety z zerową wartością"_cp);
    for (const char* f : {"WAR1", "WAR2", "WAR3"}) {
      const std::string c = fieldText(rows, f);
      if (!c.empty()) labelled(out, "Warunek:", c, kConditionPart);
    }
    item("Uwagi:", fieldText(rows, "UWAGI"));
    // An empty expression keeps its label in the printout; only a field missing from the table is
    // passed over.
    for (const Expression& e : expressions) {
      if (rows.fieldPos(e.field) == 0) continue;
      labelled(out, e.label, fieldText(rows, e.field), width);
    }
  }
  rows.goTo(here);
  return out;
}

}  // namespace detail

// Prints the algorithm named in AZB from the open ALG table. It returns 0 when that table is not
// open or has no undeleted rows; a header that cannot be loaded is replaced by an empty one, and
// the rows still print.
double DRUKPKK() {
  ZUX_PROCEDURE("DRUKPKK");
  xbase::Area* rows = xbase::workspace().find("ALG");
  const std::string name = text::trim(textVar("AZB"));
  if (!rows) return 0;
  const std::vector<std::string> lines = algorithmPrintLines(name, loadHeader(name).value_or(Header{}), *rows);
  if (lines.empty()) return 0;
  return booking::DR_RAPORT(lines, "PARAMETRY TWORZENIA PACZKI PK", "PARAMETRY TWORZENIA PACZKI PK", "", "", "");
}

}  // namespace zux::generator
