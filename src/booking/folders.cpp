/*
 * Passes folder questions to functions looked up by name and turns their loosely typed results
 * into plain C++ values, with a fixed answer when nothing usable comes back.
 */
#include "booking/folders.hpp"

#include "data/by_name.hpp"
#include "data/creation.hpp"

namespace zux::booking {

using eval::Value;

std::string currentFolder() { return data::packageFolder(); }

void setCurrentFolder(const std::string& folder) { data::callByName("PUTDIRPACZ", eval::Args{Value(folder)}); }

std::optional<std::string> chooseFolder() {
  std::optional<Value> v = data::callByName("SETDIRPACZ");
  if (!v || !v->isText()) return std::nullopt;
  return v->text();
}

int folderTest(const std::string& folder) {
  std::optional<Value> v = data::callByName("XPATHEXIST", eval::Args{Value(folder)});
  // No result or a non-number gives 3; a fraction is cut off.
  return v && v->isNumber() ? int(v->number()) : 3;
}

bool folderError(const std::string& folder, const std::string& file) {
  std::optional<Value> v = data::callByName("PATH_BLAD", eval::Args{Value(folder), Value(file), Value()});
  return v && v->logical();
}

}  // namespace zux::booking
