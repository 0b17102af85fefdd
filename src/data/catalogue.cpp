/*
 * Turns a table number into a catalogue entry, completes it, and converts entries to and from
 * nested arrays for evaluated code. lookupEntry takes the entry from an ad-hoc description, the
 * system entries or the provider slots; prepareEntry then settles its file names, folder and
 * alias. The slots and the OPUM switch are shared by the whole process, so registration has to
 * come before look-ups from other threads.
 */
#include "data/catalogue.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "platform/eval/error.hpp"
#include "platform/eval/text.hpp"

namespace zux::data {

namespace {

struct ProviderSlot {
  std::string_view name;
  Provider fn;
};

std::vector<ProviderSlot>& providers() {
  // Per process: the providers are registered at start-up (tests: in their set-up)
  // before any other thread runs; only read afterwards.
  static std::vector<ProviderSlot> slots = [] {
    std::vector<ProviderSlot> s;
    // The slots are laid out in the fixed order up front, so the order in which modules register
    // has no influence on which provider wins.
    for (auto name : kProviderOrder) s.push_back({name, nullptr});
    for (auto& slot : s) {
      if (slot.name == "TA_VOREVOR") slot.fn = financeEntry;
    }
    return s;
  }();
  return slots;
}

// Per process, atomic: the module's switch holds for every window.
std::atomic<bool> opumSwitch{false};

// Text of blanks and tabs alone becomes empty, which prepareEntry uses to ignore a blank alias.
std::string trimUpper(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return text::asciiUpper(s.substr(b, e - b));
}

}  // namespace

void registerProvider(std::string_view name, Provider p) {
  for (auto& slot : providers()) {
    if (slot.name == name) {
      // An empty provider is accepted too: it clears the slot, and lookupEntry skips it again.
      slot.fn = std::move(p);
      return;
    }
  }
  eval::raise(eval::EG_ARG, "Unknown catalogue provider " + std::string(name), "registerProvider");
}

bool providerRegistered(std::string_view name) {
  for (auto& slot : providers()) {
    if (slot.name == name) return static_cast<bool>(slot.fn);
  }
  return false;
}

bool OPUM(std::optional<bool> on) {
  // The state before the call is returned, so a caller can switch and later restore it by passing
  // the result back.
  bool old = opumSwitch;
  if (on) opumSwitch = *on;
  return old;
}

std::optional<CatalogueEntry> lookupEntry(int number, const LookupNames& names, const AdHoc* adhoc) {
  // Number 501 itself, or a higher one without a table file, goes on to the ordinary look-up.
  if (number > 501 && adhoc && !adhoc->dbf.empty()) {
    CatalogueEntry e;
    e.number = number;
    if (adhoc->alias) e.alias = *adhoc->alias;
    e.folder = adhoc->folder.value_or(".\\");
    e.dbf = adhoc->dbf;
    if (adhoc->dbt) e.dbt = *adhoc->dbt;
    if (adhoc->folderClass) e.folderClass = *adhoc->folderClass;
    if (adhoc->indexes) e.indexes = *adhoc->indexes;
    if (adhoc->fields) e.fields = *adhoc->fields;
    return e;
  }
  if (auto e = systemEntry(number)) return e;
  for (const auto& slot : providers()) {
    if (!slot.fn) continue;
    // While the switch is off the number is still offered to the providers after these two.
    if ((slot.name == "TA_FAKTURY" || slot.name == "TA_UMOWY") && !opumSwitch) continue;
    if (auto e = slot.fn(number, names)) return e;
  }
  return std::nullopt;
}

std::optional<CatalogueEntry> prepareEntry(std::optional<CatalogueEntry> entry, std::string_view alias,
                                           const PrepareFiles* files, std::optional<std::string> path,
                                           const FolderSource& src) {
  if (!entry) return entry;
  CatalogueEntry& e = *entry;
  if (files) {
    if (!files->dbf.empty()) e.dbf = files->dbf;
    // Replacement goes by position: two names for an entry with three indexes change the first two
    // and keep the third. Surplus names are dropped, but an empty name does replace.
    for (std::size_t i = 0; i < files->ntx.size() && i < e.indexes.size(); ++i) e.indexes[i].file = files->ntx[i];
  }
  // Each step overrides the one before: variable or default, class, explicit path.
  std::optional<std::string> folder;
  if (!e.folderVar.empty() && src.variable) folder = src.variable(e.folderVar);
  if (!folder) folder = e.defaultFolder;
  if (!e.folderClass.empty()) {
    // A class the data set lacks gives the current folder.
    std::optional<std::string> f = src.classFolder ? src.classFolder(e.folderClass) : std::nullopt;
    folder = f.value_or("");
  }
  // Even an empty explicit path wins over the class folder.
  if (path) folder = *path;
  e.folder = trimUpper(folder.value_or(".\\"));
  if (!alias.empty() && !trimUpper(alias).empty()) e.alias = trimUpper(alias);
  return entry;
}

std::string SSS(double n) {
  char buf[64];
  // Rounding first takes halves away from zero: 2.5 gives 3, where the format alone would normally
  // round to the even 2.
  std::snprintf(buf, sizeof buf, "%6.0f", std::round(n));
  std::string s = buf;
  // The width in the format is only a minimum: 1234567 comes out with seven characters and turns
  // into asterisks, so the result keeps six characters. A huge number cut off by the buffer is
  // still longer than six and ends the same way.
  if (s.size() > 6) s = "******";
  return s;
}

// ---------------------------------------------------------------------------
// The positional form: {number, alias, folder, default folder, table file, memo
// file, class, {{file, key, unique, condition}...}, {{name, type, width, decimals
// [, fill]}...}}.

namespace {

eval::Value widthValue(const WidthSpec& w) { return w.named() ? eval::Value(w.field) : eval::Value(w.value); }

// Text names another field and a number is the width itself, with its fraction cut off; this
// reverses widthValue.
WidthSpec widthFrom(const eval::Value& v) {
  if (v.isText()) return WidthSpec(v.text().c_str());
  return WidthSpec(static_cast<int>(v.number()));
}

std::string textOf(const eval::Value& v) { return v.isText() ? v.text() : std::string(); }

}  // namespace

eval::Value entryToValue(const CatalogueEntry& e) {
  std::vector<eval::Value> ix;
  for (const auto& i : e.indexes) {
    ix.push_back(eval::Value::array({eval::Value(i.file), eval::Value(i.key), eval::Value(i.unique),
                                     eval::Value(i.condition)}));
  }
  std::vector<eval::Value> fields;
  for (const auto& f : e.fields) {
    std::vector<eval::Value> item{eval::Value(f.name), eval::Value(std::string(1, f.type)), widthValue(f.width),
                                  widthValue(f.decimals)};
    // A field without a fill has four items, one with a fill five; the reader tests the size
    // accordingly.
    if (!f.fill.empty()) item.push_back(eval::Value(f.fill));
    fields.push_back(eval::Value::array(std::move(item)));
  }
  // The third position holds the resolved folder when there is one, otherwise the variable's name.
  // entryFromValue reads that position into folderVar and leaves folder unset.
  return eval::Value::array({eval::Value(e.number), eval::Value(e.alias), eval::Value(e.folder.value_or(e.folderVar)),
                             eval::Value(e.defaultFolder), eval::Value(e.dbf), eval::Value(e.dbt),
                             eval::Value(e.folderClass), eval::Value::array(std::move(ix)),
                             eval::Value::array(std::move(fields))});
}

std::optional<CatalogueEntry> entryFromValue(const eval::Value& v) {
  auto a = v.array();
  // The first five positions, up to the table file, are required; the rest may be missing.
  if (!a || a->items.size() < 5 || !a->items[0].isNumber()) return std::nullopt;
  const auto& it = a->items;
  // Positions past the end read as one shared nil, static because a reference to it is returned.
  auto at = [&](std::size_t i) -> const eval::Value& {
    static const eval::Value nil;
    return i < it.size() ? it[i] : nil;
  };
  CatalogueEntry e;
  e.number = static_cast<int>(it[0].number());
  e.alias = textOf(at(1));
  e.folderVar = textOf(at(2));
  e.defaultFolder = textOf(at(3));
  e.dbf = textOf(at(4));
  e.dbt = textOf(at(5));
  e.folderClass = textOf(at(6));
  if (auto ix = at(7).array()) {
    for (const auto& d : ix->items) {
      auto da = d.array();
      // A malformed index item is skipped without rejecting the entry, so the later indexes move
      // up one place.
      if (!da || da->items.empty()) continue;
      IndexDef i;
      i.file = textOf(da->items[0]);
      if (da->items.size() > 1) i.key = textOf(da->items[1]);
      if (da->items.size() > 2) i.unique = da->items[2].logical();
      if (da->items.size() > 3) i.condition = textOf(da->items[3]);
      e.indexes.push_back(std::move(i));
    }
  }
  if (auto fs = at(8).array()) {
    for (const auto& d : fs->items) {
      auto fa = d.array();
      if (!fa || fa->items.size() < 2) continue;
      TemplateField f;
      f.name = textOf(fa->items[0]);
      // Only the first letter of the type counts, and an empty or non-text type means a character
      // field.
      f.type = textOf(fa->items[1]).empty() ? 'C' : textOf(fa->items[1])[0];
      if (fa->items.size() > 2) f.width = widthFrom(fa->items[2]);
      if (fa->items.size() > 3) f.decimals = widthFrom(fa->items[3]);
      if (fa->items.size() > 4) {
        const auto& fill = fa->items[4];
        // A code block is reduced to its text, since the entry keeps the fill as an expression to
        // evaluate later.
        f.fill = fill.isBlock() ? fill.block()->text() : textOf(fill);
      }
      e.fields.push_back(std::move(f));
    }
  }
  return e;
}

}  // namespace zux::data
