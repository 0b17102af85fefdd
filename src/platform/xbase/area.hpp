#pragma once
// Work areas of the table engine: numbered areas each holding one open table under
// an alias, with its index orders, position, filter, relations and locks; the
// workspace of a thread that holds the areas; and the driver layer through which
// opening, closing, locking and appending pass.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/eval/value.hpp"
#include "platform/xbase/dbf.hpp"
#include "platform/xbase/money.hpp"
#include "platform/xbase/ntx.hpp"
#include "platform/xbase/structure.hpp"

namespace zux::eval {
class Expr;
struct RecordAtHand;
struct FieldView;
}  // namespace zux::eval

namespace zux::xbase {

class Area;
class Workspace;

// An expression: its text (kept for the files and for reading back) and how to
// evaluate it. Texts are compiled once, through the evaluator, when an order is
// opened or created, a filter set and so on.
struct Expression {
  std::string text;
  std::function<eval::Value()> fn;
  // True when fn is the evaluator's own compiled form of text: then an index key
  // that only joins fields may be read straight from the record bytes.
  bool fromText = false;
  // That compiled form, through which an index key's text is written into room
  // kept from key to key (null with another compiler).
  std::shared_ptr<const eval::Expr> compiled;
  explicit operator bool() const { return static_cast<bool>(fn); }
};
// Compiles a text (throws eval::RuntimeError on a syntax error).
Expression compileExpression(std::string_view text);
// How texts are compiled; the evaluator binding installs it. Tests may install another.
using Compiler = std::function<std::function<eval::Value()>(std::string_view)>;
void setCompiler(Compiler c);
// Installs the engine as the evaluator's data provider and registers the table
// functions (DELETED(), RECNO(), DBSEEK() ...); every workspace does it once.
void bindEvaluator();

enum class Share { Default, Shared, Exclusive };

struct UseOptions {
  std::string alias;      // default: the file's base name, upper case
  Share share = Share::Default;
  bool readOnly = false;
  std::string driver;     // default: the program's default driver
};

struct IndexOptions {
  Expression key;          // text (and compiled form) of the key
  Expression forCond;      // records that belong to the index
  Expression whileCond;    // building stops at the first record that fails it
  long next = 0;           // only this many records from the current one
  bool rest = false;       // from the current record instead of the top
  bool descending = false;
  bool unique = false;
  long every = 0;          // progress is called every `every` records (0: never)
  std::function<void(long done, long total)> progress;
  // A private work index that no other program opens and nothing reads after a
  // crash (it is made anew for each piece of work): written without waiting for
  // the disk.
  bool scratch = false;
};

// What the index check found.
struct IndexCheck {
  bool ok = true;
  std::string problem;  // the first problem, naming the file
  long keys = 0;
};

// The lock operations a driver sees at the lowest level.
enum class RawLock { Record, RecordUnlock, File, FileUnlock, Append, AppendUnlock };

// The standard DBF/NTX driver. A named driver inherits it and overrides any of the
// hooks, calling the base to do the work (the lock registry plugs in here).
class Driver {
 public:
  virtual ~Driver() = default;
  virtual std::string name() const { return "DBFNTX"; }
  virtual void open(Area& a, const std::string& path, const UseOptions& o);
  virtual void close(Area& a);
  virtual bool lock(Area& a, uint32_t recno, bool keepOthers);  // recno 0: the whole file
  virtual void unlock(Area& a, uint32_t recno);                 // recno 0: every lock
  virtual bool append(Area& a, bool releaseLocks);
  virtual bool rawLock(Area& a, RawLock op, uint32_t recno);
};
void registerDriver(std::shared_ptr<Driver> d);
Driver* findDriver(std::string_view name);  // null when unknown
void setDefaultDriver(std::string_view name);
Driver& defaultDriver();

// NETERR(), the network-error flag of the calling thread: cleared when a table is
// opened or a record appended, set when the error handler fails an open of a table
// another program holds or an append whose lock another program holds.
bool netErr();
void setNetErr(bool on);

// Program-wide default of shared or exclusive opening; returns the previous one.
bool setExclusiveDefault(bool exclusive);
bool exclusiveDefault();

// True when another process, or another work area of this one, has the table (or
// index) open, tested through the classic locks. Every delete, rename or copy-over
// of a table or an index must pass this test first.
bool fileInUse(const std::string& path);
// Delete / rename after that test; false (with the reason) when in use or failing.
bool removeFile(const std::string& path, std::string* why = nullptr);
bool renameFile(const std::string& from, const std::string& to, std::string* why = nullptr);

class Area {
 public:
  Area(Workspace& ws, int number);
  ~Area();
  Area(const Area&) = delete;
  Area& operator=(const Area&) = delete;

