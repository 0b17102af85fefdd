/*
 * Wraps the session layer in small functions, so that the output code asks for user, firm, module,
 * named parameters and the printer kept per report without calling the session itself. Most calls
 * pass straight through; the firm lines and the install folder also replace an unusable value with
 * a default. Page stamps come from a replaceable clock held here, and functions reached by name go
 * through one helper that shows the notice when the call finds nothing.
 */
#include "output/services.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/eval/eval.hpp"
#include "session/datasets.hpp"
#include "session/login.hpp"
#include "session/session.hpp"
#include "session/settings.hpp"

namespace zux::output {

using eval::Value;

std::string userName() { return session::USER_NAME(); }
std::string userIdent() { return session::USER_IDENT(); }

// The firm's lines are read as settings 7 to 9: n = 2 asks for 8. A value that is not text gives
// "".
std::string firmLine(int n) {
  Value v = session::SETDRVRPAR(6 + n);
  return v.isText() ? v.text() : std::string();
}

std::string moduleCode() { return session::GCFGNS(); }
std::string moduleTitle() { return session::GCFGNSSS(); }
int systemNumber() { return session::USER_SYSTEM(); }

Value namedParameter(const std::string& name) { return session::GETPARVAL(name); }
bool storeNamedParameter(const std::string& name, const Value& value) {
  return session::UPDATEVALPRM(name, session::USER_IDENT(), value);
}
bool readReportPrinter(const std::string& key, Value& definition) { return session::READPRNTORAP(key, definition); }
bool writeReportPrinter(const std::string& key, const Value& definition) {
  return session::WRITEPRNTORAP(key, definition);
}
bool clearReportPrinter(const std::string& key) { return session::CLEARPRNTORAP(key); }

// The default stands in when DIRINST is undefined, not text, or empty.
std::string installFolder() {
  const Value* v = eval::varRef("DIRINST");
  return v && v->isText() && !v->text().empty() ? v->text() : std::string("\\RV\\INSTAL\\");
}

namespace {
// Held inside the function, so it is constructed on first use and setClock works even during
// static initialisation.
std::function<Stamp()>& clock() {
  static std::function<Stamp()> c;
  return c;
}
}  // namespace

// An installed clock wins; otherwise the system's local time is used, zero-padded, so five past
// nine gives "09:05:00".
Stamp now() {
  if (clock()) return clock()();
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return Stamp{eval::makeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), buf};
}

// An empty function brings the system clock back, because now() tests for one.
void setClock(std::function<Stamp()> c) { clock() = std::move(c); }

}  // namespace zux::output

#include "ui/alert.hpp"

namespace zux::output {

void notAvailable() { ui::notAvailable(); }

// On failure *result keeps its old value, so callers must test the return value first.
bool callLater(data::PendingName name, eval::Args& args, eval::Value* result) {
  std::optional<Value> r = data::callByName(name, args);
  if (!r) {
    notAvailable();
    return false;
  }
  if (result) *result = *r;
  return true;
}

}  // namespace zux::output
