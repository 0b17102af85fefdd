/*
 * Keeps settings in two separate stores. Evaluator variables are saved to and restored from memory
 * files by name mask, with MEMWAR changing form on the way. Named parameters live in a map guarded
 * by gParamsMutex: INITDEFPRMS must fill it with definitions from WPARDEF.INI before INITVALPRMS
 * or READVALPRMS lay values from WPARVAL.INI and the registry over the defaults. The set number of
 * the last per-set read is remembered and steers where later writes and the printer choices of
 * single reports go.
 */
#include "session/settings.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "data/audit.hpp"
#include "data/by_name.hpp"
#include "data/frontend.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/registry.hpp"
#include "session/files.hpp"
#include "session/iniFile.hpp"
#include "session/mail.hpp"

namespace zux::session {

using namespace zux::literals;
using eval::Value;
namespace fs = std::filesystem;
namespace reg = zux::os::registry;
namespace os = zux::os;

namespace {

// The letters in level decide the storage place: U means one value per user, H a further split by
// set, and without U the value belongs to the SYSTEM section. Only the first letter of type
// counts.
struct ParDef {
  std::string level, right, type;
  Value value;
};
// Per process, under gParamsMutex: the named parameters are the installation's and
// the user's, the same for every window.
std::mutex gParamsMutex;
std::map<std::string, ParDef> gParams;  // by upper-case name
std::optional<int> gSet;                 // the set of the last per-set read

// Locks the mutex itself, which is not recursive, so code already holding gParamsMutex must read
// gSet directly.
std::optional<int> lastSet() {
  std::lock_guard lock(gParamsMutex);
  return gSet;
}

struct BuiltIn {
  const char* name;
  const char* level;
  const char* right;
  const char* type;
};
// Name, level, right and type of the parameters that must exist. PRNRAP is the only one split by
// set, and the routines that read or write all values pass over it.
const BuiltIn kBuiltIn[] = {
    {"CARD", "U", "5", "A"},     {"MENU", "U", "5", "A"},      {"PARAMS", "U", "5", "A"},
    {"CALEND", "U", "5", "A"},   {"MAIL", "U", "5", "A"},      {"SHORT", "U", "5", "A"},
    {"PRINTERS", "U", "5", "A"}, {"PASSWORDS", "S", "0", "A"}, {"WINFONT", "U", "5", "A"},
    {"PSPARS", "U", "5", "A"},   {"PRNRAP", "UH", "5", "A"},   {"ADM_PASSWRD", "U", "0", "A"},
    {"LOGLOCKS", "S", "0", "C"},
};
// The search ignores case. The pointer leads into the static table and stays valid; null means the
// name is not built in.
const BuiltIn* builtIn(std::string_view name) {
  std::string u = eval::upper(name);
  for (const BuiltIn& b : kBuiltIn)
    if (u == b.name) return &b;
  return nullptr;
}

// A set number is appended directly to this key, so set 3 is kept under "PRINTERS3".
const char* const kPrintersKey = "HKCU\\Software\\WINTAVO\\PRINTERS";
const char* const kWintavo = "HKCU\\Software\\WINTAVO\\";

std::string upperName(std::string_view s) { return eval::upper(s); }
bool hasLevel(const ParDef& d, char c) { return eval::upper(d.level).find(c) != std::string::npos; }
std::string setSuffix(std::optional<int> set) { return set ? std::to_string(*set) : std::string(); }

// Takes the calendar day of the system clock, which counts in UTC.
Value today() {
  auto days = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  std::chrono::year_month_day ymd{days};
  return Value(eval::makeDate(int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day()))));
}

// An empty type counts as C, and so does any letter not listed. Arrays are created anew on each
// call, so parameters do not share one.
Value defaultOf(const std::string& type) {
  switch (type.empty() ? 'C' : eval::upperChar(type[0])) {
    case 'N': return Value(0);
    case 'D': return today();
    case 'A': return Value::newArray(0);
    case 'B': return Value(false);
    default: return Value("");
  }
}