  int number() const { return number_; }
  bool used() const { return dbf_ != nullptr; }
  const std::string& alias() const { return alias_; }
  const std::string& path() const;
  bool shared() const { return shared_; }
  bool readOnly() const { return readOnly_; }
  Driver& driver() { return *driver_; }
  uint64_t stamp() const { return stamp_; }

  // Structure and fields (positions are 1-based).
  Structure structure() const;
  int fieldCount() const;
  int fieldPos(std::string_view name) const;  // 0 when absent
  std::string fieldName(int pos) const;       // "" when out of range
  eval::Value get(int pos);
  // The same value shown without a Value made of it (a text points into the
  // record at hand); false when it is not shown so (a memo, no such field).
  bool view(int pos, eval::FieldView& out);
  eval::Value get(std::string_view name);     // EG_NOVAR naming the table when absent
  void put(int pos, const eval::Value& v);
  void put(std::string_view name, const eval::Value& v);
  // Field `fromPos` of `from`'s current record into field `pos` of this one, as
  // put(pos, from.get(fromPos)) would: the stored bytes themselves when they are
  // what writing their value would store (the usual case; no decoding and
  // formatting per field in a long copy), else through the value.
  void copyField(int pos, Area& from, int fromPos);
  // Each pair {from's position, this table's position} copied in that order as
  // copyField copies one; the table and record checks done once for the record
  // instead of once per field (a long copy moves many fields a record).
  void copyFields(Area& from, std::span<const std::pair<int, int>> fields);
  // The length of this table's records, the deletion flag included.
  std::size_t recordLength() const;
  // put and copyFields into `rec`, a record of this table's layout that is not
  // the record at hand (one put together for appendRecords), with the same
  // bytes and the same errors. A memo field cannot be set so (its text would
  // need the record's number): EG_DATATYPE.
  void putInto(char* rec, int pos, const eval::Value& v);
  void copyFieldsInto(char* rec, Area& from, std::span<const std::pair<int, int>> fields);
  // The same for the many records of a long copy, with how each field goes
  // worked out once (positions checked, which fields go as stored, neighbours
  // in both tables in one piece). A plan holds while both tables stay open
  // (EG_ARG after either was closed or opened again).
  struct CopyPlan {
    // A field whose stored bytes are copied only when they read back as a
    // write of their value would store them (numbers, dates, logicals); put
    // through its value otherwise.
    struct Check {
      const eval::RecordField* source = nullptr;
      std::size_t fromAt = 0;
      int fromPos = 0, pos = 0;
    };
    // Fields that lie alike in both tables, one after another, go as one piece;
    // the checks of its fields [firstCheck, firstCheck + checks) after it.
    struct Step {
      int fromPos = 0, pos = 0;
      std::size_t fromAt = 0, at = 0, width = 0, fill = 0;
      uint32_t firstCheck = 0, checks = 0;
      bool asStored = false;
    };
    std::vector<Step> steps;
    std::vector<Check> checks;
    uint64_t fromStamp = 0, stamp = 0;
  };
  CopyPlan copyPlan(Area& from, std::span<const std::pair<int, int>> fields);
  void copyFieldsInto(char* rec, Area& from, const CopyPlan& plan);
  // A value's bytes as putInto would store them in the field, worked out once
  // (with putInto's errors) and laid into many records.
  struct FieldBytes {
    std::size_t at = 0;
    std::string bytes;
    void lay(char* rec) const { std::memcpy(rec + at, bytes.data(), bytes.size()); }
  };
  FieldBytes fieldBytes(int pos, const eval::Value& v);
  // Appends `n` whole records as stored (deletion flag first, recordLength()
  // bytes each, one after another). A table held exclusively takes them in one
  // write, its header's count after them as for a single append, and their
  // keys as a run of appends gathers them (put into the indexes in key order
  // when the run ends, or at once outside a run); a shared table one by one
  // through the driver, each under the append lock. The record at hand is then
  // the last one appended. Returns how many were appended: fewer when an append
  // to a shared table was refused.
  std::size_t appendRecords(const char* records, std::size_t n);
  // An amount read from the text of a numeric field (its value for other types).
  Money money(int pos);
  Money money(std::string_view name);
  // The bytes of a field in the current record as stored, undecoded (blanks for
  // the phantom record): for loops over many records that only compare texts.
  // Valid until the record changes or the area moves.
  std::string_view raw(int pos) const {
    // Read for several fields of every record of a long walk: without a call.
    if (dbf_ && pos >= 1 && std::size_t(pos) <= dbf_->fields().size()) {
      const Field& f = dbf_->fields()[std::size_t(pos - 1)];
      return std::string_view(record() + f.offset, std::size_t(f.width));
    }
    rawOther(pos);
  }
  // The whole record at hand as stored (the deleted flag first), with the table's
  // fields: for index keys written straight from it. False with no table open.
  bool recordAtHand(eval::RecordAtHand& out) const;

