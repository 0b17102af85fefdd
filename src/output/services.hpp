#pragma once
// What the output layer takes from the session services beneath it: the user,
// the data set's firm lines, the module's identity, the named parameters, the
// printer remembered per report, and the clock of the page stamps. One place, so
// that the rest of the folder reads as the output layer's own code.
#include "data/by_name.hpp"
#include <functional>
#include <string>

#include "platform/eval/value.hpp"

namespace zux::output {

std::string userName();
std::string userIdent();
// Line n (1..3) of the firm's name in the data set ("" when none).
std::string firmLine(int n);
std::string moduleCode();
std::string moduleTitle();
// The system number of the running module (4 for the finance module).
int systemNumber();

eval::Value namedParameter(const std::string& name);
bool storeNamedParameter(const std::string& name, const eval::Value& value);
bool readReportPrinter(const std::string& key, eval::Value& definition);
bool writeReportPrinter(const std::string& key, const eval::Value& definition);
bool clearReportPrinter(const std::string& key);

// The suite's install folder text (DIRINST, "\RV\INSTAL\" by default).
std::string installFolder();

// The date and time of the stamps ("DATA ", "GODZ:"); tests install a fixed clock.
struct Stamp {
  eval::Date date;
  std::string time;  // "hh:mm:ss"
};
Stamp now();
void setClock(std::function<Stamp()> clock);

}  // namespace zux::output

namespace zux::output {
// "Funkcja niedostępna w tej wersji programu.": a part of the system that is not in
// this version was asked for.
void notAvailable();
// Calls a function of a later part by its name; false (after the notice) while it
// is not there.
bool callLater(data::PendingName name, eval::Args& args, eval::Value* result = nullptr);
}  // namespace zux::output
