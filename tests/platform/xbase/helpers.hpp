#pragma once
// Shared helpers of the table engine tests: a fresh folder per test and copies of
// the reference files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/xbase/area.hpp"
#include "support/temp_dir.hpp"

namespace xbtest {

using zux::testing::readFile;

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("zux_xbase_") + (info ? std::string(info->test_suite_name()) + "_" + info->name() : "x");
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    zux::xbase::workspace().closeAll();
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Copies the reference tables into the folder (writable copies).
inline void copyFixtures(const TempDir& d) {
  for (const char* f : {"U.DBF", "U.dbt", "U1.ntx", "U3.ntx", "U5.ntx", "U6.ntx"}) {
    fs::copy_file(fs::path(ZUX_FIXTURES_DIR) / "xbase" / f, d.path() / f, fs::copy_options::overwrite_existing);
    fs::permissions(d.path() / f, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  }
}

// Copies named files of a fixture folder into the test folder (writable copies).
inline void copyFrom(const TempDir& d, const std::string& folder, std::initializer_list<const char*> files) {
  for (const char* f : files) {
    fs::copy_file(fs::path(ZUX_FIXTURES_DIR) / "xbase" / folder / f, d.path() / f, fs::copy_options::overwrite_existing);
    fs::permissions(d.path() / f, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  }
}

// Overwrites bytes of a file in place.
inline void poke(const std::string& path, std::size_t at, const std::string& bytes) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(std::streamoff(at));
  f.write(bytes.data(), std::streamsize(bytes.size()));
}

// Whether some open description holds a lock on the byte range (probing from a
// separate descriptor, as another program would).
inline bool lockedAt(const std::string& path, off_t off, off_t len = 1) {
  int fd = ::open(path.c_str(), O_RDWR);
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = off;
  fl.l_len = len;
  ::fcntl(fd, F_OFD_GETLK, &fl);
  ::close(fd);
  return fl.l_type != F_UNLCK;
}

// An expression made of a C++ function.
inline zux::xbase::Expression fx(std::string text, std::function<zux::eval::Value()> fn) {
  return zux::xbase::Expression{std::move(text), std::move(fn)};
}

}  // namespace xbtest
