// The journal runs: renumbering line numbers by month or through the year,
// renumbering document positions, the conversion that introduces journals into
// old postings, and the recount and check of the journals' month totals.
//
// A run opens both posting tables exclusively and puts their lines in its work
// order in memory before it writes anything: the lines it changes (journal,
// position, line number) are part of the work order's key, so a walk through a
// live order would skip lines. The standard indexes of a table are deleted before its first write,
// so that a run killed half-way leaves them missing, and the open service
// builds them again, never stale.
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "booking/numbering/numbering.hpp"
#include "booking/values.hpp"
#include "data/areas.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/workdir.hpp"
#include "fintools/forms.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/collate.hpp"
#include "platform/xbase/dbf.hpp"
#include "platform/xbase/file.hpp"
#include "platform/xbase/ntx.hpp"
#include "session/datasets.hpp"
#include "session/module.hpp"
#include "session/settings.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"

namespace zux::booking {

using namespace zux::literals;
using eval::Value;
using xbase::Money;

namespace {

using values::amountPicture;
using values::flag;
using values::textOf;

constexpr int kMonthTable = 133;  // OBRMC
constexpr int kYearTable = 134;   // OBRROCZ
const char* const kMonthAlias = "OBRMC";
const char* const kYearAlias = "OBRROCZ";
const char* const kMonthWork = "OBRM.NTX";
const char* const kYearWork = "OBRR.NTX";
const char* const kConvertWork = "OBROTY.NTX";

xbase::Area* area(const char* alias) { return xbase::workspace().find(alias); }
void close(const char* alias) {
  if (xbase::Area* a = area(alias)) xbase::workspace().close(a->number());
}

// Deletes a file of this process's work folder; true when it is gone.
bool removeWork(const char* name) {
  std::string path = data::workFile(name);
  return !os::exists(path) || xbase::removeFile(path);
}

// Whether an index key reads one of the fields (upper-case names).
bool keyReads(std::string_view key, std::span<const std::string_view> fields) {
  auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (std::size_t i = 0; i < key.size();) {
    if (!word(key[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < key.size() && word(key[j])) ++j;
    const std::string name = text::asciiUpper(std::string(key.substr(i, j - i)));
    for (std::string_view f : fields)
      if (name == f) return true;
    i = j;
  }
  return false;
}

// The fields the runs write: the line numbers (with the general journal for a
// line of none), the positions, the conversion that introduces journals, and
// what the conversion of lines without a journal sets.
constexpr std::string_view kNumberFields[] = {"LP", "DZIENNIK"};
constexpr std::string_view kPositionFields[] = {"NR_POZ", "KOL_POZ"};
constexpr std::string_view kConversionFields[] = {"LP", "DZIENNIK", "NR_POZ", "KOL_POZ"};
constexpr std::string_view kNoJournalFields[] = {"DZIENNIK", "NR_POZ", "KOL_POZ"};

// The standard indexes of a posting table through a run. Those whose keys (or
// conditions) read a field the run writes are deleted before the first such
// write, so that a run killed half-way leaves them missing (the open service
// builds them again), never stale; the others stay, their keys unchanged. At the end the missing or
// unusable ones are built again, or all of them deleted.
class StandardIndexes {
 public:
  // `warn`: a file that cannot be deleted is told once.
  StandardIndexes(int table, const char* alias, const std::string& folder, bool warn = true)
      : table_(table), alias_(alias), folder_(folder), dir_(os::mapPath(folder).value_or(std::string())), warned_(!warn) {
    if (auto e = data::TAVOFILE(table)) defs_ = e->indexes;
  }
  // Before a write of the fields.
  void beforeWriting(std::span<const std::string_view> fields) {
    bool ok = true;
    for (const data::IndexDef& d : defs_)
      if (keyReads(d.key, fields) || keyReads(d.condition, fields)) ok = remove(d) && ok;
    if (!ok) warn();
  }
  void removeAll() {
    bool ok = true;
    for (const data::IndexDef& d : defs_) ok = remove(d) && ok;
    if (!ok) warn();
  }
  // Builds the missing or unusable ones over the table; false when it cannot be opened for that.
  bool rebuild(bool automatic) {
    std::vector<data::IndexDef> build;
    for (const data::IndexDef& d : defs_) {
      const std::string path = pathOf(d);
      if (!os::exists(path) || !xbase::indexProblem(path).empty()) build.push_back(d);
    }
    if (build.empty()) return true;
    auto e = data::TAVOPREPARE(data::TAVOFILE(table_), alias_, nullptr, folder_);
    if (!e) return false;
    e->indexes = build;
    if (!data::DBFOPEN(&*e, std::string("I") + (automatic ? "P" : ""))) return false;
    close(alias_);
    return true;
  }

 private:
  std::string pathOf(const data::IndexDef& d) const { return os::findNoCase(dir_ + d.file); }
  bool remove(const data::IndexDef& d) const {
    const std::string path = pathOf(d);
    return !os::exists(path) || xbase::removeFile(path);
  }
  void warn() {
    if (warned_) return;
    warned_ = true;
    data::alert("UWAGA! Nie udało się skasować zbiorów indeksowych do "_cp + alias_ + "!");
  }
  int table_;
  const char* alias_;
  std::string folder_, dir_;
  std::vector<data::IndexDef> defs_;
  bool warned_;
};

// A piece of a work key: a field as it stands, DTOS() of a date field, or
// STR() of a number field in `width` places.
struct KeyPart {
  const char* field;
  enum { Text, Dtos, Str } kind = Text;
  int width = 0;
};

// The pieces of a work order's key.
std::vector<KeyPart> workParts(bool yearWalk, bool automatic, int mode) {
  const KeyPart date{flag("MEMDZDAT") ? "DATA_K" : "DATA_DOW", KeyPart::Dtos};
  std::vector<KeyPart> parts = yearWalk ? std::vector<KeyPart>{{"DZIENNIK"}, {"MM"}, date, {"NRDOW"}}
                                        : std::vector<KeyPart>{{"MM"}, {"DZIENNIK"}, date, {"NRDOW"}};
  if (!automatic && mode != 3) {
    parts.push_back({"NR_POZ", KeyPart::Str, 6});
    parts.push_back({"KOL_POZ", KeyPart::Str, 4});
  }
  return parts;
}

// The key of a work order as an index holds it.
std::string keyText(const std::vector<KeyPart>& parts) {
  std::string key;
  for (const KeyPart& p : parts) {
    if (!key.empty()) key += "+";
    if (p.kind == KeyPart::Dtos) key += std::string("DTOS(") + p.field + ")";
    else if (p.kind == KeyPart::Str) key += std::string("STR(") + p.field + "," + std::to_string(p.width) + ")";
    else key += p.field;
  }
  return key;
}

std::string workKey(bool yearWalk, bool automatic, int mode) { return keyText(workParts(yearWalk, automatic, mode)); }

bool buildWork(const char* alias, const char* file, const char* table, bool automatic, int mode) {
  xbase::Area* a = area(alias);
  if (!a) return false;
  data::uiCmt("Proszę czekać. Indeksowanie zbioru "_cp + table + ".");
  data::SavedArea caller = data::SAREA();
  xbase::workspace().select(a->number());
  a->clearIndexes();
  xbase::IndexOptions o;
  o.key = xbase::compileExpression(workKey(mode == 0, automatic, mode));
  a->createIndex(data::workFile(file), o);
  a->setOrder(1);
  a->goTop();
  data::RAREA(caller);
  data::uiCmt("");
  return true;
}

// A table's lines in the walk order, read before anything is written (record
// number, period and journal as they were). The order is the work order's: the
// key of every line is taken in one pass in record order and the lines sorted in
// memory in the index collation, equal keys by record number, as the work index
// holds them; stepping through an index would read the lines all over the file.
// A renumbering of line numbers keeps of each line what numbering reads (its
// document, position, whether it is numbered, the number it holds), gives the
// numbers in memory and writes afterwards, in record order, only the lines whose
// number or journal changes. A run that only sums (the recount and the check)
// needs no line on its own: each period and journal is one entry carrying its
// debit and credit sums, read in one pass in record order.
// A line takes its record number and the bytes of its period and journal, a
// dozen bytes, so that a year's million lines are not held as strings.
struct Walk {
  xbase::Area* a = nullptr;
  bool summed = false;
  // Per entry, in the order read.
  std::vector<uint32_t> recnos;                // 0 for a summed entry
  std::vector<char> keys;                      // period then journal of each entry
  std::size_t mmLen = 2, dzLen = 3;
  std::vector<std::pair<Money, Money>> sums;   // a summed walk's debit and credit
  // The entries in walk order (empty: as read).
  std::vector<uint32_t> order;
  // Line numbering in memory (numbered walks only), per entry.
  bool numbered = false;
  std::size_t docLen = 0, lpLen = 0;
  std::vector<char> docs;        // NRDOW as stored
  std::vector<int> positions;    // NR_POZ
  std::vector<char> leftOut;     // TRANS "0": never numbered
  std::vector<char> lps;         // LP as stored
  std::vector<int> given;        // the number the walk gave (0: none)
  std::size_t i = 0;             // the walk's place
  std::size_t size() const { return recnos.size(); }
  bool eof() const { return i >= size(); }
  // The entry at a place of the walk.
  std::size_t entry(std::size_t k) const { return order.empty() ? k : order[k]; }
  std::size_t at() const { return entry(i); }
  std::string_view mmOf(std::size_t e) const { return {keys.data() + e * (mmLen + dzLen), mmLen}; }
  std::string_view dzOf(std::size_t e) const { return {keys.data() + e * (mmLen + dzLen) + mmLen, dzLen}; }
  std::string_view mmAt(std::size_t k) const { return mmOf(entry(k)); }
  std::string_view dzAt(std::size_t k) const { return dzOf(entry(k)); }
  std::string mm() const { return std::string(mmAt(i)); }
  std::string dz() const { return std::string(dzAt(i)); }
  Money wn() const { return sums[i].first; }
  Money ma() const { return sums[i].second; }
  std::string_view docOf(std::size_t e) const { return {docs.data() + e * docLen, docLen}; }
  std::string_view lpOf(std::size_t e) const { return {lps.data() + e * lpLen, lpLen}; }
  void add(uint32_t recno, std::string_view mm, std::string_view dz) {
    recnos.push_back(recno);
    std::size_t at = keys.size();
    keys.resize(at + mmLen + dzLen, ' ');
    mm.copy(keys.data() + at, std::min(mm.size(), mmLen));
    dz.copy(keys.data() + at + mmLen, std::min(dz.size(), dzLen));
  }
  // Makes the current line the area's record.
  void load() { a->goTo(recnos[at()]); }
  void next() { ++i; }
};

// A key's number and its place, as the sort moves them.
struct Numbered {
  uint64_t code;
  uint32_t e;
};

// An array of such items for a sort of a year's lines: in memory asked for in
// large pages when big, so that its first writes take one page fault per 2 MB
// instead of one per 4 kB, which would be most of the sort's time.
class SortPages {
 public:
  explicit SortPages(std::size_t n)
      : mem_(std::max<std::size_t>(n, 1) * sizeof(Numbered), n * sizeof(Numbered) >= (std::size_t(2) << 20)), n_(n) {}
  Numbered* begin() const { return reinterpret_cast<Numbered*>(mem_.get()); }
  Numbered* end() const { return begin() + n_; }
  Numbered& operator[](std::size_t i) const { return begin()[i]; }
  void swap(SortPages& o) noexcept { mem_.swap(o.mem_); }

 private:
  xbase::CacheMemory mem_;
  std::size_t n_;
};

// The order of `count` weighed keys of `width` bytes each: by their weights
// byte after byte, equal keys by their place. The keys of a year are mostly
// alike (one year, a few journals, digits): each position's weights are
// numbered in order and take only the bits their count needs, and the leading
// positions whose numbers fit in 64 bits make one number per key, sorted with
// the key's place beside it; the rest of the keys is compared only between
// equal numbers.
std::vector<uint32_t> weighedOrder(const std::vector<uint8_t>& weighted, std::size_t width, std::size_t count) {
  auto keyOf = [&](std::size_t e) { return weighted.data() + e * width; };
  std::vector<std::array<uint8_t, 256>> rank(width);
  std::vector<int> bits(width, 0);
  {
    std::vector<std::array<bool, 256>> seen(width);
    for (auto& s : seen) s.fill(false);
    for (std::size_t e = 0; e < count; ++e)
      for (std::size_t j = 0; j < width; ++j) seen[j][keyOf(e)[j]] = true;
    for (std::size_t j = 0; j < width; ++j) {
      int n = 0;
      for (int v = 0; v < 256; ++v)
        if (seen[j][std::size_t(v)]) rank[j][std::size_t(v)] = uint8_t(n++);
      while ((1 << bits[j]) < n) ++bits[j];
    }
  }
  std::size_t coded = 0;
  int used = 0;
  for (; coded < width && used + bits[coded] <= 64; ++coded) used += bits[coded];
  SortPages numbered(count);
  for (std::size_t e = 0; e < count; ++e) {
    uint64_t n = 0;
    const uint8_t* k = keyOf(e);
    for (std::size_t j = 0; j < coded; ++j) n = n << bits[j] | rank[j][k[j]];
    numbered[e] = {n, uint32_t(e)};
  }
  // By the numbers, a digit of their bits at a time from the lowest: each pass
  // keeps equal digits in the order they came, so equal numbers stay in record
  // order, as they were made.
  {
    constexpr int kDigit = 11;
    constexpr uint64_t kMask = (uint64_t(1) << kDigit) - 1;
    SortPages passed(count);
    std::vector<std::size_t> at(std::size_t(kMask) + 1);
    for (int shift = 0; shift < used; shift += kDigit) {
      std::fill(at.begin(), at.end(), 0);
      for (const Numbered& x : numbered) ++at[(x.code >> shift) & kMask];
      std::size_t sum = 0;
      for (std::size_t& a : at) sum += std::exchange(a, sum);
      for (const Numbered& x : numbered) passed[at[(x.code >> shift) & kMask]++] = x;
      numbered.swap(passed);
    }
  }
  // Between equal numbers the rest of the key decides, then the record order.
  const std::size_t rest = width - coded;
  if (rest) {
    auto before = [&](const Numbered& x, const Numbered& y) {
      const int c = std::memcmp(keyOf(x.e) + coded, keyOf(y.e) + coded, rest);
      return c < 0 || (c == 0 && x.e < y.e);
    };
    for (std::size_t i = 0; i < count;) {
      std::size_t j = i + 1;
      while (j < count && numbered[j].code == numbered[i].code) ++j;
      if (j - i > 1) std::sort(numbered.begin() + i, numbered.begin() + j, before);
      i = j;
    }
  }
  std::vector<uint32_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = numbered[i].e;
  return order;
}

// The lines of a table in the order of a key (see Walk); `numbered`: with what
// line numbering needs of each.
Walk sortedWalk(xbase::Area& a, const std::vector<KeyPart>& parts, bool numbered) {
  Walk w;
  w.a = &a;
  w.numbered = numbered;
  a.setOrder(0);
  const xbase::Expression key = xbase::compileExpression(keyText(parts));
  // An index takes the width of its keys from the first record's key.
  a.goTo(1);
  const std::size_t width = textOf(a.evalHere(key)).size();
  int mmPos = a.fieldPos("MM"), dzPos = a.fieldPos("DZIENNIK"), nrdowPos = a.fieldPos("NRDOW"),
      pozPos = a.fieldPos("NR_POZ"), transPos = a.fieldPos("TRANS"), lpPos = a.fieldPos("LP");
  w.mmLen = a.raw(mmPos).size();
  w.dzLen = a.raw(dzPos).size();
  w.docLen = a.raw(nrdowPos).size();
  w.lpLen = a.raw(lpPos).size();
  const std::size_t expected = a.recCount();
  // Each key as the collation weights of its bytes, blank-padded or cut to the
  // width as an index stores it: weights compare as the keys collate.
  const uint8_t* weight = xbase::collationWeights();
  std::vector<uint8_t> weighted;
  // What is kept of the lines is laid straight into arrays made for the
  // table's count at once (blank, as a short value is padded), grown only when
  // another station appends during a shared scan, and cut to the lines taken.
  std::size_t taken = 0;
  const std::size_t keyLen = w.mmLen + w.dzLen;
  auto room = [&](auto& v, std::size_t per, auto blank) -> auto* {
    const std::size_t need = (taken + 1) * per;
    if (v.size() < need) v.resize(std::max({need, expected * per, v.size() * 2}), blank);
    return v.data() + taken * per;
  };
  auto lay = [](char* to, std::string_view from, std::size_t len) { from.copy(to, std::min(from.size(), len)); };
  // One line: its key weighed, what the walk keeps of it from the fields' bytes.
  auto take = [&](uint32_t recno, std::string_view k, const auto& raw) {
    uint8_t* weights = room(weighted, width, weight[uint8_t(' ')]);
    for (std::size_t j = 0; j < std::min(width, k.size()); ++j) weights[j] = weight[uint8_t(k[j])];
    *room(w.recnos, 1, uint32_t(0)) = recno;
    char* periodJournal = room(w.keys, keyLen, ' ');
    lay(periodJournal, raw(mmPos), w.mmLen);
    lay(periodJournal + w.mmLen, raw(dzPos), w.dzLen);
    if (numbered) {
      lay(room(w.docs, w.docLen, ' '), raw(nrdowPos), w.docLen);
      *room(w.positions, 1, 0) = values::rawNumber(raw(pozPos));
      *room(w.leftOut, 1, char(0)) = raw(transPos) == "0";
      lay(room(w.lps, w.lpLen, ' '), raw(lpPos), w.lpLen);
    }
    ++taken;
  };
  // The fields the walk reads from the bytes, each of the type its use needs.
  xbase::Dbf* table = a.dbf();
  auto plainFields = [&] {
    auto is = [&](int pos, char type) { return pos > 0 && table->fields()[std::size_t(pos - 1)].type == type; };
    for (const KeyPart& p : parts)
      if (!is(a.fieldPos(p.field), p.kind == KeyPart::Dtos ? 'D' : p.kind == KeyPart::Str ? 'N' : 'C')) return false;
    return mmPos > 0 && dzPos > 0 && (!numbered || (nrdowPos > 0 && pozPos > 0 && transPos > 0 && lpPos > 0));
  };
  if (table && a.filterText().empty() && !a.shared() && plainFields()) {
    // The run holds the table alone: its records are read in large pieces past
    // the table's cache (the run reads each once) and each key is put together
    // from the fields as the key's expression would (the same decoding of the
    // field's bytes, DTOS and STR).
    const std::vector<xbase::Field>& fields = table->fields();
    auto fieldOf = [&](int pos) -> const xbase::Field& { return fields[std::size_t(pos - 1)]; };
    std::vector<const xbase::Field*> keyFields;
    for (const KeyPart& p : parts) keyFields.push_back(&fieldOf(a.fieldPos(p.field)));
    const bool hidden = !xbase::workspace().showDeleted();
    const std::size_t recLen = std::size_t(table->recordLength());
    const uint32_t count = table->recCount();
    const uint32_t chunk = uint32_t(std::max<std::size_t>(1, (std::size_t(1) << 20) / recLen));
    std::vector<char> buf(std::size_t(std::min(chunk, std::max<uint32_t>(count, 1))) * recLen);
    std::string k;
    for (uint32_t first = 1; first <= count; first += chunk) {
      const uint32_t n = std::min(chunk, count - first + 1);
      table->readRecords(first, n, buf.data());
      for (uint32_t r = 0; r < n; ++r) {
        const char* rec = buf.data() + std::size_t(r) * recLen;
        if (hidden && rec[0] == '*') continue;
        auto raw = [&](int pos) {
          const xbase::Field& f = fieldOf(pos);
          return std::string_view(rec + f.offset, std::size_t(f.width));
        };
        k.clear();
        for (std::size_t i = 0; i < parts.size(); ++i) {
          const xbase::Field& f = *keyFields[i];
          if (parts[i].kind == KeyPart::Text) k.append(rec + f.offset, std::size_t(f.width));
          else if (parts[i].kind == KeyPart::Dtos) eval::appendDtos(k, xbase::decodeField(f, rec + f.offset).date());
          else eval::appendStrNumber(k, xbase::decodeField(f, rec + f.offset).number(), parts[i].width, 0);
        }
        take(first + r, k, raw);
      }
    }
  } else {
    xbase::Area::Scan scan(a);
    for (a.goTop(); !a.eof(); a.skip()) {
      eval::Value v = a.evalHere(key);
      take(a.recno(), v.isText() ? std::string_view(v.text()) : std::string_view(),
           [&](int pos) { return a.raw(pos); });
    }
  }
  weighted.resize(taken * width);
  w.recnos.resize(taken);
  w.keys.resize(taken * keyLen);
  if (numbered) {
    w.docs.resize(taken * w.docLen);
    w.positions.resize(taken);
    w.leftOut.resize(taken);
    w.lps.resize(taken * w.lpLen);
    w.given.assign(taken, 0);
  }
  w.order = weighedOrder(weighted, width, w.size());
  return w;
}

// A renumbering's walk of a posting table (under its alias) in the run's work order.
Walk workWalk(const char* alias, bool automatic, int mode) {
  data::uiCmt("Proszę czekać. Indeksowanie zbioru "_cp + alias + ".");
  Walk w = sortedWalk(*area(alias), workParts(mode == 0, automatic, mode), mode == 0 || mode == 2);
  // The sort's working memory goes back to the system before the table's pages
  // and the index rebuilds take theirs.
  ::malloc_trim(0);
  data::uiCmt("");
  return w;
}

// The sums of the lines (debit "W", credit otherwise; TRANS "0" left out) per
// period and journal, in the order of the standard order period + journal.
Walk summedWalk(xbase::Area& a) {
  Walk w;
  w.a = &a;
  w.summed = true;
  int mmPos = a.fieldPos("MM"), dzPos = a.fieldPos("DZIENNIK"), transPos = a.fieldPos("TRANS"),
      strPos = a.fieldPos("STR"), valPos = a.fieldPos("WARTOSC");
  auto before = [](const std::string& x, const std::string& y) { return xbase::collate(x, y) < 0; };
  std::map<std::string, std::pair<Money, Money>, decltype(before)> sums(before);
  a.setOrder(0);
  {
    xbase::Area::Scan scan(a);
    std::string key;
    for (a.goTop(); !a.eof(); a.skip()) {
      key.assign(a.raw(mmPos)).append(a.raw(dzPos));
      auto& s = sums[key];
      if (a.raw(transPos) == "0") continue;
      (a.raw(strPos) == "W" ? s.first : s.second) += a.money(valPos);
    }
  }
  w.mmLen = a.raw(mmPos).size();
  w.dzLen = a.raw(dzPos).size();
  for (const auto& [key, s] : sums) {
    w.add(0, std::string_view(key).substr(0, w.mmLen), std::string_view(key).substr(w.mmLen));
    w.sums.push_back(s);
  }
  return w;
}

// True when a character field holding `stored` holds `text` as put would store
// it: blank-padded or cut to the field's width.
bool storedAs(std::string_view stored, std::string_view text) {
  const std::size_t common = std::min(stored.size(), text.size());
  if (stored.substr(0, common) != text.substr(0, common)) return false;
  for (std::size_t k = common; k < stored.size(); ++k)
    if (stored[k] != ' ') return false;
  return true;
}

// Puts a text in a character field unless the field holds it already.
void putTextIfChanged(xbase::Area& a, int pos, const std::string& text) {
  if (!storedAs(a.raw(pos), text)) a.put(pos, Value(text));
}

// The lines of a numbered walk to write, in record order: those whose number
// changes or whose journal was empty (they get the general journal "DZ "). A
// line that has its number already is not written again: a year renumbered
// once more rewrites only the lines whose number moves.
std::vector<std::size_t> linesToWrite(Walk& w) {
  std::vector<std::size_t> changed;
  if (!w.numbered) return changed;
  // What the numbering read of the lines is done with: its memory goes before
  // the written pages of the table take theirs.
  std::vector<uint32_t>().swap(w.order);
  std::vector<char>().swap(w.docs);
  std::vector<int>().swap(w.positions);
  std::vector<char>().swap(w.leftOut);
  for (std::size_t e = 0; e < w.size(); ++e) {
    if (!w.given[e]) continue;
    const bool noJournal = text::trim(std::string(w.dzOf(e))).empty();
    if (noJournal || !storedAs(w.lpOf(e), lpText(w.given[e]))) changed.push_back(e);
  }
  return changed;
}

// Writes the numbers of those lines.
void writeLines(Walk& w, const std::vector<std::size_t>& changed) {
  if (changed.empty()) return;
  xbase::Area& a = *w.a;
  const int lpPos = a.fieldPos("LP"), dzPos = a.fieldPos("DZIENNIK");
  xbase::Dbf* table = a.dbf();
  auto textField = [&](int pos) { return pos > 0 && table->fields()[std::size_t(pos - 1)].type == 'C'; };
  if (!table || a.shared() || a.orderCount() > 0 || !textField(lpPos) || !textField(dzPos)) {
    for (std::size_t e : changed) {
      a.goTo(w.recnos[e]);
      if (text::trim(std::string(w.dzOf(e))).empty()) a.put(dzPos, Value("DZ "));
      putTextIfChanged(a, lpPos, lpText(w.given[e]));
    }
    a.commit();
    return;
  }
  // The run holds the table alone and no index of it is open: the changed
  // records are read in pieces, their two fields laid into the bytes as put
  // lays them, and each piece written back in one write past the table's cache
  // (the run writes each record once; filling the cache would only cost).
  // Records close together share a piece: the bytes between are written back
  // as they were read.
  a.commit();
  xbase::File& file = table->file();
  const bool caching = file.caching();
  file.setCaching(false);
  os::ScopeGuard cacheBack([&] { file.setCaching(caching); });
  const xbase::Field& lpField = table->fields()[std::size_t(lpPos - 1)];
  const xbase::Field& dzField = table->fields()[std::size_t(dzPos - 1)];
  const std::size_t recLen = std::size_t(table->recordLength());
  const uint32_t most = uint32_t(std::max<std::size_t>(1, (std::size_t(1) << 20) / recLen));
  const uint32_t gap = uint32_t(std::max<std::size_t>(1, 65536 / recLen));
  std::vector<char> buf;
  for (std::size_t k = 0; k < changed.size();) {
    const uint32_t first = w.recnos[changed[k]];
    std::size_t end = k + 1;
    while (end < changed.size() && w.recnos[changed[end]] - w.recnos[changed[end - 1]] <= gap &&
           w.recnos[changed[end]] - first < most)
      ++end;
    const uint32_t n = w.recnos[changed[end - 1]] - first + 1;
    buf.resize(std::size_t(n) * recLen);
    table->readRecords(first, n, buf.data());
    for (; k < end; ++k) {
      const std::size_t e = changed[k];
      char* rec = buf.data() + std::size_t(w.recnos[e] - first) * recLen;
      if (text::trim(std::string(w.dzOf(e))).empty()) xbase::encodeField(dzField, Value("DZ "), rec + dzField.offset, nullptr);
      xbase::encodeField(lpField, Value(lpText(w.given[e])), rec + lpField.offset, nullptr);
    }
    file.write(uint64_t(table->headerLength()) + uint64_t(first - 1) * recLen, buf.data(), buf.size());
  }
  table->dropAhead();
  // The area's record is read again from the file.
  a.goTo(w.recnos[changed.back()]);
}

// The first line at or after the period (the walk's lines are in period order).
void seekPeriod(Walk& w, const std::string& mm) {
  std::size_t lo = 0, hi = w.size();
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (w.mmAt(mid) < mm) lo = mid + 1;
    else hi = mid;
  }
  w.i = lo;
}

// The journals table's month totals of a period: debit field, credit after it.
int totalField(xbase::Area& j, const std::string& mm) {
  int first = j.fieldPos("MIESWN01");
  return first ? first + 2 * (std::atoi(mm.c_str()) - 1) : 0;
}

struct Run {
  int mode = 0;
  std::vector<TdzRow>* tdz = nullptr;
  int pos[8] = {};  // field positions in the posting tables (same layout by name)
};

// One journal's lines of one period from the walk's current line; `n` is the
// counter (the first line's number), left at the last number given.
void numLp(Run& run, Walk& w, const std::string& p, const std::string& journal, int& n) {
  xbase::Area& a = *w.a;
  const int start = n;
  const int mode = run.mode;
  Money wn, ma;
  std::string prevDoc;
  int prevPoz = 0, prevFormer = 0;
  bool firstLine = true;
  // Mode 1: the document being renumbered and its next position.
  std::string docOf1;
  bool renumbering = false;
  int nextPoz = 0;
  // Mode 3: the place of the line within its document.
  std::string docOf3;
  int place = 0;
  int nrdowPos = a.fieldPos("NRDOW"), pozPos = a.fieldPos("NR_POZ"), kolPos = a.fieldPos("KOL_POZ"),
      lpPos = a.fieldPos("LP"), transPos = a.fieldPos("TRANS"),
      strPos = a.fieldPos("STR"), valPos = a.fieldPos("WARTOSC");
  std::string nrdow;
  for (; !w.eof() && w.mmAt(w.i) == p && w.dzAt(w.i) == journal; w.next()) {
    if (w.summed) {
      wn += w.wn();
      ma += w.ma();
      continue;
    }
    int poz = 0;
    if (w.numbered) {
      const std::size_t e = w.at();
      if (w.leftOut[e]) continue;
      nrdow.assign(w.docOf(e));
      poz = w.positions[e];
    } else {
      w.load();
      if (a.raw(transPos) == "0") continue;
      nrdow.assign(a.raw(nrdowPos));
      poz = values::rawNumber(a.raw(pozPos));
    }
    switch (mode) {
      case 0:
      case 2: {
        // Given in memory; written by writeLines once the walk is done.
        if (!firstLine && (nrdow != prevDoc || poz != prevPoz)) ++n;
        w.given[w.at()] = n;
        break;
      }
      case 1: {
        if (firstLine || nrdow != docOf1) {
          docOf1 = nrdow;
          renumbering = poz > 1;
          nextPoz = 1;
        } else if (renumbering && poz == 1) {
          renumbering = false;
        }
        if (renumbering) {
          a.put(pozPos, Value(double(nextPoz++)));
          a.put(kolPos, Value(1.0));
        }
        break;
      }
      case 3: {
        if (firstLine || nrdow != docOf3) {
          docOf3 = nrdow;
          place = 0;
        }
        int former = poz;
        int now = ++place;
        // The first line of the call continues its own position and keeps n.
        if (!firstLine && !(nrdow == prevDoc && (prevFormer == now || prevFormer == 0))) ++n;
        a.put(pozPos, Value(double(now)));
        a.put(lpPos, Value(lpText(n)));
        prevFormer = former;
        [[fallthrough]];
      }
      case 4:
      case 5: {
        Money v = a.money(valPos);
        (a.raw(strPos) == "W" ? wn : ma) += v;
        break;
      }
    }
    if (mode != 3) prevFormer = poz;
    prevDoc = nrdow;
    prevPoz = poz;
    firstLine = false;
  }
  if (!w.summed) a.commit();
  if (mode < 3) return;
  xbase::Area* j = area("RDZN");
  if (!j) return;
  data::SavedArea caller = data::SAREA();
  xbase::workspace().select(j->number());
  bool found = false;
  int dzJ = j->fieldPos("DZIENNIK");
  for (j->goTop(); !j->eof(); j->skip())
    if (textOf(j->get(dzJ)) == journal) {
      found = true;
      break;
    }
  if (!found) {
    if (mode == 5) {
      data::alert("Brak dziennika "_cp + journal + " w zbiorze RDZIEN");
      data::RAREA(caller);
      return;
    }
    j->append(false);
    j->put("DZIENNIK", Value(journal));
    j->put("NAZWAD", Value("DZIENNIK NIEZNANY"));
  }
  int f = totalField(*j, p);
  if (f > 0 && f + 1 <= j->fieldCount()) {
    Money storedWn = j->money(f), storedMa = j->money(f + 1);
    if (start > 1) {
      wn += storedWn;
      ma += storedMa;
    }
    if (mode == 5) {
      if (run.tdz) {
        auto row = [&](const char* side, Money sum, Money stored, const char* key) {
          Money diff = sum - stored;
          run.tdz->push_back({journal + " " + p + side + sum.text() + " " + stored.text() + " " + diff.text(),
                              journal + p + key, diff.text()});
        };
        row(" WN ", wn, storedWn, "WN");
        row(" MA ", ma, storedMa, "_MA");
      }
    } else {
      j->put(f, Value(wn.number(), 17, 2));
      j->put(f + 1, Value(ma.number(), 17, 2));
      j->commit();
    }
  }
  data::RAREA(caller);
}

void wgMies(Run& run, Walk& m, Walk& y, int from, int to) {
  for (int pn = from; pn <= to && (!m.eof() || !y.eof()); ++pn) {
    std::string p = data::periodDigits(pn);
    for (;;) {
      bool mp = !m.eof() && m.mm() == p, yp = !y.eof() && y.mm() == p;
      if (!mp && !yp) break;
      if (mp && yp) {
        std::string lastY;
        int lastN = 0;
        while (!y.eof() && y.mm() == p && y.dz() <= m.dz()) {
          std::string j = y.dz();
          int n = 1;
          numLp(run, y, p, j, n);
          lastY = j;
          lastN = n;
        }
        std::string j = m.dz();
        int n = lastY == j ? lastN + 1 : 1;
        numLp(run, m, p, j, n);
      } else {
        Walk& w = mp ? m : y;
        std::string j = w.dz();
        int n = 1;
        numLp(run, w, p, j, n);
      }
    }
  }
}

void wgRoku(Run& run, Walk& m, Walk& y) {
  auto journalOf = [](const Walk& w) { return w.eof() ? std::string("ZZZ") : w.dz(); };
  while (!m.eof() || !y.eof()) {
    std::string j = std::min(journalOf(m), journalOf(y));
    int n = 1;
    auto period = [&](Walk& w) {
      std::string p = w.mm();
      numLp(run, w, p, j, n);
      ++n;
    };
    while (!m.eof() && !y.eof() && m.dz() == j && y.dz() == j) {
      while (!y.eof() && y.dz() == j && y.mm() <= m.mm()) period(y);
      if (!m.eof() && m.dz() == j) period(m);
    }
    while (!y.eof() && y.dz() == j) period(y);
    while (!m.eof() && m.dz() == j) period(m);
  }
}

// The line-number conversion of step 9: every line without a journal becomes a
// position of its own in the general journal. Record order: the change touches
// no key the walk uses.
bool convertEmptyJournals(xbase::Area& a) {
  int dz = a.fieldPos("DZIENNIK"), poz = a.fieldPos("NR_POZ"), kol = a.fieldPos("KOL_POZ");
  bool any = false;
  uint32_t count = a.recCount();
  for (uint32_t r = 1; r <= count; ++r) {
    a.goTo(r);
    if (!text::trim(textOf(a.get(dz))).empty()) continue;
    a.put(dz, Value("DZ "));
    a.put(poz, Value(999999.0));
    a.put(kol, Value(1.0));
    any = true;
  }
  a.commit();
  return any;
}

bool firstHasNoJournal(const Walk& w) { return w.size() > 0 && text::trim(std::string(w.dzAt(0))).empty(); }

// The range dialog: periods from and to, or nothing on Esc.
std::optional<std::pair<int, int>> askRange(int mode, int last) {
  static const std::string kTexts[] = {"", "Przenumerowanie numerów dowodów.;UWAGA. Przenumerowane zostaną tylko dowody,; których nr-y pozycji zaczynają się; od liczby większej od 1.;"_cp,
                                       "Przenumerowanie liczb porządkowych w dziennikach.;"_cp, "", "Przeliczenie obrotów dzienników.;"_cp};
  data::FiscalStart start = data::fiscalStart();
  auto ym = [&](int period) {
    std::string t = data::mcnumprawd(period, true, start);
    return t.substr(0, 4) + t.substr(5, 2);
  };
  data::forms::Slot from = data::forms::slot(Value(ym(1)));
  data::forms::Slot to = data::forms::slot(Value(ym(last)));
  if (data::fkarchiwum()) {
    *from = Value(text::padRight(from->text(), 10));
    *to = Value(text::padRight(to->text(), 10));
  }
  for (;;) {
    int ok = data::forms::ask(kTexts[mode] + "Podaj zakres miesięcy :"_cp,
                              {data::forms::entry(0, from, "cOd", "Od rok/miesiąc: "_cp, "@R 9999/99"),
                               data::forms::entry(1, to, "cDo", "Do rok/miesiąc: "_cp, "@R 9999/99")});
    if (ok == 0) return std::nullopt;
    std::string f = text::trim(from->text()), t = text::trim(to->text());
    if (!session::OK_MC(f, t, 0, data::periodDigits(last), true)) continue;
    return std::pair{data::mcfin(f, start), data::mcfin(t, start)};
  }
}

bool openJournals(const std::string& folder, bool automatic) {
  if (area("RDZN")) return true;
  return data::OPENRDZN(automatic ? "P" : "", folder);
}

}  // namespace

bool IND_OBRMC(bool automatic, int mode) { return buildWork(kMonthAlias, kMonthWork, kMonthAlias, automatic, mode); }
bool IND_OBRROCZ(bool automatic, int mode) { return buildWork(kYearAlias, kYearWork, kYearAlias, automatic, mode); }

bool PRZEN_DZ(const std::string& folderArg, bool automatic, int mode, std::vector<TdzRow>* tdz) {
  if (mode < 0 || mode > 5) return false;
  const std::string folder = folderArg.empty() ? data::SETARCH("01_BA1") : folderArg;
  const int last = std::max(1, std::atoi(data::memmm().c_str()));
  int from = 1, to = last;
  // 2. The work indexes of an earlier run must go.
  if (mode <= 3 && (!removeWork(kYearWork) || !removeWork(kMonthWork))) return false;
  // 3. The range.
  if (!automatic && (mode == 1 || mode == 2 || mode == 4)) {
    auto range = askRange(mode, last);
    if (!range) return false;
    std::tie(from, to) = *range;
  }
  data::SavedArea caller = data::SAREA();
  // 4. The journals table, locked whole.
  bool journalsOpened = false;
  if (mode >= 3) {
    journalsOpened = !area("RDZN");
    if (!openJournals(folder, automatic)) {
      data::RAREA(caller);
      return false;
    }
    xbase::workspace().select(area("RDZN")->number());
    if (!data::LOCKFILE(!automatic)) {
      if (journalsOpened) close("RDZN");
      data::RAREA(caller);
      return false;
    }
  }
  auto closeJournals = [&] {
    if (xbase::Area* j = area("RDZN")) {
      j->unlock();
      if (journalsOpened || mode == 3 || mode == 5) close("RDZN");
    }
  };
  // 5. Both posting tables, exclusively; the renumbering runs without indexes.
  std::string openMode = std::string("X") + (mode <= 3 ? "N" : "") + (automatic ? "P" : "");
  close(kMonthAlias);
  close(kYearAlias);
  if (!data::TAVOOPEN(kMonthTable, kMonthAlias, openMode, nullptr, folder) ||
      !data::TAVOOPEN(kYearTable, kYearAlias, openMode, nullptr, folder)) {
    close(kMonthAlias);
    close(kYearAlias);
    closeJournals();
    data::RAREA(caller);
    return false;
  }
  xbase::Area& m = *area(kMonthAlias);
  xbase::Area& y = *area(kYearAlias);
  auto finish = [&](bool removeWorkIndexes) {
    close(kMonthAlias);
    close(kYearAlias);
    closeJournals();
    removeWork(kConvertWork);
    if (removeWorkIndexes) {
      removeWork(kMonthWork);
      removeWork(kYearWork);
    }
    data::RAREA(caller);
  };
  // 6. The orders: the renumbering's work orders are sorted in memory.
  Walk mw, yw;
  auto workWalks = [&] {
    mw = workWalk(kMonthAlias, automatic, mode);
    yw = workWalk(kYearAlias, automatic, mode);
  };
  if (mode >= 4) {
    m.setOrder(3);
    y.setOrder(3);
  } else {
    workWalks();
  }
  // 7. The box.
  const std::string doing = mode == 4 ? "Przeliczany miesiąc:      "_cp : mode == 5 ? "Sprawdzany miesiąc:      "_cp
                                                                          : "Przenumerowywany miesiąc: "_cp;
  data::uiCmt(doing + " rekord: /" + std::to_string(y.recCount()));
  // 8. Journals numbered before.
  if (mode >= 4) y.goTop();
  else if (yw.size() > 0) yw.load();
  else y.goTo(y.recCount() + 1);
  if (!automatic && !y.eof() && !text::trim(textOf(y.get("LP"))).empty()) {
    int a = data::alert("Dzienniki były już naliczane. Czy ponownie numerować i naliczać dzienniki ?"_cp,
                        {"TAK", "NIE"});
    if (a != 1) {
      finish(true);
      return true;
    }
  }
  if (mode >= 4) {
    mw = summedWalk(m);
    yw = summedWalk(y);
  }
  // 10. The start period.
  if (mode != 0) {
    seekPeriod(mw, data::periodDigits(from));
    seekPeriod(yw, data::periodDigits(from));
  }
  std::string startMm = mw.eof() && yw.eof() ? data::periodDigits(to) : mw.eof() ? yw.mm() : yw.eof() ? mw.mm()
                                                                                  : std::min(mw.mm(), yw.mm());
  if (mode == 0) {
    // In journal order the first lines are not the earliest: the lowest period of all.
    startMm = data::periodDigits(to + 1);
    for (const Walk* w : {&mw, &yw})
      for (std::size_t k = 0; k < w->size(); ++k)
        if (w->mmAt(k) < startMm) startMm = std::string(w->mmAt(k));
  }
  if (std::atoi(startMm.c_str()) > to && mode != 3) {
    data::alert("Brak obrotów dla wybranych miesięcy."_cp);
    finish(mode <= 3);
    return true;
  }
  // From here on the tables change: the standard indexes over what a run
  // writes go first. The line numbers are given in memory and written after the
  // walk: their indexes go then, and only from a table where a number moves.
  StandardIndexes monthIndexes(kMonthTable, kMonthAlias, folder), yearIndexes(kYearTable, kYearAlias, folder);
  const bool numbersOnly = mode == 0 || mode == 2;
  if (mode == 1 || mode == 3) {
    for (StandardIndexes* s : {&monthIndexes, &yearIndexes}) s->beforeWriting(mode == 1 ? std::span<const std::string_view>(kPositionFields) : kConversionFields);
  }
  if (mode == 3 || mode == 4) {
    xbase::Area& j = *area("RDZN");
    int dz = j.fieldPos("DZIENNIK");
    bool hasGlobal = false;
    for (j.goTop(); !j.eof(); j.skip())
      if (textOf(j.get(dz)) == "DZ ") hasGlobal = true;
    if (!hasGlobal) {
      j.append(false);
      j.put("DZIENNIK", Value("DZ "));
      j.put("NAZWAD", Value("DZIENNIK GLOBALNY"));
    }
    for (j.goTop(); !j.eof(); j.skip())
      for (int p = from; p <= to; ++p) {
        int f = totalField(j, data::periodDigits(p));
        if (f > 0 && f + 1 <= j.fieldCount()) {
          j.put(f, Value(0.0));
          j.put(f + 1, Value(0.0));
        }
      }
    j.commit();
  }
  // 9. Lines without a journal.
  if (mode <= 3) {
    bool again = false;
    for (Walk* w : {&mw, &yw}) {
      if (firstHasNoJournal(*w)) {
        (w == &mw ? monthIndexes : yearIndexes).beforeWriting(kNoJournalFields);
        convertEmptyJournals(*w->a);
        again = true;
      }
    }
    if (again) {
      workWalks();
      if (mode != 0) {
        seekPeriod(mw, data::periodDigits(from));
        seekPeriod(yw, data::periodDigits(from));
      }
    }
  }
  // 11. The walk.
  Run run{mode, tdz};
  if (mode == 0) wgRoku(run, mw, yw);
  else wgMies(run, mw, yw, std::atoi(startMm.c_str()), to);
  if (numbersOnly) {
    for (Walk* w : {&mw, &yw}) {
      const std::vector<std::size_t> lines = linesToWrite(*w);
      if (!lines.empty()) (w == &mw ? monthIndexes : yearIndexes).beforeWriting(kNumberFields);
      writeLines(*w, lines);
    }
  }
  if (mode == 4) data::alert("Obroty dzienników zostały przeliczone."_cp);
  // 12. The end.
  m.commit();
  y.commit();
  close(kMonthAlias);
  close(kYearAlias);
  closeJournals();
  removeWork(kConvertWork);
  bool rebuild = mode == 3;
  if (mode <= 2) {
    rebuild = automatic || data::uiChoose("Wybierz:", {"Przeindeksować zbiory obrotów"_cp, "Skasować zbiory indeksowe"_cp}) == 1;
  }
  if (rebuild) {
    monthIndexes.rebuild(automatic);
    yearIndexes.rebuild(automatic);
  } else if (mode <= 2) {
    monthIndexes.removeAll();
    yearIndexes.removeAll();
  }
  if (mode <= 3) {
    removeWork(kMonthWork);
    removeWork(kYearWork);
  }
  data::RAREA(caller);
  return true;
}

bool PRZ_INST() { return PRZEN_DZ(data::SETARCH("01_BA1"), true, 3); }

bool PRZ_DZ_MIES(bool ask) {
  if (ask && data::alert("Przenumerowanie dzienników działa na zbiorze; obrotów miesięcznych.; Funkcja powoduje indeksowanie zbiorów."_cp,
                         {"Rezygnacja", "Przenumerowanie"}) != 2)
    return false;
  session::FKVARLOAD(session::PATHMEM("00_FIN"));
  const std::string folder = data::SETARCH("01_BA1");
  data::SavedArea caller = data::SAREA();
  bool monthOpened = !area(kMonthAlias), yearOpened = !area(kYearAlias);
  bool yearWasOpen = !yearOpened;
  if (!monthOpened) close(kMonthAlias);  // reopened below without its indexes
  monthOpened = true;
  if (!removeWork(kYearWork) || !removeWork(kMonthWork) ||
      !data::TAVOOPEN(kMonthTable, kMonthAlias, "XN", nullptr, folder) ||
      (yearOpened && !data::TAVOOPEN(kYearTable, kYearAlias, "X", nullptr, folder))) {
    close(kMonthAlias);
    if (yearOpened) close(kYearAlias);
    data::RAREA(caller);
    return false;
  }
  const std::string book = data::periodDigits(std::atoi(data::memmm().c_str()));
  const bool yearly = text::trim(textOf(eval::varValue("MEMNUMDZ").value_or(Value()))) == "R";
  data::frontend().frame("Przenumerowanie dzienników obr. miesięcznych"_cp, std::string());
  Walk mw = workWalk(kMonthAlias, false, 2);
  StandardIndexes monthIndexes(kMonthTable, kMonthAlias, folder, false);
  seekPeriod(mw, book);
  if (mw.eof() || mw.mm() != book) {
    data::alert("Brak obrotów w zbiorze OBRMC dla bieżącego miesiąca."_cp);
  } else {
    // 3. The journals' last numbers before the book month, of the journals the
    // month's lines of the book month name (no other is looked up): the year's
    // postings read until each of them was met, a journal the year lacks
    // starting at 1.
    std::vector<std::string> wanted;
    for (std::size_t k = mw.i; k < mw.size() && mw.mmAt(k) == book; ++k)
      if (std::find(wanted.begin(), wanted.end(), mw.dzAt(k)) == wanted.end()) wanted.emplace_back(mw.dzAt(k));
    std::vector<std::pair<std::string, int>> lastNumbers;
    {
      xbase::Area& y = *area(kYearAlias);
      y.setOrder(0);
      int dz = y.fieldPos("DZIENNIK");
      std::vector<std::string> journals;
      // A million postings of a few journals: read in one run, each journal's bytes
      // compared as stored, a text made only for a journal not met before.
      const bool stored = dz > 0 && y.structure()[std::size_t(dz - 1)].type == 'C';
      std::size_t met = 0;  // of the wanted journals
      xbase::Area::Scan scan(y);
      for (y.goTop(); !y.eof() && met < wanted.size(); y.skip()) {
        if (!stored) {
          std::string j = textOf(y.get(dz));
          if (std::find(journals.begin(), journals.end(), j) == journals.end()) journals.push_back(j);
          continue;
        }
        const std::string_view j = y.raw(dz);
        if (std::find(journals.begin(), journals.end(), j) != journals.end()) continue;
        journals.emplace_back(j);
        if (std::find(wanted.begin(), wanted.end(), j) != wanted.end()) ++met;
      }
      for (const std::string& j : journals) lastNumbers.push_back({j, POB_OSTP(j, book, yearly)});
    }
    Run run{2, nullptr};
    while (!mw.eof() && mw.mm() == book) {
      std::string j = mw.dz();
      auto it = std::find_if(lastNumbers.begin(), lastNumbers.end(), [&](const auto& e) { return e.first == j; });
      int n = it == lastNumbers.end() ? 1 : it->second + 1;
      numLp(run, mw, book, j, n);
    }
    const std::vector<std::size_t> lines = linesToWrite(mw);
    if (!lines.empty()) monthIndexes.beforeWriting(kNumberFields);
    writeLines(mw, lines);
  }
  close(kMonthAlias);
  removeWork(kYearWork);
  removeWork(kMonthWork);
  if (!monthIndexes.rebuild(false)) {
    data::alert("UWAGA! Nie udało się skasować zbiorów indeksowych do OBRMC!"_cp);
  }
  if (yearOpened) close(kYearAlias);
  if (yearWasOpen) {
    close(kYearAlias);
    data::OPENOR();
  }
  data::RAREA(caller);
  return true;
}

bool UST_NUM() {
  std::string file = session::PATHMEM("00_FIN");
  if (!data::dataFileExists(file)) {  // a path of the data sets, mapped to this host
    data::alert("Brak zbioru "_cp + file + " !; Prawdopodobnie błędnie ustawiony rok !"_cp);
    return false;
  }
  session::FKVARLOAD(file);
  bool yearly = text::trim(textOf(eval::varValue("MEMNUMDZ").value_or(Value()))) == "R";
  // Two radio buttons over one choice.
  auto choice = std::make_shared<bool>(yearly);
  std::vector<Value> gets;
  struct Option {
    bool yearly;
    std::string label;
    const char* help;
  } options[] = {{false, "Numeracja w ramach miesiąca"_cp, "FK_TYP_MIE"}, {true, "Numeracja w ramach roku", "FK_TYP_ROC"}};
  int row = 0;
  for (const Option& o : options) {
    ui::ButtonSpec b;
    std::string label = o.label;
    bool mine = o.yearly;
    b.caption = Value(eval::makeBlock([choice, label, mine](eval::Args&) { return Value((*choice == mine ? "(*) " : "( ) ") + label); }));
    b.action = eval::makeBlock([choice, mine](eval::Args&) {
      *choice = mine;
      return Value();
    });
    b.kind = ui::BT_RADIO;
    b.row = row++;
    b.helpName = o.help;
    gets.push_back(Value(std::static_pointer_cast<eval::Object>(ui::BUTTONNEW(b))));
  }
  ui::AlertRequest q;
  q.text = "ZMIANA SPOSOBU NUMERACJI DZIENNIKÓW;   Sposób numeracji dzienników:"_cp;
  q.options = Value::array(std::move(gets));
  if (ui::alertBox(q) == 1) {
    yearly = *choice;
    eval::varSet("MEMNUMDZ", Value(yearly ? "R" : "M"));
    session::FKVARSAVE(file, "mem*");
  }
  return yearly;
}

}  // namespace zux::booking