// The stored text of a value of the type, and back.
std::string toText(const std::string& type, const Value& v) {
  switch (type.empty() ? 'C' : eval::upperChar(type[0])) {
    case 'N': {
      // strValue pads the number on the left; the blanks are removed so that 5 is stored as "5".
      std::string s = eval::strValue(v.isNumber() ? v : Value(0));
      return s.erase(0, s.find_first_not_of(' '));
    }
    case 'D': return v.isDate() && !v.date().empty() ? eval::dtos(v.date()) : std::string();
    case 'A': return eval::A2S(v);
    case 'B': return v.logical() ? ".t." : ".f.";
    default: return v.text();
  }
}
Value fromText(const std::string& type, const std::string& s, bool registry) {
  switch (type.empty() ? 'C' : eval::upperChar(type[0])) {
    case 'N': return eval::val(s);
    case 'D': return Value(eval::stod(s));
    case 'A': {
      // Text that cannot be read as an array yields nil, which is replaced by an empty array so
      // that the parameter keeps its type.
      Value v = eval::S2A(s);
      return v.isNil() ? Value::newArray(0) : v;
    }
    case 'B': {
      // The two stores spell a logical value differently: a leading T is enough in the registry,
      // while the file needs ".T." at the start, in either case.
      if (registry) return Value(!s.empty() && (s[0] == 'T' || s[0] == 't'));
      return Value(eval::upper(s).find(".T.") == 0);
    }
    default: return Value(s);
  }
}

// Creates the installation folder first, so that a later UpdateFile has somewhere to write.
// Callers test the returned pointer before using it.
std::shared_ptr<TExtIniFile> openIni(const char* name) {
  std::error_code ec;
  fs::create_directories(installFile(""), ec);
  return TExtIniFile::New(installFile(name));
}

// Fills one section named after the parameter. The callers follow it with UpdateFile, which brings
// the change to disk.
void writeDefinition(TExtIniFile& ini, const BuiltIn& b) {
  ini.WriteString(b.name, "POZIOM", b.level);
  ini.WriteString(b.name, "UPRAWNIENIA", b.right);
  ini.WriteString(b.name, "TYP_DANYCH", b.type);
  ini.WriteString(b.name, "WARTOSC", "");
}

ParDef defOf(const BuiltIn& b) { return ParDef{b.level, b.right, b.type, defaultOf(b.type)}; }

// Stores one value in its place; false when it could not be written. Under gParamsMutex.
bool storeValue(const std::string& name, const ParDef& d, const std::string& ident) {
  // The set number matters only for parameters with level H; others go to the same place whatever
  // set was read last.
  std::string set = hasLevel(d, 'H') ? setSuffix(gSet) : std::string();
  std::string text = toText(d.type, d.value);
  // The printers go to the user's registry key and never to the values file, matching the way
  // READVALPRMS looks for them.
  if (upperName(name) == "PRINTERS") return reg::write(std::string(kPrintersKey) + set, "", text);
  auto ini = openIni("WPARVAL.INI");
  if (!ini) return false;
  // With identifier "AB" and set 2 the section is "UZYTK_AB2", without level U it is "SYSTEM2".
  // READVALPRMS builds the same names, so both must change together.
  std::string section = hasLevel(d, 'U') ? "UZYTK_" + ident : std::string("SYSTEM");
  ini->WriteString(section + set, name, text);
  return ini->UpdateFile();
}

std::string reportKey(const std::string& report, std::optional<int> set) {
  std::string name = report + setSuffix(set);
  // Registry key names are limited to 255 characters. The front is cut because the set number
  // stands at the end: 260 characters plus set "4" make 261, and the first 6 are dropped.
  if (name.size() > 255) name = name.substr(name.size() - 255);
  return kWintavo + name;
}

}  // namespace

