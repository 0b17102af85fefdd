/*
 * Moves the additional parameters between DODPAR.MEM and the globals paired with them, and runs
 * the two dialogs that edit them. Loading sets defaults, lets the file override them, then copies
 * each DOD* value to its global; saving copies the globals back into the DOD* variables first and
 * then writes the file. Both dialogs edit shared copies, touch the variables only when the box is
 * confirmed, and end in SAVEDODPAR. The service key stays out of this exchange: it lives in the
 * user's secret file and its old variable is released before each save.
 */
#include "output/dodpar.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "output/files.hpp"
#include "output/services.hpp"
#include "platform/eval/eval.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/secrets.hpp"
#include "platform/eval/text.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"

namespace zux::output {

using namespace zux::literals;
using eval::Value;
namespace fs = std::filesystem;

namespace {

// A DOD* variable and the global it sets; a blank default takes the global's value.
struct Pair {
  const char* dod;
  const char* global;
  std::optional<Value> deflt;
};
const std::vector<Pair>& pairs() {
  static const std::vector<Pair> p = {
      {"DODBELL", "PRNBELL", std::nullopt},        {"DODPRZER", "PRNPRZER", std::nullopt},
      {"DODTF", "PRNTF", std::nullopt},            {"DODTR", "PRNTR", std::nullopt},
      {"DODPRNNIP", "PRNNIP", Value(0)},           {"DODVATKL", "VATKL", Value(false)},
      {"DODVIESKL", "VIESKL", Value(false)},       {"DODGUSKL", "GUSKL", Value(false)},
      {"DODGUSQ", "GUSQ", Value(false)},           {"DODMTEWID", "FLAGMTEWID", Value(false)},
      {"DODPRNSNCH", "FLAGPRNSNCHR", Value(false)}, {"DODPRNDFLT", "FLAGPRNDFLT", Value(true)},
  };
  return p;
}

// Variables that are their own globals, with their defaults.
const std::vector<std::pair<const char*, Value>>& ownDefaults() {
  static const std::vector<std::pair<const char*, Value>> d = {
      {"DODMOUSEBTN", Value(1002)},   {"DODMOUSEBTNREV", Value(1004)}, {"DODMOUSEDBL", Value(1006)},
      {"DODMOUSEDBLREV", Value(1007)}, {"DODMOUSEMOVE", Value(true)},
  };
  return d;
}

// A variable that does not exist gives an empty Value, so callers can copy or test the result
// without asking first.
Value global(const char* name) { return eval::varExists(name) ? eval::varGet(name) : Value(); }

std::string dodparPath() {
  auto p = os::resolve(kDodparFile);
  return p ? *p : std::string(kDodparFile);
}

// The key an older version left in the file is taken into the user's own file
// and leaves DODPAR.MEM.
bool takeOverServiceKey() {
  // True means the variable was there, whether or not its key was used, so the caller knows the
  // file has to be written again without it.
  if (!eval::varExists("DODGUSLOG")) return false;
  Value v = eval::varGet("DODGUSLOG");
  eval::releaseVar("DODGUSLOG");
  // A key already in the user's own file wins over the old one; a blank or non-text value is
  // dropped.
  if (v.isText() && !v.text().empty() && !readServiceKey()) writeServiceKey(v.text());
  return true;
}

}  // namespace

std::string serviceKeyFile() { return os::secretFile("GUSLOG"); }

std::optional<std::string> readServiceKey() { return os::readSecret("GUSLOG"); }

bool writeServiceKey(const std::string& key) { return os::writeSecret("GUSLOG", key); }

bool CZYT_DOD_PAR() {
  // A pair without its own default starts from the present global, so a file that lacks the
  // variable leaves that global unchanged.
  for (const Pair& p : pairs()) eval::varSet(p.dod, p.deflt ? *p.deflt : global(p.global));
  // Keeps a value of the right type and resets a missing or wrongly typed one. Both tests are
  // needed: a text in DODMOUSEBTN is no logical, just like its default, and only the isNumber
  // comparison tells them apart.
  for (const auto& [name, v] : ownDefaults())
    if (!eval::varExists(name) || eval::varGet(name).isLogical() != v.isLogical() ||
        eval::varGet(name).isNumber() != v.isNumber())
      eval::varSet(name, v);
  std::error_code ec;
  bool read = fs::exists(dodparPath(), ec) && eval::restoreMem(dodparPath());
  for (const Pair& p : pairs()) {
    Value v = global(p.dod);
    if (!v.isNil()) eval::varSet(p.global, v);
  }
  // Must come after the copy to the globals: SAVEDODPAR refills the paired DOD* variables from
  // them, and would otherwise overwrite the values just read with the old ones.
  if (read && takeOverServiceKey()) SAVEDODPAR();
  eval::varSet("GUSLOG", Value(readServiceKey().value_or("")));
  return read;
}

bool SAVEDODPAR() {
  // The globals are the source here, so a change made only to a paired DOD* variable is lost. The
  // mouse and export variables have no partner and are saved as they stand.
  for (const Pair& p : pairs()) eval::varSet(p.dod, global(p.global));
  // The mask below would match this name too and put the key into the file.
  eval::releaseVar("DODGUSLOG");
  std::string err;
  return eval::saveMem(dodparPath(), "DOD*", &err);
}

namespace {

eval::ObjectPtr field(int row, std::shared_ptr<Value> v, const char* name, const std::string& prompt,
                      const std::string& picture, const std::string& after = {},
                      std::function<bool()> when = nullptr) {
  auto g = ui::GETNEW(row, 0, valueBlock(v), name, picture);
  ui::GETCARGOPREPARE(g, {}, prompt, after);
  // The condition is copied into the block and asked afresh on each run, so it follows answers
  // given in other fields.
  if (when) g->preBlock = eval::makeBlock([when](eval::Args&) { return Value(when()); });
  return std::static_pointer_cast<eval::Object>(g);
}

std::shared_ptr<Value> shared(Value v) { return std::make_shared<Value>(std::move(v)); }
Value asNumber(const Value& v) { return v.isNumber() ? v : Value(0); }
Value asLogical(const Value& v) { return Value(v.logical()); }

}  // namespace

bool SETUPN() {
  auto bell = shared(asNumber(global("PRNBELL")));
  auto pause = shared(asNumber(global("PRNPRZER")));
  auto tf = shared(asNumber(global("PRNTF")));
  auto tr = shared(asNumber(global("PRNTR")));
  // PRNNIP is a number used as a flag: 1 shows as yes, anything else as no, and confirming stores
  // 1 or 0.
  auto nip = shared(Value(global("PRNNIP").number() == 1));
  auto vat = shared(asLogical(global("VATKL")));
  auto vies = shared(asLogical(global("VIESKL")));
  auto gus = shared(asLogical(global("GUSKL")));
  auto gusq = shared(asLogical(global("GUSQ")));
  auto mt = shared(asLogical(global("FLAGMTEWID")));
  auto sync = shared(asLogical(global("FLAGPRNSNCHR")));
  auto dflt = shared(asLogical(global("FLAGPRNDFLT")));
  int sys = systemNumber();
  // On other systems the question is left out and FLAGMTEWID is not written.
  bool threads = sys == 3 || sys == 4 || sys == 13;
  std::vector<Value> fields;
  int row = 0;
  auto add = [&](eval::ObjectPtr f) { fields.emplace_back(std::move(f)); };
  add(field(row++, bell, "nBell", "Ilość sygnałów po błędzie "_cp, "99"));
  add(field(row++, pause, "nPrzer", "Długość przerwy po błędzie "_cp, "99", " s."));
  add(field(row++, tf, "nTf", "Czas oczekiwania na zbiór "_cp, "999", " s."));
  add(field(row++, tr, "nTr", "Czas oczekiwania na rekord "_cp, "999", " s."));
  add(field(row++, nip, "lNip", "Drukować wynik kontroli NIP "_cp, "Y"));
  add(field(row++, vat, "lVat", "Przy dopisywaniu: Sprawdzać NIP klienta w bazie MF "_cp, "Y"));
  add(field(row++, vies, "lVies", "                  Sprawdzać NIP klienta w bazie VIES "_cp, "Y"));
  add(field(row++, gus, "lGus", "                  Pobierać dane klienta z GUS "_cp, "Y"));
  add(field(row++, gusq, "lGusQ", "                     z dodatkowym potwierdzeniem "_cp, "Y", {},
            [gus] { return gus->logical(); }));
  if (threads) add(field(row++, mt, "lMt", "Ewidencje wielowątkowe "_cp, "Y"));
  add(field(row++, sync, "lSync", "Synchronizacja drukarek przy zdalnym połączeniu "_cp, "Y"));
  add(field(row++, dflt, "lDflt", "Ostrzeżenia przy braku drukarki domyślnej "_cp, "Y"));
  ui::AlertRequest q;
  q.text = "Podaj parametry dodatkowe";
  q.options = Value::array(std::move(fields));
  if (ui::alertBox(q) == 0) return false;
  eval::varSet("PRNBELL", *bell);
  eval::varSet("PRNPRZER", *pause);
  eval::varSet("PRNTF", *tf);
  eval::varSet("PRNTR", *tr);
  eval::varSet("PRNNIP", Value(nip->logical() ? 1 : 0));
  eval::varSet("VATKL", *vat);
  eval::varSet("VIESKL", *vies);
  eval::varSet("GUSKL", *gus);
  // A yes left in the confirmation field counts only while the GUS lookup itself is on.
  eval::varSet("GUSQ", Value(gus->logical() && gusq->logical()));
  if (threads) eval::varSet("FLAGMTEWID", *mt);
  eval::varSet("FLAGPRNSNCHR", *sync);
  eval::varSet("FLAGPRNDFLT", *dflt);
  return SAVEDODPAR();
}

bool SETMOUSEPAR() {
  bool right = global("DODMOUSEBTN").number() == 1005;
  auto button = shared(Value(right ? 2 : 1));
  auto move = shared(Value(global("DODMOUSEMOVE").isLogical() ? global("DODMOUSEMOVE").logical() : true));
  std::vector<Value> fields;
  fields.emplace_back(field(0, button, "nBtn", "Aktywny przycisk (1 Lewy, 2 Prawy) "_cp, "9"));
  fields.emplace_back(field(1, move, "lMove", "Obsługa ruchu myszki "_cp, "Y"));
  ui::AlertRequest q;
  q.text = "Parametry obsługi myszki"_cp;
  q.options = Value::array(std::move(fields));
  if (ui::alertBox(q) == 0) return false;
  // The picture lets in any digit; all but 2 count as left. The double-click codes are stored as a
  // swapped pair: answer 2 gives DODMOUSEDBL 1007 and DODMOUSEDBLREV 1006.
  bool r = button->number() == 2;
  eval::varSet("DODMOUSEBTN", Value(r ? 1005 : 1003));
  eval::varSet("DODMOUSEBTNREV", Value(r ? 1003 : 1005));
  eval::varSet("DODMOUSEDBL", Value(r ? 1007 : 1006));
  eval::varSet("DODMOUSEDBLREV", Value(r ? 1006 : 1007));
  eval::varSet("DODMOUSEMOVE", *move);
  return SAVEDODPAR();
}

}  // namespace zux::output
