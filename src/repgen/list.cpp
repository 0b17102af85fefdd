/*
 * Shows the report definitions and the print files as lists, and creates, copies and deletes
 * definitions from there. CHOICELIST takes the titles from the .ORA caches, reads the header row
 * where a cache is missing or refused, and writes that cache back. Both lists pass through listOf,
 * whose signed number tells Enter (positive), Del (negative) and Esc (0) apart; after a Del the
 * loop reads the folder again, so the rows match the files. NOWY_RIF may go back into CHOICELIST
 * through KOP_DEF, which offers no create entry, so the calls end there. Deleting and copying a
 * definition ask definitionBusy first.
 */
#include "repgen/list.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>

#include "data/frontend.hpp"
#include "data/open.hpp"
#include "data/structures.hpp"
#include "output/files.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/mem.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "repgen/definition.hpp"
#include "repgen/internal.hpp"
#include "session/login.hpp"
#include "ui/browse.hpp"

namespace zux::repgen {

using namespace zux::literals;
using eval::Value;

namespace {

constexpr int kTitleWidth = 76;

std::string noTitle(const std::string& name) { return "ZBIÓR \""_cp + name + "\" - DEFINICJA BEZ OPISU"; }

// Centres the entry: half of the spare width goes before it, the rest after. A text of 52
// characters gets (76 - 52) / 2 = 12 blanks on the left; max keeps a longer one from giving a
// negative count.
std::string createEntry() {
  const std::string e = "< < <     UTWÓRZ  NOWĄ  DEFINICJĘ  RAPORTU     > > >"_cp;
  const int left = (kTitleWidth - int(e.size())) / 2;
  return text::padRight(std::string(std::size_t(std::max(left, 0)), ' ') + e, kTitleWidth);
}

// A name as the messages show it: the folder, the name and ".RIF".
std::string shownFile(const std::string& name) { return definitionFolder() + name + ".RIF"; }

bool removeFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::remove(path, ec);
}

}  // namespace

// Runs the browse over one-column rows and reports how it ended: a key from `keys` with its row,
// or key 0 with the row picked, which is 0 when the pick is outside the items. A width of 0 or
// less is not passed on to the browse.
ListChoice chooseFromList(const std::string& title, const std::string& heading, const std::string& keysLine,
                          const std::vector<std::string>& items, const std::vector<int>& keys, int width) {
  std::vector<Value> rows;
  for (const std::string& i : items) rows.push_back(Value::array({Value(i)}));
  Value aRows = Value::array(std::move(rows));
  Value column = width > 0 ? Value::array({Value(heading), Value("1"), Value(""), Value(false), Value(false), Value(width)})
                           : Value::array({Value(heading), Value("1")});
  Value cols = Value::array({column});
  Value titles = Value::array({Value(title), Value(""), Value(keysLine)});
  // Shared by the key blocks below, which hold it by value: what a block stores is still there to
  // read after the browse returns.
  auto pressed = std::make_shared<ListChoice>();
  std::vector<Value> keyList;
  for (int key : keys)
    keyList.push_back(Value::array({Value(key), Value(eval::makeBlock([pressed, key](eval::Args& a) {
                                      // Without a number as the first argument the row is 0, which
                                      // listOf turns into the same answer as Esc, so no row is
                                      // deleted by mistake.
                                      pressed->row = a.size() > 0 && a[0].isNumber() ? long(a[0].number()) : 0;
                                      pressed->key = key;
                                      a.set(2, Value(false));
                                      return Value();
                                    }))}));
  long pick = ui::TAVOABROWSE(Value(), Value(), Value(), Value(), cols, Value(), titles, aRows, 0, Value(),
                              Value::array(keyList));
  if (pressed->key) return *pressed;
  return {pick > 0 && pick <= long(items.size()) ? pick : 0, 0};
}

namespace {

// The list with Del: the row chosen (1-based), -row for Del on it, 0 for Esc.
long listOf(const std::string& title, const std::string& heading, const std::string& keysLine,
            const std::vector<std::string>& items) {
  ListChoice c = chooseFromList(title, heading, keysLine, items, {console::K_DEL});
  return c.key ? -c.row : c.row;
}

bool askYes(const std::string& question) { return data::alert(question, {"T", "N"}) == 1; }

}  // namespace

