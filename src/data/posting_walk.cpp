#include "data/posting_walk.hpp"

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

}  // namespace zux::data
