/*
 * Loads and saves the key-value list as typed text; a failed read leaves the caller's list
 * unchanged.
 */
#include "data/dict.hpp"

#include "platform/eval/eval.hpp"

namespace zux::data {

bool DICTREAD(const std::string& file, Value& list) {
  Value read;
  if (!eval::READARRAY(file, read) || !read.isArray()) return false;
  list = read;
  return true;
}

bool DICTWRITE(const std::string& file, const Value& list) { return eval::WRITEARRAY(file, list); }

}  // namespace zux::data