// ---------------------------------------------------------------------------
// The title cache.

namespace {

TitleCache titleOf(const Header& h) {
  return TitleCache{h.title, h.present ? h.page : 0, h.present ? h.line : 0, h.present ? h.width : 0};
}

// The cache can be made again from the definition at any time, so it is not
// synced to the disk: one a crash left empty, cut short or zeroed is not read
// (readTitleCache) and the listing writes it again.
bool writeTitleCache(const TitleCache& c, const std::string& file) {
  return eval::writeMemFile(file,
                            {{"ORANAZWA", Value(c.title)},
                             {"ORASTR", Value(c.page)},
                             {"ORAWIERSZ", Value(c.line)},
                             {"ORAKOLUMN", Value(c.column)}},
                            nullptr, os::Durability::rebuildable);
}

// Nothing unless all four variables are there whole.
std::optional<TitleCache> readTitleCache(const std::string& file) {
  std::optional<std::vector<eval::MemEntry>> entries = eval::readMemFile(file);
  if (!entries) return std::nullopt;
  TitleCache c;
  // One bit for each variable found: 1, 2, 4 and 8, together 15. A file without ORAWIERSZ ends at
  // 11 and is refused, as is one whose title is not text, because its bit stays unset.
  unsigned seen = 0;
  for (const eval::MemEntry& e : *entries) {
    const std::string n = eval::upper(e.name);
    int number = e.value.isNumber() ? int(e.value.number()) : 0;
    if (n == "ORANAZWA" && e.value.isText()) c.title = text::trim(e.value.text()), seen |= 1;
    else if (n == "ORASTR") c.page = number, seen |= 2;
    else if (n == "ORAWIERSZ") c.line = number, seen |= 4;
    else if (n == "ORAKOLUMN") c.column = number, seen |= 8;
  }
  if (seen != 15) return std::nullopt;
  return c;
}

}  // namespace

bool MAKE_ORA_FILE(const std::string& name) {
  std::string file = definitionFile(name, ".ORA");
  if (file.empty() || !definitionExists(name)) return false;
  return writeTitleCache(titleOf(definitionHeader(name)), file);
}

std::optional<TitleCache> READ_ORA_FILE(const std::string& name) {
  std::string file = definitionFile(name, ".ORA");
  if (file.empty() || !os::exists(file)) return std::nullopt;
  return readTitleCache(file);
}

void deleteTitleCache(const std::string& name) { removeFile(definitionFile(name, ".ORA")); }

// ---------------------------------------------------------------------------
// The list.

bool definitionBusy(const std::string& name, bool tell) {
  // A page editor at work has its work copy and holds the definition; a work
  // copy alone is what an editor that did not end left behind.
  const std::string workCopy = definitionFile(name, ".{ED");
  if (!definitionExists(name) || workCopy.empty() || !os::exists(workCopy)) return false;
  xbase::Workspace& ws = xbase::workspace();
  bool busy = false;
  {
    const int keep = ws.current();
    xbase::Area* open = definitionArea();
    // The list runs with no definition open; one open here is this session's own.
    if (open) return false;
    // Set before the opening, so a failed one is cleaned up as well. The former area is selected
    // last, so the caller finds the selection it left.
    os::ScopeGuard back([&] {
      if (xbase::Area* a = definitionArea()) ws.close(a->number());
      ws.select(keep);
    });
    if (!openDefinitionQuietly(name)) return false;
    xbase::Area* a = definitionArea();
    // The lock is the test itself: failing to get it means that someone else holds the definition.
    // One obtained is given back at once, as nothing is written here.
    busy = !a->lockFile();
    if (!busy) a->unlock();
  }
  // The block above has ended, so the table is closed again before the user is kept waiting at the
  // message.
  if (busy && tell)
    data::alert("Definicja raportu \""_cp + name + "\" jest redagowana na innym stanowisku.;Operacja nie została wykonana."_cp);
  return busy;
}

bool deleteDefinition(const std::string& name) {
  if (definitionBusy(name)) return false;
  bool ok = true;
  // A missing file is no failure, since a definition need not have them all. With &= the loop goes
  // on after a file that could not be removed, and the result is then false.
  for (const char* ext : {".RIF", ".ORA", ".EDY", ".EX1", ".RX1", ".RX2", ".RX3"}) {
    std::string f = definitionFile(name, ext);
    if (!f.empty() && os::exists(f)) ok &= removeFile(f);
  }
  return ok;
}

