// Work areas: the index orders of an area: opening index files, building an index
// over the table (keys straight from the records where they can be, a sort in
// collation order, the tree written bottom-up) and checking one against the table.
#include <algorithm>
#include <cstring>
#include <list>
#include <optional>

#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/area_internal.hpp"
#include "platform/xbase/build_watch.hpp"
#include "platform/xbase/collate.hpp"

namespace zux::xbase {

using namespace zux::literals;
using eval::Value;
using detail::truthy;
using detail::upper;

namespace {

using zux::text::trim;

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
  e.compiled = std::move(x);
  return e;
}

}  // namespace

namespace {
thread_local BuildReadWatch* watching = nullptr;
}  // namespace

BuildReadWatch::BuildReadWatch(std::string path, Each each)
    : path_(std::move(path)), each_(std::move(each)), outer_(watching) {
  watching = this;
}

BuildReadWatch::~BuildReadWatch() { watching = outer_; }

BuildReadWatch* BuildReadWatch::armedFor(const std::string& path) {
  for (BuildReadWatch* w = watching; w; w = w->outer_)
    if (w->armed_ && w->path_ == path) return w;
  return nullptr;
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
  if (fileLocked_) ntx->hold(true);
  ntx->checkNotInterrupted();
  o.ntx = std::move(ntx);
  orders_.push_back(std::move(o));
}

void Area::addIndex(const std::string& file) {
  need();
  flushRecord();
  endChange();  // the new order takes part in the next change from its start
  std::string path = findFileNoCase(file);
  orderFromFile(std::make_unique<Ntx>(path, readOnly_));
  if (order_ == 0) order_ = 1;
  cursor_.valid = false;
}

