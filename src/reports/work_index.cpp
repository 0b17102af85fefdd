/*
 * Walks an area's records in a printout's key order. KeyedWalk sorts record numbers in memory when
 * the options and key allow it and otherwise builds a WorkIndex; step() serves both. WorkIndex
 * depends on SavedOrders having captured the area before createIndex changes it.
 */
#include "reports/work_index.hpp"

#include <filesystem>

#include "output/dispatcher.hpp"
#include "platform/eval/error.hpp"

namespace zux::reports {

SavedOrders::SavedOrders(xbase::Area* a) : a_(a) {
  if (!a_) return;
  order_ = a_->order();
  recno_ = a_->recno();
  for (int n = 1; n <= a_->orderCount(); ++n) files_.push_back(a_->orderFile(n));
}

void SavedOrders::restore() {
  if (!a_ || restored_) return;
  restored_ = true;
  try {
    // With one file of its own, the area also counts 1 under a work index, so the last file name
    // must be compared too.
    if (a_->orderCount() != int(files_.size()) ||
        (a_->orderCount() > 0 && a_->orderFile(a_->orderCount()) != files_.back())) {
      a_->clearIndexes();
      for (const std::string& f : files_) a_->addIndex(f);
    }
    a_->setOrder(order_);
    a_->goTo(recno_);
  } catch (const eval::RuntimeError&) {
  }
}

WorkIndex::WorkIndex(xbase::Area& a, const std::string& prefix, const xbase::IndexOptions& options)
    : saved_(&a), file_(output::workFileName(prefix, ".ntx")) {
  try {
    a.createIndex(file_, options);
    built_ = true;
  } catch (const eval::RuntimeError&) {
    saved_.restore();
  }
}

WorkIndex::~WorkIndex() {
  saved_.restore();
  // The file goes only after the area has left it, and the error code keeps a failed removal from
  // throwing.
  std::error_code ec;
  std::filesystem::remove(file_, ec);
}

KeyedWalk::KeyedWalk(xbase::Area& a, const std::string& prefix, const xbase::IndexOptions& options, Take take)
    : a_(a) {
  auto sorted = std::make_unique<data::SortedPostings>(std::vector<std::string>{});
  if (!options.descending && !options.unique && options.next == 0 &&
      sorted->add(a, [&take](std::string_view, const char* rec) { return take(rec); }, options.key.text)) {
    sorted->sort();
    // The record numbers are all the walk needs of the entries.
    recnos_.reserve(sorted->size());
    for (std::size_t i = 0; i < sorted->size(); ++i) recnos_.push_back(sorted->recno(i));
    sorted_ = true;
    scan_ = std::make_unique<xbase::Area::Scan>(a);
    return;
  }
  index_ = std::make_unique<WorkIndex>(a, prefix, options);
}

// A walk must begin with step(true): at_ starts at 0, so step(false) would move to entry 1 and
// miss entry 0.
bool KeyedWalk::step(bool first) {
  if (!sorted_) {
    if (first) a_.goTop();
    else a_.skip();
    return !a_.eof();
  }
  at_ = first ? 0 : at_ + 1;
  if (at_ >= recnos_.size()) return false;
  a_.goToNext(recnos_[at_], std::span<const uint32_t>(recnos_).subspan(at_));
  return true;
}

}  // namespace zux::reports
