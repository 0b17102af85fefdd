#include "reports/report_parts.hpp"

#include <algorithm>
#include <cstdlib>

#include "output/dispatcher.hpp"
#include "output/textout.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "registers/form.hpp"
#include "ui/alert.hpp"

namespace zux::reports {

using eval::Args;
using eval::Value;

Value columns(const std::vector<int>& widths, const std::vector<std::string>& cells) {
  output::Layout l;
  l.reserve(widths.size());
  if (!output::exportPresent()) {
    // A printed line straight from the texts: no cells are made for it.
    std::vector<const std::string*> texts(widths.size(), nullptr);
    for (std::size_t i = 0; i < widths.size(); ++i) {
      if (i < cells.size()) texts[i] = &cells[i];
      const int size = i < cells.size() ? static_cast<int>(cells[i].size()) : 0;
      l.push_back({std::max(std::abs(widths[i]), size), widths[i] < 0});
    }
    static const std::string none;
    for (auto& t : texts)
      if (!t) t = &none;
    return Value(output::outlineLine(l, texts, ' '));
  }
  std::vector<Value> values;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    std::string c = i < cells.size() ? cells[i] : std::string();
    // A text wider than its column widens the column: nothing is cut.
    int w = std::max(std::abs(widths[i]), static_cast<int>(c.size()));
    l.push_back({w, widths[i] < 0});
    values.emplace_back(c);
  }
  return output::YOUTLINE(l, Value::array(std::move(values)), " ");
}

int totalWidth(const std::vector<int>& widths) {
  int w = -1;
  for (int x : widths) w += std::abs(x) + 1;
  return w;
}

std::vector<int> spanned(const std::vector<int>& widths, std::size_t n) {
  std::vector<int> out{totalWidth(std::vector<int>(widths.begin(), widths.begin() + long(n)))};
  out.insert(out.end(), widths.begin() + long(n), widths.end());
  return out;
}

bool settingOn(const char* name) {
  std::optional<Value> v = eval::varValue(name);
  if (!v) return false;
  if (v->isLogical()) return v->logical();
  return v->isText() && eval::upper(text::trim(v->text())) == "T";
}

KeepPlace::KeepPlace(xbase::Area& a) : a_(a), order_(a.order()), recno_(a.recno()) {}
KeepPlace::~KeepPlace() {
  a_.setOrder(order_);
  a_.goTo(recno_);
}

Value lines(std::vector<Value> l) { return Value::array(std::move(l)); }

std::string dashes(int width) { return std::string(std::size_t(std::max(width, 0)), '-'); }

output::GroupLevel wholeReport(std::function<Value(const Value& acc)> footer) {
  output::GroupLevel g;
  g.key = [](const Value&, output::RecordValues&) { return Value("*"); };
  g.footer = [footer](const Value&, const Value& acc, output::RecordValues&) { return footer(acc); };
  return g;
}

double runGrouped(const output::GroupedReport& r, bool preview, const std::string& none) {
  Value body(eval::makeBlock([&r](Args&) { return Value(static_cast<double>(output::MYPRINT(r))); }));
  double n = registers::CALLPRINT(body, preview, Value());
  if (n == 0) ui::alert(none);
  return n;
}

void runContract(std::function<double(bool)> body) {
  eval::PrivateScope contract;
  contract.declare("CZYM_DRUK", Value(eval::makeBlock([body](Args&) { return Value(body(false)); })));
  contract.declare("CZYM_PRZEG", Value(eval::makeBlock([body](Args&) { return Value(body(true)); })));
  contract.declare("NT", Value(""));
  output::WYDRUK(Value(), {}, Value());
}

}  // namespace zux::reports
