#include "platform/xbase/area.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <numeric>
#include <thread>
#include <unordered_set>

#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/collate.hpp"

namespace zux::xbase {

using namespace zux::literals;
using eval::Value;

namespace {

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

using zux::text::trim;

std::string baseAlias(const std::string& path) {
  auto slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  auto dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
  return upper(name);
}

bool truthy(const Value& v) { return v.isLogical() && v.logical(); }

thread_local bool tNetErr = false;

// The open of a table another program holds: generic code 21 with the sharing
// violation as its operating-system code, allowing a retry and a default.
eval::ErrorPtr sharingError(const std::string& path) {
  auto e = std::make_shared<eval::ErrorObject>();
  e->genCode = eval::EG_OPEN;
  e->subsystem = "DBFNTX";
  e->filename = path;
  e->description = "Zbiór używany przez inny program lub obszar"_cp;
  e->operation = "USE";
  e->osCode = eval::kOsSharingViolation;
  e->canRetry = e->canDefault = true;
  return e;
}

std::mutex& registryMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, std::shared_ptr<Driver>>& drivers() {
  static std::map<std::string, std::shared_ptr<Driver>> d = {{"DBFNTX", std::make_shared<Driver>()}};
  return d;
}
std::string& defaultDriverName() {
  static std::string n = "DBFNTX";
  return n;
}
std::atomic<bool> gExclusive{false};

Compiler& compilerRef() {
  static Compiler c = [](std::string_view text) -> std::function<Value()> {
    eval::ExprPtr e = eval::compile(text);
    return [e] { return e->eval(); };
  };
  return c;
}

// Texts read from index files come from outside the program: only fields,
// operators and pure functions may run.
Expression compileStored(std::string_view text) {
  Expression e;
  e.text = std::string(text);
  if (trim(text).empty()) return e;
  eval::CompileOptions opt;
  opt.mode = eval::Mode::Restricted;
  eval::ExprPtr x = eval::compile(text, opt);
  e.fn = [x] { return x->eval(); };
  e.fromText = true;
  return e;
}

std::atomic<bool> gOwnCompiler{true};

std::atomic<uint64_t> gStamp{1};

}  // namespace

// ---------------------------------------------------------------------------
void setCompiler(Compiler c) {
  compilerRef() = std::move(c);
  gOwnCompiler = false;
}

Expression compileExpression(std::string_view text) {
  Expression e;
  e.text = std::string(text);
  if (trim(text).empty()) return e;
  if (!compilerRef()) eval::raise(eval::EG_UNSUPPORTED, "Brak kompilatora wyrażeń"_cp, std::string(text));
  e.fn = compilerRef()(text);
  e.fromText = gOwnCompiler.load();
  return e;
}

void registerDriver(std::shared_ptr<Driver> d) {
  std::lock_guard<std::mutex> g(registryMutex());
  drivers()[upper(d->name())] = std::move(d);
}

Driver* findDriver(std::string_view name) {
  std::lock_guard<std::mutex> g(registryMutex());
  auto it = drivers().find(upper(name));
  return it == drivers().end() ? nullptr : it->second.get();
}

void setDefaultDriver(std::string_view name) {
  if (!findDriver(name)) eval::raise(eval::EG_ARG, "Nieznany sterownik tabel "_cp + std::string(name));
  std::lock_guard<std::mutex> g(registryMutex());
  defaultDriverName() = upper(name);
}

Driver& defaultDriver() {
  std::lock_guard<std::mutex> g(registryMutex());
  return *drivers()[defaultDriverName()];
}

bool netErr() { return tNetErr; }
void setNetErr(bool on) { tNetErr = on; }

bool setExclusiveDefault(bool exclusive) { return gExclusive.exchange(exclusive); }
bool exclusiveDefault() { return gExclusive.load(); }

bool fileInUse(const std::string& pathIn) {
  std::string path = findFileNoCase(pathIn);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off_t(kOpenLockOffset);
  fl.l_len = 1;
  bool inUse = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  if (!inUse) {
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(kLockBase);
    fl.l_len = off_t(kFileLockLen);
    inUse = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
  }
  ::close(fd);
  return inUse;
}

bool removeFile(const std::string& pathIn, std::string* why) {
  std::string path = findFileNoCase(pathIn);
  if (fileInUse(path)) {
    if (why) *why = "Zbiór w użyciu: "_cp + path;
    return false;
  }
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    if (why) *why = "Błąd kasowania zbioru: "_cp + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool renameFile(const std::string& fromIn, const std::string& to, std::string* why) {
  std::string from = findFileNoCase(fromIn);
  if (fileInUse(from) || fileInUse(to)) {
    if (why) *why = "Zbiór w użyciu: "_cp + (fileInUse(from) ? from : to);
    return false;
  }
  if (::rename(from.c_str(), to.c_str()) != 0) {
    if (why) *why = "Błąd zmiany nazwy zbioru: "_cp + from + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The standard driver.
void Driver::open(Area& a, const std::string& path, const UseOptions& o) { a.openFiles(path, o); }
void Driver::close(Area& a) { a.closeFiles(); }
bool Driver::lock(Area& a, uint32_t recno, bool keepOthers) { return a.lockNow(recno, keepOthers); }
void Driver::unlock(Area& a, uint32_t recno) { a.unlockNow(recno); }
bool Driver::append(Area& a, bool releaseLocks) { return a.appendNow(releaseLocks); }
bool Driver::rawLock(Area& a, RawLock op, uint32_t recno) { return a.rawLockNow(op, recno); }

// ---------------------------------------------------------------------------
Area::Area(Workspace& ws, int number) : ws_(ws), number_(number) {}

Area::~Area() {
  try {
    if (used()) driver_->close(*this);
  } catch (...) {
  }
}

void Area::need() const {
  if (!dbf_) eval::raise(eval::EG_NOTABLE, "Brak otwartego zbioru w obszarze "_cp + std::to_string(number_));
}

// Every change of a table opened read-only is refused before anything moves.
void Area::needWritable() const {
  need();
  if (readOnly_) fail(eval::EG_READONLY, path(), "Zbiór otwarty tylko do odczytu"_cp);
}

const std::string& Area::path() const {
  static const std::string none;
  return dbf_ ? dbf_->path() : none;
}

void Area::openFiles(const std::string& pathIn, const UseOptions& o) {
  std::string path = findFileNoCase(pathIn);
  bool exclusive = o.share == Share::Exclusive || (o.share == Share::Default && exclusiveDefault());
  std::string alias = upper(trim(o.alias.empty() ? baseAlias(path) : o.alias));
  int other = ws_.areaOf(alias);
  if (other && other != number_) eval::raise(eval::EG_DUPALIAS, "Alias już użyty: "_cp + alias, "USE");
  auto dbf = std::make_unique<Dbf>(path, o.readOnly);
  while (!dbf->file().lock(kOpenLockOffset, 1, exclusive && !o.readOnly, false)) {
    int err = errno;
    if (err != EAGAIN && err != EACCES) fail(eval::EG_OPEN, path, "Błąd blokady otwarcia zbioru"_cp, err);
    // Held by another program: the error handler may have the open tried again
    // or failed quietly with the network-error flag, which the caller tests.
    eval::ErrorPtr e = sharingError(path);
    eval::Answer answer = eval::askHandler(e);
    if (answer.verdict == eval::Verdict::Retry) continue;
    if (answer.verdict == eval::Verdict::Fail) {
      setNetErr(true);
      return;
    }
    eval::raise(std::move(e));
  }
  dbf->file().setCaching(exclusive);
  if (dbf->memo()) dbf->memo()->file().setCaching(exclusive);
  dbf_ = std::move(dbf);
  alias_ = alias;
  shared_ = !exclusive;
  readOnly_ = o.readOnly;
  stamp_ = gStamp++;
  rec_.assign(std::size_t(dbf_->recordLength()), ' ');
  orders_.clear();
  order_ = 0;
  goTop();
}

void Area::closeFiles() {
  if (!dbf_) return;
  try {
    flushRecord();
  } catch (...) {
    releaseAll();
    orders_.clear();
    dbf_.reset();
    throw;
  }
  releaseAll();
  for (auto& o : orders_) o.ntx->flush();
  orders_.clear();
  dbf_->flush();
  dbf_.reset();
  alias_.clear();
  filter_ = {};
  relations_.clear();
  order_ = 0;
  recno_ = 0;
  eof_ = bof_ = true;
  found_ = false;
  stamp_ = gStamp++;
}

// --- fields ---------------------------------------------------------------
Structure Area::structure() const {
  need();
  return dbf_->structure();
}
int Area::fieldCount() const { return dbf_ ? int(dbf_->fields().size()) : 0; }
int Area::fieldPos(std::string_view name) const { return dbf_ ? dbf_->fieldPos(name) : 0; }
std::string Area::fieldName(int pos) const {
  if (!dbf_ || pos < 1 || pos > fieldCount()) return {};
  return dbf_->fields()[std::size_t(pos - 1)].name;
}

Value Area::get(int pos) {
  need();
  if (pos < 1 || pos > fieldCount())
    fail(eval::EG_BOUND, path(), "Numer pola poza zakresem: "_cp + std::to_string(pos));
  const Field& f = dbf_->fields()[std::size_t(pos - 1)];
  if (f.type == 'M') return Value(eof_ ? std::string() : dbf_->memoText(f, rec_.data()));
  return decodeField(f, rec_.data() + f.offset);
}

Value Area::get(std::string_view name) {
  need();
  int pos = fieldPos(name);
  if (!pos) fail(eval::EG_NOVAR, path(), "Brak pola "_cp + std::string(name));
  return get(pos);
}

void Area::touch() {
  if (dirty_) return;
  if (!pendingNew_) {
    oldKeys_.clear();
    for (auto& o : orders_) {
      bool in = forOf(o);
      oldKeys_.push_back({in, in ? keyOf(o) : std::string()});
    }
  }
  dirty_ = true;
}

void Area::put(int pos, const Value& v) {
  need();
  if (pos < 1 || pos > fieldCount())
    fail(eval::EG_BOUND, path(), "Numer pola poza zakresem: "_cp + std::to_string(pos));
  needWritable();
  if (eof_) return;  // the phantom record past the end takes no values
  needRecordLock();
  const Field& f = dbf_->fields()[std::size_t(pos - 1)];
  touch();
  if (f.type == 'M') {
    if (!v.isText() && !v.isNil()) fail(eval::EG_DATATYPE, path(), "Niezgodny typ danej dla pola "_cp + f.name);
    dbf_->setMemo(f, rec_.data(), v.text());
    return;
  }
  std::string why;
  // encodeField writes nothing when it refuses a value.
  if (!encodeField(f, v, rec_.data() + f.offset, &why))
    fail(f.type == 'N' ? eval::EG_DATAWIDTH : eval::EG_DATATYPE, path(), why);
}

void Area::put(std::string_view name, const Value& v) {
  need();
  int pos = fieldPos(name);
  if (!pos) fail(eval::EG_NOVAR, path(), "Brak pola "_cp + std::string(name));
  put(pos, v);
}

// --- records --------------------------------------------------------------
void Area::load(uint32_t recno) {
  dbf_->readRecord(recno, rec_.data());
  recno_ = recno;
  eof_ = false;
}

void Area::loadBlank() {
  std::fill(rec_.begin(), rec_.end(), ' ');
  recno_ = dbf_->recCount() + 1;
  eof_ = true;
}

void Area::flushRecord() {
  if (!dirty_ || !dbf_) return;
  dbf_->writeRecord(recno_, rec_.data());
  bool appended = pendingNew_;
  dirty_ = false;
  pendingNew_ = false;
  for (std::size_t i = 0; i < orders_.size(); ++i) {
    Order& o = orders_[i];
    bool in = forOf(o);
    std::string key = in ? keyOf(o) : std::string();
    if (!appended) {
      auto& [wasIn, oldKey] = oldKeys_[i];
      if (wasIn == in && oldKey == key) continue;
      if (wasIn) o.ntx->remove(oldKey, recno_);
    }
    if (in && !(o.ntx->header().unique && o.ntx->containsKey(key))) o.ntx->insert(key, recno_);
  }
  oldKeys_.clear();
  cursor_.valid = false;
}

uint32_t Area::recCount() {
  need();
  refreshShared();
  return dbf_->recCount();
}

void Area::refreshShared() {
  if (shared_) dbf_->refresh();
}

bool Area::deleted() { return dbf_ && !eof_ && rec_[0] == '*'; }

bool Area::visible() {
  if (eof_) return false;
  if (!ws_.showDeleted() && rec_[0] == '*') return false;
  if (filter_) {
    if (!relations_.empty()) afterMove();  // the filter may look at related areas
    if (!truthy(evalHere(filter_))) return false;
  }
  return true;
}

// --- keys -----------------------------------------------------------------
namespace {
thread_local Workspace* tActive = nullptr;
}

Value Area::evalHere(const Expression& e) {
  // Expressions see this area's workspace as the thread's one while they run.
  struct Active {
    Workspace* prev;
    explicit Active(Workspace* w) : prev(tActive) { tActive = w; }
    ~Active() { tActive = prev; }
  } active(&ws_);
  AreaScope scope(number_, ws_);
  return e.fn();
}

bool Area::forOf(Order& o) { return !o.forCond || truthy(evalHere(o.forCond)); }

// Keys that only join character fields and DTOS() of date fields are the record's
// own bytes: they are read from it without the evaluator. The text is taken apart
// only as far as that; anything else keeps the evaluator.
void Area::planKey(Order& o) {
  o.plan.clear();
  if (!o.key.fromText || o.type != 'C') return;
  std::vector<KeyPart> plan;
  int total = 0;
  auto fieldOf = [&](std::string t, char type) -> const Field* {
    t = upper(trim(t));
    if (t.rfind("FIELD->", 0) == 0) t = trim(t.substr(7));
    if (t.empty() || !(std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_')) return nullptr;
    for (char c : t)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return nullptr;
    int pos = dbf_->fieldPos(t);
    if (!pos) return nullptr;
    const Field& f = dbf_->fields()[std::size_t(pos - 1)];
    return f.type == type ? &f : nullptr;
  };
  std::string_view text = o.key.text;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t plus = text.find('+', at);
    std::string term = upper(trim(text.substr(at, plus == std::string_view::npos ? std::string_view::npos : plus - at)));
    const Field* f = nullptr;
    bool date = false;
    if (term.rfind("DTOS", 0) == 0 && term.size() > 4) {
      std::string rest = trim(term.substr(4));
      if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') return;
      f = fieldOf(rest.substr(1, rest.size() - 2), 'D');
      date = true;
    } else {
      f = fieldOf(term, 'C');
    }
    if (!f) return;
    plan.push_back({f->offset, f->width, date});
    total += f->width;
    if (plus == std::string_view::npos) break;
    at = plus + 1;
  }
  if (total != o.width) return;
  o.plan = std::move(plan);
}

bool Area::keyFromRecord(const Order& o, const char* rec, char* out) const {
  for (const KeyPart& p : o.plan) {
    const char* src = rec + p.offset;
    if (p.date) {
      int v[8];
      for (int i = 0; i < 8; ++i) {
        if (src[i] < '0' || src[i] > '9') return false;
        v[i] = src[i] - '0';
      }
      // DTOS() of what the field reads as: an impossible date reads as empty.
      if (eval::makeDate(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]).empty())
        return false;
    }
    std::memcpy(out, src, std::size_t(p.width));
    out += p.width;
  }
  return true;
}

std::string Area::keyOf(Order& o) {
  if (!o.plan.empty()) {
    std::string k(std::size_t(o.width), ' ');
    if (keyFromRecord(o, rec_.data(), k.data())) return k;
  }
  Value v = evalHere(o.key);
  int size = o.ntx ? o.ntx->keySize() : o.width;
  std::string k;
  switch (o.type) {
    case 'C':
      if (!v.isText()) break;
      k = v.text();
      k.resize(std::size_t(size), ' ');
      return k;
    case 'N':
      if (!v.isNumber()) break;
      return numberKey(v.number(), size, o.decimals);
    case 'D': {
      if (!v.isDate()) break;
      if (v.date().empty()) return std::string(8, ' ');
      int y, m, d;
      eval::splitDate(v.date(), y, m, d);
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
      return std::string(buf, 8);
    }
    case 'L':
      if (!v.isLogical()) break;
      return v.logical() ? "T" : "F";
  }
  fail(eval::EG_DATATYPE, o.ntx ? o.ntx->path() : path(), "Klucz indeksu zmienił typ: "_cp + o.key.text);
}

std::string Area::seekKey(Order& o, const Value& v) {
  switch (o.type) {
    case 'C': return v.text().substr(0, std::size_t(o.ntx->keySize()));
    case 'N': return numberKey(v.number(), o.ntx->keySize(), o.decimals);
    case 'D': {
      if (v.date().empty()) return std::string(8, ' ');
      int y, m, d;
      eval::splitDate(v.date(), y, m, d);
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
      return std::string(buf, 8);
    }
    case 'L': return v.logical() ? "T" : "F";
  }
  return v.text();
}

// --- navigation -------------------------------------------------------------
void Area::afterMove() {
  for (auto& [child, key] : relations_) {
    if (!ws_.used(child)) continue;
    Area& c = ws_.area(child);
    Value v = evalHere(key);
    if (c.order_ > 0) c.seek(v);
    else if (v.isNumber()) c.goTo(uint32_t(std::max(0.0, v.number())));
  }
}

void Area::syncCursor() {
  Order& o = orders_[std::size_t(order_ - 1)];
  if (cursor_.valid && cursor_.recno == recno_) return;
  std::string key = forOf(o) ? keyOf(o) : std::string();
  o.ntx->locate(cursor_, key, recno_);
}

// One step in the controlling order; false at the edge.
bool Area::orderStep(int dir) {
  if (order_ == 0) {
    uint32_t n = dbf_->recCount();
    if (dir > 0) {
      if (eof_ || recno_ >= n) return false;
      load(recno_ + 1);
    } else {
      if (eof_) {
        if (n == 0) return false;
        load(n);
      } else {
        if (recno_ <= 1) return false;
        load(recno_ - 1);
      }
    }
    return true;
  }
  Ntx& ntx = *orders_[std::size_t(order_ - 1)].ntx;
  bool ok;
  if (eof_) {
    if (dir > 0) return false;
    ok = ntx.last(cursor_);
  } else {
    bool exact = cursor_.valid && cursor_.recno == recno_;
    if (!exact) {
      syncCursor();
      exact = cursor_.valid && cursor_.recno == recno_;
    }
    if (dir > 0) ok = exact ? ntx.next(cursor_) : cursor_.valid;
    else ok = cursor_.valid ? ntx.prev(cursor_) : ntx.last(cursor_);
  }
  if (!ok) return false;
  if (cursor_.recno < 1 || cursor_.recno > dbf_->recCount()) {
    refreshShared();
    if (cursor_.recno < 1 || cursor_.recno > dbf_->recCount())
      fail(eval::EG_CORRUPTION, ntx.path(), "Indeks wskazuje rekord spoza zbioru: "_cp + std::to_string(cursor_.recno));
  }
  load(cursor_.recno);
  return true;
}

void Area::orderEdge(bool bottom) {
  refreshShared();
  bool ok;
  if (order_ == 0) {
    uint32_t n = dbf_->recCount();
    ok = n > 0;
    if (ok) load(bottom ? n : 1);
  } else {
    Ntx& ntx = *orders_[std::size_t(order_ - 1)].ntx;
    ok = bottom ? ntx.last(cursor_) : ntx.first(cursor_);
    if (ok) {
      if (cursor_.recno < 1 || cursor_.recno > dbf_->recCount())
        fail(eval::EG_CORRUPTION, ntx.path(), "Indeks wskazuje rekord spoza zbioru: "_cp + std::to_string(cursor_.recno));
      load(cursor_.recno);
    }
  }
  if (!ok) loadBlank();
}

void Area::skipVisible(int dir) {
  while (!eof_ && !visible()) {
    if (!orderStep(dir)) {
      loadBlank();
      return;
    }
  }
}

void Area::goTop() {
  need();
  flushRecord();
  orderEdge(false);
  skipVisible(+1);
  bof_ = eof_;
  found_ = false;
  afterMove();
}

void Area::goBottom() {
  need();
  flushRecord();
  orderEdge(true);
  skipVisible(-1);
  bof_ = eof_;
  found_ = false;
  afterMove();
}

void Area::goTo(uint32_t recno) {
  need();
  flushRecord();
  refreshShared();
  bof_ = false;
  found_ = false;
  cursor_.valid = false;
  if (recno >= 1 && recno <= dbf_->recCount()) load(recno);
  else {
    loadBlank();
  }
  afterMove();
}

void Area::skip(long n) {
  need();
  flushRecord();
  refreshShared();
  bof_ = false;
  if (n == 0) {
    if (!eof_) load(recno_);
    afterMove();
    return;
  }
  int dir = n > 0 ? 1 : -1;
  for (long i = 0; i < std::labs(n); ++i) {
    if (dir > 0 && eof_) break;
    uint32_t from = recno_;
    bool wasEof = eof_;
    bool moved = false;
    while (orderStep(dir)) {
      if (visible()) {
        moved = true;
        break;
      }
    }
    if (!moved) {
      if (dir > 0) {
        loadBlank();
      } else {
        // Before the first record: stay on the first visible one.
        if (wasEof && from == 0) loadBlank();
        orderEdge(false);
        skipVisible(+1);
        bof_ = true;
      }
      break;
    }
  }
  afterMove();
}

bool Area::seek(const Value& key, bool soft, bool last) {
  need();
  flushRecord();
  refreshShared();
  if (order_ == 0) fail(eval::EG_NOORDER, path(), "Brak aktywnego indeksu"_cp);
  Order& o = orders_[std::size_t(order_ - 1)];
  std::string k = seekKey(o, key);
  bof_ = false;
  found_ = false;
  bool at = o.ntx->seek(cursor_, k, last);
  auto matches = [&] { return o.ntx->compareKeys(cursor_.key.data(), k.data(), std::min(k.size(), cursor_.key.size())) == 0; };
  if (at) {
    load(cursor_.recno);
    found_ = matches();
    if (!visible()) {
      int dir = last && found_ ? -1 : 1;
      bool ok = false;
      while (orderStep(dir)) {
        if (visible()) {
          ok = true;
          break;
        }
      }
      found_ = ok && matches();
      if (!ok) loadBlank();
      if (!found_ && last && dir < 0) {  // no visible equal key: behave as a plain seek
        at = o.ntx->seek(cursor_, k, false);
        if (at) load(cursor_.recno);
        else loadBlank();
        skipVisible(+1);
      }
    }
  }
  if (!at) loadBlank();
  if (!found_ && !soft) loadBlank();
  afterMove();
  return found_;
}

// --- changes ------------------------------------------------------------------
bool Area::append(bool releaseLocks) {
  needWritable();
  setNetErr(false);
  for (;;) {
    if (driver_->append(*this, releaseLocks)) return true;
    // The append lock is held by another program: the error handler may have it
    // tried again; otherwise the append fails (with the network-error flag when
    // the handler says so), as it always did.
    auto e = std::make_shared<eval::ErrorObject>();
    e->genCode = eval::EG_APPENDLOCK;
    e->subsystem = "DBFNTX";
    e->filename = path();
    e->description = "Dopisanie rekordu niemożliwe"_cp;
    e->operation = "APPEND";
    e->canRetry = e->canDefault = true;
    eval::Answer answer = eval::askHandler(e);
    if (answer.verdict == eval::Verdict::Retry) continue;
    if (answer.verdict == eval::Verdict::Fail) setNetErr(true);
    return false;
  }
}

bool Area::appendNow(bool releaseLocks) {
  needWritable();
  flushRecord();
  if (shared_ && releaseLocks && !fileLocked_) {
    for (uint32_t r : std::vector<uint32_t>(locks_.begin(), locks_.end())) driver_->rawLock(*this, RawLock::RecordUnlock, r);
    locks_.clear();
  }
  bool held = false;
  if (shared_ && !fileLocked_) {
    if (!driver_->rawLock(*this, RawLock::Append, 0)) return false;
    held = true;
  }
  uint32_t recno;
  try {
    refreshShared();
    std::fill(rec_.begin(), rec_.end(), ' ');
    recno = dbf_->appendRecord(rec_.data());
    if (held) {
      if (driver_->rawLock(*this, RawLock::Record, recno)) locks_.insert(recno);
      driver_->rawLock(*this, RawLock::AppendUnlock, 0);
      held = false;
    } else if (!shared_) {
      locks_.insert(recno);
    }
  } catch (...) {
    if (held) driver_->rawLock(*this, RawLock::AppendUnlock, 0);
    try {
      if (!eof_ && recno_ >= 1 && recno_ <= dbf_->recCount()) load(recno_);
      else loadBlank();
    } catch (...) {
    }
    throw;
  }
  std::fill(rec_.begin(), rec_.end(), ' ');
  recno_ = recno;
  eof_ = bof_ = false;
  found_ = false;
  pendingNew_ = true;
  dirty_ = true;
  oldKeys_.clear();
  cursor_.valid = false;
  return true;
}

// A shared table is changed only under a lock of the record or of the file.
void Area::needRecordLock() {
  if (shared_ && !fileLocked_ && !locks_.count(recno_))
    fail(eval::EG_UNLOCKED, path(), "Rekord nie jest zablokowany: "_cp + std::to_string(recno_));
}

void Area::setDeletedFlag(char flag) {
  needWritable();
  if (eof_) return;
  needRecordLock();
  touch();
  rec_[0] = flag;
}

void Area::deleteRecord() { setDeletedFlag('*'); }

void Area::recall() { setDeletedFlag(' '); }

void Area::commit() {
  if (!dbf_) return;
  flushRecord();
  dbf_->flush();
  for (auto& o : orders_) o.ntx->flush();
}

void Area::pack() {
  needWritable();
  if (shared_ && !fileLocked_) fail(eval::EG_SHARED, path(), "Operacja wymaga wyłącznego dostępu do zbioru"_cp);
  flushRecord();
  refreshShared();
  uint32_t n = dbf_->recCount(), out = 0;
  std::vector<char> buf(rec_.size());
  for (uint32_t r = 1; r <= n; ++r) {
    dbf_->readRecord(r, buf.data());
    if (buf[0] == '*') continue;
    ++out;
    if (out != r) {
      uint64_t off = uint64_t(dbf_->headerLength()) + uint64_t(out - 1) * buf.size();
      dbf_->file().write(off, buf.data(), buf.size());
    }
  }
  dbf_->setCount(out);
  std::vector<std::string> files;
  for (auto& o : orders_) files.push_back(o.ntx->path());
  int keep = order_;
  for (std::size_t i = 0; i < orders_.size(); ++i) {
    IndexOptions opt;
    opt.key = orders_[i].key;
    opt.forCond = orders_[i].forCond;
    opt.unique = orders_[i].ntx->header().unique;
    opt.descending = orders_[i].ntx->header().descending;
    orders_[i].ntx.reset();
    buildIndex(files[i], orders_[i], opt, 0, true);
  }
  order_ = keep;
  goTop();
}

void Area::zap() {
  needWritable();
  if (shared_ && !fileLocked_) fail(eval::EG_SHARED, path(), "Operacja wymaga wyłącznego dostępu do zbioru"_cp);
  dirty_ = pendingNew_ = false;
  dbf_->zap();
  std::vector<std::string> files;
  for (auto& o : orders_) files.push_back(o.ntx->path());
  for (std::size_t i = 0; i < orders_.size(); ++i) {
    IndexOptions opt;
    opt.key = orders_[i].key;
    opt.forCond = orders_[i].forCond;
    opt.unique = orders_[i].ntx->header().unique;
    opt.descending = orders_[i].ntx->header().descending;
    orders_[i].ntx.reset();
    buildIndex(files[i], orders_[i], opt, 0, true);
  }
  goTop();
}

// --- orders -------------------------------------------------------------------
void Area::orderFromFile(std::unique_ptr<Ntx> ntx) {
  Order o;
  o.key = compileStored(ntx->header().keyText);
  o.forCond = compileStored(ntx->header().forText);
  if (!o.key) fail(eval::EG_CORRUPTION, ntx->path(), "Indeks bez wyrażenia klucza"_cp);
  Value v = evalHere(o.key);
  o.type = v.typeLetter();
  if (o.type != 'C' && o.type != 'N' && o.type != 'D' && o.type != 'L')
    fail(eval::EG_DATATYPE, ntx->path(), "Nieobsługiwany typ klucza indeksu"_cp);
  o.width = ntx->keySize();
  o.decimals = ntx->header().keyDecimals;
  planKey(o);
  if (!ntx->file().lock(kOpenLockOffset, 1, !shared_ && !readOnly_, false))
    fail(eval::EG_SHARED, ntx->path(), "Indeks używany przez inny program lub obszar"_cp, eval::kOsSharingViolation, true);
  ntx->setShared(shared_);
  o.ntx = std::move(ntx);
  orders_.push_back(std::move(o));
}

void Area::addIndex(const std::string& file) {
  need();
  flushRecord();
  std::string path = findFileNoCase(file);
  orderFromFile(std::make_unique<Ntx>(path, readOnly_));
  if (order_ == 0) order_ = 1;
  cursor_.valid = false;
}

void Area::clearIndexes() {
  need();
  flushRecord();
  for (auto& o : orders_) o.ntx->flush();
  orders_.clear();
  order_ = 0;
  cursor_.valid = false;
}

void Area::setOrder(int n) {
  need();
  if (n < 0 || n > orderCount()) fail(eval::EG_NOORDER, path(), "Brak indeksu numer "_cp + std::to_string(n));
  flushRecord();
  order_ = n;
  cursor_.valid = false;
}

std::string Area::orderKey(int n) const {
  if (n == 0) n = order_;
  if (n < 1 || n > orderCount()) return {};
  return orders_[std::size_t(n - 1)].ntx->header().keyText;
}
std::string Area::orderFor(int n) const {
  if (n == 0) n = order_;
  if (n < 1 || n > orderCount()) return {};
  return orders_[std::size_t(n - 1)].ntx->header().forText;
}
std::string Area::orderFile(int n) const {
  if (n == 0) n = order_;
  if (n < 1 || n > orderCount()) return {};
  return orders_[std::size_t(n - 1)].ntx->path();
}

void Area::buildIndex(const std::string& file, Order& o, const IndexOptions& opt, uint32_t start, bool startEof) {
  o.key = opt.key;
  o.forCond = opt.forCond;
  refreshShared();  // records other programs appended belong in the index too
  uint32_t total = dbf_->recCount();
  // The key's type and size come from the first record (or the blank record).
  if (total > 0) load(1);
  else loadBlank();
  Value v = evalHere(o.key);
  o.type = v.typeLetter();
  int size = 0;
  o.decimals = 0;
  switch (o.type) {
    case 'C': size = int(v.text().size()); break;
    case 'N':
      size = v.width() > 0 ? v.width() : 10;
      o.decimals = v.decimals() > 0 ? v.decimals() : 0;
      break;
    case 'D': size = 8; break;
    case 'L': size = 1; break;
    default: fail(eval::EG_DATATYPE, file, "Nieobsługiwany typ klucza indeksu"_cp);
  }
  if (size < 1 || size > kMaxKeySize)
    fail(eval::EG_CREATE, file, "Klucz dłuższy niż pozwala indeks ("_cp + std::to_string(size) + ")");
  o.width = size;
  planKey(o);
  NtxHeader h;
  h.keySize = uint16_t(size);
  h.keyDecimals = uint16_t(o.decimals);
  h.keyText = opt.key.text;
  h.forText = opt.forCond ? opt.forCond.text : std::string();
  h.unique = opt.unique;
  h.descending = opt.descending;
  if (h.keyText.size() >= 256 || h.forText.size() >= 256) fail(eval::EG_CREATE, file, "Zbyt długie wyrażenie indeksu"_cp);

  std::vector<char> keys;
  std::vector<uint32_t> recnos;
  keys.reserve(std::size_t(total) * std::size_t(size));
  recnos.reserve(total);
  long done = 0;
  auto take = [&] {
    if (forOf(o)) {
      std::size_t at = keys.size();
      keys.resize(at + std::size_t(size));
      if (o.plan.empty() || !keyFromRecord(o, rec_.data(), keys.data() + at)) {
        std::string k = keyOf(o);
        std::memcpy(keys.data() + at, k.data(), std::size_t(size));
      }
      recnos.push_back(recno_);
    }
    ++done;
    if (opt.progress && opt.every > 0 && done % opt.every == 0) opt.progress(done, long(total));
  };
  bool scoped = opt.rest || opt.next > 0 || opt.whileCond;
  if (!scoped) {
    // Records in large runs straight from the file; a record goes through the work
    // area only when the evaluator has to see it.
    bool direct = !o.plan.empty() && !o.forCond;
    std::size_t recLen = std::size_t(dbf_->recordLength());
    uint32_t run = uint32_t(std::max<std::size_t>(1, (std::size_t(1) << 20) / recLen));
    std::vector<char> buf(std::size_t(std::min(run, std::max<uint32_t>(total, 1))) * recLen);
    for (uint32_t r = 1; r <= total;) {
      uint32_t n = std::min(run, total - r + 1);
      dbf_->readRecords(r, n, buf.data());
      for (uint32_t i = 0; i < n; ++i, ++r) {
        const char* rec = buf.data() + std::size_t(i) * recLen;
        if (direct) {
          std::size_t at = keys.size();
          keys.resize(at + std::size_t(size));
          if (keyFromRecord(o, rec, keys.data() + at)) {
            recnos.push_back(r);
            ++done;
            if (opt.progress && opt.every > 0 && done % opt.every == 0) opt.progress(done, long(total));
            continue;
          }
          keys.resize(at);
        }
        std::memcpy(rec_.data(), rec, recLen);
        recno_ = r;
        eof_ = false;
        take();
      }
    }
  } else {
    if (startEof || start < 1 || start > total) loadBlank();
    else load(start);
    cursor_.valid = false;
    long n = 0;
    while (!eof_) {
      if (opt.whileCond && !truthy(evalHere(opt.whileCond))) break;
      take();
      if (opt.next > 0 && ++n >= opt.next) break;
      skip(1);
    }
  }
  if (opt.progress) opt.progress(done, long(total));
  // Sort in collation order (reversed for descending), equal keys by record number.
  // The sort works on the first sixteen weighted bytes of each key held beside its
  // number, so that most comparisons touch no key storage.
  std::size_t cnt = recnos.size();
  const uint8_t* w = collationWeights();
  uint8_t wt[256];
  for (int b = 0; b < 256; ++b) wt[b] = static_cast<uint8_t>(opt.descending ? 255 - w[b] : w[b]);
  std::vector<uint8_t> wk;  // weighted keys, needed past the first sixteen bytes only
  if (size > 16) {
    wk.resize(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) wk[i] = wt[static_cast<uint8_t>(keys[i])];
  }
  struct SortItem {
    uint64_t head0, head1;
    uint32_t idx;
  };
  auto head = [&](std::size_t i, int from) {
    uint64_t v = 0;
    const char* k = &keys[i * std::size_t(size)];
    for (int j = from; j < from + 8; ++j) v = (v << 8) | (j < size ? wt[static_cast<uint8_t>(k[j])] : 0);
    return v;
  };
  std::vector<SortItem> items(cnt);
  for (std::size_t i = 0; i < cnt; ++i) items[i] = {head(i, 0), head(i, 8), uint32_t(i)};
  auto tail = [&](const SortItem& a, const SortItem& b) {
    if (size <= 16) return 0;
    return std::memcmp(&wk[std::size_t(a.idx) * size + 16], &wk[std::size_t(b.idx) * size + 16], std::size_t(size - 16));
  };
  std::sort(items.begin(), items.end(), [&](const SortItem& a, const SortItem& b) {
    if (a.head0 != b.head0) return a.head0 < b.head0;
    if (a.head1 != b.head1) return a.head1 < b.head1;
    if (int c = tail(a, b)) return c < 0;
    return recnos[a.idx] < recnos[b.idx];
  });
  std::vector<char> sk;
  std::vector<uint32_t> sr;
  sk.resize(keys.size());
  sr.reserve(cnt);
  std::size_t out = 0;
  for (std::size_t j = 0; j < cnt; ++j) {
    const SortItem& it = items[j];
    if (opt.unique && j > 0 && it.head0 == items[j - 1].head0 && it.head1 == items[j - 1].head1 &&
        tail(it, items[j - 1]) == 0)
      continue;
    std::memcpy(&sk[out * std::size_t(size)], &keys[std::size_t(it.idx) * size], std::size_t(size));
    ++out;
    sr.push_back(recnos[it.idx]);
  }
  sk.resize(out * std::size_t(size));
  Ntx::build(file, h, sk.data(), sr.data(), sr.size());
  auto ntx = std::make_unique<Ntx>(file, readOnly_);
  if (!ntx->file().lock(kOpenLockOffset, 1, !shared_ && !readOnly_, false))
    fail(eval::EG_SHARED, file, "Indeks używany przez inny program lub obszar"_cp, eval::kOsSharingViolation, true);
  ntx->setShared(shared_);
  o.ntx = std::move(ntx);
}

void Area::createIndex(const std::string& fileIn, const IndexOptions& opt) {
  need();
  if (!opt.key) eval::raise(eval::EG_ARG, "Brak wyrażenia klucza"_cp, "INDEX");
  flushRecord();
  std::string file = findFileNoCase(fileIn);
  bool scoped = opt.rest || opt.next > 0 || opt.whileCond;
  bool openHere = false;
  for (auto& o : orders_) openHere = openHere || o.ntx->path() == file;
  // A scoped build walks the controlling order, so the orders stay open meanwhile.
  if (!scoped || openHere) clearIndexes();
  if (fileInUse(file)) fail(eval::EG_SHARED, file, "Indeks używany przez inny program lub obszar"_cp, eval::kOsSharingViolation, true);
  Order o;
  buildIndex(file, o, opt, recno_, eof_);
  clearIndexes();
  orders_.push_back(std::move(o));
  order_ = int(orders_.size());
  cursor_.valid = false;
  goTop();
}

// --- locks ----------------------------------------------------------------------
bool Area::lockRecord(uint32_t recno, bool keepOthers) {
  need();
  if (recno == 0) recno = recno_;
  if (recno == 0 || recno > recCount()) return false;
  return driver_->lock(*this, recno, keepOthers);
}

bool Area::lockRecords(const std::vector<uint32_t>& recnos) {
  need();
  std::vector<uint32_t> got;
  for (uint32_t r : recnos) {
    if (locks_.count(r)) continue;
    if (!lockRecord(r, true)) {
      for (uint32_t g : got) unlock(g);
      return false;
    }
    got.push_back(r);
  }
  return true;
}

bool Area::lockFile() {
  need();
  return driver_->lock(*this, 0, false);
}

void Area::unlock(uint32_t recno) {
  if (!dbf_) return;
  driver_->unlock(*this, recno);
}

bool Area::lockNow(uint32_t recno, bool keepOthers) {
  flushRecord();
  if (recno == 0) {
    if (fileLocked_) return true;
    for (uint32_t r : std::vector<uint32_t>(locks_.begin(), locks_.end())) driver_->rawLock(*this, RawLock::RecordUnlock, r);
    locks_.clear();
    if (!driver_->rawLock(*this, RawLock::File, 0)) return false;
    fileLocked_ = true;
    refreshShared();
    if (!eof_ && recno_ <= dbf_->recCount()) load(recno_);
    return true;
  }
  if (fileLocked_) return true;
  if (!keepOthers) {
    for (uint32_t r : std::vector<uint32_t>(locks_.begin(), locks_.end()))
      if (r != recno) {
        driver_->rawLock(*this, RawLock::RecordUnlock, r);
        locks_.erase(r);
      }
  }
  if (locks_.count(recno)) return true;
  if (!driver_->rawLock(*this, RawLock::Record, recno)) return false;
  locks_.insert(recno);
  refreshShared();
  if (recno == recno_ && !eof_) load(recno_);  // another program may have changed it
  return true;
}

void Area::unlockNow(uint32_t recno) {
  flushRecord();
  dbf_->flush();
  for (auto& o : orders_) o.ntx->flush();
  if (recno == 0) {
    releaseAll();
    return;
  }
  if (locks_.erase(recno)) driver_->rawLock(*this, RawLock::RecordUnlock, recno);
}

void Area::releaseAll() {
  if (!dbf_) return;
  for (uint32_t r : std::vector<uint32_t>(locks_.begin(), locks_.end())) driver_->rawLock(*this, RawLock::RecordUnlock, r);
  locks_.clear();
  if (fileLocked_) driver_->rawLock(*this, RawLock::FileUnlock, 0);
  fileLocked_ = false;
}

bool Area::rawLockNow(RawLock op, uint32_t recno) {
  File& f = dbf_->file();
  if (!shared_) return true;  // nobody else has the table
  switch (op) {
    case RawLock::Record: return f.lock(kLockBase + recno, 1, true, false);
    case RawLock::RecordUnlock: f.unlock(kLockBase + recno, 1); return true;
    case RawLock::File: return f.lock(kLockBase, kFileLockLen, true, false);
    case RawLock::FileUnlock: f.unlock(kLockBase, kFileLockLen); return true;
    case RawLock::Append:
      // Appends of other programs hold this byte for a moment only; a whole-file
      // lock of another program makes the append fail.
      for (int i = 0; i < 400; ++i) {
        if (f.lock(kLockBase, 1, true, false)) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
      return false;
    case RawLock::AppendUnlock: f.unlock(kLockBase, 1); return true;
  }
  return false;
}

// --- filters, relations, scans --------------------------------------------------------
void Area::setFilter(std::string_view text) { setFilter(compileExpression(text)); }
void Area::setFilter(Expression e) {
  need();
  filter_ = std::move(e);
}
void Area::clearFilter() { filter_ = {}; }

void Area::setRelation(int childArea, std::string_view keyText) { setRelation(childArea, compileExpression(keyText)); }
void Area::setRelation(int childArea, Expression key) {
  need();
  if (childArea == number_) eval::raise(eval::EG_ARG, "Relacja obszaru z samym sobą"_cp, "SET RELATION");
  ws_.area(childArea);
  relations_.push_back({childArea, std::move(key)});
  afterMove();
}
void Area::clearRelations() { relations_.clear(); }

long Area::evalEach(const std::function<void()>& fn, const Expression& forCond, const Expression& whileCond,
                    long next, bool rest) {
  need();
  if (!rest && !whileCond && next <= 0) goTop();
  long count = 0, seen = 0;
  while (!eof_) {
    if (whileCond && !truthy(evalHere(whileCond))) break;
    if (!forCond || truthy(evalHere(forCond))) {
      fn();
      ++count;
    }
    if (next > 0 && ++seen >= next) break;
    skip(1);
  }
  return count;
}

bool Area::locate(const Expression& forCond, const Expression& whileCond, long next, bool rest) {
  need();
  locateFor_ = forCond;
  locateWhile_ = whileCond;
  locateNext_ = next;
  if (!rest && !whileCond && next <= 0) goTop();
  long seen = 0;
  while (!eof_) {
    if (whileCond && !truthy(evalHere(whileCond))) break;
    if (!forCond || truthy(evalHere(forCond))) {
      found_ = true;
      return true;
    }
    if (next > 0 && ++seen >= next) break;
    skip(1);
  }
  found_ = false;
  if (!eof_ && !(next > 0 && seen >= next)) loadBlank();
  return false;
}

bool Area::continueLocate() {
  need();
  if (eof_) return found_ = false;
  skip(1);
  return locate(locateFor_, locateWhile_, locateNext_, true);
}

long Area::appendFrom(const std::string& file, const Expression& forCond) {
  need();
  int src = ws_.freeArea();
  int self = number_;
  long added = 0;
  {
    AreaScope scope(src, ws_);
    Area& s = ws_.area(src);
    UseOptions uo;
    uo.alias = "APPFROM_" + std::to_string(src);
    uo.share = Share::Shared;
    uo.readOnly = true;
    s.driver_ = &defaultDriver();
    s.driver_->open(s, file, uo);
    struct Closer {
      Area& a;
      ~Closer() {
        try {
          a.driver_->close(a);
        } catch (...) {
        }
      }
    } closer{s};
    std::vector<std::pair<int, int>> map;  // source field -> target field
    for (int i = 1; i <= s.fieldCount(); ++i) {
      int t = fieldPos(s.fieldName(i));
      if (t && dbf_->fields()[std::size_t(t - 1)].type == s.dbf_->fields()[std::size_t(i - 1)].type) map.push_back({i, t});
    }
    s.goTop();
    while (!s.eof()) {
      if (!forCond || truthy(s.evalHere(forCond))) {
        if (!ws_.area(self).append()) fail(eval::EG_APPENDLOCK, path(), "Dopisanie rekordu niemożliwe"_cp);
        for (auto [i, t] : map) put(t, s.get(i));
        ++added;
      }
      s.skip(1);
    }
  }
  flushRecord();
  return added;
}

IndexCheck Area::checkIndex(int n) {
  need();
  if (n == 0) n = order_;
  IndexCheck r;
  if (n < 1 || n > orderCount()) {
    r.ok = false;
    r.problem = "Brak indeksu numer "_cp + std::to_string(n);
    return r;
  }
  flushRecord();
  refreshShared();
  Order& o = orders_[std::size_t(n - 1)];
  Ntx& ntx = *o.ntx;
  uint32_t total = dbf_->recCount();
  std::vector<std::string> stored(std::size_t(total) + 1);
  std::vector<char> have(std::size_t(total) + 1, 0);
  std::string prevKey;
  uint32_t prevRec = 0;
  auto bad = [&](const std::string& what) {
    if (r.ok) {
      r.ok = false;
      r.problem = ntx.path() + ": " + what;
    }
  };
  try {
    ntx.walk([&](const char* key, uint32_t rec) {
      ++r.keys;
      std::string k(key, std::size_t(ntx.keySize()));
      if (rec < 1 || rec > total) {
        bad("klucz wskazuje rekord spoza zbioru "_cp + std::to_string(rec));
        return;
      }
      if (have[rec]) bad("rekord "_cp + std::to_string(rec) + " w indeksie więcej niż raz"_cp);
      have[rec] = 1;
      stored[rec] = k;
      if (r.keys > 1) {
        int c = ntx.compareKeys(prevKey.data(), k.data(), k.size());
        if (c > 0 || (c == 0 && prevRec > rec)) bad("klucze poza kolejnością przy rekordzie "_cp + std::to_string(rec));
      }
      prevKey = k;
      prevRec = rec;
    });
  } catch (const eval::RuntimeError& e) {
    bad(e.what());
    return r;
  }
  uint32_t keepRec = recno_;
  bool keepEof = eof_;
  for (uint32_t rec = 1; rec <= total && r.ok; ++rec) {
    load(rec);
    bool in = forOf(o);
    if (in && !have[rec]) {
      if (!ntx.header().unique) bad("brak klucza rekordu "_cp + std::to_string(rec));
    } else if (!in && have[rec]) {
      bad("klucz rekordu "_cp + std::to_string(rec) + " nie spełnia warunku FOR"_cp);
    } else if (in && stored[rec] != keyOf(o)) {
      bad("nieaktualny klucz rekordu "_cp + std::to_string(rec));
    }
  }
  if (keepEof || keepRec > total) loadBlank();
  else load(keepRec);
  cursor_.valid = false;
  return r;
}

// ---------------------------------------------------------------------------
Workspace::Workspace() : areas_(kMaxAreas) { bindEvaluator(); }

Workspace::~Workspace() {
  try {
    closeAll();
  } catch (...) {
  }
}

int Workspace::freeArea() const {
  for (int i = 1; i < kMaxAreas; ++i)
    if (!used(i)) return i;
  eval::raise(eval::EG_LIMIT, "Brak wolnego obszaru roboczego"_cp);
}

int Workspace::select(int n) {
  int prev = current_;
  if (n == 0) n = freeArea();
  if (n < 1 || n >= kMaxAreas) eval::raise(eval::EG_BOUND, "Błędny numer obszaru roboczego "_cp + std::to_string(n));
  current_ = n;
  return prev;
}

bool Workspace::select(std::string_view alias) {
  int n = areaOf(alias);
  if (!n) return false;
  current_ = n;
  return true;
}

int Workspace::areaOf(std::string_view alias) const {
  std::string a = upper(trim(alias));
  if (a.empty()) return 0;
  for (int i = 1; i < kMaxAreas; ++i)
    if (areas_[std::size_t(i)] && areas_[std::size_t(i)]->used() && areas_[std::size_t(i)]->alias_ == a) return i;
  return 0;
}

Area& Workspace::area() { return area(current_); }

Area& Workspace::area(int n) {
  if (n < 1 || n >= kMaxAreas) eval::raise(eval::EG_BOUND, "Błędny numer obszaru roboczego "_cp + std::to_string(n));
  auto& p = areas_[std::size_t(n)];
  if (!p) p = std::make_unique<Area>(*this, n);
  return *p;
}

Area* Workspace::find(std::string_view alias) {
  int n = areaOf(alias);
  return n ? &area(n) : nullptr;
}

bool Workspace::used(int n) const {
  return n >= 1 && n < kMaxAreas && areas_[std::size_t(n)] && areas_[std::size_t(n)]->used();
}

Area& Workspace::use(const std::string& path, const UseOptions& o) {
  setNetErr(false);
  Area& a = area();
  close(current_);
  Driver* d = o.driver.empty() ? &defaultDriver() : findDriver(o.driver);
  if (!d) eval::raise(eval::EG_ARG, "Nieznany sterownik tabel "_cp + o.driver, "USE");
  a.driver_ = d;
  try {
    d->open(a, path, o);
  } catch (...) {
    if (a.used()) {
      try {
        d->close(a);
      } catch (...) {
      }
    }
    throw;
  }
  return a;
}

void Workspace::close(int n) {
  if (n == 0) n = current_;
  if (!used(n)) return;
  Area& a = area(n);
  a.driver_->close(a);
}

void Workspace::closeAll() {
  std::exception_ptr first;
  for (int i = 1; i < kMaxAreas; ++i) {
    if (!used(i)) continue;
    try {
      close(i);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  current_ = 1;
  if (first) std::rethrow_exception(first);
}

void Workspace::commitAll() {
  for (int i = 1; i < kMaxAreas; ++i)
    if (used(i)) area(i).commit();
}

void Workspace::create(const std::string& path, const Structure& s) {
  if (::access(path.c_str(), F_OK) == 0 && fileInUse(path))
    fail(eval::EG_SHARED, path, "Zbiór używany przez inny program lub obszar"_cp, eval::kOsSharingViolation, true);
  Dbf::create(path, s);
}

Workspace& workspace() {
  if (tActive) return *tActive;
  thread_local Workspace ws;
  return ws;
}

}  // namespace zux::xbase
