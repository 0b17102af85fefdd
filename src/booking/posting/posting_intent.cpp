#include "booking/posting/posting_intent.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "booking/closes/close_month.hpp"
#include "booking/closes/close_year.hpp"
#include "booking/posting/posting_dispose.hpp"
#include "data/areas.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/files.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"

namespace zux::booking {

using namespace zux::literals;

namespace {

constexpr const char* kHeading = "ZUX-INTENT 1";

uint64_t checksum(const std::string& s) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    std::size_t at = s.find(sep, from);
    out.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return out;
    from = at + 1;
  }
}

bool toNumber(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  v = std::strtod(s.c_str(), &end);
  return errno == 0 && end && *end == '\0';
}

bool toCount(const std::string& s, uint32_t& n) {
  if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  unsigned long long v = std::strtoull(s.c_str(), nullptr, 10);
  if (v > 0xFFFFFFFFull) return false;
  n = uint32_t(v);
  return true;
}

// A value of a line: no tab, no line break (folder texts and identifiers never hold them).
bool plain(const std::string& s) { return s.find_first_of("\t\n\r") == std::string::npos; }

std::string hostFile(const std::string& ledgerFolder) { return data::dataFilePath(intentFile(ledgerFolder)); }

// Opens a marked table for its restoring: silent, and exclusive unless the
// change held the table shared; a table another program holds means a change
// is running.
bool openForRestore(const TableMark& m) {
  return data::TAVOOPEN(m.number, m.alias, m.added.empty() ? "XE" : "E", nullptr, m.folder);
}

// Puts one table, open, back as its mark says; false when it cannot.
bool restoreTable(const TableMark& m) {
  const bool shared = !m.added.empty();
  xbase::Area* a = xbase::workspace().find(m.alias);
  if (!a) return false;
  xbase::workspace().select(a->number());
  if (shared) {
    std::set<std::string> codes;
    for (const std::string& k : m.added) codes.insert(text::trim(k));
    a->setOrder(0);
    for (uint32_t r = m.count + 1; r <= a->recCount(); ++r) {
      a->goTo(r);
      if (a->deleted()) continue;
      const std::string code = text::trim(a->get("KONTO").text());
      if (code.empty()) {
        // Appended by the killed change before its values were written: a blank
        // record no station keeps. One another station is writing now is held
        // by that station and stays.
        if (!data::LOCKREC(false)) continue;
      } else {
        if (!codes.count(code)) continue;
        if (!data::LOCKREC(false)) return false;
      }
      a->deleteRecord();
      a->commit();
      a->unlock();
    }
    return true;
  }
  a->setOrder(0);
  uint32_t rows = std::min<uint32_t>(m.count, uint32_t(m.values.size()));
  for (uint32_t r = 1; r <= rows && !m.fields.empty(); ++r) {
    a->goTo(r);
    if (a->eof()) break;
    // Only what the change wrote is put back: the other fields keep their
    // bytes (a blank column stays blank).
    for (std::size_t f = 0; f < m.fields.size(); ++f)
      if (a->get(m.fields[f]).number() != m.values[r - 1][f]) a->put(m.fields[f], eval::Value(m.values[r - 1][f]));
  }
  a->commit();
  a->truncate(m.count);
  a->sync();
  return true;
}

}  // namespace

std::string intentText(const Intent& in) {
  std::ostringstream o;
  o << kHeading << '\n';
  o << "operation\t" << in.operation << '\n';
  o << "package\t" << in.packageFolder << '\t' << in.packageId << '\t' << (in.renamePackage ? "T" : "F") << '\n';
  o << "month\t" << in.month << '\n';
  o << "phase\t" << (in.ledgerDone ? "ledger done" : "ledger") << '\n';
  if (!in.stage.empty()) o << "stage\t" << in.stage << '\t' << in.chosen << '\n';
  for (const TableMark& m : in.tables) {
    o << "table\t" << m.number << '\t' << m.alias << '\t' << m.folder << '\t' << m.count << '\t' << m.values.size();
    for (const std::string& f : m.fields) o << '\t' << f;
    o << '\n';
    for (const auto& row : m.values) {
      o << "row";
      for (double v : row) o << '\t' << number(v);
      o << '\n';
    }
    o << "added";
    for (const std::string& k : m.added) o << '\t' << k;
    o << '\n';
  }
  std::string body = o.str();
  char sum[32];
  std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(checksum(body)));
  return body + "sum\t" + sum + "\n";
}

