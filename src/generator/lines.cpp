// The list of lines refused for their amount, and the values of a record.
#include "booking/closes/close_print.hpp"
#include "generator/generator.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"

namespace zux::generator {

using namespace zux::literals;
using eval::Value;

// The widths must agree with the heading: the columns start at positions 0, 7, 24, 28, 43, 74, 86
// and 98, each width plus one blank. An empty list still gives the heading and the dashes.
std::vector<std::string> refusedListLines(const std::vector<RefusedLine>& lines) {
  std::vector<std::string> out = {
      "Dowód  Konto            Str Ident. rozr.   Treść                          Data księg. Data dow.   Data oper."_cp,
      std::string(119, '-')};
  // The pad of 11 is the width of the widest date heading, "Data księg.".
  auto date = [](eval::Date d) { return text::padRight(eval::dtoc(d), 11); };
  for (const RefusedLine& l : lines)
    out.push_back(text::padRight(l.nrdow, 6) + " " + text::padRight(l.konto, 16) + " " + text::padRight(l.side, 3) +
                  " " + text::padRight(l.faktura, 14) + " " + text::padRight(l.tresc, 30) + " " + date(l.dataK) +
                  " " + date(l.dataDow) + " " + date(l.dataOp));
  return out;
}

void DRUKUJ_BL(const std::vector<RefusedLine>& lines) {
  ZUX_PROCEDURE("DRUKUJ_BL");
  const std::vector<std::string> body = refusedListLines(lines);
  // The body is captured by value because the same print step serves twice, inside the preview and
  // as the direct output, and must not depend on the local list.
  auto print = [body] {
    return booking::DR_RAPORT(body, "Wydruk błędów generowania"_cp, "Wydruk błędów generowania"_cp,
                              "z tytułu przekroczenia zakresu wartości."_cp, "", "");
  };
  booking::offerOutput("Wydruk błędów generowania"_cp, [print] { booking::previewPrintout(print); }, print);
}

// Reads the current area's fields in table order; fields count from 1, array elements follow the
// same order. With no table open the result is an empty array.
Value SCATTER() {
  xbase::Workspace& ws = xbase::workspace();
  std::vector<Value> values;
  if (ws.used(ws.current())) {
    xbase::Area& a = ws.area();
    for (int i = 1; i <= a.fieldCount(); ++i) values.push_back(a.get(i));
  }
  return Value::array(std::move(values));
}

}  // namespace zux::generator
