#include "data/posting_walk.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/eval/format.hpp"
#include "platform/xbase/collate.hpp"
#include "platform/xbase/dbf.hpp"
#include "platform/xbase/key_sort.hpp"
#include "platform/eval/record_plan.hpp"

namespace zux::data {

void PostingWalk::add(xbase::Area& area, Settle settle) {
  auto s = std::make_unique<Side>();
  s->area = &area;
  s->settle = std::move(settle);
  s->key = xbase::compileExpression(area.orderKey().empty() ? "RECNO()" : area.orderKey());
  sides_.push_back(std::move(s));
  scans_.push_back(std::make_unique<xbase::Area::Scan>(area));
}

bool PostingWalk::live(Side& s) {
  if (s.settle) return s.settle(*s.area);
  return !s.area->eof();
}

const std::string& PostingWalk::key(Side& s) {
  if (s.fresh || s.keyRec != s.area->recno()) {
    s.keyText = s.area->evalHere(s.key).text();
    s.keyRec = s.area->recno();
    s.fresh = false;
  }
  return s.keyText;
}

bool PostingWalk::next(bool first) {
  if (!first && current_) current_->area->skip();
  if (first)
    for (auto& s : sides_) s->fresh = true;
  current_ = nullptr;
  live_.clear();
  for (auto& s : sides_)
    if (live(*s)) live_.push_back(s.get());
  // One table left: its records follow in its own order, no key to compare.
  if (live_.size() == 1) {
    current_ = live_.front();
    return true;
  }
  const std::string* best = nullptr;
  for (Side* s : live_) {
    const std::string& k = key(*s);
    if (!current_ || k < *best) {
      current_ = s;
      best = &k;
    }
  }
  return current_ != nullptr;
}

// ---------------------------------------------------------------------------
// The postings sorted in memory.

bool SortedPostings::readable(xbase::Area& area) {
  return area.used() && area.order() > 0 && area.filterText().empty() && area.orderFor().empty() &&
         !area.orderKey().empty() && area.orderAscendingOverAll();
}

bool SortedPostings::add(xbase::Area& area, const Keep& keep, const std::string& keyText) {
  if (keyText.empty() ? !readable(area) : !area.used() || !area.filterText().empty()) return false;
  if (count_ >= 255) return false;
  const std::string keyOf = keyText.empty() ? area.orderKey() : keyText;
  xbase::Dbf& dbf = *area.dbf();
  const std::vector<xbase::Field>& fields = dbf.fields();
  std::optional<eval::RecordExpr> plan = eval::RecordExpr::plan(keyOf, fields);
  if (plan && !plan->isText()) return false;
  // The key's width: the plan's, else the evaluator's text of the current record.
  const xbase::Expression keyExpr = xbase::compileExpression(keyOf);
  std::size_t width = plan ? std::size_t(plan->width()) : area.evalHere(keyExpr).text().size();
  std::vector<std::pair<int, int>> where;  // per field: offset in the record, width
  std::vector<char> types;
  for (const std::string& n : names_) {
    const int pos = dbf.fieldPos(n);
    if (pos == 0) return false;
    const xbase::Field& f = fields[std::size_t(pos - 1)];
    where.emplace_back(f.offset, f.width);
    types.push_back(f.type);
  }
  if (first_) {
    keyWidth_ = width;
    keyText_ = eval::upper(keyOf);
    // A field the key holds as stored is read from the key, not kept twice.
    const std::vector<eval::RecordExpr::CopiedField> inKey =
        plan ? plan->copiedFields() : std::vector<eval::RecordExpr::CopiedField>{};
    std::size_t offset = 0;
    for (std::size_t k = 0; k < where.size(); ++k) {
      const std::size_t w = std::size_t(where[k].second);
      auto it = std::find_if(inKey.begin(), inKey.end(),
                             [&](const auto& c) { return c.offset == where[k].first && c.width == where[k].second; });
      if (it != inKey.end() && std::size_t(it->at) + w <= width) {
        slots_.push_back({std::size_t(it->at), w, true});
        where[k].second = 0;  // nothing to copy
        continue;
      }
      slots_.push_back({offset, w, false});
      offset += w;
    }
    stride_ = std::max<std::size_t>(offset, 1);
    fieldTypes_ = types;
  } else if (width != keyWidth_ || types != fieldTypes_ || eval::upper(keyOf) != keyText_) {
    return false;
  } else {
    for (std::size_t i = 0; i < where.size(); ++i) {
      if (std::size_t(where[i].second) != slots_[i].width) return false;
      if (slots_[i].inKey) where[i].second = 0;  // read from the key
    }
  }
  first_ = false;
  const uint8_t number = uint8_t(count_++);

  if (area.shared()) dbf.refresh();
  const uint32_t count = dbf.recCount();
  const std::size_t recLen = std::size_t(dbf.recordLength());
  const uint32_t block = uint32_t(std::max<std::size_t>(1, (std::size_t(1) << 20) / recLen));
  std::vector<char> buf(std::size_t(block) * recLen);
  std::string key(width, ' ');
  keys_.reserve(keys_.size() + std::size_t(count) * width);
  const bool hideDeleted = !xbase::workspace().showDeleted();
  const uint32_t back = area.recno();
  bool moved = false;
  for (uint32_t first = 1; first <= count; first += block) {
    const uint32_t n = std::min(block, count - first + 1);
    dbf.readRecords(first, n, buf.data());
    for (uint32_t j = 0; j < n; ++j) {
      const char* rec = buf.data() + std::size_t(j) * recLen;
      if (hideDeleted && rec[0] == '*') continue;
      if (!plan || !plan->write(rec, key.data())) {
        // A record the bytes cannot answer for: the evaluator on the record.
        area.goTo(first + j);
        moved = true;
        key = area.evalHere(keyExpr).text();
        key.resize(width, ' ');
      }
      if (keep && !keep(key, rec)) continue;
      const uint32_t e = uint32_t(recnos_.size());
      // Every entry's bytes are written below before anything reads them: a
      // new chunk is not cleared first (a pass over all the entries' memory).
      if ((e & kChunkMask) == 0)
        chunks_.push_back(std::make_unique_for_overwrite<char[]>((kChunkMask + 1) * stride_));
      char* out = entry(e);
      keys_.insert(keys_.end(), key.begin(), key.end());
      for (std::size_t k = 0; k < where.size(); ++k)
        if (where[k].second) std::memcpy(out + slots_[k].offset, rec + where[k].first, slots_[k].width);
      recnos_.push_back(first + j);
      tables_.push_back(number);
    }
  }
  if (moved) area.goTo(back);
  return true;
}

void SortedPostings::sort() {
  // Entries come table by table, each in record order, so their numbers break
  // ties as the merged index walks do; the keys are sorted as an index build
  // sorts its own.
  std::vector<uint32_t> numbers(recnos_.size());
  for (uint32_t e = 0; e < numbers.size(); ++e) numbers[e] = e;
  order_ = keyWidth_ ? xbase::sortKeys(keys_.data(), numbers.data(), numbers.size(), int(keyWidth_), false)
                     : std::move(numbers);
}

std::size_t SortedPostings::lowerBound(std::string_view key) const {
  const std::size_t n = std::min(key.size(), keyWidth_);
  auto it = std::partition_point(order_.begin(), order_.end(), [&](uint32_t e) {
    return xbase::collateN(keyOf(e), key.data(), n) < 0;
  });
  return std::size_t(it - order_.begin());
}

}  // namespace zux::data
