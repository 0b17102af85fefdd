/*
 * Gives the evaluator's variables to C++ code as typed values. The reads go through find at the
 * moment of the call and nothing is cached, so a change made by a stored text shows in the next
 * read; the setters store straight into the same table.
 */
#include "session/globals.hpp"

#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"

namespace zux::session::globals {

using eval::Value;

namespace {

std::optional<Value> find(std::string_view name) { return eval::varValue(name); }

}  // namespace

std::string text(std::string_view name, std::string_view fallback) {
  const auto v = find(name);
  return v && v->isText() ? v->text() : std::string(fallback);
}

double number(std::string_view name, double fallback) {
  const auto v = find(name);
  return v && v->isNumber() ? v->number() : fallback;
}

bool logical(std::string_view name, bool fallback) {
  const auto v = find(name);
  return v && v->isLogical() ? v->logical() : fallback;
}

bool isText(std::string_view name) {
  const auto v = find(name);
  return v && v->isText();
}

std::string DIRINST() {
  std::string dir = text::trim(text("DIRINST"));
  // The empty case has to go first because back() needs at least one character. A DIRINST of
  // "\\APP" comes back as "\\APP\\".
  if (dir.empty()) return "\\RV\\INSTAL\\";
  return dir.back() == '\\' ? dir : dir + "\\";
}

std::vector<std::string> TT() {
  std::vector<std::string> out;
  // A missing TT, or one that is not an array, gives an empty list.
  const auto v = find("TT");
  if (v && v->isArray())
    for (const auto& item : v->array()->items) out.push_back(item.text());
  return out;
}

void setTT(const std::vector<std::string>& tt) {
  std::vector<Value> items(tt.begin(), tt.end());
  eval::varSet("TT", Value::array(std::move(items)));
}

void setR_ROK(const std::string& start) { eval::varSet("R_ROK", Value(start)); }
void setFKPREVIOUS(bool previous) { eval::varSet("FKPREVIOUS", Value(previous)); }

}  // namespace zux::session::globals