std::string CHOICELIST(bool offerCreate, const std::string& title) {
  const bool create = offerCreate && session::USER_RIGHT(4);
  for (;;) {
    data::uiCmt("Proszę czekać, trwa analiza zbiorów z definicjami raportów."_cp);
    std::vector<std::string> names = definitionNames();
    if (names.empty() && !create) {
      data::alert("Brak zdefiniowanych raportów."_cp);
      return {};
    }
    // The title caches of the folder by name, from one listing: a cache that
    // is missing is not searched for in every letter case.
    std::map<std::string, std::string> caches;
    // A folder that cannot be resolved leaves host empty: no cache is then read or written, and
    // the rows show the file names from noTitle.
    std::string host = os::resolve(definitionFolder()).value_or("");
    if (!host.empty() && host.back() != '/') host += '/';
    // The keys are upper case without the four characters of the extension, while the value keeps
    // the spelling on disk: rap1.Ora is found under RAP1.
    if (!host.empty())
      for (const std::string& f : os::listNoCase(host, "*.ORA")) caches[eval::upper(f.substr(0, f.size() - 4))] = host + f;
    std::vector<std::optional<TitleCache>> cached(names.size());
    std::vector<std::size_t> missing;
    for (std::size_t i = 0; i < names.size(); ++i) {
      auto known = caches.find(names[i]);
      if (known != caches.end()) cached[i] = readTitleCache(known->second);
      if (!cached[i] && !host.empty()) missing.push_back(i);
    }
    // The missing caches are written once every definition without one has
    // been read: the folder stands still meanwhile, and opening a table
    // need not list it again for the folder lock.
    for (std::size_t i : missing) cached[i] = titleOf(definitionHeader(names[i]));
    for (std::size_t i : missing) {
      // A refused cache is overwritten under its own spelling; a newly built name could leave two
      // files differing just in letter case.
      auto known = caches.find(names[i]);
      writeTitleCache(*cached[i], known != caches.end() ? known->second : host + names[i] + ".ORA");
    }
    std::vector<std::string> items;
    if (create) items.push_back(createEntry());
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::optional<TitleCache>& cache = cached[i];
      std::string t = cache ? cache->title : std::string();
      if (t.empty()) t = noTitle(names[i]);
      if (t.size() > std::size_t(kTitleWidth)) t.resize(std::size_t(kTitleWidth));
      items.push_back(t);
    }
    long k = listOf(title, "", "PgUp-pop.str  PgDn-nast.str  Del-kasowanie rap.", items);
    // The row number of the first definition. With the create entry on row 1, Enter on row 3 gives
    // names[3 - 2], the second name; without it, names[3 - 1], the third.
    const long first = create ? 2 : 1;
    if (k < 0) {
      // Del on the create entry gives k = -1, below first = 2, so the question is not asked and
      // the list comes up again.
      if (-k >= first && askYes(" Czy skasować raport ? (T/N) "_cp))
        deleteDefinition(names[std::size_t(-k - first)]);
      continue;
    }
    if (k == 0) return {};
    if (create && k == 1) {
      std::string made = NOWY_RIF();
      if (made.empty()) continue;
      return made;
    }
    return names[std::size_t(k - first)];
  }
}

// ---------------------------------------------------------------------------
// Creating and copying.

bool SPR_NAZ(const std::string& name) {
  if (name.empty()) return false;
  // The cast is needed because isalpha is undefined for negative values other than EOF, and a
  // character above 127 is negative where char is signed.
  if (!std::isalpha(static_cast<unsigned char>(name[0]))) {
    data::alert("Nazwa zbioru musi zaczynać się od litery."_cp);
    return false;
  }
  // A separator of folders or of the extension would put the files elsewhere.
  if (name.find_first_of("\\./") != std::string::npos) {
    data::alert("Nazwa zbioru nie może zawierać znaków \"\\\", \"/\" ani \".\"."_cp);
    return false;
  }
  return true;
}

