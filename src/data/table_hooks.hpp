#pragma once
// What the creation routines need from the table open service: it owns how a
// folder text of the data set ("\RV\FK\", "C:\DANE\") maps to a real folder,
// and it creates tables. It installs these hooks at start-up; until then every
// operation fails (nothing is created, no file is found).
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/xbase/structure.hpp"

namespace zux::data {

struct TableHooks {
  // Creates the table (an existing file of that name is overwritten).
  std::function<bool(const std::string& file, const xbase::Structure& s)> createTable;
  std::function<bool(const std::string& file)> fileExists;
  // True when the file is gone afterwards (also when it did not exist).
  std::function<bool(const std::string& file)> deleteFile;
  // Free bytes of the drive of a path.
  std::function<double(const std::string& path)> diskFree;
  // TAVOOPEN: opens a catalogue entry with the mode letters, in an explicit folder.
  std::function<bool(int number, std::string_view alias, std::string_view mode, std::optional<std::string> path)>
      open;
  // The real path of a file named as the data set names it (for .mem files).
  std::function<std::string(const std::string& file)> realPath;
  // The structure of the table open under an alias.
  std::function<std::optional<xbase::Structure>(std::string_view alias)> structureOf;
};
void setTableHooks(TableHooks hooks);
const TableHooks& tableHooks();

// True when n more files can be opened at once.
bool canOpen(int n);

}  // namespace zux::data
