#pragma once
// DBF tables and their DBT memo files in the classic dBase III layout.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/eval/record_plan.hpp"
#include "platform/eval/value.hpp"
#include "platform/xbase/file.hpp"
#include "platform/xbase/structure.hpp"

namespace zux::eval {
struct FieldView;
}

namespace zux::xbase {

using Field = eval::RecordField;

// Checks a structure list; throws EG_CREATE naming the file on a bad definition.
void checkStructure(const std::string& path, const Structure& s);

// Encodes field values into record bytes and back (memo fields excepted).
eval::Value decodeField(const Field& f, const char* p);
// The same value shown without a Value made of it (a text points into the record);
// false for a memo, which decodeField does not read either.
bool viewField(const Field& f, const char* p, eval::FieldView& out);
// Returns false, writing nothing, when the value does not fit (numeric overflow) or
// has the wrong type.
bool encodeField(const Field& f, const eval::Value& v, char* p, std::string* why);
// The text of a number in a field (or a key) of width w with d decimals; empty when it
// does not fit.
std::string formatNumber(double v, int w, int d);
// The same written at `out`, exactly w characters; false, writing nothing, when it
// does not fit.
bool writeNumber(char* out, double v, int w, int d);

class Memo {
 public:
  Memo(const std::string& path, bool readOnly);
  static void create(const std::string& path);
  File& file() { return file_; }
  // Reads the memo at a block (0: none); `recno` names the record in an error. The
  // text ends at the first 0x1A or at the end of the file.
  std::string read(uint32_t block, uint32_t recno);
  // Writes text; returns its block. With `reuse` the text goes over the old one
  // when it still fits there, else always to new blocks.
  uint32_t write(const std::string& text, uint32_t old, uint32_t recno, bool reuse);
  // Empties the memo file (its header first, so that it is never without one).
  void clear();

 private:
  // The blocks a memo at `block` takes (its text and end marker); 0 when it has no
  // end marker before the end of the file.
  uint64_t extent(uint32_t block, uint32_t recno);
  File file_;
};

// A scan's buffer of records of a shared table: this many bytes, kept this long.
inline constexpr std::size_t kAheadBytes = 65536;
inline constexpr std::chrono::milliseconds kAheadTime{20};

class Dbf {
 public:
  Dbf(const std::string& path, bool readOnly);
  static void create(const std::string& path, const Structure& s);

  const std::string& path() const { return file_.path(); }
  File& file() { return file_; }
  Memo* memo() { return memo_.get(); }
  const std::vector<Field>& fields() const { return fields_; }
  Structure structure() const;
  int fieldPos(std::string_view name) const;  // 1-based, 0 when absent
  uint32_t recCount() const { return count_; }
  int recordLength() const { return recLen_; }
  int headerLength() const { return hdrLen_; }