void setSettingsRoot(std::string root) { os::setRoot(std::move(root)); }

// An empty name gives the installation folder itself, which is how openIni uses it.
std::string installFile(std::string_view name) { return hostPath("\\RV\\INSTAL\\" + std::string(name)); }

// ---------------------------------------------------------------------------
namespace {

// The change-audit trail records every saved settings file while the installation
// keeps its audit table.
void auditSave(const std::string& file) {
  // Without the audit table the save goes unrecorded, and nothing is reported.
  if (!data::auditTableExists()) return;
  std::string name = file;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  std::size_t cut = name.find_last_of("\\/:");
  std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
  // Drops the last four characters as the extension: "C:\DATA\FKMEM.MEM" leads to "FKMEM". A name
  // of four characters or fewer gives an empty base.
  std::string base = last.size() > 4 ? last.substr(0, last.size() - 4) : std::string();
  // A trail that cannot be written never stops the save (the audit's own rule).
  eval::guarded([&] {
    data::ZAPRZ({{"Zapisano parametry", Value(""), Value("")}}, base, name.substr(0, 20), "", "", "", 0);
    return Value();
  });
}

}  // namespace

bool VARSAVE(const std::string& file, const std::string& mask) {
  std::string m = mask.empty() ? "*" : mask;
  // Tries again as long as the user chooses the first button; any other answer ends with false.
  // Only a successful save reaches the audit trail.
  for (;;) {
    std::string err;
    if (eval::saveMem(hostPath(file), m, &err)) {
      auditSave(file);
      return true;
    }
    // Makes sure the question has a text even when saveMem gave no reason.
    if (err.empty()) err = "Błąd zapisu pliku "_cp + file;
    if (data::alert(err, {"Powtórz"_cp, "Zaniechaj"}) != 1) return false;
  }
}

// The file holds the bare amount picture and memory the one with "@E ". The prefix is taken off
// for the save and put back afterwards, whether or not the save worked.
bool FKVARSAVE(const std::string& file, const std::string& mask) {
  auto war = eval::varValue("MEMWAR");
  bool prefixed = war && war->isText() && war->text().rfind("@E ", 0) == 0;
  if (prefixed) eval::varSet("MEMWAR", Value(war->text().substr(3)));
  bool ok = VARSAVE(file, mask);
  // A picture that had no prefix before the save does not gain one here.
  if (prefixed) {
    war = eval::varValue("MEMWAR");
    if (war && war->isText()) eval::varSet("MEMWAR", Value("@E " + war->text()));
  }
  return ok;
}

bool FKVARLOAD(const std::string& file) {
  std::error_code ec;
  // A missing file ends the load before any variable is touched.
  if (!fs::exists(hostPath(file), ec)) return false;
  if (!eval::restoreMem(hostPath(file))) return false;
  auto war = eval::varValue("MEMWAR");
  // The prefix is added only if absent, so a file that already contains it does not lead to "@E @E
  // ".
  if (war && war->isText() && war->text().rfind("@E ", 0) != 0) eval::varSet("MEMWAR", Value("@E " + war->text()));
  return true;
}

// ---------------------------------------------------------------------------
void clearParams() {
  std::lock_guard lock(gParamsMutex);
  gParams.clear();
  // The set is forgotten along with the values, since it would otherwise still steer the next
  // writes to that set.
  gSet.reset();
}