std::optional<Intent> parseIntent(const std::string& text) {
  std::size_t at = text.rfind("sum\t");
  if (at == std::string::npos || (at > 0 && text[at - 1] != '\n')) return std::nullopt;
  std::string body = text.substr(0, at);
  char sum[32];
  std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(checksum(body)));
  if (text.substr(at) != std::string("sum\t") + sum + "\n") return std::nullopt;
  std::vector<std::string> lines = split(body, '\n');
  if (lines.empty() || lines[0] != kHeading) return std::nullopt;
  Intent in;
  bool phase = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    std::vector<std::string> f = split(lines[i], '\t');
    if (f[0] == "operation" && f.size() == 2) {
      in.operation = f[1];
    } else if (f[0] == "package" && f.size() == 4) {
      in.packageFolder = f[1];
      in.packageId = f[2];
      in.renamePackage = f[3] == "T";
    } else if (f[0] == "month" && f.size() == 2) {
      in.month = f[1];
    } else if (f[0] == "phase" && f.size() == 2 && (f[1] == "ledger" || f[1] == "ledger done")) {
      in.ledgerDone = f[1] == "ledger done";
      phase = true;
    } else if (f[0] == "stage" && f.size() == 3 && !f[1].empty()) {
      in.stage = f[1];
      in.chosen = f[2];
    } else if (f[0] == "table" && f.size() >= 6) {
      TableMark m;
      uint32_t number = 0, rows = 0;
      if (!toCount(f[1], number) || !toCount(f[4], m.count) || !toCount(f[5], rows) || f[2].empty()) return std::nullopt;
      m.number = int(number);
      m.alias = f[2];
      m.folder = f[3];
      m.fields.assign(f.begin() + 6, f.end());
      for (uint32_t r = 0; r < rows; ++r) {
        if (++i >= lines.size()) return std::nullopt;
        std::vector<std::string> v = split(lines[i], '\t');
        if (v[0] != "row" || v.size() != m.fields.size() + 1) return std::nullopt;
        std::vector<double> row(m.fields.size());
        for (std::size_t k = 0; k < row.size(); ++k)
          if (!toNumber(v[k + 1], row[k])) return std::nullopt;
        m.values.push_back(std::move(row));
      }
      if (++i >= lines.size()) return std::nullopt;
      std::vector<std::string> added = split(lines[i], '\t');
      if (added[0] != "added") return std::nullopt;
      m.added.assign(added.begin() + 1, added.end());
      in.tables.push_back(std::move(m));
    } else {
      return std::nullopt;
    }
  }
  if (!phase || in.operation.empty()) return std::nullopt;
  return in;
}

std::string intentFile(const std::string& ledgerFolder) { return ledgerFolder + kIntentFile; }

namespace {

// Per thread: the lock files of the ledger folders this thread holds.
thread_local std::set<std::string> t_heldLedgers;

std::string ledgerBusyText() {
  return "Zbiory księgi chwilowo niedostępne:;na innym stanowisku trwa księgowanie lub zamknięcie okresu."_cp;
}

bool lockFirstByte(int fd) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

}  // namespace

LedgerLock::LedgerLock(std::string ledgerFolder) : folder_(std::move(ledgerFolder)) {}
LedgerLock::~LedgerLock() { release(); }

bool LedgerLock::take(bool wait) {
  if (held()) return true;
  path_ = data::dataFilePath(folder_ + kLedgerLockFile);
  if (path_.empty()) return false;
  if (t_heldLedgers.count(path_)) return borrowed_ = true;
  const int fd = ::open(path_.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (wait) data::alert("Nie można otworzyć zbioru "_cp + folder_ + kLedgerLockFile + ";" + data::osText(errno));
    return false;
  }
  auto attempt = [fd] { return lockFirstByte(fd); };
  const bool got =
      wait ? data::waitTrying(attempt, "Proszę czekać na dostęp do zbiorów księgi"_cp, ledgerBusyText(), "PRNTF", true)
           : attempt();
  if (!got) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  t_heldLedgers.insert(path_);
  return true;
}

