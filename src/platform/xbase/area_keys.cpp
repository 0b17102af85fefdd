// Index keys of the work area's records: expressions run with the area
// selected, keys read straight from the record's bytes where they can be,
// else written through the evaluator into kept room, and seek keys. It writes
// no record and no index; it also says which workspace expressions see.
#include "platform/xbase/area.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <atomic>
#include <cctype>
#include <cstring>

#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/crash.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area_internal.hpp"

namespace zux::xbase {

using namespace zux::literals;
using eval::Value;
using detail::truthy;
using detail::upper;
using zux::text::trim;

// --- keys -----------------------------------------------------------------
namespace {
thread_local Workspace* tActive = nullptr;

// Expressions see this area's workspace as the thread's one while they run.
struct Active {
  Workspace* prev;
  explicit Active(Workspace* w) : prev(tActive) { tActive = w; }
  ~Active() { tActive = prev; }
  Active(const Active&) = delete;
  Active& operator=(const Active&) = delete;
};

// Room for the keys written through the evaluator, kept from key to key; a key
// whose evaluation asks for another key (a function of the program seeking in
// an index) is given room of its own.
class KeyRoom {
 public:
  KeyRoom() : text(take()) {}
  ~KeyRoom() {
    // Index keys are short: the room of an unusually long text is not kept.
    if (text.size() > 65536) text = eval::TextBuffer();
    --depth();
  }
  KeyRoom(const KeyRoom&) = delete;
  KeyRoom& operator=(const KeyRoom&) = delete;
  eval::TextBuffer& text;