  // Navigation.
  void goTop();
  void goBottom();
  void goTo(uint32_t recno);  // out of range: the phantom record past the end
  // goTo for a walk that knows the records it comes to next (`upcoming`, this
  // one first, in the walk's order): while a Scan lives they are read together
  // as a scan in index order reads its next ones, and the next goToNext takes
  // its record from there; without a Scan, goTo.
  void goToNext(uint32_t recno, std::span<const uint32_t> upcoming);
  void skip(long n = 1);
  bool seek(const eval::Value& key, bool soft = false, bool last = false);
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  bool found() const { return found_; }
  uint32_t recno() const { return recno_; }
  uint32_t recCount();
  bool deleted();

  // A scan: a run of steps forward through the table (a report's loop, a sum
  // over a range of keys), open while the object lives. On a shared table each
  // step otherwise reads the header's count and takes the index semaphore; in a
  // scan both are done once per buffer: the records of a buffer are read
  // together, at one moment, and the index goes by the pages read under the
  // semaphore taken last, for at most a few milliseconds and a thousand steps.
  // Another program's change or append is seen by the next buffer and the next
  // scan; a record locked is read afresh, and changes through this area drop
  // the buffer. Other moves (goTo, seek, the top, steps back) read as always.
  class Scan {
   public:
    explicit Scan(Area& a) : a_(a) { ++a_.scans_; }
    ~Scan() {
      if (--a_.scans_ == 0 && a_.dbf_) a_.dbf_->dropAhead();
    }
    Scan(const Scan&) = delete;
    Scan& operator=(const Scan&) = delete;

   private:
    Area& a_;
  };

  // A run of appends to a table held exclusively (a long copy): while the object
  // lives, the keys of the appended records are gathered and go into the indexes
  // in key order when the run ends, or as soon as anything reads or changes the
  // indexes (a seek, a step, a change of an older record, a commit). Neighbouring
  // keys then fall on the pages just used instead of all over each index. A
  // shared table keeps its indexes current for the other programs: no effect,
  // unless this program holds the whole table (its index pages are written at
  // the unlock in any case). Then the run also keeps the table's append lock
  // from its first append to its end (or the next commit or unlock): nobody
  // else can append meanwhile, so the records are written as an exclusive
  // table's are, gathered in memory and written together, the header's count
  // last of all. Other programs see the run's records from then on, as they
  // see its keys; one killed half way leaves the table as it was before the run.
  // An index a late insert fails on is left for a rebuild, as a failed change is.
  // `expected`: about how many records the run will append, when known; room for
  // their keys is then made once instead of growing step by step.
  class AppendRun {
   public:
    explicit AppendRun(Area& a, std::size_t expected = 0) : a_(a) {
      ++a_.appendRuns_;
      a_.expectAppends(expected);
    }
    ~AppendRun() {
      if (--a_.appendRuns_ > 0) return;
      try {
        a_.settleKeys();
        a_.endAppendHold();
      } catch (...) {
      }
    }
    AppendRun(const AppendRun&) = delete;
    AppendRun& operator=(const AppendRun&) = delete;

   private:
    Area& a_;
  };