void LedgerLock::release() {
  if (fd_ >= 0) {
    t_heldLedgers.erase(path_);
    ::close(fd_);
    fd_ = -1;
  }
  borrowed_ = false;
}

bool ledgerLockHeld(const std::string& ledgerFolder) {
  const std::string path = data::dataFilePath(ledgerFolder + kLedgerLockFile);
  return !path.empty() && t_heldLedgers.count(path) > 0;
}

namespace {
// Per thread: the record this station last wrote, by its file.
thread_local std::map<std::string, std::string> t_written;
}  // namespace

bool writeIntent(const std::string& ledgerFolder, const Intent& intent) {
  for (const std::string* s :
       {&intent.operation, &intent.packageFolder, &intent.packageId, &intent.month, &intent.stage, &intent.chosen})
    if (!plain(*s)) return false;
  std::string path = hostFile(ledgerFolder);
  std::string text = intentText(intent);
  if (path.empty() || !os::writeFileAtomically(path, text)) return false;
  t_written[path] = std::move(text);
  return true;
}

namespace {
// Whether the record of the folder is the one this thread wrote last.
bool lastWrittenHere(const std::string& ledgerFolder) {
  std::string path = hostFile(ledgerFolder);
  auto mine = t_written.find(path);
  return mine != t_written.end() && os::readWholeFile(path) == std::optional<std::string>(mine->second);
}
}  // namespace

bool removeIntent(const std::string& ledgerFolder) { return data::deleteDataFile(intentFile(ledgerFolder)); }

bool removeOwnIntent(const std::string& ledgerFolder) {
  std::string path = hostFile(ledgerFolder);
  auto mine = t_written.find(path);
  if (mine == t_written.end()) return true;
  std::string text = std::move(mine->second);
  t_written.erase(mine);
  // Another station may have finished this change for us and begun its own:
  // its record is not ours to remove.
  if (os::readWholeFile(path) != std::optional<std::string>(text)) return true;
  return removeIntent(ledgerFolder);
}

IntentState readIntent(const std::string& ledgerFolder, Intent& out, std::string* bytes) {
  if (!data::dataFileExists(intentFile(ledgerFolder))) return IntentState::None;
  std::optional<std::string> text = os::readWholeFile(hostFile(ledgerFolder));
  if (!text) return IntentState::Damaged;
  std::optional<Intent> in = parseIntent(*text);
  if (!in) return IntentState::Damaged;
  out = std::move(*in);
  if (bytes) *bytes = std::move(*text);
  return IntentState::Present;
}

TableMark markTable(xbase::Area& area, int number, const std::string& folder, std::vector<std::string> fields) {
  TableMark m;
  m.number = number;
  m.alias = area.alias();
  m.folder = folder;
  m.fields = std::move(fields);
  area.commit();
  m.count = area.recCount();
  if (!m.fields.empty()) {
    uint32_t keep = area.recno();
    int order = area.order();
    area.setOrder(0);
    m.values.reserve(m.count);
    for (uint32_t r = 1; r <= m.count; ++r) {
      area.goTo(r);
      std::vector<double> row;
      row.reserve(m.fields.size());
      for (const std::string& f : m.fields) row.push_back(area.get(f).number());
      m.values.push_back(std::move(row));
    }
    area.setOrder(order);
    area.goTo(keep);
  }
  return m;
}

std::string damagedIntentMessage(const std::string& ledgerFolder) {
  return "Uszkodzony zapis przerwanej operacji na zbiorach księgi:;"_cp + intentFile(ledgerFolder) +
         ";Księgowanie i zamknięcia okresów są niemożliwe.;Skontaktuj się z administratorem systemu."_cp;
}

