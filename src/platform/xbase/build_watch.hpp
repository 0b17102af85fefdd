// A look at the records an index build reads. A caller that needs every record
// of a table right after its indexes are built again (a repair summing the
// postings) takes them from the build's own read instead of reading the table
// a second time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zux::xbase {

class Dbf;

class BuildReadWatch {
 public:
  // Blocks of `n` whole records (the deleted flag first), numbers `first` on.
  using Each = std::function<void(const Dbf& table, const char* records, uint32_t first, uint32_t n)>;
  // Armed, while the object lives, for this thread's next build of every index
  // over the whole table at `path` (a build of one scope shows nothing).
  BuildReadWatch(std::string path, Each each);
  ~BuildReadWatch();
  BuildReadWatch(const BuildReadWatch&) = delete;
  BuildReadWatch& operator=(const BuildReadWatch&) = delete;
  // Whether a build showed every record of the table once, in record order, and
  // ended whole. When not, what was shown is to be thrown away.
  bool whole() const { return whole_; }

  // The build's side: the armed watch for a table, or null.
  static BuildReadWatch* armedFor(const std::string& path);
  void show(const Dbf& table, const char* records, uint32_t first, uint32_t n) { each_(table, records, first, n); }
  void ended() {
    whole_ = true;
    armed_ = false;
  }

 private:
  std::string path_;
  Each each_;
  BuildReadWatch* outer_;
  bool armed_ = true;
  bool whole_ = false;
};

}  // namespace zux::xbase
