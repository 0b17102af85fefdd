// The open service as stored texts and the creation routines reach it: the
// evaluator's functions and the files named as the data set names them.
#include "data/open.hpp"

#include "platform/eval/eval.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"

namespace zux::data {

namespace {

using eval::Args;
using eval::Value;

// An argument of another type reads as empty text, so a skipped mode or condition acts like the
// empty default.
std::string textArg(const Args& a, std::size_t i) { return a[i].isText() ? a[i].text() : std::string(); }
// The fraction is cut toward zero, so 2.9 gives 2; anything but a number gives 0.
long numArg(const Args& a, std::size_t i) { return a[i].isNumber() ? long(a[i].number()) : 0; }
bool logArg(const Args& a, std::size_t i) { return a[i].isLogical() && a[i].logical(); }

// Items that are not numbers are dropped, so the result can be shorter than the array; a value
// that is no array gives an empty list.
std::vector<int> numbersOf(const Value& v) {
  std::vector<int> out;
  if (auto arr = v.array())
    for (const auto& x : arr->items)
      if (x.isNumber()) out.push_back(int(x.number()));
  return out;
}

std::vector<std::string> textsOf(const Value& v) {
  std::vector<std::string> out;
  if (auto arr = v.array())
    for (const auto& x : arr->items)
      if (x.isText()) out.push_back(x.text());
  return out;
}

Value textsValue(const std::vector<std::string>& v) {
  std::vector<Value> items(v.begin(), v.end());
  return Value::array(std::move(items));
}

// DBFOPEN on a positional entry: the caller's array gets the area number.
bool openValue(const Value& v, const std::string& mode) {
  auto e = entryFromValue(v);
  bool ok = DBFOPEN(e ? &*e : nullptr, mode);
  // The number is written back even when the open failed, since the dynamic work-area mode may
  // already have changed it in the local copy.
  if (e)
    if (auto arr = v.array(); arr && !arr->items.empty()) arr->items[0] = Value(e->number);
  return ok;
}

constexpr eval::FnRow kOpenFunctions[] = {
    {"DBFOPEN", [](Args& a) { return Value(openValue(a[0], textArg(a, 1))); }},
    {"DBFOPENALL",
     [](Args& a) {
       // Each entry goes through openValue, so its own array receives its area number. A failure
       // ends the loop, and the tables opened before it are not closed here.
       if (auto arr = a[0].array())
         for (const auto& v : arr->items)
           if (!openValue(v, textArg(a, 1))) return Value(false);
       return Value(true);
     }},
    {"TAVOOPEN",
     [](Args& a) {
       PrepareFiles files;
       bool withFiles = false;
       // The fourth argument is an array of the table file name and then an array of index names.
       // An empty array still passes a PrepareFiles, while no array passes null.
       if (auto f = a[3].array()) {
         withFiles = true;
         if (!f->items.empty() && f->items[0].isText()) files.dbf = f->items[0].text();
         if (f->items.size() > 1) files.ntx = textsOf(f->items[1]);
       }
       std::optional<std::string> path;
       // Empty text still counts as a given path; only an argument that is not text leaves it
       // unset.
       if (a[4].isText()) path = a[4].text();
       return Value(TAVOOPEN(int(numArg(a, 0)), textArg(a, 1), textArg(a, 2), withFiles ? &files : nullptr, path));
     }},
    {"TAVOOPENALL", [](Args& a) { return Value(TAVOOPENALL(numbersOf(a[0]), textArg(a, 1))); }},
    {"ERRRETFILE", [](Args& a) { return Value(ERRRETFILE(int(numArg(a, 0)))); }},
    {"ERASECHECKED",
     [](Args&) {
       ERASECHECKED();
       return Value();
     }},
    {"LOCKPATH",
     [](Args& a) {
       PathLock l;
       bool ok = LOCKPATH(textArg(a, 0), l);
       // The caller gets handle and file name only for a lock that was taken and an argument
       // passed by reference. PathLock has no destructor, so the lock outlives this call.
       if (ok && a.byRef(1)) a.set(1, Value::array({Value(l.handle), Value(l.file)}));
       return Value(ok);
     }},
    {"ISPATHFREE", [](Args& a) { return Value(ISPATHFREE(textArg(a, 0))); }},
    {"DISKFREE", [](Args& a) { return Value(DISKFREE(textArg(a, 0))); }},
    {"CRTINDEX",
     [](Args& a) {
       return Value(CRTINDEX(textArg(a, 0), textArg(a, 1), textArg(a, 2), textArg(a, 3), numArg(a, 4), logArg(a, 5),
                             logArg(a, 6), logArg(a, 7)));
     }},
    {"ADDINDEX",
     [](Args& a) {
       return Value(ADDINDEX(textArg(a, 0), textArg(a, 1), textArg(a, 2), textArg(a, 3), numArg(a, 4), logArg(a, 5),
                             logArg(a, 6), logArg(a, 7)));
     }},
    {"INFOIND", [](Args&) { return textsValue(INFOIND()); }},
    {"RESTIND",
     [](Args& a) {
       // Without this test a wrong argument would become an empty list, and RESTIND would close
       // every index of the area.
       if (!a[0].isArray()) return Value(false);
       return Value(RESTIND(textsOf(a[0])));
     }},
    {"DELINDEX", [](Args& a) { return Value(DELINDEX(textArg(a, 0))); }},
    {"LASTINDEX", [](Args&) { return Value(LASTINDEX()); }},
};

}  // namespace

std::string dataFilePath(std::string_view file) { return os::resolve(file).value_or(std::string()); }

bool dataFileExists(std::string_view file) {
  auto p = os::resolve(file);
  return p && os::exists(*p);
}

bool deleteDataFile(std::string_view file) {
  auto p = os::resolve(file);
  if (!p) return false;
  // A file already absent counts as deleted; only a name that does not resolve, or a file that
  // cannot be removed, gives false.
  return !os::exists(*p) || xbase::removeFile(*p);
}

bool createDataTable(std::string_view file, const xbase::Structure& s) {
  auto p = os::resolve(file);
  if (!p) return false;
  try {
    xbase::Workspace::create(*p, s);
    return true;
  } catch (const eval::RuntimeError&) {
    // The engine's error ends here, so the caller learns that creation failed but not why.
    return false;
  }
}

void installOpenService() {
  xbase::bindEvaluator();
  eval::registerFunctions(kOpenFunctions);
}

}  // namespace zux::data