bool INITDEFPRMS() {
  std::lock_guard lock(gParamsMutex);
  auto ini = openIni("WPARDEF.INI");
  if (!ini) return false;
  bool rewrite = false;
  // A new or empty file is first filled from the built-in table; the loop below then reads these
  // sections like any others.
  if (ini->ReadSections().empty()) {
    for (const BuiltIn& b : kBuiltIn) writeDefinition(*ini, b);
    rewrite = true;
  }
  for (const std::string& sec : ini->ReadSections()) {
    // What the file says wins over the built-in table. A section without a right gets "9", one
    // without a type counts as text.
    ParDef d{ini->ReadString(sec, "POZIOM", ""), ini->ReadString(sec, "UPRAWNIENIA", "9"),
             ini->ReadString(sec, "TYP_DANYCH", "C"), {}};
    d.value = defaultOf(d.type);
    gParams[upperName(sec)] = d;
  }
  // Adds built-in parameters that an existing file lacks, so a file with only some of them is
  // completed without losing its own entries.
  for (const BuiltIn& b : kBuiltIn)
    if (!gParams.count(b.name)) {
      gParams[b.name] = defOf(b);
      writeDefinition(*ini, b);
      rewrite = true;
    }
  // The file is rewritten only if something was added.
  return rewrite ? ini->UpdateFile() : true;
}

namespace {

// Values kept by older versions under the machine's key: copied once into the values
// file (and the printers into the user's key) when that file does not exist yet.
void migrateMachineValues() {
  std::error_code ec;
  // The existence of the values file is the mark that the copy is no longer needed, so this has to
  // run before anything writes that file.
  if (fs::exists(installFile("WPARVAL.INI"), ec)) return;
  auto ini = openIni("WPARVAL.INI");
  if (!ini) return;
  bool any = false;
  // The names are copied out so that the lock is not held during the registry reads and the call
  // of the mail hook.
  std::vector<std::string> names;
  {
    std::lock_guard lock(gParamsMutex);
    for (const auto& entry : gParams) names.push_back(entry.first);
  }
  for (const std::string& name : names) {
    std::string key = "HKLM\\SOFTWARE\\WINTAVO\\" + name + "\\";
    for (const std::string& valueName : reg::valueNames(key)) {
      auto value = reg::read(key, valueName);
      if (!value) continue;
      if (name == "PRINTERS") {
        reg::write(kPrintersKey, "", *value);
        continue;
      }
      // The mail settings pass through the mail password's scrambling unread.
      std::string text = *value;
      if (name == "MAIL" && mail().codePassword) text = mail().codePassword(text);
      // In the old layout the value name was the user, and the unnamed value was common to all: an
      // empty name goes to SYSTEM, "AB" to "UZYTK_AB".
      ini->WriteString(valueName.empty() ? std::string("SYSTEM") : "UZYTK_" + valueName, name, text);
      any = true;
    }
  }
  // Printers alone do not set the flag, because they went to the registry and leave nothing to
  // write here.
  if (any) ini->UpdateFile();
}

}  // namespace

bool INITVALPRMS(const std::string& ident) {
  // Only the call without a user copies old values, and it needs the map filled by INITDEFPRMS,
  // since it goes through the parameter names.
  if (ident.empty()) migrateMachineValues();
  {
    // The lock is released before READVALPRMS, which takes the same mutex itself.
    std::lock_guard lock(gParamsMutex);
    gSet.reset();
  }
  READVALPRMS(ident, std::nullopt);
  return true;
}

void READVALPRMS(const std::string& ident, std::optional<int> set) {
  std::lock_guard lock(gParamsMutex);
  auto ini = openIni("WPARVAL.INI");
  // A read without a set leaves the remembered one in place; INITVALPRMS clears it beforehand.
  if (set) gSet = set;
  std::string suffix = setSuffix(set);
  for (auto& [name, d] : gParams) {
    // A per-set read touches only parameters with level H and leaves the others as the general
    // read set them.
    if (set && !hasLevel(d, 'H')) continue;
    if (name == "PRNRAP") continue;
    Value def = defaultOf(d.type);
    Value v = def;
    if (ini) {
      // The values are layered: type default, then SYSTEM, then the user's section. The control
      // character given as fallback tells a missing entry from one stored as empty text, which
      // does count as a value.
      std::string s = ini->ReadString("SYSTEM" + suffix, name, "\x01");
      if (s != "\x01") v = fromText(d.type, s, false);
    }
    if (hasLevel(d, 'U')) {
      if (name == "PRINTERS") {
        auto r = reg::read(kPrintersKey + suffix, "");
        // For the printers the registry decides alone: without an entry the default applies, even
        // if SYSTEM held something.
        v = r ? fromText(d.type, *r, true) : def;
      } else if (ini) {
        std::string s = ini->ReadString("UZYTK_" + ident + suffix, name, "\x01");
        if (s != "\x01") v = fromText(d.type, s, false);
      }
    }
    // In a per-set read an empty result keeps the earlier value, so the general setting shows
    // through where the set has none of its own.
    if (!set || !v.empty()) d.value = v;
  }
}

