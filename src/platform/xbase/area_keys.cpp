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

// Keys of the forms a record's bytes answer (fields joined, DTOS, STR of a whole
// number, LEFT, SUBSTR, UPPER ...) are read from them without the evaluator; a
// record they cannot answer for, and any other key, goes through the evaluator.
void Area::planKey(Order& o) {
  o.bytes.reset();
  if (!o.key.fromText || o.type != 'C') return;
  auto k = eval::RecordExpr::plan(o.key.text, dbf_->fields());
  if (k && k->isText() && k->width() == o.width) o.bytes = std::move(k);
}

std::string Area::keyOf(Order& o) {
  std::string k(std::size_t(o.ntx ? o.ntx->keySize() : o.width), ' ');
  keyInto(o, k.data());
  return k;
}

void Area::keyInto(Order& o, char* out) {
  const int size = o.ntx ? o.ntx->keySize() : o.width;
  if (o.bytes && o.width == size && o.bytes->write(record(), out)) return;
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
