// Work areas: opening and closing a table in an area, fields, records and their
// keys, navigation in record or index order, changes (append, delete, pack, zap),
// and the workspace of numbered areas.
#include "platform/xbase/area.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <atomic>
#include <cctype>
#include <cstring>

#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/crash.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area_internal.hpp"
#include "platform/xbase/record_expr.hpp"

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
  rec_.assign(std::size_t(dbf_->recordLength()), ' ');
  orders_.clear();
  order_ = 0;
  goTop();
}

void Area::closeFiles() {
  if (!dbf_) return;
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
    if (f.type != 'M') return decodeField(f, rec_.data() + f.offset);
  }
  return getOther(pos);
}

bool Area::view(int pos, eval::FieldView& out) {
  if (!dbf_ || pos < 1 || std::size_t(pos) > dbf_->fields().size()) return false;
  const Field& f = dbf_->fields()[std::size_t(pos - 1)];
  return viewField(f, rec_.data() + f.offset, out);
}

Value Area::getOther(int pos) {
  need();
  if (pos < 1 || pos > fieldCount())
    fail(eval::EG_BOUND, path(), "Numer pola poza zakresem: "_cp + std::to_string(pos));
  const Field& f = dbf_->fields()[std::size_t(pos - 1)];
  if (f.type == 'M') return Value(eof_ ? std::string() : dbf_->memoText(f, rec_.data(), recno_));
  return decodeField(f, rec_.data() + f.offset);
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
  if (f.type == 'N') return Money::parse(std::string_view(rec_.data() + f.offset, std::size_t(f.width)));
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
    dbf_->setMemo(f, rec_.data(), v.text(), recno_);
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

namespace detail {

// Whether a number field's text is exactly what storing its own value would write:
// right-aligned, an optional minus before a nonzero value, no leading zeros, the
// field's decimals, and few enough digits to pass through a double unchanged.
bool canonicalNumber(const char* p, int width, int decimals) {
  int i = 0;
  while (i < width && p[i] == ' ') ++i;
  if (i == width) return false;  // blank reads as 0, stored as "0"
  bool minus = p[i] == '-';
  if (minus) ++i;
  const int intStart = i;
  while (i < width && p[i] >= '0' && p[i] <= '9') ++i;
  const int intDigits = i - intStart;
  if (intDigits == 0 || (intDigits > 1 && p[intStart] == '0')) return false;
  bool nonzero = false;
  for (int k = intStart; k < i; ++k) nonzero = nonzero || p[k] != '0';
  int fracDigits = 0;
  if (decimals > 0) {
    if (i >= width || p[i] != '.') return false;
    ++i;
    for (; i < width && p[i] >= '0' && p[i] <= '9'; ++i, ++fracDigits) nonzero = nonzero || p[i] != '0';
    if (fracDigits != decimals) return false;
  }
  if (i != width || intDigits + fracDigits > 15) return false;
  return !minus || nonzero;  // "-0.00" is stored as "0.00"
}

}  // namespace detail
using detail::canonicalNumber;

namespace {

bool storedAsWritten(const Field& f, const char* p) {
  switch (f.type) {
    case 'C': return true;
    case 'L': return p[0] == 'T' || p[0] == 'F';
    case 'N': return canonicalNumber(p, f.width, f.decimals);
    case 'D': {
      if (std::all_of(p, p + 8, [](char c) { return c == ' '; })) return true;
      for (int i = 0; i < 8; ++i)
        if (p[i] < '0' || p[i] > '9') return false;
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
    if (pos < 1 || pos > int(to.size()))
      fail(eval::EG_BOUND, path(), "Numer pola poza zakresem: "_cp + std::to_string(pos));
    if (fromPos < 1 || fromPos > int(in.size()))
      fail(eval::EG_BOUND, from.path(), "Numer pola poza zakresem: "_cp + std::to_string(fromPos));
    const Field& t = to[std::size_t(pos - 1)];
    const Field& s = in[std::size_t(fromPos - 1)];
    const char* src = from.rec_.data() + s.offset;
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
    char* out = rec_.data() + t.offset;
    const std::size_t n = std::min<std::size_t>(std::size_t(s.width), std::size_t(t.width));
    std::memmove(out, src, n);
    // Most copies go between fields of one width: nothing to pad.
    if (std::size_t(t.width) > n) std::memset(out + n, ' ', std::size_t(t.width) - n);
  }
}

// --- records --------------------------------------------------------------
void Area::load(uint32_t recno) {
  dbf_->readRecord(recno, rec_.data());
  recno_ = recno;
  eof_ = false;
}

void Area::loadStep(uint32_t recno) {
  if (!scanning()) {
    if (order_ != 0) return load(recno);
    dbf_->readInOrder(recno, rec_.data());
    recno_ = recno;
    eof_ = false;
    return;
  }
  // In index order the records lie anywhere: this one and those the next steps
  // come to by the index pages at hand are read together.
  if (order_ > 0 && cursor_.valid && cursor_.recno == recno) {
    if (!dbf_->fromAhead(recno, rec_.data())) {
      aheadRecnos_.assign(1, recno);
      activeOrder().ntx->upcoming(cursor_, aheadRecnos_, dbf_->scatteredMost() - 1);
      dbf_->readScattered(aheadRecnos_.data(), aheadRecnos_.size());
      dbf_->readAhead(recno, rec_.data());
    }
  } else {
    dbf_->readAhead(recno, rec_.data());
  }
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
  bool appended = pendingNew_;
  std::exception_ptr failed;
  // Keys gathered before go in first; one failing leaves its index for a
  // rebuild, and the record is still written (the error reported afterwards).
  auto settle = [&] {
    try {
      settleKeys();
    } catch (const eval::RuntimeError&) {
      if (!failed) failed = std::current_exception();
    }
  };
  // A change of an older record takes its old keys out of the indexes.
  if (!appended) settle();
  // Under the whole-file lock nobody else changes a shared table's indexes (their
  // pages wait for the unlock anyway): its keys are gathered as a table's held
  // exclusively.
  const bool held = appended && (!shared_ || fileLocked_);
  const bool gather = held && appendRuns_ > 0;
  // Outside a run they wait too, a few records' worth, and go in as they came:
  // the index as key-by-key inserts leave it, at every point anyone sees it.
  const bool queue = held && !gather;
  if (keysPending_ && held && keysInOrder_ != queue) settle();
  // The keys first, to know which indexes change. A key that cannot be worked
  // out leaves its index for a rebuild; the other indexes are still brought up to
  // date, and the error is reported afterwards.
  struct KeyChange {
    bool changes = false, failed = false, in = false;
    std::string key;
  };
  std::vector<KeyChange> ch(orders_.size());
  for (std::size_t i = 0; i < orders_.size(); ++i) {
    Order& o = orders_[i];
    if (o.broken) continue;
    try {
      ch[i].in = forOf(o);
      if (ch[i].in) ch[i].key = keyOf(o);
      ch[i].changes = appended ? ch[i].in : !(oldKeys_[i].first == ch[i].in && oldKeys_[i].second == ch[i].key);
    } catch (const eval::RuntimeError&) {
      ch[i].changes = ch[i].failed = true;
      if (!failed) failed = std::current_exception();
    }
  }
  std::vector<char> marked(orders_.size());
  for (std::size_t i = 0; i < ch.size(); ++i) marked[i] = ch[i].changes;
  beginChange(&marked);
  dbf_->writeRecord(recno_, rec_.data());
  dirty_ = false;
  pendingNew_ = false;
  // A shared index is changed under one hold of its semaphore: looked at, changed
  // and written, its change marker lowered with the header.
  const bool oneHold = shared_ && !fileLocked_;
  for (std::size_t i = 0; i < orders_.size(); ++i) {
    Order& o = orders_[i];
    if (ch[i].failed) o.broken = true;
    if (o.broken || !ch[i].changes) continue;
    // Let go (the changes dropped) on the way out of a failure.
    struct Hold {
      Ntx* ntx = nullptr;
      ~Hold() {
        if (ntx) ntx->endUpdate(false);
      }
    } held;
    try {
      if (oneHold) {
        o.ntx->beginUpdate();
        held.ntx = o.ntx.get();
      }
      if (!appended && oldKeys_[i].first) o.ntx->remove(oldKeys_[i].second, recno_);
      if (ch[i].in && (gather || queue) && ch[i].key.size() == std::size_t(o.ntx->keySize())) {
        o.pendingKeys.insert(o.pendingKeys.end(), ch[i].key.begin(), ch[i].key.end());
        o.pendingRecnos.push_back(recno_);
        keysPending_ = true;
        keysInOrder_ = queue;
      } else if (ch[i].in) {
        if (queue) settle();  // not past the keys before it
        if (!(o.ntx->header().unique && o.ntx->containsKey(ch[i].key))) o.ntx->insert(ch[i].key, recno_);
      }
      if (held.ntx) {
        held.ntx = nullptr;
        o.ntx->endUpdate(true);
      }
    } catch (const eval::RuntimeError&) {
      o.broken = true;
      if (!failed) failed = std::current_exception();
    }
  }
  oldKeys_.clear();
  cursor_.valid = false;
  if (queue && keysPending_ && keysInOrder_) {
    std::size_t most = 0;
    for (const Order& o : orders_) most = std::max(most, o.pendingRecnos.size());
    if (most >= kQueuedKeys) settle();
  }
  // Under the file lock the index pages wait for the unlock (or a commit).
  if (shared_ && !fileLocked_) endChange();
  if (failed) std::rethrow_exception(failed);
}

// Shared, only the indexes whose keys change are marked (`only`); exclusive, all
// of them, once for every change until the next commit.
void Area::beginChange(const std::vector<char>* only) {
  if (changing_ && !shared_) return;
  for (std::size_t i = 0; i < orders_.size(); ++i) {
    bool want = shared_ && only ? (*only)[i] != 0 : !orders_[i].broken;
    if (want) orders_[i].ntx->markBusy();  // no-op when already marked
  }
  changing_ = true;
}

void Area::endChange() {
  if (!dbf_) return;
  settleKeys();
  dbf_->flush();
  endAppendHold();
  for (auto& o : orders_)
    if (!o.broken) o.ntx->flush();
  if (!changing_) return;
  for (auto& o : orders_) {
    if (o.broken) o.ntx->abandon();  // stays marked: built again at the next open
    else o.ntx->markIdle();
  }
  changing_ = false;
}

void Area::endAppendHold() {
  if (!appendLock_ || !dbf_) return;
  appendLock_ = false;
  File& f = dbf_->file();
  try {
    f.setCaching(false);  // the records, then the header
  } catch (...) {
    // Not written: the header still counts what it did; the indexes stay marked.
    f.discardCache();
    driver_->rawLock(*this, RawLock::AppendUnlock, 0);
    throw;
  }
  driver_->rawLock(*this, RawLock::AppendUnlock, 0);
}

void Area::insertPendingKeys() {
  keysPending_ = false;
  std::exception_ptr failed;
  for (Order& o : orders_) {
    std::vector<char> keys;
    std::vector<uint32_t> recnos;
    // A run's keys give their memory back; the few waiting outside one keep it
    // for the next few.
    keys.swap(o.pendingKeys);
    recnos.swap(o.pendingRecnos);
    struct Back {
      Order& o;
      std::vector<char>& keys;
      std::vector<uint32_t>& recnos;
      bool keep;
      ~Back() {
        if (!keep) return;
        keys.clear();
        recnos.clear();
        o.pendingKeys.swap(keys);
        o.pendingRecnos.swap(recnos);
      }
    } back{o, keys, recnos, keysInOrder_};
    if (recnos.empty() || o.broken) continue;
    try {
      if (keysInOrder_) {
        o.ntx->insertAll(keys.data(), recnos.data(), recnos.size());
      } else {
        // The index's own order; equal keys in record order, as single appends leave them.
        const std::vector<uint32_t> at = detail::sortKeys(keys.data(), recnos.data(), recnos.size(),
                                                          o.ntx->keySize(), o.ntx->header().descending);
        o.ntx->insertAll(keys.data(), recnos.data(), recnos.size(), at.data());
      }
    } catch (const eval::RuntimeError&) {
      o.broken = true;
      if (!failed) failed = std::current_exception();
    }
  }
  cursor_.valid = false;
  if (failed) std::rethrow_exception(failed);
}

void Area::expectAppends(std::size_t n) {
  // Gathered only on a table this program holds whole (see flushRecord).
  if (n == 0 || !dbf_ || (shared_ && !fileLocked_)) return;
  for (Order& o : orders_) {
    if (o.broken) continue;
    o.pendingKeys.reserve(o.pendingKeys.size() + n * std::size_t(o.ntx->keySize()));
    o.pendingRecnos.reserve(o.pendingRecnos.size() + n);
  }
}

Area::Order& Area::activeOrder() {
  settleKeys();
  Order& o = orders_[std::size_t(order_ - 1)];
  if (o.broken)
    fail(eval::EG_CORRUPTION, o.ntx->path(), "Indeks do odbudowy po nieudanej zmianie"_cp, 0, false, kIndexNeedsRebuild);
  return o;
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

// Expressions see this area's workspace as the thread's one while they run.
struct Active {
  Workspace* prev;
  explicit Active(Workspace* w) : prev(tActive) { tActive = w; }
  ~Active() { tActive = prev; }
  Active(const Active&) = delete;
  Active& operator=(const Active&) = delete;
};

// Room for the keys written through the evaluator, kept from key to key; a key
// whose evaluation asks for another key (a function of the program seeking in
// an index) is given room of its own.
class KeyRoom {
 public:
  KeyRoom() : text(take()) {}
  ~KeyRoom() {
    // Index keys are short: the room of an unusually long text is not kept.
    if (text.size() > 65536) text = eval::TextBuffer();
    --depth();
  }
  KeyRoom(const KeyRoom&) = delete;
  KeyRoom& operator=(const KeyRoom&) = delete;
  eval::TextBuffer& text;

 private:
  static std::size_t& depth() {
    thread_local std::size_t d = 0;
    return d;
  }
  static eval::TextBuffer& take() {
    thread_local std::vector<std::unique_ptr<eval::TextBuffer>> pool;
    std::size_t& d = depth();
    if (pool.size() <= d) pool.push_back(std::make_unique<eval::TextBuffer>());
    return *pool[d++];
  }
};
}  // namespace

Value Area::evalHere(const Expression& e) {
  Active active(&ws_);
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
    int strWidth = 0;
    if (term.rfind("DTOS", 0) == 0 && term.size() > 4) {
      std::string rest = trim(term.substr(4));
      if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') return;
      f = fieldOf(rest.substr(1, rest.size() - 2), 'D');
      date = true;
    } else if (term.rfind("STR", 0) == 0 && term.size() > 3) {
      // STR(field, width) of a whole-number field: its digits right-aligned.
      std::string rest = trim(term.substr(3));
      if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') return;
      rest = rest.substr(1, rest.size() - 2);
      std::size_t comma = rest.find(',');
      if (comma == std::string::npos) return;
      std::string w = trim(rest.substr(comma + 1));
      if (w.empty() || w.size() > 2 || w.find_first_not_of("0123456789") != std::string::npos) return;
      strWidth = std::stoi(w);
      f = fieldOf(rest.substr(0, comma), 'N');
      if (!f || f->decimals != 0 || strWidth < 1) return;
    } else {
      f = fieldOf(term, 'C');
    }
    if (!f) return;
    plan.push_back({f->offset, f->width, date, strWidth});
    total += strWidth ? strWidth : f->width;
    if (plus == std::string_view::npos) break;
    at = plus + 1;
  }
  if (total != o.width) return;
  o.plan = std::move(plan);
}

bool Area::keyFromRecord(const Order& o, const char* rec, char* out) const {
  for (const KeyPart& p : o.plan) {
    const char* src = rec + p.offset;
    if (p.strWidth) {
      if (!detail::strOfWholeNumber(src, p.width, p.strWidth, out)) return false;
      out += p.strWidth;
      continue;
    }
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
  std::string k(std::size_t(o.ntx ? o.ntx->keySize() : o.width), ' ');
  keyInto(o, k.data());
  return k;
}

void Area::keyInto(Order& o, char* out) {
  const int size = o.ntx ? o.ntx->keySize() : o.width;
  if (!o.plan.empty() && o.width == size && keyFromRecord(o, rec_.data(), out)) return;
  Value v;
  if (o.key.compiled) {
    // A text key is written into kept room, not made a value of its own.
    KeyRoom room;
    bool text;
    {
      Active active(&ws_);
      AreaScope scope(number_, ws_);
      text = o.key.compiled->evalText(room.text, v);
    }
    if (text) {
      if (o.type != 'C') fail(eval::EG_DATATYPE, o.ntx ? o.ntx->path() : path(), "Klucz indeksu zmienił typ: "_cp + o.key.text);
      const std::string_view t = room.text.view();
      const std::size_t n = std::min(t.size(), std::size_t(size));
      std::memcpy(out, t.data(), n);
      std::memset(out + n, ' ', std::size_t(size) - n);
      return;
    }
  } else {
    v = evalHere(o.key);
  }
  // Any other key as its text, cut or filled with blanks to the key size.
  std::string k;
  auto place = [&] {
    const std::size_t n = std::min(k.size(), std::size_t(size));
    std::memcpy(out, k.data(), n);
    std::memset(out + n, ' ', std::size_t(size) - n);
  };
  switch (o.type) {
    case 'C':
      if (!v.isText()) break;
      k = v.text();
      return place();
    case 'N':
      if (!v.isNumber()) break;
      k = numberKey(v.number(), size, o.decimals);
      return place();
    case 'D': {
      if (!v.isDate()) break;
      k.assign(8, ' ');
      if (!v.date().empty()) {
        int y, m, d;
        eval::splitDate(v.date(), y, m, d);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
        k.assign(buf, 8);
      }
      return place();
    }
    case 'L':
      if (!v.isLogical()) break;
      k = v.logical() ? "T" : "F";
      return place();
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
  Order& o = activeOrder();
  if (cursor_.valid && cursor_.recno == recno_) return;
  std::string key = forOf(o) ? keyOf(o) : std::string();
  o.ntx->locate(cursor_, key, recno_);
}

// One step in the controlling order; false at the edge.
bool Area::orderStep(int dir) {
  if (order_ == 0) {
    uint32_t n = dbf_->recCount();
    if (dir > 0) {
      if (eof_) return false;
      if (recno_ >= n && scanning()) {  // the count as it is now, at the end of a scan
        refreshShared();
        n = dbf_->recCount();
      }
      if (recno_ >= n) return false;
      loadStep(recno_ + 1);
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
  Ntx& ntx = *activeOrder().ntx;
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
    if (dir > 0) ok = exact ? ntx.next(cursor_, scanning()) : cursor_.valid;
    else ok = cursor_.valid ? ntx.prev(cursor_) : ntx.last(cursor_);
  }
  if (!ok) return false;
  if (cursor_.recno < 1 || cursor_.recno > dbf_->recCount()) {
    refreshShared();
    if (cursor_.recno < 1 || cursor_.recno > dbf_->recCount())
      fail(eval::EG_CORRUPTION, ntx.path(), "Indeks wskazuje rekord spoza zbioru: "_cp + std::to_string(cursor_.recno), 0,
           false, kIndexNeedsRebuild);
  }
  if (dir > 0) loadStep(cursor_.recno);
  else load(cursor_.recno);
  return true;
}

void Area::orderEdge(bool bottom, bool atHand) {
  if (order_ == 0 || !atHand) refreshShared();
  bool ok;
  if (order_ == 0) {
    uint32_t n = dbf_->recCount();
    ok = n > 0;
    if (ok) load(bottom ? n : 1);
  } else {
    Ntx& ntx = *activeOrder().ntx;
    std::optional<bool> quick = atHand ? ntx.edgeAtHand(cursor_, bottom) : std::nullopt;
    ok = quick ? *quick : bottom ? ntx.last(cursor_) : ntx.first(cursor_);
    if (ok) {
      // Another program may have appended after the count was read and before
      // the index was: the count is read again before the index is blamed.
      if (cursor_.recno > dbf_->recCount()) refreshShared();
      if (cursor_.recno < 1 || cursor_.recno > dbf_->recCount())
        fail(eval::EG_CORRUPTION, ntx.path(), "Indeks wskazuje rekord spoza zbioru: "_cp + std::to_string(cursor_.recno), 0,
           false, kIndexNeedsRebuild);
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
  orderEdge(false, true);
  skipVisible(+1);
  if (eof_ && order_ != 0) {  // the count was not read for the index: the end after the count as it is now
    refreshShared();
    loadBlank();
  }
  bof_ = eof_;
  found_ = false;
  afterMove();
}

void Area::goBottom() {
  need();
  flushRecord();
  orderEdge(true, true);
  skipVisible(-1);
  if (eof_ && order_ != 0) {  // the count was not read for the index: the end after the count as it is now
    refreshShared();
    loadBlank();
  }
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
  // The usual step of a walk through a table held alone in its own order: the
  // next record straight from the piece of the file at hand. Nobody else changes
  // the table, so the count needs no reading; a record not visible is passed as
  // the general step passes it.
  if (n == 1 && dbf_ && order_ == 0 && !shared_ && !dirty_ && !eof_) {
    bof_ = false;
    Dbf& d = *dbf_;
    for (;;) {
      if (recno_ >= d.recCount()) {
        loadBlank();
        break;
      }
      d.readInOrder(recno_ + 1, rec_.data());
      ++recno_;
      if ((rec_[0] != '*' && !filter_) || visible()) break;
    }
    if (!relations_.empty()) afterMove();
    return;
  }
  skipSteps(n);
}

void Area::skipSteps(long n) {
  need();
  flushRecord();
  // A scan reads the count with each buffer of records.
  if (!(scanning() && n > 0)) refreshShared();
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
  Order& o = activeOrder();
  std::string k = seekKey(o, key);
  bof_ = false;
  found_ = false;
  bool at = o.ntx->seek(cursor_, k, last);
  if (at && cursor_.recno > dbf_->recCount()) refreshShared();  // appended since the count was read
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
  // Exclusive too: the set of held records would otherwise grow by every record
  // of a long run of appends.
  if (releaseLocks && !fileLocked_ && !locks_.empty()) {
    // Mostly the one record appended before: let go without a copy of the set,
    // and its entry kept for the new record's lock.
    if (locks_.size() == 1) {
      driver_->rawLock(*this, RawLock::RecordUnlock, *locks_.begin());
    } else {
      for (uint32_t r : std::vector<uint32_t>(locks_.begin(), locks_.end()))
        driver_->rawLock(*this, RawLock::RecordUnlock, r);
    }
    if (lockEntry_.empty()) lockEntry_ = locks_.extract(locks_.begin());
    locks_.clear();
  }
  // Shared: the header lock (other programs append too, and one holding the whole
  // file may be taking a record out again), the count read again, the new
  // record's lock taken, then the record and the header written. The lock before
  // the record: a program holding the whole table refuses it, and then nothing
  // has been written that would have to be taken out again.
  // In a run under the whole-file lock the append lock is taken once and kept:
  // the records then wait in the table's cache, counted by the header only when
  // they are written, and no other program's append may come between (one
  // would take its refused record out again by cutting the file back to the
  // size it saw).
  bool held = false;
  if (shared_ && fileLocked_ && appendRuns_ > 0 && !appendLock_) {
    if (!driver_->rawLock(*this, RawLock::Append, 0)) return false;
    try {
      refreshShared();
      dbf_->file().setCaching(true);
    } catch (...) {
      driver_->rawLock(*this, RawLock::AppendUnlock, 0);
      throw;
    }
    appendLock_ = true;
  } else if (shared_ && !appendLock_) {
    if (!driver_->rawLock(*this, RawLock::Append, 0)) return false;
    held = true;
  }
  auto restore = [&] {
    try {
      if (!eof_ && recno_ >= 1 && recno_ <= dbf_->recCount()) load(recno_);
      else loadBlank();
    } catch (...) {
    }
  };
  uint32_t recno = 0, locked = 0;
  try {
    refreshShared();
    if (shared_ && !fileLocked_) {
      if (!driver_->rawLock(*this, RawLock::Record, dbf_->recCount() + 1)) {
        held = false;
        driver_->rawLock(*this, RawLock::AppendUnlock, 0);
        restore();
        return false;
      }
      locked = dbf_->recCount() + 1;
    }
    if (shared_) {
      // Under the file lock the markers stay up from the first change to the
      // unlock: once every index is marked there is nothing to work out.
      bool marked = changing_;
      for (const Order& o : orders_) marked = marked && (o.broken || o.ntx->busyMine());
      if (!marked) {
        const std::vector<char> takers = blankTakers();
        beginChange(&takers);
      }
    } else {
      beginChange();
    }
    std::fill(rec_.begin(), rec_.end(), ' ');
    recno = dbf_->appendRecord(rec_.data());
    if ((!shared_ || locked) && lockEntry_.empty()) {
      locks_.insert(recno);
    } else if (!shared_ || locked) {
      lockEntry_.value() = recno;
      auto in = locks_.insert(std::move(lockEntry_));
      if (!in.inserted) lockEntry_ = std::move(in.node);
    }
    if (held) {
      held = false;
      driver_->rawLock(*this, RawLock::AppendUnlock, 0);
    }
  } catch (...) {
    if (locked && recno == 0) {
      try {
        driver_->rawLock(*this, RawLock::RecordUnlock, locked);
      } catch (...) {
      }
    }
    if (held) driver_->rawLock(*this, RawLock::AppendUnlock, 0);
    restore();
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

// A blank record appended to a shared table and left so (its program killed
// before the commit) is what a committed blank record is: only the indexes whose
// condition takes it lack it, and only those need their change marker raised
// before it is written. The others are marked, if at all, when the record's
// values are written. A condition that cannot be worked out counts as taking it.
std::vector<char> Area::blankTakers() {
  std::vector<char> takes(orders_.size());
  const uint32_t wasRecno = recno_;
  const bool wasEof = eof_, wasBof = bof_;
  std::fill(rec_.begin(), rec_.end(), ' ');
  recno_ = dbf_->recCount() + 1;  // the number it gets: the count is read under the append lock
  eof_ = bof_ = false;
  for (std::size_t i = 0; i < orders_.size(); ++i) {
    Order& o = orders_[i];
    if (o.broken) continue;
    try {
      takes[i] = forOf(o);
    } catch (const eval::RuntimeError&) {
      takes[i] = true;
    }
  }
  recno_ = wasRecno;
  eof_ = wasEof;
  bof_ = wasBof;
  return takes;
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
  endChange();
}

void Area::pack() {
  needWritable();
  if (shared_ && !fileLocked_) fail(eval::EG_SHARED, path(), "Operacja wymaga wyłącznego dostępu do zbioru"_cp);
  flushRecord();
  refreshShared();
  beginChange();
  if (!shared_) {
    packAside();
  } else {
    // Others may hold the file open: it is packed where it is.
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
    dbf_->flush();
  }
  rebuildOrders();
  goTop();
}

// The live records are written to a new file beside the table, which is synced
// and renamed over it: a program killed at any moment leaves the old table or
// the packed one, never a table with records written over. The memo file stays:
// the records keep their block numbers.
void Area::packAside() {
  const std::string path = dbf_->path();
  dbf_->flush();
  dbf_->dropAhead();
  const uint32_t n = dbf_->recCount();
  const std::size_t len = std::size_t(dbf_->recordLength());
  const int hdr = dbf_->headerLength();
  File out = File::createBeside(path);
  const std::string tmp = out.path();
  try {
    std::vector<char> head(static_cast<std::size_t>(hdr));
    dbf_->file().readExact(0, head.data(), head.size(), "Uszkodzony nagłówek zbioru"_cp);
    constexpr uint32_t kChunk = 4096;
    std::vector<char> in(std::size_t(kChunk) * len);
    std::vector<char> kept;
    kept.reserve(in.size());
    uint64_t at = uint64_t(hdr);
    uint32_t count = 0;
    for (uint32_t first = 1; first <= n; first += kChunk) {
      uint32_t k = std::min<uint32_t>(kChunk, n - first + 1);
      dbf_->readRecords(first, k, in.data());
      kept.clear();
      for (uint32_t i = 0; i < k; ++i) {
        const char* r = in.data() + std::size_t(i) * len;
        if (r[0] == '*') continue;
        kept.insert(kept.end(), r, r + len);
        ++count;
      }
      if (!kept.empty()) out.write(at, kept.data(), kept.size());
      at += kept.size();
    }
    const char end = 0x1A;
    out.write(at, &end, 1);
    put32(head.data() + 4, count);
    out.write(0, head.data(), head.size());
    out.sync();
    os::crashPoint("pack.before_rename");
    if (::rename(tmp.c_str(), path.c_str()) != 0) fail(eval::EG_CREATE, path, "Błąd zmiany nazwy zbioru"_cp, errno);
  } catch (...) {
    ::unlink(tmp.c_str());
    throw;
  }
  std::string::size_type slash = path.find_last_of('/');
  os::syncFolder(slash == std::string::npos ? std::string(".") : path.substr(0, slash));
  // The packed file is taken with its opening lock before the old one is let go.
  auto packed = std::make_unique<Dbf>(path, false);
  if (!packed->file().lock(kOpenLockOffset, 1, true, false))
    fail(eval::EG_OPEN, path, "Błąd blokady otwarcia zbioru"_cp, errno);
  packed->file().setCaching(true);
  if (packed->memo()) packed->memo()->file().setCaching(true);
  dbf_ = std::move(packed);
}

void Area::truncate(uint32_t n) {
  needWritable();
  if (shared_ && !fileLocked_) fail(eval::EG_SHARED, path(), "Operacja wymaga wyłącznego dostępu do zbioru"_cp);
  flushRecord();
  refreshShared();
  if (n >= dbf_->recCount()) return;
  beginChange();
  dbf_->setCount(n);
  dbf_->flush();
  rebuildOrders();
  goTop();
}

void Area::sync() {
  if (!dbf_) return;
  commit();
  if (dbf_->memo()) dbf_->memo()->file().sync();
  dbf_->file().sync();
}

// Builds every open index again after the table changed under it, all from one
// read of the table. When the build fails, the indexes not yet written stay
// marked (built again at the next open) and the area is left without orders.
void Area::rebuildOrders() {
  // Built from the table: keys gathered in a run are in it already (or gone with
  // the records).
  for (Order& o : orders_) {
    o.pendingKeys.clear();
    o.pendingRecnos.clear();
  }
  keysPending_ = false;
  int keep = order_;
  try {
    std::vector<IndexBuild> list;
    for (Order& o : orders_) {
      IndexBuild b;
      b.opt.key = o.key;
      b.opt.forCond = o.forCond;
      b.opt.unique = o.ntx->header().unique;
      b.opt.descending = o.ntx->header().descending;
      b.file = o.ntx->path();
      b.order = &o;
      o.ntx.reset();
      o.broken = false;
      list.push_back(std::move(b));
    }
    // The new index replaces the file: nobody else may have it open (a shared
    // table held by a whole-file lock may still have readers).
    for (const IndexBuild& b : list)
      if (shared_ && fileInUse(b.file))
        fail(eval::EG_SHARED, b.file, "Indeks używany przez inny program lub obszar"_cp, eval::kOsSharingViolation, true);
    if (!list.empty()) buildIndexes(list, 0, true);
  } catch (...) {
    for (auto& o : orders_)
      if (o.ntx) o.ntx->abandon();
    orders_.clear();
    order_ = 0;
    changing_ = false;
    cursor_.valid = false;
    throw;
  }
  changing_ = false;  // the new files carry no marker
  order_ = keep;
  cursor_.valid = false;
}

void Area::zap() {
  needWritable();
  if (shared_ && !fileLocked_) fail(eval::EG_SHARED, path(), "Operacja wymaga wyłącznego dostępu do zbioru"_cp);
  dirty_ = pendingNew_ = false;
  beginChange();
  dbf_->zap();
  dbf_->flush();
  rebuildOrders();
  goTop();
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

Workspace& workspace() {
  if (tActive) return *tActive;
  thread_local Workspace ws;
  return ws;
}

}  // namespace zux::xbase