bool WRITEVALPRMS(const std::string& ident) {
  std::lock_guard lock(gParamsMutex);
  bool ok = true;
  // storeValue stands before "&& ok" so that it runs for every parameter; one failure is
  // remembered but does not stop the rest.
  for (auto& [name, d] : gParams)
    if (name != "PRNRAP") ok = storeValue(name, d, ident) && ok;
  return ok;
}

// Returns nil for an unknown name, which callers can tell from an empty text.
Value GETPARVAL(const std::string& name) {
  std::lock_guard lock(gParamsMutex);
  auto it = gParams.find(upperName(name));
  return it == gParams.end() ? Value() : it->second.value;
}
double GETPARRIGHT(const std::string& name) {
  std::lock_guard lock(gParamsMutex);
  auto it = gParams.find(upperName(name));
  // The right is stored as text and converted here, "5" to 5. An unknown name gives 0, the same as
  // a stored "0".
  return it == gParams.end() ? 0 : eval::val(it->second.right).number();
}
std::string GETPARLEVEL(const std::string& name) {
  std::lock_guard lock(gParamsMutex);
  auto it = gParams.find(upperName(name));
  return it == gParams.end() ? std::string() : it->second.level;
}

// Changes the value in memory only; WRITEVALPRMS or UPDATEVALPRM brings it to disk. A built-in
// name missing from the map is added, any other unknown name is refused.
bool SETPARVAL(const std::string& name, const Value& value) {
  std::string u = upperName(name);
  {
    std::lock_guard lock(gParamsMutex);
    auto it = gParams.find(u);
    if (it == gParams.end())
      if (const BuiltIn* b = builtIn(u)) it = gParams.emplace(u, defOf(*b)).first;
    if (it != gParams.end()) {
      it->second.value = value;
      return true;
    }
  }
  // Shown after the locked block has ended, because waiting for the user with the mutex held would
  // stop other windows.
  data::alert("Próba ustawienia niezdefiniowanego parametru: "_cp + name);
  return false;
}

bool UPDATEVALPRM(const std::string& name, const std::string& ident, const Value& value) {
  std::string u = upperName(name);
  std::unique_lock lock(gParamsMutex);
  if (!gParams.count(u)) {
    const BuiltIn* b = builtIn(u);
    if (!b) {
      // Released by hand before the message, so that other windows can use the parameters while it
      // is shown.
      lock.unlock();
      data::alert("Próba zapisu niezdefiniowanego parametru: "_cp + name);
      return false;
    }
    auto ini = openIni("WPARDEF.INI");
    if (!ini) return false;
    writeDefinition(*ini, *b);
    // The definition must be on disk before the parameter enters the map; if the write fails, the
    // map stays unchanged.
    if (!ini->UpdateFile()) return false;
    gParams[u] = defOf(*b);
  }
  ParDef& d = gParams[u];
  // The new value takes effect in memory first and stays there even when storing it returns false.
  // The lock is still held, as storeValue requires.
  d.value = value;
  return storeValue(u, d, ident);
}

