// "Szukaj", "Różne" with the group, the filter and the order, and "Wydrukuj"
// with the standard printout.
#include <algorithm>

#include "output/dispatcher.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "registers/state.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"
#include "ui/support.hpp"

namespace zux::registers {

using namespace zux::literals;
using namespace detail;

namespace detail {

namespace {

// One entry field in a dialog; nullopt on Esc.
std::optional<std::string> askField(const std::string& prompt, const std::string& initial, int width,
                                    const std::string& picture) {
  auto value = std::make_shared<Value>(Value(ui::padRight(initial, width)));
  eval::BlockPtr block = eval::makeBlock([value](eval::Args& a) {
    if (a.size() > 0) *value = a[0];
    return *value;
  });
  ui::BGetPtr g = ui::GETNEW(0, 0, block, "WARUNEK", picture);
  ui::AlertRequest q;
  q.text = prompt;
  q.options = Value::array({Value(std::static_pointer_cast<eval::Object>(g))});
  if (ui::alertBox(q) == 0) return std::nullopt;
  return value->isText() ? value->text() : std::string();
}

// The width of the controlling order's key (of the blank record when none is current).
int keyWidth() {
  Value key = currentKey();
  if (key.isText()) return static_cast<int>(key.text().size());
  if (key.isDate()) return 8;
  if (key.isNumber()) return key.width() > 0 ? key.width() : 10;
  return 10;
}

// A condition the user typed, kept as a block that still knows its text. It was
// compiled in the restricted mode; an error on some record counts as false.
struct Condition : eval::Block {
  eval::ExprPtr expr;
  Value call(eval::Args&) override {
    bool failed = false;
    Value r = eval::guarded([this] { return expr->eval(); }, &failed);
    return Value(!failed && r.logical());
  }
  std::string text() const override { return expr->text(); }
};

// The typed condition, or null (with the reason told) when it does not compile
// in the restricted mode or gives no logical value on the current record.
eval::BlockPtr compileCondition(const std::string& text) {
  bool failed = false;
  eval::ExprPtr expr;
  Value r = eval::guarded(
      [&] {
        eval::CompileOptions o;
        o.mode = eval::Mode::Restricted;
        expr = eval::compile(text, o);
        return expr->eval();
      },
      &failed);
  if (failed || !r.isLogical()) {
    ui::alert("Błędny warunek filtru:;"_cp + text);
    return nullptr;
  }
  auto c = std::make_shared<Condition>();
  c->expr = expr;
  return c;
}

// The new scope in force: the scope's first record, position 0, the page drawn.
void applyScope(Part& part, Value& scope, const Value& fresh) {
  scope = fresh;
  part.scope = fresh;
  F_HOME();
  part.position = 0;
  F_REDISP();
}

bool askFilter(Part& part, Value& scope) {
  std::string initial;
  if (scope.isBlock()) initial = scope.block()->text();
  int width = std::max(keyWidth(), 60);
  for (;;) {
    auto typed = askField("Wprowadź warunek filtru"_cp, initial, width, "@S50");
    if (!typed) return false;
    initial = *typed;
    std::string text = text::trim(*typed);
    if (text.empty()) continue;
    eval::BlockPtr cond = compileCondition(text);
    if (!cond) continue;
    applyScope(part, scope, Value(cond));
    return true;
  }
}

Value prefixScope(const std::string& prefix) {
  if (prefix.empty()) return Value();
  return Value(eval::makeBlock([prefix](eval::Args&) { return Value(prefix); }));
}

}  // namespace

bool findDefault(const Value&) {
  FormState& s = state();
  F_CURRENT();
  F_REDISP();
  if (s.nActive) rescopeP(true);
  return true;
}

bool miscellDefault(Value& scope, const Value&) {
  Part& part = partOfCurrentArea();
  Scope current(scope);
  std::vector<std::string> items{current.logical() ? "Filtr" : "Grupa", "Porządek"_cp};
  int choice = ui::alertChoice("", items, 1);
  bool ok = false;
  if (choice == 1) {
    part.scope = scope;
    ok = F_GROUP();
  } else if (choice == 2) {
    ok = F_ORDER();
  }
  scope = part.scope;
  return ok;
}

bool groupDefault(Value& scope, const Value&, const Value& prompt) {
  Part& part = partOfCurrentArea();
  Scope current(scope);
  if (current.logical()) return askFilter(part, scope);
  int width = keyWidth();
  std::string text = prompt.isText() && !text::trim(prompt.text()).empty()
                         ? prompt.text()
                         : "Wprowadź początek wyrażenia kluczowego"_cp;
  auto typed = askField(text, current.prefix().substr(0, std::size_t(width)), width, "");
  if (!typed) return false;
  applyScope(part, scope, prefixScope(text::rtrim(*typed)));
  return true;
}

bool filterDefault(Value& scope, const Value&) { return askFilter(partOfCurrentArea(), scope); }

bool orderDefault(Value& scope, const Value& orders, const Value&) {
  Part& part = partOfCurrentArea();
  xbase::Workspace& ws = xbase::workspace();
  if (!ws.used(ws.current())) return false;
  xbase::Area& a = ws.area();
  std::vector<std::string> keys;
  if (orders.isArray()) {
    for (const Value& o : orders.array()->items) keys.push_back(o.isText() ? o.text() : std::string());
  } else {
    for (int n = 1; n <= a.orderCount(); ++n) keys.push_back(a.orderKey(n));
  }
  if (keys.empty()) return false;
  int choice = ui::alertChoice("Wybierz porządek wyświetlania:"_cp, keys, std::max(1, a.order()));
  if (choice < 1 || choice > a.orderCount()) return false;
  a.setOrder(choice);
  part.order = choice;
  scope = Value();
  part.scope = Value();
  F_CURRENT();
  F_REDISP();
  return true;
}

bool printDefault() {
  eval::PrivateScope request;
  request.declare("CZYM_DRUK", Value(eval::makeBlock([](eval::Args&) {
                    return Value(F_FRMSTDPRINT(Value("EWIDENCJA"), false));
                  })));
  request.declare("CZYM_PRZEG", Value(eval::makeBlock([](eval::Args&) {
                    return Value(F_FRMSTDPRINT(Value("EWIDENCJA"), true));
                  })));
  return output::WYDRUK(Value(), "", Value("EWIDENCJA"));
}

}  // namespace detail

}  // namespace zux::registers