  // Re-reads the record count other programs may have raised.
  void refresh();
  // The count the header gave at opening when more than the whole records the file
  // holds (a program killed between the two); 0 when the header was right.
  uint32_t countFromHeader() const { return headerCount_; }
  // Whether the file is not the one read at opening any more: another program
  // replaced it under its name, or changed it between the reading and the open lock (`whole`: also its count,
  // date and size, which only an exclusive holder may rely on).
  bool changedSinceOpening(bool whole);
  void readRecord(uint32_t recno, char* buf);
  // The same for a step in the table's own order: a table held exclusively is
  // read past its cache, which such a scan would only fill.
  void readInOrder(uint32_t recno, char* buf) {
    if (recno >= 1 && recno <= count_ &&
        file_.readInOrder(uint64_t(hdrLen_) + uint64_t(recno - 1) * uint64_t(recLen_), buf, std::size_t(recLen_)))
      return;
    readRecord(recno, buf);
  }
  // The record of such a step where the file's piece holds it (see
  // File::inOrderView), null when it is not read so (the caller reads it).
  const char* inOrderView(uint32_t recno) {
    if (recno < 1 || recno > count_) return nullptr;
    return file_.inOrderView(uint64_t(hdrLen_) + uint64_t(recno - 1) * uint64_t(recLen_), std::size_t(recLen_));
  }
  // Reads n records from `first` on in one go, past the cache (whose changes are
  // written first): for scans of the whole table.
  void readRecords(uint32_t first, uint32_t n, char* buf);
  // A record for a scan of a shared table: from the records read together a
  // moment ago (at most kAheadTime, and not since a write through this table);
  // else a buffer of records from this one on is read (as many as the scan's
  // steps have lately taken in a row, up to kAheadBytes). The count is the
  // caller's to read again.
  void readAhead(uint32_t recno, char* buf);
  // The record from the buffer of readAhead (or of readScattered) while it is
  // still to be trusted; false, reading nothing, when it is not there.
  bool fromAhead(uint32_t recno, char* buf);
  // Records a scan in index order comes to next, read together at one moment in
  // few system calls (neighbours in one read) and kept as readAhead keeps its
  // buffer. Numbers past the count are left out, and so are records the file no
  // longer holds whole (another program cut it): a step to one reads it alone
  // and meets the error there, as without the buffer.
  void readScattered(const uint32_t* recnos, std::size_t n);
  // The most records one such buffer holds.
  std::size_t scatteredMost() const;
  void dropAhead() { aheadCount_ = 0; }
  void writeRecord(uint32_t recno, const char* buf);
  // Appends a record (count + 1), writes the end marker and the header.
  uint32_t appendRecord(const char* buf);
  // `n` whole records after the last one in one write, the end marker after
  // them, then the header's count, in the order appendRecord writes them; the
  // number of the first.
  uint32_t appendRecords(const char* records, uint32_t n);
  void writeHeader();
  void zap();
  // Keeps only the records `keep` says so, in order; returns the new count.
  void setCount(uint32_t n);
  void flush();

  std::string memoText(const Field& f, const char* rec, uint32_t recno);
  // Stores the memo; writes the block number into the record buffer.
  void setMemo(const Field& f, char* rec, const std::string& text, uint32_t recno);

 private:
  File file_;
  std::unique_ptr<Memo> memo_;
  std::vector<Field> fields_;
  // The block number in a memo field: 0 for none; a corruption error naming the
  // record for anything but blanks and digits, or a number past 32 bits.
  uint32_t memoBlock(const Field& f, const char* rec, uint32_t recno);
  // The number of whole records the file holds.
  uint32_t recordsPresent();
  // Memo blocks written since the records last reached the file: no record there
  // points at them yet, so they may be written over. Any other changed memo goes to
  // new blocks, so that a program killed before its record is written leaves the
  // record's memo as it was.
  std::unordered_set<uint32_t> fresh_;
  uint32_t count_ = 0;
  uint32_t headerCount_ = 0;
  unsigned char openedHeader_[12] = {};
  uint64_t openedSize_ = 0;
  int hdrLen_ = 0;
  int recLen_ = 0;
  unsigned char version_ = 3;
  std::vector<char> appendBuf_;
  std::vector<char> ahead_;  // records aheadFirst_ ... aheadFirst_ + aheadCount_ - 1
  uint32_t aheadFirst_ = 0, aheadCount_ = 0;
  // A buffer of scattered records instead (aheadCount_ of them, 0: none): runs
  // of neighbouring records by their first number, each at its place in ahead_.
  struct AheadRun {
    uint32_t first = 0, count = 0;
    std::size_t at = 0;
  };
  bool aheadScattered_ = false;
  std::vector<AheadRun> aheadRuns_;
  std::vector<uint32_t> aheadSorted_;
  std::vector<File::Piece> aheadPieces_;
  std::chrono::steady_clock::time_point aheadUntil_;
  std::time_t stampTime_ = 0;
  unsigned char stampDate_[3] = {};
};

// Finds the file whatever the case of its name (the suite's files carry upper- and
// lower-case extensions); returns the path unchanged when no such file exists.
std::string findFileNoCase(const std::string& path);

}  // namespace zux::xbase