Recovery recoverIntent(const std::string& ledgerFolder, const std::function<bool(const Intent&)>& finish, bool quiet) {
  // A record is dealt with only while no change of the ledger runs: a running
  // change holds the lock, and its record is its own.
  LedgerLock lock(ledgerFolder);
  if (!ledgerLockHeld(ledgerFolder) && !lock.take(false)) {
    if (!data::dataFileExists(intentFile(ledgerFolder))) return Recovery::None;
    if (!quiet) data::alert(ledgerBusyText());
    return Recovery::Busy;
  }
  Intent in;
  // The record is judged by the very bytes it was read from: read again, it may
  // already say that its change has finished (the station that made it goes
  // on), and the tables must then not be put back by the older reading.
  std::string seen;
  switch (readIntent(ledgerFolder, in, &seen)) {
    case IntentState::None:
      return Recovery::None;
    case IntentState::Damaged:
      data::alert(damagedIntentMessage(ledgerFolder));
      return Recovery::Damaged;
    case IntentState::Present:
      break;
  }
  auto unchanged = [&] { return os::readWholeFile(hostFile(ledgerFolder)) == std::optional<std::string>(seen); };
  std::string what = in.operation == "posting"
                         ? "księgowanie paczki "_cp + text::trim(in.packageId) + " z katalogu " + in.packageFolder
                     : in.operation == "month close"    ? "zamknięcie miesiąca "_cp + in.month
                     : in.operation == "cost reduction" ? "wykonanie redukcji kosztów"_cp
                                                        : "zamknięcie roku"_cp;
  auto busyMessage = [&] {
    if (!quiet)
      data::alert("Przerwana operacja na zbiorach księgi ("_cp + what +
                  ") nie może być teraz dokończona:;zbiory są używane na innym stanowisku."_cp);
  };
  if (!in.ledgerDone) {
    // Every table is held before anything is put back, and the record read
    // again then: an open that had to wait may have waited for the very change
    // the record describes, which has since finished (or another has begun),
    // and then nothing may be restored.
    const int selected = xbase::workspace().current();
    std::vector<int> opened;
    os::ScopeGuard close([&] {
      for (int n : opened) data::TAVOCLOSE(n);
      xbase::workspace().select(selected);
    });
    for (const TableMark& m : in.tables) {
      if (!openForRestore(m)) {
        busyMessage();
        return Recovery::Busy;
      }
      opened.push_back(m.number);
    }
    if (!unchanged()) {
      busyMessage();
      return Recovery::Busy;
    }
    for (const TableMark& m : in.tables) {
      if (!restoreTable(m)) {
        data::alert("Nie udało się przywrócić zbioru "_cp + m.folder + m.alias + " po przerwanej operacji (" + what +
                    ").");
        return Recovery::Failed;
      }
    }
    if (!removeIntent(ledgerFolder)) return Recovery::Failed;
    data::alert("Przerwano "_cp + what + ".;Zbiory księgi przywrócono do stanu sprzed tej operacji."_cp +
                (in.operation == "posting" ? ";Paczkę można zaksięgować ponownie."_cp : std::string()));
    return Recovery::RolledBack;
  }
  if (finish && !finish(in)) {
    busyMessage();
    return Recovery::Busy;
  }
  // The station that made the record may have finished it meanwhile and
  // another begun its own: that record is not ours to remove. A finish that
  // went through later steps wrote the record itself on the way.
  if (!unchanged() && !lastWrittenHere(ledgerFolder)) return Recovery::None;
  if (!removeIntent(ledgerFolder)) return Recovery::Failed;
  data::alert("Dokończono przerwane "_cp + what + ".");
  return Recovery::Finished;
}

Recovery recoverLedgerChange(bool quiet) {
  return recoverIntent(
      data::SETARCH("01_BA1"),
      [](const Intent& in) {
        if (in.operation == "month close") return finishMonthClose(in);
        return in.operation != "posting" || disposeWithoutQuestions(in.packageFolder, in.packageId, in.renamePackage);
      },
      quiet);
}

Recovery recoverLedger(bool quiet) {
  Recovery r = recoverLedgerChange(quiet);
  if (r == Recovery::Damaged || r == Recovery::Busy || r == Recovery::Failed) return r;
  Recovery year = recoverYearClose(quiet);
  return year == Recovery::None ? r : year;
}

}  // namespace zux::booking
