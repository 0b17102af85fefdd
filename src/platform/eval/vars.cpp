// Global variables by name, the procedure stack and .mem files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "platform/eval/format.hpp"
#include "platform/eval/internal.hpp"
#include "platform/eval/mem.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/files.hpp"

namespace zux::eval {

using namespace zux::literals;

namespace detail {

// Changes only the letters a to z, whatever the locale; bytes of national letters stay as they
// are.
std::string upperName(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

// The name is cut before it is used as a key, so names that agree in their first kVarNameLen
// bytes, apart from the case of a to z, mean the same variable.
std::string varKey(std::string_view name) {
  std::string out = upperName(name.substr(0, std::min(name.size(), kVarNameLen)));
  return out;
}

}  // namespace detail

namespace {

// Publics belong to the whole process; any thread may read or write them.
struct Publics {
  // Guards both the map and the counter: shared for lookups, exclusive for whatever adds, changes
  // or removes a variable.
  std::shared_mutex mu;
  struct Var {
    Value value;
    uint64_t seq = 0;  // creation order: .mem files list variables in it
  };
  std::unordered_map<std::string, Var> vars;  // nodes keep their address
  uint64_t next = 0;
};
Publics& publics() {
  static Publics* p = new Publics;  // lives to the end of the process, threads included
  return *p;
}

// Privates and the procedure stack belong to the thread that runs the code.
struct Private {
  std::string key;
  Value value;
  // A released private keeps its place in the deque, since scopes remember their start as a count
  // of entries. Lookups pass over it, so an outer private or a public of the same key shows again.
  bool released = false;
};
// A deque, because appending at its end leaves the addresses of earlier entries valid; findVar
// hands out pointers to their values.
thread_local std::deque<Private> t_privates;

struct Frame {
  // The pointer is kept, not a copy, so the name must outlive the frame.
  const char* name;
  int line;
};
thread_local std::vector<Frame> t_frames;

// Searches from the newest entry back, so the innermost private hides outer ones of the same key.
Private* findPrivate(const std::string& key) {
  for (auto it = t_privates.rbegin(); it != t_privates.rend(); ++it)
    if (!it->released && it->key == key) return &*it;
  return nullptr;
}

// Goes through both strings once and remembers only the latest "*". On a mismatch that star takes
// one more character and matching resumes behind it. With mask "A*C" and name "ABCC", the star
// first takes nothing, then "B", then "BC", and the last "C" matches.
bool matchMask(std::string_view mask, std::string_view name) {
  // "*" any run, "?" any one character; case-insensitive.
  std::size_t m = 0, n = 0, starM = std::string_view::npos, starN = 0;
  auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || up(mask[m]) == up(name[n]))) {
      ++m;
      ++n;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != std::string_view::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // The name is used up here; what is left of the mask may only be stars, so an empty mask matches
  // nothing but an empty name.
  return m == mask.size();
}

}  // namespace

namespace detail {

// A private of the calling thread hides a public of the same key. The pointer to a public stays
// good while others are added, but ends when that variable is released.
Value* findVar(const std::string& key) {
  if (Private* p = findPrivate(key)) return &p->value;
  auto& pub = publics();
  std::shared_lock lock(pub.mu);
  auto it = pub.vars.find(key);
  return it == pub.vars.end() ? nullptr : &it->second.value;
}

// Copies a public while the lock is held, unlike findVar, which returns its address. For an array
// the copy is another handle to the same elements.
std::optional<Value> copyVar(const std::string& key) {
  if (Private* p = findPrivate(key)) return p->value;
  auto& pub = publics();
  std::shared_lock lock(pub.mu);
  auto it = pub.vars.find(key);
  if (it == pub.vars.end()) return std::nullopt;
  return it->second.value;
}

// Where copyVar answers nullopt, a name that is not found is a runtime error here. The inner block
// gives up the lock before the error is raised.
Value getVar(const std::string& key) {
  if (Private* p = findPrivate(key)) return p->value;
  auto& pub = publics();
  {
    std::shared_lock lock(pub.mu);
    auto it = pub.vars.find(key);
    if (it != pub.vars.end()) return it->second.value;
  }
  raise(EG_NOVAR, "Zmienna nie istnieje"_cp, key);
}

// Assigns to the innermost private if there is one; otherwise to the public, which is created when
// missing. Only creation draws a sequence number, so a new value does not move the variable in the
// listing order.
void setVar(const std::string& key, Value v) {
  if (Private* p = findPrivate(key)) {
    p->value = std::move(v);
    return;
  }
  auto& pub = publics();
  std::unique_lock lock(pub.mu);
  auto [it, added] = pub.vars.try_emplace(key);
  if (added) it->second.seq = ++pub.next;
  it->second.value = std::move(v);
}

}  // namespace detail

bool varExists(std::string_view name) { return detail::findVar(detail::varKey(name)) != nullptr; }
Value varGet(std::string_view name) { return detail::getVar(detail::varKey(name)); }
std::optional<Value> varValue(std::string_view name) { return detail::copyVar(detail::varKey(name)); }
Value* varRef(std::string_view name) { return detail::findVar(detail::varKey(name)); }
void varSet(std::string_view name, Value v) { detail::setVar(detail::varKey(name), std::move(v)); }

// A public that exists already keeps its value and its place, and init is dropped. Privates are
// not consulted, so the public is created even while a private hides it.
void publicVar(std::string_view name, Value init) {
  auto& pub = publics();
  std::unique_lock lock(pub.mu);
  auto [it, added] = pub.vars.try_emplace(detail::varKey(name));
  if (added) {
    it->second.seq = ++pub.next;
    it->second.value = std::move(init);
  }
}

// Removes one layer per call: with a private X over a public X, the first call frees the private
// and the second erases the public.
void releaseVar(std::string_view name) {
  std::string key = detail::varKey(name);
  if (Private* p = findPrivate(key)) {
    p->released = true;
    p->value = Value();
    return;
  }
  auto& pub = publics();
  std::unique_lock lock(pub.mu);
  pub.vars.erase(key);
}

// Drops the privates of the calling thread only, but the publics for all threads. The sequence
// counter runs on.
void clearVariables() {
  t_privates.clear();
  auto& pub = publics();
  std::unique_lock lock(pub.mu);
  pub.vars.clear();
}

PrivateScope::PrivateScope() : mark_(t_privates.size()) {}

// Cuts the deque back to its size when the scope opened, so scopes must end in reverse order on
// the thread that opened them. The comparison also holds when clearVariables has emptied the deque
// meanwhile.
PrivateScope::~PrivateScope() {
  while (t_privates.size() > mark_) t_privates.pop_back();
}

void PrivateScope::declare(std::string_view name, Value init) {
  std::string key = detail::varKey(name);
  // Looks only at entries of this scope: a second declaration reuses its entry, even a released
  // one, while the same name in an outer scope is left alone and becomes hidden.
  for (std::size_t i = mark_; i < t_privates.size(); ++i)
    if (t_privates[i].key == key) {
      t_privates[i].value = std::move(init);
      t_privates[i].released = false;
      return;
    }
  t_privates.push_back(Private{std::move(key), std::move(init), false});
}

// Lists privates first, newest to oldest, then publics in order of creation. A key found in
// several layers appears once.
std::vector<std::string> varNames(std::string_view mask) {
  std::vector<std::string> out;
  auto seen = [&](const std::string& k) { return std::find(out.begin(), out.end(), k) != out.end(); };
  for (auto it = t_privates.rbegin(); it != t_privates.rend(); ++it)
    if (!it->released && matchMask(mask, it->key) && !seen(it->key)) out.push_back(it->key);
  auto& pub = publics();
  std::shared_lock lock(pub.mu);
  std::vector<std::pair<uint64_t, std::string>> pubs;
  for (auto& [k, v] : pub.vars)
    if (matchMask(mask, k) && !seen(k)) pubs.emplace_back(v.seq, k);
  // The map has no order of its own; the pairs sort by sequence number, which is unique.
  std::sort(pubs.begin(), pubs.end());
  for (auto& [seq, k] : pubs) out.push_back(k);
  return out;
}

// ---------------------------------------------------------------------------
// .mem files

namespace {

void putLe(std::string& out, const void* p, std::size_t n) { out.append(static_cast<const char*>(p), n); }

// Returns false so that a caller can report and leave in one statement; err may be null.
bool fail(std::string* err, std::string msg) {
  if (err) *err = std::move(msg);
  return false;
}

}  // namespace

namespace {

// One variable's header and value in the layout of the file.
bool encodeEntry(std::string& out, const std::string& key, const Value& v, const std::string& path, std::string* err) {
  unsigned char hdr[32] = {};
  std::memcpy(hdr, key.data(), std::min<std::size_t>(key.size(), 10));
  std::string body;
  switch (v.type()) {
    case Type::Text: {
      // The length counts the closing zero byte and must fit 16 bits, so the longest text is 65534
      // bytes. A text of 300 bytes gives 301, stored as 0x2D and 0x01.
      std::size_t len = v.text().size() + 1;
      if (len > 0xFFFF) return fail(err, "Zbyt długi tekst zmiennej "_cp + key + " do zapisu w " + path);
      hdr[11] = 0xC3;
      hdr[16] = static_cast<unsigned char>(len & 0xFF);
      hdr[17] = static_cast<unsigned char>(len >> 8);
      body = v.text();
      body.push_back('\0');
      break;
    }
    case Type::Number: {
      int w, d;
      numberFormat(v, w, d);
      hdr[11] = 0xCE;
      hdr[16] = static_cast<unsigned char>(std::min(w, 255));
      hdr[17] = static_cast<unsigned char>(std::min(d, 255));
      double n = v.number();
      putLe(body, &n, 8);
      break;
    }
    case Type::Date: {
      hdr[11] = 0xC4;
      hdr[16] = 1;
      // The day number is stored as a floating-point number, 2451605.0 for 1 March 2000, so dates
      // and numbers both take 8 bytes.
      double n = v.date().jd;
      putLe(body, &n, 8);
      break;
    }
    case Type::Logical:
      hdr[11] = 0xCC;
      hdr[16] = 1;
      body.push_back(v.logical() ? 1 : 0);
      break;
    // Leaves before anything is appended: such a variable, or a NIL one, is skipped and the save
    // goes on.
    default: return true;  // arrays, blocks and objects have no place in the layout
  }
  out.append(reinterpret_cast<const char*>(hdr), 32);
  out += body;
  return true;
}

}  // namespace

bool writeMemFile(const std::string& path, const std::vector<MemEntry>& entries, std::string* err,
                  os::Durability durability) {
  // All entries are encoded in memory first, so a text that is too long fails the save before the
  // disk is touched.
  std::string out;
  for (const MemEntry& e : entries)
    if (!encodeEntry(out, e.name, e.value, path, err)) return false;
  out.push_back('\x1A');
  // Written whole (aside, renamed), so that a failed save leaves the old file.
  os::WriteResult r = os::writeFileAtomically(path, out, os::IfExists::replace, durability);
  if (r.error && r.step == os::WriteStep::create) return fail(err, "Nie można utworzyć zbioru "_cp + path);
  if (r.error) return fail(err, "Błąd zapisu zbioru "_cp + path);
  return true;
}

bool writeMemFile(const std::string& path, const std::vector<MemEntry>& entries, std::string* err) {
  return writeMemFile(path, entries, err, os::Durability::synced);
}

// An empty mask saves everything visible. Where a private hides a public, the private's value is
// the one saved.
bool saveMem(const std::string& path, std::string_view mask, std::string* err) {
  if (mask.empty()) mask = "*";
  std::vector<MemEntry> entries;
  for (const std::string& key : varNames(mask))
    if (Value* v = detail::findVar(key)) entries.push_back({key, *v});
  return writeMemFile(path, entries, err);
}

std::optional<std::vector<MemEntry>> readMemFile(const std::string& path, std::string* err) {
  std::optional<std::string> file = os::readWholeFile(path);
  if (!file) {
    fail(err, "Brak zbioru "_cp + path);
    return std::nullopt;
  }
  const std::string& data = *file;
  auto bad = [&]() -> std::optional<std::vector<MemEntry>> {
    fail(err, "Uszkodzony zbiór zmiennych "_cp + path);
    return std::nullopt;
  };
  // Even a file of no variables holds its end marker: an empty one was cut short.
  if (data.empty()) return bad();
  std::vector<MemEntry> read;
  std::size_t pos = 0;
  // Whatever follows the end marker is ignored. Each step checks that enough bytes are left before
  // it moves pos, so pos stays within the data and the subtractions cannot wrap.
  while (pos < data.size() && data[pos] != '\x1A') {
    if (data.size() - pos < 32) return bad();
    const auto* hdr = reinterpret_cast<const unsigned char*>(data.data() + pos);
    pos += 32;
    // The name must end with a zero byte within the first 11; a count of 11 means none was found
    // and the file is refused.
    std::size_t nameLen = 0;
    while (nameLen < 11 && hdr[nameLen] != 0) ++nameLen;
    if (nameLen == 0 || nameLen > 10) return bad();
    std::string name(reinterpret_cast<const char*>(hdr), nameLen);
    Value v;
    switch (hdr[11]) {
      case 0xC3: {
        std::size_t len = hdr[16] | (std::size_t(hdr[17]) << 8);
        if (data.size() - pos < len) return bad();
        std::string s = data.substr(pos, len);
        // Takes off only the one closing zero that encodeEntry adds; zeros inside the text
        // survive.
        if (!s.empty() && s.back() == '\0') s.pop_back();
        v = Value(std::move(s));
        pos += len;
        break;
      }
      case 0xCE:
      case 0xC4: {
        if (data.size() - pos < 8) return bad();
        double n;
        std::memcpy(&n, data.data() + pos, 8);
        pos += 8;
        if (hdr[11] == 0xCE) {
          // A stored width of 0 reads as -1, not known; the decimals are taken as stored.
          v = Value(n, hdr[16] ? hdr[16] : -1, hdr[17]);
        } else {
          // The range is tested before the cast, because converting a NaN or a number too large
          // for int32_t is undefined. Such values, and those not above zero, become the empty
          // date.
          v = Value(Date{std::isfinite(n) && n > 0 && n < 1e8 ? static_cast<int32_t>(n) : 0});
        }
        break;
      }
      case 0xCC:
        if (data.size() - pos < 1) return bad();
        v = Value(data[pos] != 0);
        pos += 1;
        break;
      default: return bad();
    }
    read.push_back({std::move(name), std::move(v)});
  }
  return read;
}

bool restoreMem(const std::string& path, std::string* err) {
  // Read everything first: a damaged file changes no variable.
  auto read = readMemFile(path, err);
  if (!read) return false;
  // Assigns as an ordinary assignment does: a visible private of that name takes the value,
  // otherwise a public is set or created. Variables not in the file keep their values.
  for (auto& e : *read) detail::setVar(detail::varKey(e.name), std::move(e.value));
  return true;
}

// ---------------------------------------------------------------------------
// Procedure stack

ProcFrame::ProcFrame(const char* name, int line) { t_frames.push_back(Frame{name, line}); }
ProcFrame::~ProcFrame() { t_frames.pop_back(); }
void ProcFrame::line(int l) {
  // Frames nest strictly, so this frame is the innermost one.
  if (!t_frames.empty()) t_frames.back().line = l;
}

// Lists the calling thread's frames, innermost first; a null name becomes an empty one.
std::vector<ProcEntry> procStack() {
  std::vector<ProcEntry> out;
  out.reserve(t_frames.size());
  for (auto it = t_frames.rbegin(); it != t_frames.rend(); ++it)
    out.push_back(ProcEntry{it->name ? it->name : "", it->line});
  return out;
}

}  // namespace zux::eval
