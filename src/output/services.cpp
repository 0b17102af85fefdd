#include "output/services.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/eval/eval.hpp"
#include "startup/datasets.hpp"
#include "startup/login.hpp"
#include "startup/session.hpp"
#include "startup/settings.hpp"

namespace zux::output {

using eval::Value;

std::string userName() { return startup::USER_NAME(); }
std::string userIdent() { return startup::USER_IDENT(); }

std::string firmLine(int n) {
  Value v = startup::SETDRVRPAR(6 + n);
  return v.isText() ? v.text() : std::string();
}

std::string moduleCode() { return startup::GCFGNS(); }
std::string moduleTitle() { return startup::GCFGNSSS(); }
int systemNumber() { return startup::USER_SYSTEM(); }

Value namedParameter(const std::string& name) { return startup::GETPARVAL(name); }
bool storeNamedParameter(const std::string& name, const Value& value) {
  return startup::UPDATEVALPRM(name, startup::USER_IDENT(), value);
}
bool readReportPrinter(const std::string& key, Value& definition) { return startup::READPRNTORAP(key, definition); }
bool writeReportPrinter(const std::string& key, const Value& definition) {
  return startup::WRITEPRNTORAP(key, definition);
}
bool clearReportPrinter(const std::string& key) { return startup::CLEARPRNTORAP(key); }

std::string installFolder() {
  const Value* v = eval::varRef("DIRINST");
  return v && v->isText() && !v->text().empty() ? v->text() : std::string("\\RV\\INSTAL\\");
}

namespace {
std::function<Stamp()>& clock() {
  static std::function<Stamp()> c;
  return c;
}
}  // namespace

Stamp now() {
  if (clock()) return clock()();
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return Stamp{eval::makeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), buf};
}

void setClock(std::function<Stamp()> c) { clock() = std::move(c); }

}  // namespace zux::output

#include "startup/entry.hpp"

namespace zux::output {

void notAvailable() { startup::notAvailable(); }

bool callLater(const std::string& name, eval::Args& args, eval::Value* result) {
  if (!eval::functionExists(name)) {
    notAvailable();
    return false;
  }
  Value r = eval::callFunction(name, args);
  if (result) *result = r;
  return true;
}

}  // namespace zux::output