// ---------------------------------------------------------------------------
bool WRITEPRNTORAP(const std::string& report, const Value& printer) {
  std::string text = eval::A2S(printer);
  // The registry is the first choice, under a key that includes the current set. The shared file
  // serves only when that write fails, and its entry carries no set.
  if (reg::write(reportKey(report, lastSet()), "", text)) return true;
  auto ini = openIni("WPRNRAP.INI");
  if (!ini) return false;
  ini->WriteString("ZESTAWIENIE-DRUKARKA", report, text);
  return ini->UpdateFile();
}

bool READPRNTORAP(const std::string& report, Value& printer) {
  std::optional<std::string> text;
  // Looks from the most specific place to the most general: the key of the current set, the key
  // without a set, then the shared file. The first text found is used.
  if (auto set = lastSet()) text = reg::read(reportKey(report, set), "");
  if (!text) text = reg::read(reportKey(report, std::nullopt), "");
  if (!text) {
    std::error_code ec;
    if (fs::exists(installFile("WPRNRAP.INI"), ec))
      if (auto ini = TExtIniFile::New(installFile("WPRNRAP.INI"))) {
        std::string s = ini->ReadString("ZESTAWIENIE-DRUKARKA", report, "\x01");
        if (s != "\x01") text = s;
      }
  }
  Value v = text ? eval::S2A(*text) : Value();
  // The caller gets an array in any case. The return value says whether a text was found, not
  // whether it could be read as an array.
  printer = v.isArray() ? v : Value::newArray(0);
  return text.has_value();
}

bool CLEARPRNTORAP(const std::string& report) {
  // Removes only the first entry found. After the one for set 2 is gone, a general one may remain,
  // and READPRNTORAP will then find that.
  if (auto set = lastSet(); set && reg::removeKey(reportKey(report, set))) return true;
  if (reg::removeKey(reportKey(report, std::nullopt))) return true;
  std::error_code ec;
  if (!fs::exists(installFile("WPRNRAP.INI"), ec)) return false;
  auto ini = TExtIniFile::New(installFile("WPRNRAP.INI"));
  // Without an entry for the report the file is not rewritten, and the result is false.
  if (!ini || ini->ReadString("ZESTAWIENIE-DRUKARKA", report, "\x01") == "\x01") return false;
  ini->DeleteKey("ZESTAWIENIE-DRUKARKA", report);
  return ini->UpdateFile();
}

// ---------------------------------------------------------------------------
constexpr eval::FnRow kSettingsFunctions[] = {
    {"VARSAVE", eval::typed<&VARSAVE>},
    {"FKVARSAVE", eval::typed<&FKVARSAVE>},
    {"FKVARLOAD", eval::typed<&FKVARLOAD>},
    {"INITDEFPRMS", eval::typed<&INITDEFPRMS>},
    {"INITVALPRMS", eval::typed<&INITVALPRMS>},
    {"READVALPRMS",
     [](eval::Args& a) {
       // A second argument that is not a number means a general read without a set.
       READVALPRMS(a[0].text(), a[1].isNumber() ? std::optional<int>(int(a[1].number())) : std::nullopt);
       return Value();
     }},
    {"WRITEVALPRMS", eval::typed<&WRITEVALPRMS>},
    {"GETPARVAL", eval::typed<&GETPARVAL>},
    {"GETPARRIGHT", eval::typed<&GETPARRIGHT>},
    {"GETPARLEVEL", eval::typed<&GETPARLEVEL>},
    {"SETPARVAL", eval::typed<&SETPARVAL>},
    {"UPDATEVALPRM", eval::typed<&UPDATEVALPRM>},
    {"WRITEPRNTORAP", eval::typed<&WRITEPRNTORAP>},
    {"READPRNTORAP", eval::typed<&READPRNTORAP>},
    {"CLEARPRNTORAP", eval::typed<&CLEARPRNTORAP>},
};

// The evaluator finds these functions by name only after this call; registerSessionFunctions
// registers its own table and does not include this one.
void registerSettingsFunctions() {
  eval::registerFunctions(kSettingsFunctions);
}

}  // namespace zux::session
