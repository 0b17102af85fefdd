/*
 * Turns a list of text lines into a titled report and hands it to the output dispatcher. The short
 * printLines forwards to the long one, which declares two blocks and the report name as private
 * variables and then calls WYDRUK. Each block, once evaluated, picks the preview or the print list
 * and runs DR_RAPORT through CALLPRINT.
 */
#include "booking/close_print.hpp"

#include <memory>

#include "output/dispatcher.hpp"
#include "output/nprint.hpp"
#include "platform/eval/eval.hpp"
#include "registers/form.hpp"

namespace zux::booking {

using eval::Args;
using eval::Value;

double DR_RAPORT(const std::vector<std::string>& lines, const std::string& name, const std::string& title1,
                 const std::string& title2, const std::string& title3, const std::string& endLine) {
  output::NPRINT writer([](output::NPRINT& w, const Value& item) {
    if (item.isText()) w.ADDLINE(item);
  });
  writer.NAME = name;
  writer.RHEADER(title1, 1).RHEADER(title2, 2).RHEADER(title3, 3);
  if (!endLine.empty()) writer.ADDRFOOTER(endLine);
  std::vector<Value> items;
  items.reserve(lines.size());
  for (const std::string& l : lines) items.emplace_back(l);
  writer.AREXECUTE(items);
  // Counts the lines given, not the titles or the end line: three lines with an end line give 3.
  return double(lines.size());
}

void printLines(const std::vector<std::string>& lines, const std::string& name, const std::string& title1,
                const std::string& title2, const std::string& title3, const std::string& endLine) {
  printLines(lines, lines, name, title1, title2, title3, endLine);
}

void printLines(const std::vector<std::string>& preview, const std::vector<std::string>& lines, const std::string& name,
                const std::string& title1, const std::string& title2, const std::string& title3,
                const std::string& endLine) {
  // Captures by copy, so the blocks made from it hold their own lists and titles.
  auto body = [=](bool toScreen) {
    const std::vector<std::string>& shown = toScreen ? preview : lines;
    Value report(eval::makeBlock([=](Args&) { return Value(DR_RAPORT(shown, name, title1, title2, title3, endLine)); }));
    return registers::CALLPRINT(report, toScreen, Value());
  };
  // The variables must be declared before WYDRUK runs and last until this scope ends.
  eval::PrivateScope contract;
  contract.declare("CZYM_DRUK", Value(eval::makeBlock([body](Args&) { return Value(body(false)); })));
  contract.declare("CZYM_PRZEG", Value(eval::makeBlock([body](Args&) { return Value(body(true)); })));
  contract.declare("NT", Value(name));
  output::WYDRUK(Value(), {}, Value());
}

}  // namespace zux::booking