bool KOP_DEF(const std::string& target) {
  std::string source = CHOICELIST(false, "Proszę wybrać definicję raportu do przekopiowania."_cp);
  if (source.empty()) return false;
  if (definitionExists(target)) {
    data::alert("Zbiór o tej nazwie już istnieje.Proszę podać inną nazwę."_cp);
    return false;
  }
  if (definitionBusy(source)) return false;
  for (const char* ext : {".RIF", ".EDY", ".ORA"}) {
    std::string from = definitionFile(source, ext), to = definitionFile(target, ext);
    // The .EDY and .ORA files may be missing and are then skipped. A copied cache stays right for
    // the new name, as its title comes from the header row copied with it.
    if (from.empty() || to.empty() || !os::exists(from)) continue;
    if (os::copyFileAtomically(from, to) != 0) {
      data::alert("Nie można utworzyć zbioru \""_cp + shownFile(target) + "\".");
      return false;
    }
  }
  return true;
}

std::string NOWY_RIF() {
  std::string name;
  for (;;) {
    std::optional<std::string> typed =
        output::askText("", "", 8, "@!", "Proszę podać nazwę zbioru ( bez rozszerzenia ): "_cp);
    if (!typed || typed->empty()) return {};
    name = eval::upper(text::trim(*typed));
    if (SPR_NAZ(name)) break;
  }
  const int copy = data::alert(" Czy  kopiować  istniejącą  definicję ?"_cp, {"T", "N"});
  if (copy == 0) return {};
  if (definitionExists(name)) {
    data::alert("Zbiór \""_cp + shownFile(name) + "\" już istnieje."_cp);
    // The existing definition is handed back like a new one, so the caller goes on with it and
    // nothing is created over it.
    return name;
  }
  if (copy == 1) return KOP_DEF(name) ? name : std::string();
  int width = 0;
  for (;;) {
    std::optional<std::string> typed =
        output::askText("", "140", 3, "999", "Proszę podać szerokość nowego raportu (80-140): "_cp);
    if (!typed || typed->empty()) return {};
    // atoi gives 0 for text without digits, which the range below refuses like 79 or 141.
    width = std::atoi(typed->c_str());
    if (width >= 80 && width <= 140) break;
    data::alert("Szerokość raportu musi być liczbą od 80 do 140."_cp);
  }
  if (!createDefinition(name, width)) {
    data::alert("Nie można utworzyć zbioru \""_cp + shownFile(name) + "\".");
    return {};
  }
  return name;
}

// ---------------------------------------------------------------------------
// The print files.

std::string WYBLIST() {
  for (;;) {
    data::uiCmt("Proszę czekać, trwa analiza zbiorów do wyświetlania."_cp);
    std::vector<std::string> files = os::listNoCase("", "*.PRN");
    std::sort(files.begin(), files.end(),
              [](const std::string& a, const std::string& b) { return eval::upper(a) < eval::upper(b); });
    std::vector<std::string> items;
    for (const std::string& f : files) {
      struct stat st {};
      ::stat(f.c_str(), &st);
      std::tm tm{};
      std::time_t t = st.st_mtime;
      ::localtime_r(&t, &tm);
      char when[32];
      // tm_year counts from 1900 and tm_mon from 0, so 5 March 2024 (124 and 2) gives 24-03-05,
      // with the time from the tenth character on.
      std::snprintf(when, sizeof when, "%02d-%02d-%02d %02d:%02d", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday,
                    tm.tm_hour, tm.tm_min);
      std::string stem = f.substr(0, f.size() - 4);
      // Columns of 9, 7, 8 and 5 characters with a blank before the date and the time: 31 while
      // the name and size fit.
      items.push_back(text::padRight(eval::upper(stem), 9) + text::padLeft(std::to_string(st.st_size), 7) + " " +
                      std::string(when, 8) + " " + std::string(when + 9, 5));
    }
    long k = listOf("Wybierz zbiór do wyświetlania."_cp, "NAZWA    DŁUGOŚĆ DATA    GODZ."_cp, "Del-kasowanie", items);
    if (k < 0) {
      // There is no create entry in this list, so Del on row 2 arrives as k = -2 and means
      // files[1].
      if (askYes(" Czy skasować raport ? (T/N) "_cp)) removeFile(files[std::size_t(-k - 1)]);
      continue;
    }
    if (k == 0) return {};
    const std::string& f = files[std::size_t(k - 1)];
    return eval::upper(f.substr(0, f.size() - 4));
  }
}

}  // namespace zux::repgen
