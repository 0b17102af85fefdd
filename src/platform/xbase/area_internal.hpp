#pragma once
// Helpers shared by the work-area sources (area*.cpp); not part of the engine's
// interface.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/eval/record_plan.hpp"
#include "platform/eval/value.hpp"
#include "platform/xbase/file.hpp"
#include "platform/xbase/key_sort.hpp"
#include "platform/xbase/ntx.hpp"

namespace zux::xbase::detail {

inline std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

using eval::canonicalNumber;

inline bool truthy(const eval::Value& v) { return v.isLogical() && v.logical(); }

// Memory the sorts of one build share: taken by the first sort that needs it,
// in large pages when large, and used again by the next ones. Fresh memory costs
// the system a page clearing for every page first written, and a sort's spread
// writes over small pages miss the address cache at nearly every key.
class SortMemory {
 public:
  // At least `bytes` bytes of slot `slot` (0 to 2); what they held is not kept.
  char* get(int slot, std::size_t bytes);

 private:
  std::optional<CacheMemory> mem_[3];
  std::size_t size_[3] = {};
};

// The order of `cnt` keys of `size` bytes each (one after another) in the index
// collation, reversed for a descending index, equal keys by record number: their
// positions in the arrays, into `order` (room for `cnt`). Slots 1 and 2 of `mem`
// are its own.
void sortKeys(const char* keys, const uint32_t* recnos, std::size_t cnt, int size, bool descending, uint32_t* order,
              SortMemory& mem);
using xbase::sortKeys;  // the same order in a vector of its own

// Ntx::build in two steps, so that the disk writes several new indexes at once
// instead of one after another: writeIndex lays the new file out under its own
// name and starts sending it to the disk; placeIndex waits until it is there
// (when durable) and renames it over the old one. A new file never placed is
// removed with its PendingIndex.
class PendingIndex {
 public:
  PendingIndex(std::string path, File f) : path_(std::move(path)), file_(std::move(f)) {}
  PendingIndex(PendingIndex&& o) noexcept : path_(std::move(o.path_)), file_(std::move(o.file_)) { o.file_.reset(); }
  PendingIndex& operator=(PendingIndex&&) = delete;
  ~PendingIndex();
  const std::string& path() const { return path_; }
  File* file() { return file_ ? &*file_ : nullptr; }
  void placed() { file_.reset(); }

 private:
  std::string path_;
  std::optional<File> file_;  // none once placed
};
PendingIndex writeIndex(const std::string& path, const NtxHeader& h, const char* keys, const uint32_t* recnos,
                        std::size_t n, const uint32_t* order = nullptr);
void placeIndex(PendingIndex& p, bool durable = true);

}  // namespace zux::xbase::detail