  // Records put together in memory and appended `size` at a time through
  // appendRecords: one write of many records instead of a blank record written
  // and then filled for every line of a long copy. The memory of a batch is used
  // again for the next (fresh memory costs a page fault every 4 kB).
  class AppendBatch {
   public:
    AppendBatch(Area& a, std::size_t size) : a_(a), length_(a.recordLength()), size_(std::max<std::size_t>(size, 1)) {
      records_.reserve(size_ * length_);
    }
    // A blank record (deletion flag too) to fill, the batch before it appended
    // when full; null when that batch did not go in whole.
    char* next() {
      if (count_ == size_ && !write()) return nullptr;
      records_.resize((count_ + 1) * length_, ' ');
      return records_.data() + count_++ * length_;
    }
    // What is gathered appended; false when not all of it went in.
    bool write() {
      const std::size_t n = count_;
      count_ = 0;
      if (n == 0) return true;
      const std::size_t done = a_.appendRecords(records_.data(), n);
      appended_ += done;
      records_.clear();
      return done == n;
    }
    // How many records went into the table so far.
    std::size_t appended() const { return appended_; }

   private:
    Area& a_;
    const std::size_t length_, size_;
    std::size_t count_ = 0, appended_ = 0;
    std::vector<char> records_;
  };

  // Changes.
  bool append(bool releaseLocks = true);  // through the driver
  void deleteRecord();
  void recall();
  // Removes the deleted records. An exclusive table is written anew beside
  // itself and renamed over (a kill leaves the old table or the new one); a
  // shared one held by the whole-file lock is packed in place.
  void pack();
  // The same, leaving out also the live records whose field `pos` holds
  // `stored` as stored: no deletion marks written first (a kill leaves the
  // table as it was or packed).
  void packWithout(int pos, std::string_view stored);
  void zap();
  // Cuts an exclusive table back to its first n records (a longer table only)
  // and builds its open indexes again: the undo of appends a killed change left.
  void truncate(uint32_t n);
  void commit();
  // Commits and has the table's files (records, memo) on the disk.
  void sync();

  // Orders.
  void createIndex(const std::string& file, const IndexOptions& o);
  // Several indexes over every record (no scope), from one read of the table:
  // each record's keys for all of them at once, then each sorted and written
  // whole beside its file and renamed over it. The orders are then these
  // indexes, the first controlling.
  void createIndexes(const std::vector<std::pair<std::string, IndexOptions>>& list);
  void addIndex(const std::string& file);
  void clearIndexes();
  void setOrder(int n);  // 0: record order
  int order() const { return order_; }
  int orderCount() const { return int(orders_.size()); }
  std::string orderKey(int n = 0) const;   // 0: controlling order
  std::string orderFor(int n = 0) const;
  // Whether an order's walk holds every record in ascending key order (not a
  // descending one, not one that keeps only the first record of a key).
  bool orderAscendingOverAll(int n = 0) const;
  std::string orderFile(int n = 0) const;
  IndexCheck checkIndex(int n = 0);

  // Locks (through the driver).
  bool lockRecord(uint32_t recno = 0, bool keepOthers = false);  // 0: current record
  bool lockRecords(const std::vector<uint32_t>& recnos);
  bool lockFile();
  void unlock(uint32_t recno = 0);  // 0: all
  bool fileLocked() const { return fileLocked_; }
  const std::set<uint32_t>& lockedRecords() const { return locks_; }

  // Filters, relations, scans.
  void setFilter(std::string_view text);
  void setFilter(Expression e);
  void clearFilter();
  const std::string& filterText() const { return filter_.text; }
  // The filter as it was set, compiled form included.
  const Expression& filter() const { return filter_; }
  void setRelation(int childArea, std::string_view keyText);
  void setRelation(int childArea, Expression key);
  void clearRelations();
  // FOR/WHILE scope over records: from the top, or from the current record (rest,
  // next, while), at most `next` records (0: no limit). Returns the count handled.
  long evalEach(const std::function<void()>& fn, const Expression& forCond = {},
                const Expression& whileCond = {}, long next = 0, bool rest = false);
  bool locate(const Expression& forCond, const Expression& whileCond = {}, long next = 0, bool rest = false);
  bool continueLocate();
  long appendFrom(const std::string& file, const Expression& forCond = {});

