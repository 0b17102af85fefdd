// Work areas: opening and closing a table in an area, its fields read and
// written, and the workspace of numbered areas. Records, keys, navigation and
// changes are area_records.cpp, area_keys.cpp, area_navigation.cpp and
// area_changes.cpp; this piece moves no record pointer and writes no record.
#include "platform/xbase/area.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/crash.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area_internal.hpp"

namespace zux::xbase {

using namespace zux::literals;
using eval::Value;
using detail::truthy;
using detail::upper;

namespace {

using zux::text::trim;

std::string baseAlias(const std::string& path) {
  auto slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  auto dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
  return upper(name);
}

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

// A compiler installed in place of the evaluator's own.
Compiler& compilerRef() {
  static Compiler c;
  return c;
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
  if (gOwnCompiler.load()) {
    eval::ExprPtr x = eval::compile(text);
    e.fn = [x] { return x->eval(); };
    e.fromText = true;
    e.compiled = std::move(x);
    return e;
  }
  if (!compilerRef()) eval::raise(eval::EG_UNSUPPORTED, "Brak kompilatora wyrażeń"_cp, std::string(text));
  e.fn = compilerRef()(text);
  return e;
}

bool netErr() { return tNetErr; }
void setNetErr(bool on) { tNetErr = on; }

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
  for (;;) {
    if (dbf->file().lock(kOpenLockOffset, 1, exclusive && !o.readOnly, false)) {
      // The header was read before the lock: a program that held the table
      // meanwhile may have appended to it (or rebuilt it). Read it again now
      // that the lock is ours, or records would be written over theirs.
      if (!dbf->changedSinceOpening(exclusive && !o.readOnly)) break;
      dbf = std::make_unique<Dbf>(path, o.readOnly);
      continue;
    }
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
  if (uint32_t said = dbf->countFromHeader()) {
    // A program killed between writing records and the header: the records
    // present are the table; the header is mended when nobody else has it.
    bool mend = exclusive && !o.readOnly;
    std::string text = "Zbiór "_cp + path + ": nagłówek podaje "_cp + std::to_string(said) + " rekordów, zbiór zawiera "_cp +
                       std::to_string(dbf->recCount()) + " (przerwany zapis)";
    if (mend) {
      dbf->writeHeader();
      text += "; nagłówek poprawiony"_cp;
    }
    notice(text);
  }
  dbf->file().setCaching(exclusive);
  if (dbf->memo()) dbf->memo()->file().setCaching(exclusive);
  dbf_ = std::move(dbf);
  alias_ = alias;
  shared_ = !exclusive;
  readOnly_ = o.readOnly;
  stamp_ = gStamp++;
  at_ = nullptr;
  rec_.assign(std::size_t(dbf_->recordLength()), ' ');
  orders_.clear();
  order_ = 0;
  goTop();
}

void Area::closeFiles() {
  if (!dbf_) return;
  writable();  // the record at hand may lie in the file's piece
  try {
    flushRecord();
    endChange();
  } catch (...) {
    // What was not written stays marked: the indexes are built again at the next open.
    releaseAll();
    orders_.clear();
    dbf_.reset();
    changing_ = false;
    throw;
  }
  releaseAll();
  orders_.clear();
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
  // A field in the record at hand, read for every record of a long walk, without
  // a call more than the decoding.
  if (dbf_ && pos >= 1 && std::size_t(pos) <= dbf_->fields().size()) {
    const Field& f = dbf_->fields()[std::size_t(pos - 1)];
    if (f.type != 'M') return decodeField(f, record() + f.offset);
  }
  return getOther(pos);
}

bool Area::recordAtHand(eval::RecordAtHand& out) const {
  if (!dbf_) return false;
  out.bytes = record();
  out.fields = &dbf_->fields();
  out.stamp = stamp_;
  return true;
}

bool Area::view(int pos, eval::FieldView& out) {
  if (!dbf_ || pos < 1 || std::size_t(pos) > dbf_->fields().size()) return false;
  const Field& f = dbf_->fields()[std::size_t(pos - 1)];
  return viewField(f, record() + f.offset, out);
}

Value Area::getOther(int pos) {
  need();
  if (pos < 1 || pos > fieldCount())
    fail(eval::EG_BOUND, path(), "Numer pola poza zakresem: "_cp + std::to_string(pos));
  const Field& f = dbf_->fields()[std::size_t(pos - 1)];
  if (f.type == 'M') return Value(eof_ ? std::string() : dbf_->memoText(f, record(), recno_));
  return decodeField(f, record() + f.offset);
}

Value Area::get(std::string_view name) {
  need();
  int pos = fieldPos(name);
  if (!pos) fail(eval::EG_NOVAR, path(), "Brak pola "_cp + std::string(name));
  return get(pos);
}

Money Area::money(int pos) {
  need();
  if (pos < 1 || pos > fieldCount())
    fail(eval::EG_BOUND, path(), "Numer pola poza zakresem: "_cp + std::to_string(pos));
  const Field& f = dbf_->fields()[std::size_t(pos - 1)];
  if (f.type == 'N') return Money::parse(std::string_view(record() + f.offset, std::size_t(f.width)));
  Value v = get(pos);
  return v.isNumber() ? Money::fromNumber(v.number()) : Money();
}

void Area::rawOther(int pos) const {
  need();
  fail(eval::EG_BOUND, path(), "Numer pola poza zakresem: "_cp + std::to_string(pos));
}

Money Area::money(std::string_view name) {
  need();
  int pos = fieldPos(name);
  if (!pos) fail(eval::EG_NOVAR, path(), "Brak pola "_cp + std::string(name));
  return money(pos);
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
    dbf_->setMemo(f, writable(), v.text(), recno_);
    return;
  }
  std::string why;
  // encodeField writes nothing when it refuses a value.
  if (!encodeField(f, v, writable() + f.offset, &why))
    fail(f.type == 'N' ? eval::EG_DATAWIDTH : eval::EG_DATATYPE, path(), why);
}

void Area::put(std::string_view name, const Value& v) {
  need();
  int pos = fieldPos(name);
  if (!pos) fail(eval::EG_NOVAR, path(), "Brak pola "_cp + std::string(name));
  put(pos, v);
}

using eval::canonicalNumber;

namespace {

bool storedAsWritten(const Field& f, const char* p) {
  switch (f.type) {
    case 'C': return true;
    case 'L': return p[0] == 'T' || p[0] == 'F';
    case 'N': return canonicalNumber(p, f.width, f.decimals);
    case 'D': {
      // Blank, or eight digits: each byte 0x30 to 0x3F, and still so with 6
      // added (no byte carries into the next).
      uint64_t x;
      std::memcpy(&x, p, 8);
      if (x == 0x2020202020202020ull) return true;
      constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ull, kThrees = 0x3030303030303030ull;
      if ((x & kHigh) != kThrees || ((x + 0x0606060606060606ull) & kHigh) != kThrees) return false;
      int y = (p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
      int m = (p[4] - '0') * 10 + (p[5] - '0'), d = (p[6] - '0') * 10 + (p[7] - '0');
      // A day of the calendar is written back as it reads; anything else is not
      // (a long copy meets a date in most records: no day numbers worked out).
      static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      if (y < 1 || m < 1 || m > 12 || d < 1) return false;
      const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
      return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
    }
  }
  return false;
}

// A copy's field numbers, each checked against its own table.
void checkFieldPair(const Area& to, const Area& from, int pos, int fromPos) {
  if (pos < 1 || pos > to.fieldCount())
    fail(eval::EG_BOUND, to.path(), "Numer pola poza zakresem: "_cp + std::to_string(pos));
  if (fromPos < 1 || fromPos > from.fieldCount())
    fail(eval::EG_BOUND, from.path(), "Numer pola poza zakresem: "_cp + std::to_string(fromPos));
}

}  // namespace

void Area::copyField(int pos, Area& from, int fromPos) {
  const std::pair<int, int> one{fromPos, pos};
  copyFields(from, {&one, 1});
}

void Area::copyFields(Area& from, std::span<const std::pair<int, int>> fields) {
  need();
  from.need();
  const std::vector<Field>& to = dbf_->fields();
  const std::vector<Field>& in = from.dbf_->fields();
  bool checked = false;  // writable, a record to write, its lock held
  for (const auto& [fromPos, pos] : fields) {
    checkFieldPair(*this, from, pos, fromPos);
    const Field& t = to[std::size_t(pos - 1)];
    const Field& s = in[std::size_t(fromPos - 1)];
    const char* src = from.record() + s.offset;
    const bool sameKind =
        t.type == s.type && t.type != 'M' && (t.type == 'C' || (t.width == s.width && t.decimals == s.decimals));
    if (!sameKind || !storedAsWritten(s, src)) {
      put(pos, from.get(fromPos));
      continue;
    }
    if (!checked) {
      needWritable();
      if (!eof_) needRecordLock();
      checked = true;
    }
    if (eof_) continue;  // the phantom record past the end takes no values
    if (!dirty_) touch();
    char* out = writable() + t.offset;
    const std::size_t n = std::min<std::size_t>(std::size_t(s.width), std::size_t(t.width));
    std::memmove(out, src, n);
    // Most copies go between fields of one width: nothing to pad.
    if (std::size_t(t.width) > n) std::memset(out + n, ' ', std::size_t(t.width) - n);
  }
}

std::size_t Area::recordLength() const {
  need();
  return rec_.size();
}

void Area::putInto(char* rec, int pos, const Value& v) {
  need();
  if (pos < 1 || pos > fieldCount())
    fail(eval::EG_BOUND, path(), "Numer pola poza zakresem: "_cp + std::to_string(pos));
  needWritable();
  const Field& f = dbf_->fields()[std::size_t(pos - 1)];
  if (f.type == 'M') fail(eval::EG_DATATYPE, path(), "Pole memo poza rekordem bieżącym: "_cp + f.name);
  std::string why;
  if (!encodeField(f, v, rec + f.offset, &why))
    fail(f.type == 'N' ? eval::EG_DATAWIDTH : eval::EG_DATATYPE, path(), why);
}

Area::FieldBytes Area::fieldBytes(int pos, const Value& v) {
  // Put into a record of its own: the field's bytes are what putInto leaves there.
  std::string rec(recordLength(), ' ');
  putInto(rec.data(), pos, v);
  const Field& f = dbf_->fields()[std::size_t(pos - 1)];
  return {std::size_t(f.offset), rec.substr(std::size_t(f.offset), std::size_t(f.width))};
}

Area::CopyPlan Area::copyPlan(Area& from, std::span<const std::pair<int, int>> fields) {
  need();
  from.need();
  const std::vector<Field>& to = dbf_->fields();
  const std::vector<Field>& in = from.dbf_->fields();
  CopyPlan plan;
  plan.fromStamp = from.stamp_;
  plan.stamp = stamp_;
  for (const auto& [fromPos, pos] : fields) {
    checkFieldPair(*this, from, pos, fromPos);
    const Field& t = to[std::size_t(pos - 1)];
    const Field& s = in[std::size_t(fromPos - 1)];
    CopyPlan::Step step;
    step.fromPos = fromPos;
    step.pos = pos;
    step.fromAt = std::size_t(s.offset);
    step.at = std::size_t(t.offset);
    step.asStored =
        t.type == s.type && t.type != 'M' && (t.type == 'C' || (t.width == s.width && t.decimals == s.decimals));
    step.width = std::min<std::size_t>(std::size_t(s.width), std::size_t(t.width));
    step.fill = std::size_t(t.width) - step.width;
    if (step.asStored && t.type != 'C') {
      step.firstCheck = uint32_t(plan.checks.size());
      step.checks = 1;
      plan.checks.push_back({&s, step.fromAt, fromPos, pos});
    }
    // Fields that follow one another alike in both tables go as one piece,
    // their checks after it.
    if (!plan.steps.empty()) {
      CopyPlan::Step& last = plan.steps.back();
      if (step.asStored && !step.fill && last.asStored && !last.fill && last.fromAt + last.width == step.fromAt &&
          last.at + last.width == step.at) {
        last.width += step.width;
        if (step.checks) {
          if (!last.checks) last.firstCheck = step.firstCheck;
          last.checks += step.checks;
        }
        continue;
      }
    }
    plan.steps.push_back(step);
  }
  return plan;
}

void Area::copyFieldsInto(char* rec, Area& from, std::span<const std::pair<int, int>> fields) {
  copyFieldsInto(rec, from, copyPlan(from, fields));
}

void Area::copyFieldsInto(char* rec, Area& from, const CopyPlan& plan) {
  need();
  from.need();
  needWritable();
  if (plan.stamp != stamp_ || plan.fromStamp != from.stamp_)
    fail(eval::EG_ARG, path(), "Plan kopiowania pól innego otwarcia zbioru"_cp);
  const char* in = from.record();
  for (const CopyPlan::Step& step : plan.steps) {
    if (!step.asStored) {
      putInto(rec, step.pos, from.get(step.fromPos));
      continue;
    }
    char* out = rec + step.at;
    std::memmove(out, in + step.fromAt, step.width);
    if (step.fill) std::memset(out + step.width, ' ', step.fill);
    // A field of the piece not stored as a write would store it is put again
    // through its value (the fields do not overlap: the others stay as copied).
    for (uint32_t c = step.firstCheck; c < step.firstCheck + step.checks; ++c) {
      const CopyPlan::Check& check = plan.checks[c];
      if (!storedAsWritten(*check.source, in + check.fromAt)) putInto(rec, check.pos, from.get(check.fromPos));
    }
  }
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
  if (lastArea_ > 0 && alias == lastAlias_) {
    const auto& p = areas_[std::size_t(lastArea_)];
    if (p && p->used() && p->alias_ == lastUpper_) return lastArea_;
  }
  std::string a = upper(trim(alias));
  if (a.empty()) return 0;
  for (int i = 1; i < kMaxAreas; ++i)
    if (areas_[std::size_t(i)] && areas_[std::size_t(i)]->used() && areas_[std::size_t(i)]->alias_ == a) {
      lastAlias_ = std::string(alias);
      lastUpper_ = a;
      lastArea_ = i;
      return i;
    }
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

}  // namespace zux::xbase
