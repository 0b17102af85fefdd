/*
 * Opens a shared library with dlopen, looks its symbols up one at a time and keeps the text of the
 * first failure; also builds the message for a missing library.
 */
#include "platform/os/late_library.hpp"

#include <dlfcn.h>

namespace zux::os {

SymbolFinder::SymbolFinder(const char* soname) {
  handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* e = ::dlerror();
    why_ = e ? e : soname;
    return;
  }
  complete_ = true;
}

void* SymbolFinder::symbol(const char* name) {
  if (!handle_) return nullptr;
  ::dlerror();
  void* s = ::dlsym(handle_, name);
  // Once a symbol is missing, later misses still return null but leave why_ alone.
  if (!s && complete_) {
    complete_ = false;
    const char* e = ::dlerror();
    why_ = e ? e : name;
  }
  return s;
}

std::string missingLibrary(std::string_view soname, std::string_view cp852What) {
  std::string out = "Brak biblioteki ";
  out += soname;
  out += ": ";
  out += cp852What;
  return out;
}

}  // namespace zux::os