 private:
  static std::size_t& depth() {
    thread_local std::size_t d = 0;
    return d;
  }
  static eval::TextBuffer& take() {
    thread_local std::vector<std::unique_ptr<eval::TextBuffer>> pool;
    std::size_t& d = depth();
    if (pool.size() <= d) pool.push_back(std::make_unique<eval::TextBuffer>());
    return *pool[d++];
  }
};
}  // namespace

Value Area::evalHere(const Expression& e) {
  Active active(&ws_);
  AreaScope scope(number_, ws_);
  return e.fn();
}

bool Area::forOf(Order& o) { return !o.forCond || truthy(evalHere(o.forCond)); }

// Keys that only join character fields and DTOS() of date fields are the record's
// own bytes: they are read from it without the evaluator. The text is taken apart
// only as far as that; anything else keeps the evaluator.
void Area::planKey(Order& o) {
  o.plan.clear();
  if (!o.key.fromText || o.type != 'C') return;
  std::vector<KeyPart> plan;
  int total = 0;
  auto fieldOf = [&](std::string t, char type) -> const Field* {
    t = upper(trim(t));
    if (t.rfind("FIELD->", 0) == 0) t = trim(t.substr(7));
    if (t.empty() || !(std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_')) return nullptr;
    for (char c : t)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return nullptr;
    int pos = dbf_->fieldPos(t);
    if (!pos) return nullptr;
    const Field& f = dbf_->fields()[std::size_t(pos - 1)];
    return f.type == type ? &f : nullptr;
  };
  std::string_view text = o.key.text;
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t plus = text.find('+', at);
    std::string term = upper(trim(text.substr(at, plus == std::string_view::npos ? std::string_view::npos : plus - at)));
    const Field* f = nullptr;
    bool date = false;
    int strWidth = 0;
    if (term.rfind("DTOS", 0) == 0 && term.size() > 4) {
      std::string rest = trim(term.substr(4));
      if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') return;
      f = fieldOf(rest.substr(1, rest.size() - 2), 'D');
      date = true;
    } else if (term.rfind("STR", 0) == 0 && term.size() > 3) {
      // STR(field, width) of a whole-number field: its digits right-aligned.
      std::string rest = trim(term.substr(3));
      if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') return;
      rest = rest.substr(1, rest.size() - 2);
      std::size_t comma = rest.find(',');
      if (comma == std::string::npos) return;
      std::string w = trim(rest.substr(comma + 1));
      if (w.empty() || w.size() > 2 || w.find_first_not_of("0123456789") != std::string::npos) return;
      strWidth = std::stoi(w);
      f = fieldOf(rest.substr(0, comma), 'N');
      if (!f || f->decimals != 0 || strWidth < 1) return;
    } else {
      f = fieldOf(term, 'C');
    }
    if (!f) return;
    plan.push_back({f->offset, f->width, date, strWidth});
    total += strWidth ? strWidth : f->width;
    if (plus == std::string_view::npos) break;
    at = plus + 1;
  }
  if (total != o.width) return;
  o.plan = std::move(plan);
}

bool Area::keyFromRecord(const Order& o, const char* rec, char* out) const {
  for (const KeyPart& p : o.plan) {
    const char* src = rec + p.offset;
    if (p.strWidth) {
      if (!eval::strOfWholeNumber(src, p.width, p.strWidth, out)) return false;
      out += p.strWidth;
      continue;
    }
    if (p.date) {
      int v[8];
      for (int i = 0; i < 8; ++i) {
        if (src[i] < '0' || src[i] > '9') return false;
        v[i] = src[i] - '0';
      }
      // DTOS() of what the field reads as: an impossible date reads as empty.
      if (eval::makeDate(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3], v[4] * 10 + v[5], v[6] * 10 + v[7]).empty())
        return false;
    }
    std::memcpy(out, src, std::size_t(p.width));
    out += p.width;
  }
  return true;
}

std::string Area::keyOf(Order& o) {
  std::string k(std::size_t(o.ntx ? o.ntx->keySize() : o.width), ' ');
  keyInto(o, k.data());
  return k;
}

void Area::keyInto(Order& o, char* out) {
  const int size = o.ntx ? o.ntx->keySize() : o.width;
  if (!o.plan.empty() && o.width == size && keyFromRecord(o, rec_.data(), out)) return;
  Value v;
  if (o.key.compiled) {
    // A text key is written into kept room, not made a value of its own.
    KeyRoom room;
    bool text;
    {
      Active active(&ws_);
      AreaScope scope(number_, ws_);
      text = o.key.compiled->evalText(room.text, v);
    }
    if (text) {
      if (o.type != 'C') fail(eval::EG_DATATYPE, o.ntx ? o.ntx->path() : path(), "Klucz indeksu zmienił typ: "_cp + o.key.text);
      const std::string_view t = room.text.view();
      const std::size_t n = std::min(t.size(), std::size_t(size));
      std::memcpy(out, t.data(), n);
      std::memset(out + n, ' ', std::size_t(size) - n);
      return;
    }
  } else {
    v = evalHere(o.key);
  }
  // Any other key as its text, cut or filled with blanks to the key size.
  std::string k;
  auto place = [&] {
    const std::size_t n = std::min(k.size(), std::size_t(size));
    std::memcpy(out, k.data(), n);
    std::memset(out + n, ' ', std::size_t(size) - n);
  };
  switch (o.type) {
    case 'C':
      if (!v.isText()) break;
      k = v.text();
      return place();
    case 'N':
      if (!v.isNumber()) break;
      k = numberKey(v.number(), size, o.decimals);
      return place();
    case 'D': {
      if (!v.isDate()) break;
      k.assign(8, ' ');
      if (!v.date().empty()) {
        int y, m, d;
        eval::splitDate(v.date(), y, m, d);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
        k.assign(buf, 8);
      }
      return place();
    }
    case 'L':
      if (!v.isLogical()) break;
      k = v.logical() ? "T" : "F";
      return place();
  }
  fail(eval::EG_DATATYPE, o.ntx ? o.ntx->path() : path(), "Klucz indeksu zmienił typ: "_cp + o.key.text);
}

std::string Area::seekKey(Order& o, const Value& v) {
  switch (o.type) {
    case 'C': return v.text().substr(0, std::size_t(o.ntx->keySize()));
    case 'N': return numberKey(v.number(), o.ntx->keySize(), o.decimals);
    case 'D': {
      if (v.date().empty()) return std::string(8, ' ');
      int y, m, d;
      eval::splitDate(v.date(), y, m, d);
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
      return std::string(buf, 8);
    }
    case 'L': return v.logical() ? "T" : "F";
  }
  return v.text();
}


Workspace& workspace() {
  if (tActive) return *tActive;
  thread_local Workspace ws;
  return ws;
}

}  // namespace zux::xbase