  // Evaluates in this area (selected for the time of the call).
  eval::Value evalHere(const Expression& e);

  // --- for drivers: the standard behaviour ---
  void openFiles(const std::string& path, const UseOptions& o);
  void closeFiles();
  bool lockNow(uint32_t recno, bool keepOthers);
  void unlockNow(uint32_t recno);
  bool appendNow(bool releaseLocks);
  bool rawLockNow(RawLock op, uint32_t recno);

  Dbf* dbf() { return dbf_.get(); }

 private:
  struct Order {
    std::unique_ptr<Ntx> ntx;
    Expression key;
    Expression forCond;
    char type = 'C';
    int width = 0;
    int decimals = 0;
    std::optional<eval::RecordExpr> bytes;  // none: the key goes through the evaluator
    bool broken = false;        // an update failed: left for a rebuild, not used
    // Keys of records appended in a run, not yet in the index: the keys one after
    // another (each of the index's key size) and their records.
    std::vector<char, LargeAllocator<char>> pendingKeys;
    std::vector<uint32_t, LargeAllocator<uint32_t>> pendingRecnos;
  };
  friend class Workspace;

  void need() const;
  void needWritable() const;
  void load(uint32_t recno);
  void loadBlank();
  // A step forward of a scan on a shared table reads through the buffer.
  bool scanning() const { return scans_ > 0 && shared_; }
  void loadStep(uint32_t recno);
  void flushRecord();
  void touch();
  void needRecordLock();
  void setDeletedFlag(char flag);
  std::string keyOf(Order& o);
  void keyInto(Order& o, char* out);  // the key's bytes, the index's key size
  void planKey(Order& o);
  bool forOf(Order& o);
  std::string seekKey(Order& o, const eval::Value& v);
  void orderFromFile(std::unique_ptr<Ntx> ntx);
  // get() of a memo field, or of a field that is not there (the error).
  [[gnu::noinline]] eval::Value getOther(int pos);
  // raw() of a field that is not there, or with no table open (the error).
  [[noreturn]] void rawOther(int pos) const;
  // skip() past its one-step walk of a table held alone in its own order.
  [[gnu::noinline]] void skipSteps(long n);
  bool visible();
  void skipVisible(int dir);
  bool orderStep(int dir);
  // The first or last record in the controlling order. `atHand` (a move to the
  // top or bottom): an index whose pages at hand still are the tree is not read
  // again, and the count only when the index names a record past it.
  void orderEdge(bool bottom, bool atHand = false);
  void syncCursor();
  void afterMove();
  // One index to build: its file, the order it becomes, how it is made.
  struct IndexBuild {
    std::string file;
    Order* order = nullptr;
    IndexOptions opt;
  };
  void buildIndexes(std::vector<IndexBuild>& list, uint32_t start, bool startEof);
  void releaseAll();
  void refreshShared();
  // Brackets a change of the table and its indexes with the indexes' change
  // markers: raised before the first write, lowered once everything is written.
  void beginChange(const std::vector<char>* only = nullptr);
  // Per order: whether its condition takes a blank record appended now.
  std::vector<char> blankTakers();
  void endChange();
  Order& activeOrder();
  // The gathered keys of a run of appends into their indexes, in key order (a
  // flag test only when there are none: it stands before every step of an order).
  void settleKeys() {
    if (keysPending_) insertPendingKeys();
  }
  void insertPendingKeys();
  // Room in the gathered keys of a run for `n` more appends.
  void expectAppends(std::size_t n);
  // A run's hold of the append lock of a shared table (under the file lock):
  // the records written to the file, the header last, the lock let go.
  void endAppendHold();
  void rebuildOrders();
  // The pack, leaving out besides the deleted records those whose field `drop`
  // (when given) holds `stored`.
  void packLeaving(const Field* drop, std::string_view stored);
  void packAside(const Field* drop, std::string_view stored);

  Workspace& ws_;
  int number_;
  Driver* driver_ = nullptr;
  std::unique_ptr<Dbf> dbf_;
  std::string alias_;
  bool shared_ = false;
  bool readOnly_ = false;
  uint64_t stamp_ = 0;

