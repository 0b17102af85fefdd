#pragma once
// Libraries that only a feature or two need are not linked into the programs:
// each, with what it alone pulls in, would be loaded and relocated at every
// start, though most sessions never reach the feature. Such a library is loaded
// the first time the feature needs it. Its functions that the program calls are
// the program's own, of the same names and types, each passing its arguments on
// to the library's; the feature asks first whether the library is there, and
// without it tells the user which library is missing.
//
// A library is described by a struct of pointers to its functions, with its
// file name as kSoname and a find(SymbolFinder&) naming each pointer's symbol:
//
//   struct Libfoo {
//     static constexpr const char* kSoname = "libfoo.so.1";
//     decltype(&::foo_open) open = nullptr;
//     void find(os::SymbolFinder& f) { f(open, "foo_open"); }
//   };
//   const os::LateLibrary<Libfoo>& l = os::lateLibrary<Libfoo>();
//   if (l.loaded) l.fn.open(...);
#include <string>
#include <string_view>

namespace zux::os {

// The library opened (never closed: the libraries keep process-wide state), and
// its symbols found by name in it and in what it needs, never among the
// program's own functions of the same names.
class SymbolFinder {
 public:
  explicit SymbolFinder(const char* soname);
  // `slot` set to the symbol's address: a function, or a variable the library
  // exports (then `slot` points at the variable).
  template <class T>
  void operator()(T*& slot, const char* name) {
    slot = reinterpret_cast<T*>(symbol(name));
  }
  // Whether the library and every symbol asked for were found; else the first
  // failure in the dynamic loader's words.
  bool complete() const { return complete_; }
  const std::string& why() const { return why_; }

 private:
  void* symbol(const char* name);
  void* handle_ = nullptr;
  bool complete_ = false;
  std::string why_;
};

template <class Functions>
struct LateLibrary {
  bool loaded = false;
  std::string why;  // why not, in the dynamic loader's words (for a log)
  Functions fn;     // all found, when loaded
};

// The library loaded on the first call, once per process (and from any thread);
// all its functions or none.
template <class Functions>
const LateLibrary<Functions>& lateLibrary() {
  static const LateLibrary<Functions> library = [] {
    LateLibrary<Functions> l;
    SymbolFinder finder(Functions::kSoname);
    l.fn.find(finder);
    l.loaded = finder.complete();
    if (!l.loaded) l.why = finder.why();
    return l;
  }();
  return library;
}

// Whether the library is loaded, loading it on the first call; when it is not,
// the dynamic loader's words in `why` (when asked for).
template <class Functions>
bool lateLoaded(std::string* why) {
  const LateLibrary<Functions>& l = lateLibrary<Functions>();
  if (!l.loaded && why) *why = l.why;
  return l.loaded;
}

// In a library's loader, after its lib() (the LateLibrary of its Functions,
// whose member for each function is named as the function): the program's
// function `name` passing its arguments on to the library's. Without the
// library it answers with its type's zero (nothing, 0, a null pointer); the
// loader's own definition stands instead where that would not do.
#define ZUX_PASS_ON(ret, name, params, args)                                  \
  ret name params {                                                           \
    using Answer = decltype(lib().fn.name args);                              \
    return lib().loaded ? lib().fn.name args : Answer();                      \
  }

// What a feature tells the user when its library is not there:
// "Brak biblioteki <soname>: <what it cannot do>" (code page 852).
std::string missingLibrary(std::string_view soname, std::string_view cp852What);

}  // namespace zux::os