void Area::clearIndexes() {
  need();
  flushRecord();
  endChange();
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
bool Area::orderAscendingOverAll(int n) const {
  if (n == 0) n = order_;
  if (n < 1 || n > orderCount()) return false;
  const NtxHeader& h = orders_[std::size_t(n - 1)].ntx->header();
  return !h.descending && !h.unique;
}
std::string Area::orderFile(int n) const {
  if (n == 0) n = order_;
  if (n < 1 || n > orderCount()) return {};
  return orders_[std::size_t(n - 1)].ntx->path();
}

namespace detail {

char* SortMemory::get(int slot, std::size_t bytes) {
  const std::size_t i = std::size_t(slot);
  bytes = std::max<std::size_t>(bytes, 1);
  if (!mem_[i] || size_[i] < bytes) {
    mem_[i].reset();
    mem_[i].emplace(bytes, bytes >= CacheMemory::kLargeFrom);
    size_[i] = bytes;
  }
  return mem_[i]->get();
}

void sortKeys(const char* keys, const uint32_t* recnos, std::size_t cnt, int size, bool descending, uint32_t* order,
              SortMemory& mem) {
  const uint8_t* w = collationWeights();
  uint8_t wt[256];
  for (int b = 0; b < 256; ++b) wt[b] = static_cast<uint8_t>(descending ? 255 - w[b] : w[b]);
  const std::size_t width = std::size_t(size);
  auto key = [&](uint32_t i) { return reinterpret_cast<const uint8_t*>(keys) + std::size_t(i) * width; };
  // The bytes of two keys from position `from` on, in weight order, then their records.
  auto less = [&](uint32_t a, uint32_t b, int from) {
    const uint8_t *x = key(a), *y = key(b);
    for (int j = from; j < size; ++j)
      if (x[j] != y[j]) return wt[x[j]] < wt[y[j]];
    return recnos[a] < recnos[b];
  };
  if (cnt < 64) {
    for (std::size_t i = 0; i < cnt; ++i) order[i] = uint32_t(i);
    std::sort(order, order + cnt, [&](uint32_t a, uint32_t b) { return less(a, b, 0); });
    return;
  }
  // Keys of an index are mostly alike: few values at each position (digits,
  // blanks, a fixed dash). Each position's values are numbered in weight order and
  // take only as many bits as they need; the leading positions whose numbers fit
  // in 64 bits make one number per key that sorts as the keys do. The numbers are
  // sorted by their digits (equal numbers stay in the order given), and only runs
  // of equal numbers that differ further on, or whose records are not in order,
  // are sorted by the keys themselves.
  //
  // The values seen at each position: a byte the key shares with the key before
  // it was marked with that key, so only the bytes that differ are looked at,
  // eight compared at a time.
  std::vector<uint8_t> seen(width * 256, 0);
  for (std::size_t j = 0; j < width; ++j) seen[j * 256 + key(0)[j]] = 1;
  const std::size_t words = width / 8;
  for (std::size_t i = 1; i < cnt; ++i) {
    const uint8_t* k = key(uint32_t(i));
    const uint8_t* p = k - width;
    for (std::size_t q = 0; q < words; ++q) {
      uint64_t a, b;
      std::memcpy(&a, k + q * 8, 8);
      std::memcpy(&b, p + q * 8, 8);
      for (uint64_t x = a ^ b; x; x &= x - 1) {
        const std::size_t j = q * 8 + std::size_t(__builtin_ctzll(x) / 8);
        seen[j * 256 + k[j]] = 1;
      }
    }
    for (std::size_t j = words * 8; j < width; ++j) seen[j * 256 + k[j]] = 1;
  }
  std::vector<int> bits;
  int used = 0, coded = 0;
  std::vector<uint8_t> rank(width * 256, 0);
  for (std::size_t j = 0; j < width; ++j) {
    // The values at this position, in weight order.
    uint8_t byWeight[256];
    int n = 0;
    for (int b = 0; b < 256; ++b)
      if (seen[j * 256 + std::size_t(b)]) byWeight[n++] = uint8_t(b);
    std::sort(byWeight, byWeight + n, [&](uint8_t a, uint8_t b) { return wt[a] < wt[b]; });
    for (int r = 0; r < n; ++r) rank[j * 256 + byWeight[r]] = uint8_t(r);
    int need = 0;
    while ((1 << need) < n) ++need;
    if (used + need > 64) break;
    used += need;
    bits.push_back(need);
    ++coded;
  }
  std::vector<std::size_t> parts;  // the positions that take bits
  std::vector<uint64_t> part;      // their values' numbers, moved to place, 256 each
  for (int j = 0, shift = used; j < coded; ++j) {
    if (!bits[std::size_t(j)]) continue;
    shift -= bits[std::size_t(j)];
    parts.push_back(std::size_t(j));
    for (int b = 0; b < 256; ++b) part.push_back(uint64_t(rank[std::size_t(j) * 256 + std::size_t(b)]) << shift);
  }
  auto codeOf = [&](std::size_t i) {
    const uint8_t* k = key(uint32_t(i));
    uint64_t c = 0;
    for (std::size_t p = 0; p < parts.size(); ++p) c |= part[p * 256 + k[parts[p]]];
    return c;
  };
  // Least significant digit first; stable, so equal numbers keep the order given.
  // The items end in `items`, which may have changed places with `spare`. Every
  // digit's counts come from one read of the items: moving them changes their
  // order, not how many of each digit there are.
  constexpr int kDigit = 11;
  std::vector<uint32_t> all;
  auto radix = [&](auto*& items, auto*& spare, std::size_t n, int from, int to, auto digitOf) {
    const int passes = to > from ? (to - from + kDigit - 1) / kDigit : 0;
    all.assign(std::size_t(passes) << kDigit, 0);
    for (std::size_t i = 0; i < n; ++i)
      for (int d = 0; d < passes; ++d) ++all[(std::size_t(d) << kDigit) + digitOf(items[i], from + d * kDigit)];
    for (int d = 0; d < passes; ++d) {
      const int shift = from + d * kDigit;
      uint32_t* counts = all.data() + (std::size_t(d) << kDigit);
      if (counts[digitOf(items[0], shift)] == n) continue;  // one value: nothing moves
      uint32_t at = 0;
      for (std::size_t c = 0; c < (std::size_t(1) << kDigit); ++c) {
        uint32_t k = counts[c];
        counts[c] = at;
        at += k;
      }
      for (std::size_t i = 0; i < n; ++i) spare[counts[digitOf(items[i], shift)]++] = items[i];
      std::swap(items, spare);
    }
  };
  constexpr uint64_t kDigitMask = (uint64_t(1) << kDigit) - 1;
  int posBits = 0;
  while ((uint64_t(1) << posBits) < cnt) ++posBits;
  const uint64_t posMask = (uint64_t(1) << posBits) - 1;
  // Whether nothing after the numbers decides between keys of equal numbers
  // (every byte coded, records in order).
  const bool settled = coded == size && std::is_sorted(recnos, recnos + cnt);
  // Runs of equal numbers among sorted positions [from, to), told by `same`,
  // sorted by the bytes after the coded ones.
  auto finishRuns = [&](std::size_t from, std::size_t to, auto same) {
    for (std::size_t i = from; i < to;) {
      std::size_t j = i + 1;
      while (j < to && same(i, j)) ++j;
      if (j - i > 1) std::sort(order + i, order + j, [&](uint32_t a, uint32_t b) { return less(a, b, coded); });
      i = j;
    }
  };
  const int top = std::min(kDigit, used), low = used - top;

  if (low + posBits <= 64) {
    // The leading digit first: one scatter of the keys into their buckets, each
    // item the number's other digits and the key's position in eight bytes. A
    // bucket is small enough to stay in the processor's cache while its own
    // digits are sorted, least first; a few items are sorted as numbers (the
    // positions differ, so equal digits keep the positions' order either way).
    uint64_t* codes = reinterpret_cast<uint64_t*>(mem.get(1, cnt * sizeof(uint64_t)));
    uint64_t* items = reinterpret_cast<uint64_t*>(mem.get(2, cnt * sizeof(uint64_t)));
    std::vector<uint32_t> start((std::size_t(1) << top) + 1, 0);
    for (std::size_t i = 0; i < cnt; ++i) {
      codes[i] = codeOf(i);
      ++start[std::size_t(codes[i] >> low) + 1];
    }
    for (std::size_t b = 1; b < start.size(); ++b) start[b] += start[b - 1];
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    const uint64_t lowMask = (uint64_t(1) << low) - 1;  // low < 64: posBits >= 6
    for (std::size_t i = 0; i < cnt; ++i) items[next[std::size_t(codes[i] >> low)]++] = (codes[i] & lowMask) << posBits | i;
    // A bucket's items by their `bits` digits above the position, ending where
    // they were: a few as numbers, those that fit in the cache least digit
    // first, larger ones scattered again by their leading digit (leading
    // positions of few values leave few buckets) and each part sorted alike.
    constexpr std::size_t kInCache = std::size_t(1) << 15;
    auto sortBucket = [&](auto& self, uint64_t* in, uint64_t* spare, std::size_t n, int bits) -> void {
      if (n < 2 || bits == 0) return;  // one number: the positions' order stands
      if (n <= 256) {
        std::sort(in, in + n);
        return;
      }
      if (n <= kInCache || bits <= kDigit) {
        uint64_t* out = in;
        radix(out, spare, n, posBits, posBits + bits,
              [](uint64_t it, int shift) { return std::size_t(it >> shift & kDigitMask); });
        if (out != in) std::memcpy(in, out, n * sizeof(uint64_t));
        return;
      }
      const int shift = posBits + bits - kDigit;
      std::vector<uint32_t> at((std::size_t(1) << kDigit) + 1, 0);
      for (std::size_t i = 0; i < n; ++i) ++at[std::size_t(in[i] >> shift & kDigitMask) + 1];
      for (std::size_t b = 1; b < at.size(); ++b) at[b] += at[b - 1];
      std::vector<uint32_t> put(at.begin(), at.end() - 1);
      for (std::size_t i = 0; i < n; ++i) spare[put[std::size_t(in[i] >> shift & kDigitMask)]++] = in[i];
      for (std::size_t b = 0; b + 1 < at.size(); ++b) {
        const std::size_t from = at[b], m = at[b + 1] - from;
        if (!m) continue;
        self(self, spare + from, in + from, m, bits - kDigit);
        std::memcpy(in + from, spare + from, m * sizeof(uint64_t));  // still in the cache
      }
    };
    for (std::size_t b = 0; b + 1 < start.size(); ++b)
      sortBucket(sortBucket, items + start[b], codes + start[b], start[b + 1] - start[b], low);
    for (std::size_t i = 0; i < cnt; ++i) order[i] = uint32_t(items[i] & posMask);
    if (settled) return;
    for (std::size_t b = 0; b + 1 < start.size(); ++b)
      finishRuns(start[b], start[b + 1], [&](std::size_t i, std::size_t j) { return items[i] >> posBits == items[j] >> posBits; });
    return;
  }
  struct Item {
    uint64_t code;
    uint32_t idx;
  };
  Item* items = reinterpret_cast<Item*>(mem.get(1, cnt * sizeof(Item)));
  Item* spare = reinterpret_cast<Item*>(mem.get(2, cnt * sizeof(Item)));
  for (std::size_t i = 0; i < cnt; ++i) items[i] = {codeOf(i), uint32_t(i)};
  radix(items, spare, cnt, 0, used, [](const Item& it, int shift) { return std::size_t(it.code >> shift & kDigitMask); });
  for (std::size_t i = 0; i < cnt; ++i) order[i] = items[i].idx;
  if (settled) return;
  finishRuns(0, cnt, [&](std::size_t i, std::size_t j) { return items[i].code == items[j].code; });
}

}  // namespace detail

std::vector<uint32_t> sortKeys(const char* keys, const uint32_t* recnos, std::size_t cnt, int size, bool descending) {
  std::vector<uint32_t> order(cnt);
  detail::SortMemory mem;
  detail::sortKeys(keys, recnos, cnt, size, descending, order.data(), mem);
  return order;
}

// The indexes' keys are gathered in one read of the table: each record is read
// once and gives the keys of every index of a group, the groups as large as the
// key memory allows; then each index is sorted and written on its own, its key
// memory given back before the next.
void Area::buildIndexes(std::vector<IndexBuild>& list, uint32_t start, bool startEof) {
  refreshShared();  // records other programs appended belong in the indexes too
  const uint32_t total = dbf_->recCount();
  struct Work {
    NtxHeader h;
    std::size_t w = 0;
    // The key and the FOR condition from the record's bytes where they can be.
    std::optional<eval::RecordExpr> keyBytes, forBytes;
    std::optional<CacheMemory> store;
    std::size_t storeBytes = 0;
    // The keys one after another, then their records' numbers, in one piece
    // of memory with room for `room` of each.
    char* keys = nullptr;
    uint32_t* recnos = nullptr;
    std::size_t count = 0;
    std::size_t room = 0;
    std::optional<detail::PendingIndex> written;  // the new file, placed when all are written
    // Indexes of one key (the same text worked out from the bytes, the same
    // direction) share its keys: they are written and sorted once, for every
    // record any of them takes, each key marked with the indexes taking it. The
    // first of them keeps the keys; the others point at it.
    std::size_t lead = 0;
    std::vector<std::size_t> members;  // the lead's: itself first
    std::vector<uint8_t> takenBy;      // per key, one bit per member, with more than one
    bool finished = false;
  };
  std::vector<Work> work(list.size());
  // Each key's type and size come from the first record (or the blank record).
  if (total > 0) load(1);
  else loadBlank();
  for (std::size_t i = 0; i < list.size(); ++i) {
    Order& o = *list[i].order;
    const IndexOptions& opt = list[i].opt;
    const std::string& file = list[i].file;
    o.key = opt.key;
    o.forCond = opt.forCond;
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
    NtxHeader& h = work[i].h;
    h.keySize = uint16_t(size);
    h.keyDecimals = uint16_t(o.decimals);
    h.keyText = opt.key.text;
    h.forText = opt.forCond ? opt.forCond.text : std::string();
    h.unique = opt.unique;
    h.descending = opt.descending;
    if (h.keyText.size() >= 256 || h.forText.size() >= 256) fail(eval::EG_CREATE, file, "Zbyt długie wyrażenie indeksu"_cp);
    work[i].w = std::size_t(size);
    work[i].keyBytes = o.bytes;
    if (o.forCond && o.forCond.fromText) {
      auto f = eval::RecordExpr::plan(o.forCond.text, dbf_->fields());
      if (f && f->isLogical()) work[i].forBytes = std::move(f);
    }
  }

  const IndexOptions& first = list.front().opt;
  const bool scoped = first.rest || first.next > 0 || first.whileCond;
  for (std::size_t i = 0; i < list.size(); ++i) {
    Work& k = work[i];
    k.lead = i;
    const Order& o = *list[i].order;
    for (std::size_t j = 0; j < i && k.keyBytes && !scoped; ++j) {
      Work& l = work[j];
      const Order& lo = *list[j].order;
      if (l.lead == j && l.keyBytes && l.members.size() < 8 && l.h.keyText == k.h.keyText &&
          l.h.descending == k.h.descending && lo.type == o.type && l.w == k.w) {
        k.lead = j;
        break;
      }
    }
    work[k.lead].members.push_back(i);
  }

  // The keys one after another, one a record, in memory asked for in large
  // pages; a scope on a shared table may meet records appended meanwhile.
  // Memory an index has finished with serves the next ones: fresh memory costs
  // the system a page clearing for every page first written. From a megabyte
  // on (the keys of a package of some ten thousand lines) large pages: one page
  // fault per 2 MB instead of one per 4 kB, each fault dearer than the writing
  // of the page's keys.
  std::list<std::pair<std::size_t, CacheMemory>> spare;
  auto keyMemory = [&](std::size_t bytes) {
    bytes = std::max<std::size_t>(bytes, 1);
    auto best = spare.end();
    for (auto it = spare.begin(); it != spare.end(); ++it)
      if (it->first >= bytes && (best == spare.end() || it->first < best->first)) best = it;
    if (best != spare.end()) {
      std::pair<std::size_t, CacheMemory> got(best->first, std::move(best->second));
      spare.erase(best);
      return got;
    }
    return std::pair<std::size_t, CacheMemory>(bytes, CacheMemory(bytes, bytes >= (std::size_t(1) << 20)));
  };
  auto giveBack = [&](Work& k) {
    if (k.store) spare.emplace_back(k.storeBytes, std::move(*k.store));
    k.store.reset();
    k.keys = nullptr;
    k.recnos = nullptr;
  };
  auto room = [&](Work& k, std::size_t n) {
    const std::size_t numbersAt = (n * k.w + 7) / 8 * 8;  // the numbers aligned
    auto more = keyMemory(numbersAt + n * sizeof(uint32_t));
    char* keys = more.second.get();
    uint32_t* recnos = reinterpret_cast<uint32_t*>(keys + numbersAt);
    if (k.keys) {
      std::memcpy(keys, k.keys, k.count * k.w);
      std::memcpy(recnos, k.recnos, k.count * sizeof(uint32_t));
    }
    giveBack(k);
    k.store.emplace(std::move(more.second));
    k.storeBytes = more.first;
    k.keys = keys;
    k.recnos = recnos;
    k.room = n;
  };
  // A record's key when it belongs to the index: from its bytes where they
  // answer, else through the evaluator with the record put in the work area.
  const std::size_t recLen = std::size_t(dbf_->recordLength());
  auto take = [&](std::size_t i, const char* rec, uint32_t recno) {
    Order& o = *list[i].order;
    Work& k = work[i];
    const bool shared = k.members.size() > 1;
    bool inArea = rec == record();
    auto toArea = [&] {
      if (inArea) return;
      std::memcpy(loading(), rec, recLen);
      recno_ = recno;
      eof_ = false;
      inArea = true;
    };
    uint8_t takers = 0;
    for (std::size_t b = 0; b < k.members.size(); ++b) {
      Order& mo = *list[k.members[b]].order;
      Work& m = work[k.members[b]];
      int in = !mo.forCond ? 1 : m.forBytes ? m.forBytes->decide(rec) : -1;
      if (in < 0) {
        toArea();
        in = forOf(mo);
      }
      if (in) takers = uint8_t(takers | 1u << b);
    }
    if (!takers) return;
    if (shared) k.takenBy.push_back(takers);
    if (k.count == k.room) room(k, k.room * 2);
    char* at = k.keys + k.count * k.w;
    if (!k.keyBytes || !k.keyBytes->write(rec, at)) {
      toArea();
      keyInto(o, at);
    }
    k.recnos[k.count++] = recno;
  };
  long done = 0;
  auto step = [&](const IndexOptions& opt) {
    ++done;
    if (opt.progress && opt.every > 0 && done % opt.every == 0) opt.progress(done, long(total));
  };
  // Written beside its file (with the others of its key): the keys' memory goes
  // back first. An index other than the one whose progress showed the read shows
  // itself as done, in the list's order, once every index before it is done too.
  std::size_t doneUpTo = 0;
  detail::SortMemory sortMemory;  // one sort's memory serves the next
  auto finish = [&](std::size_t i, bool shown) {
    Work& k = work[i];
    uint32_t* all = reinterpret_cast<uint32_t*>(sortMemory.get(0, k.count * sizeof(uint32_t)));
    detail::sortKeys(k.keys, k.recnos, k.count, int(k.w), k.h.descending, all, sortMemory);
    for (std::size_t b = 0; b < k.members.size(); ++b) {
      Work& m = work[k.members[b]];
      // The member's own keys keep the order of all: it sorts keys, then records.
      std::vector<uint32_t> own;
      uint32_t* sorted = all;
      std::size_t n = k.count;
      if (k.members.size() > 1) {
        own.reserve(k.count);
        for (std::size_t j = 0; j < k.count; ++j)
          if (k.takenBy[all[j]] >> b & 1) own.push_back(all[j]);
        sorted = own.data();
        n = own.size();
      }
      if (m.h.unique) {
        // Equal weights are equal bytes: each byte has a weight of its own.
        std::size_t out = 0;
        for (std::size_t j = 0; j < n; ++j)
          if (out == 0 || std::memcmp(k.keys + std::size_t(sorted[j]) * k.w, k.keys + std::size_t(sorted[out - 1]) * k.w, k.w) != 0)
            sorted[out++] = sorted[j];
        n = out;
      }
      m.written.emplace(detail::writeIndex(list[k.members[b]].file, m.h, k.keys, k.recnos, n, sorted));
      m.finished = true;
    }
    giveBack(k);
    k.count = 0;
    std::vector<uint8_t>().swap(k.takenBy);
    for (; doneUpTo < list.size() && work[doneUpTo].finished; ++doneUpTo)
      if (!(shown && doneUpTo == i) && list[doneUpTo].opt.progress) list[doneUpTo].opt.progress(long(total), long(total));
  };
  // Every new file in place and opened as its order, in the list's order: the
  // disk has been writing the first ones while the later ones were made.
  auto placeAll = [&] {
    for (std::size_t i = 0; i < list.size(); ++i) {
      Order& o = *list[i].order;
      const std::string& file = list[i].file;
      detail::placeIndex(*work[i].written, !list[i].opt.scratch);
      work[i].written.reset();
      auto ntx = std::make_unique<Ntx>(file, readOnly_);
      if (!ntx->file().lock(kOpenLockOffset, 1, !shared_ && !readOnly_, false))
        fail(eval::EG_SHARED, file, "Indeks używany przez inny program lub obszar"_cp, eval::kOsSharingViolation, true);
      ntx->setShared(shared_);
      if (fileLocked_) ntx->hold(true);
      o.ntx = std::move(ntx);
    }
  };

  if (scoped) {
    // One forward run: on a shared table the records come a buffer at a time
    // instead of a read, a header check and a semaphore per record.
    for (auto& k : work) room(k, std::size_t(total) + 1);
    if (startEof || start < 1 || start > total) loadBlank();
    else load(start);
    cursor_.valid = false;
    Scan scan(*this);
    long n = 0;
    while (!eof_) {
      if (first.whileCond && !truthy(evalHere(first.whileCond))) break;
      for (std::size_t i = 0; i < list.size(); ++i) take(i, record(), recno_);
      step(first);
      if (first.next > 0 && ++n >= first.next) break;
      skip(1);
    }
    if (first.progress) first.progress(done, long(total));
    for (std::size_t i = 0; i < list.size(); ++i) finish(i, i == 0);
    placeAll();
    return;
  }
  // Records in large runs straight from the file; a record goes through the work
  // area only when the evaluator has to see it. The indexes whose keys fit in
  // memory together share a read.
  constexpr std::size_t kKeyMemory = std::size_t(96) << 20;
  const uint32_t run = uint32_t(std::max<std::size_t>(1, (std::size_t(256) << 10) / recLen));
  std::vector<char> buf(std::size_t(std::min(run, std::max<uint32_t>(total, 1))) * recLen);
  std::vector<std::size_t> leads;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (work[i].lead == i) leads.push_back(i);
  auto memoryOf = [&](std::size_t i) {
    return (work[i].w + sizeof(uint32_t) + (work[i].members.size() > 1 ? 1 : 0)) * std::size_t(total);
  };
  // A caller watching this table's read sees the first one's records.
  BuildReadWatch* watch = BuildReadWatch::armedFor(path());
  for (std::size_t fromAt = 0; fromAt < leads.size();) {
    std::size_t toAt = fromAt + 1;
    std::size_t bytes = memoryOf(leads[fromAt]);
    while (toAt < leads.size() && bytes + memoryOf(leads[toAt]) <= kKeyMemory) bytes += memoryOf(leads[toAt++]);
    for (std::size_t at = fromAt; at < toAt; ++at) {
      Work& k = work[leads[at]];
      room(k, std::size_t(total) + 1);
      if (k.members.size() > 1) k.takenBy.reserve(total);
    }
    const std::size_t from = leads[fromAt];
    const IndexOptions& shown = list[from].opt;
    done = 0;
    for (uint32_t r = 1; r <= total;) {
      uint32_t n = std::min(run, total - r + 1);
      dbf_->readRecords(r, n, buf.data());
      if (watch && fromAt == 0) watch->show(*dbf_, buf.data(), r, n);
      // Index by index over the piece, which stays in the processor's cache: one
      // index's keys at a time keep the writes in few streams.
      for (std::size_t at = fromAt; at < toAt; ++at) {
        const std::size_t i = leads[at];
        Work& k = work[i];
        if (k.members.size() == 1 && !list[i].order->forCond && k.keyBytes && k.count + n <= k.room) {
          // Every record gives a key, mostly straight from its bytes.
          for (uint32_t j = 0; j < n; ++j) {
            const char* rec = buf.data() + std::size_t(j) * recLen;
            if (k.keyBytes->write(rec, k.keys + k.count * k.w)) k.recnos[k.count++] = r + j;
            else take(i, rec, r + j);
          }
          continue;
        }
        for (uint32_t j = 0; j < n; ++j) take(i, buf.data() + std::size_t(j) * recLen, r + j);
      }
      for (uint32_t j = 0; j < n; ++j) step(shown);
      r += n;
    }
    if (shown.progress) shown.progress(done, long(total));
    for (std::size_t at = fromAt; at < toAt; ++at) finish(leads[at], leads[at] == from);
    fromAt = toAt;
  }
  placeAll();
  if (watch) watch->ended();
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
  std::vector<IndexBuild> list{{file, &o, opt}};
  buildIndexes(list, recno_, eof_);
  clearIndexes();
  orders_.push_back(std::move(o));
  order_ = int(orders_.size());
  cursor_.valid = false;
  goTop();
}

void Area::createIndexes(const std::vector<std::pair<std::string, IndexOptions>>& in) {
  need();
  flushRecord();
  clearIndexes();
  if (in.empty()) return;
  std::vector<Order> made(in.size());
  std::vector<IndexBuild> list;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const IndexOptions& opt = in[i].second;
    if (!opt.key) eval::raise(eval::EG_ARG, "Brak wyrażenia klucza"_cp, "INDEX");
    std::string file = findFileNoCase(in[i].first);
    if (fileInUse(file))
      fail(eval::EG_SHARED, file, "Indeks używany przez inny program lub obszar"_cp, eval::kOsSharingViolation, true);
    IndexBuild b{file, &made[i], opt};
    // Every record: a scope belongs to a build of one index.
    b.opt.whileCond = {};
    b.opt.next = 0;
    b.opt.rest = false;
    list.push_back(std::move(b));
  }
  buildIndexes(list, 0, true);
  orders_ = std::move(made);
  order_ = 1;
  cursor_.valid = false;
  goTop();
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
  settleKeys();
  refreshShared();
  Order& o = orders_[std::size_t(n - 1)];
  Ntx& ntx = *o.ntx;
  uint32_t total = dbf_->recCount();
  std::vector<std::string> stored(std::size_t(total) + 1);
  std::vector<char> have(std::size_t(total) + 1, 0);
  std::string prevKey;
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
        // Equal keys may stand in any record order (other programs add a key after
        // all its equal keys).
        if (ntx.compareKeys(prevKey.data(), k.data(), k.size()) > 0)
          bad("klucze poza kolejnością przy rekordzie "_cp + std::to_string(rec));
      }
      prevKey = k;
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

}  // namespace zux::xbase