  std::vector<char> rec_;
  // A walk in the file's order through a table held alone reads the record at
  // hand where the file's piece at hand holds it (`at_`) instead of copying it
  // into rec_; null when rec_ holds it. The piece stays put until the next step
  // of the walk reads another one, so the record is copied only before it is
  // changed (writable()) or when the file goes (closing, packing).
  const char* at_ = nullptr;
  const char* record() const { return at_ ? at_ : rec_.data(); }
  // The record buffer to change the record at hand in.
  char* writable() {
    if (at_) {
      std::memcpy(rec_.data(), at_, rec_.size());
      at_ = nullptr;
    }
    return rec_.data();
  }
  // The record buffer to read another record into.
  char* loading() {
    at_ = nullptr;
    return rec_.data();
  }
  uint32_t recno_ = 0;
  bool eof_ = true, bof_ = true, found_ = false;
  bool dirty_ = false;
  bool pendingNew_ = false;  // appended, keys not yet in the indexes
  bool changing_ = false;    // the indexes' change markers are raised
  std::vector<std::pair<bool, std::string>> oldKeys_;  // per order: in it, key

  std::vector<Order> orders_;
  int order_ = 0;
  Ntx::Cursor cursor_;

  Expression filter_;
  std::vector<std::pair<int, Expression>> relations_;
  Expression locateFor_, locateWhile_;
  long locateNext_ = 0;

  std::set<uint32_t> locks_;
  std::set<uint32_t>::node_type lockEntry_;  // a lock's entry let go, for the next append's
  bool fileLocked_ = false;
  bool appendLock_ = false;  // a run of appends holds the append lock (and caches the table)
  int scans_ = 0;
  std::vector<uint32_t> aheadRecnos_;  // records a scan in index order reads together
  int appendRuns_ = 0;
  bool keysPending_ = false;
  bool keysInOrder_ = false;  // those waiting came outside a run: they go in as they came
  // Keys waiting outside a run at most, for each index.
  static constexpr std::size_t kQueuedKeys = 128;
};

class Workspace {
 public:
  static constexpr int kMaxAreas = 1024;
  Workspace();
  ~Workspace();
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  int current() const { return current_; }
  // Selects by number (0: the lowest free area); returns the previous area.
  int select(int area);
  // Selects by alias; false (nothing changed) when no area has it.
  bool select(std::string_view alias);
  int areaOf(std::string_view alias) const;  // 0 when absent
  Area& area();                              // the current area
  Area& area(int n);                         // EG_BOUND for a bad number
  Area* find(std::string_view alias);
  bool used(int n) const;
  int freeArea() const;

  // Opens a table in the current area (closing what was there).
  Area& use(const std::string& path, const UseOptions& o = {});
  void close(int area = 0);  // 0: the current area
  void closeAll();
  void commitAll();
  static void create(const std::string& path, const Structure& s);

  // Deleted records are hidden; while a ShowDeleted lives they are visible.
  bool showDeleted() const { return showDeleted_ > 0; }

 private:
  friend class ShowDeleted;
  friend class Area;
  int current_ = 1;
  int showDeleted_ = 0;
  // The alias looked up last, as given, and its area: expressions name one alias
  // field after field, and a full scan of the areas for each costs more than the rest.
  mutable std::string lastAlias_, lastUpper_;
  mutable int lastArea_ = 0;
  std::vector<std::unique_ptr<Area>> areas_;
};

// The workspace of the calling thread (while an area evaluates an expression, that
// area's workspace).
Workspace& workspace();

class ShowDeleted {
 public:
  explicit ShowDeleted(Workspace& ws = workspace()) : ws_(ws) { ++ws_.showDeleted_; }
  ~ShowDeleted() { --ws_.showDeleted_; }
  ShowDeleted(const ShowDeleted&) = delete;
  ShowDeleted& operator=(const ShowDeleted&) = delete;

 private:
  Workspace& ws_;
};

// Selects an area for the time of a scope.
class AreaScope {
 public:
  explicit AreaScope(int area, Workspace& ws = workspace()) : ws_(ws), prev_(ws.select(area)) {}
  ~AreaScope() { ws_.select(prev_); }
  AreaScope(const AreaScope&) = delete;
  AreaScope& operator=(const AreaScope&) = delete;

 private:
  Workspace& ws_;
  int prev_;
};

}  // namespace zux::xbase
