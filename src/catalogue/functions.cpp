#include "catalogue/functions.hpp"

#include <array>
#include <cctype>
#include <optional>
#include <vector>

#include "data/catalogue.hpp"
#include "data/globals.hpp"
#include "data/open.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/dbf.hpp"

namespace zux::catalogue {

using eval::Value;

namespace {

// The variables of a settings file in the data set's folder of a class, as the
// file holds them; nothing when it is missing or damaged.
std::optional<std::vector<eval::MemEntry>> settingsFile(std::string_view cls, const char* name) {
  std::string folder = data::classFolder(cls).value_or("");
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  std::optional<std::string> path = os::resolve(folder + name);
  if (!path || !os::exists(*path)) return std::nullopt;
  return eval::readMemFile(*path);
}

// A text variable of a settings file; nothing when the file has no such text.
std::optional<std::string> textOf(const std::optional<std::vector<eval::MemEntry>>& file, std::string_view name) {
  if (!file) return std::nullopt;
  for (const eval::MemEntry& m : *file)
    if (text::asciiUpper(m.name) == name) return m.value.isText() ? std::optional(m.value.text()) : std::nullopt;
  return std::nullopt;
}

// What a fill function reads from a settings file is read once per rewrite: a
// rewrite evaluates its fills on every record. Outside a rewrite it is read
// at each call. Per thread: a rewrite runs in one thread.
template <class T>
struct PerRewrite {
  std::optional<unsigned long> rewrite;
  bool read = false;
  T value{};
};

template <class T, class Read>
const T& oncePerRewrite(PerRewrite<T>& c, Read read) {
  std::optional<unsigned long> now = data::currentRewrite();
  if (!c.read || !now || c.rewrite != now) {
    c.value = read();
    c.rewrite = now;
    c.read = true;
  }
  return c.value;
}

thread_local PerRewrite<std::string> tCurrency;
thread_local PerRewrite<std::array<std::string, 6>> tPriceKinds;

// The current record's field of that name, through the evaluator (in a rewrite,
// the new record); nothing when the table has no such field.
std::optional<Value> currentField(std::string_view name) {
  eval::DataProvider* dp = eval::dataProvider();
  if (!dp) return std::nullopt;
  int area = dp->currentArea();
  int pos = area > 0 ? dp->fieldPos(area, name) : 0;
  if (pos <= 0) return std::nullopt;
  return dp->fieldGet(area, pos);
}

}  // namespace

std::string CYFRY(const std::string& s) {
  std::string out;
  for (char c : s)
    if (std::isdigit(static_cast<unsigned char>(c))) out += c;
  out.resize(s.size(), ' ');
  return out;
}

std::string RK1DOBR(eval::Date date, const std::string& ident, const std::string& kind) {
  return eval::dtos(date).substr(0, 4) + text::padRight(ident, 3) + kind;
}

std::string SETIDENT(const std::string& ident) {
  std::string head = ident.substr(0, std::min<std::size_t>(3, ident.size()));
  std::string rest = ident.size() > 3 ? text::rtrim(std::string_view(ident).substr(3)) : std::string();
  return head + text::padRight(rest, 3, '\0');
}

bool TOUE(const std::string& code) {
  static const char* const kUnion[] = {"AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR",
                                       "GR", "ES", "IE", "LT", "LU", "LV", "MT", "NL", "DE", "PL",
                                       "PT", "RO", "SK", "SI", "SE", "HU", "GB", "IT"};
  const std::string c = text::trim(code);
  for (const char* u : kUnion)
    if (c == u) return true;
  return false;
}

std::string WALKL() {
  return oncePerRewrite(tCurrency, [] { return textOf(settingsFile("04_BA0", "klmem.mem"), "MKLWAL").value_or(""); });
}

bool RABKL(int kind) {
  const std::array<std::string, 6>& letters = oncePerRewrite(tPriceKinds, [] {
    static const char* const kDefaults[] = {"Z", "H", "P", "D", "U", "M"};
    auto file = settingsFile("00_MAG", "kcmem.mem");
    std::array<std::string, 6> l;
    for (int i = 0; i < 6; ++i)
      l[std::size_t(i)] = textOf(file, "MKCSC" + std::to_string(i + 1)).value_or(kDefaults[i]);
    return l;
  });
  if (kind < 1 || kind > 6) return false;
  std::optional<Value> cena = currentField("CENA");
  if (!cena || !cena->isText()) return false;
  const std::string price = text::trim(cena->text());
  auto is = [&](int k) {
    const std::string letter = text::trim(letters[std::size_t(k - 1)]);
    return !letter.empty() && price == letter;
  };
  return is(kind) || (kind == 4 && is(5));
}

namespace {

const char* const kRevenueBookSettings[] = {"MEMCHNGBK", "MEMCHNGKBR", "MEMMC", "MEMMM"};

}  // namespace

RevenueBookSettings revenueBookSettings() {
  return {data::globals::text(kRevenueBookSettings[0]), data::globals::text(kRevenueBookSettings[1]),
          data::globals::text(kRevenueBookSettings[2]), data::globals::text(kRevenueBookSettings[3])};
}

int DLIND() {
  constexpr int kWithoutItemCards = 5;
  constexpr int kItemCards = 71;
  std::optional<data::CatalogueEntry> kc = data::TAVOPREPARE(data::TAVOFILE(kItemCards));
  if (!kc) return kWithoutItemCards;
  const std::string path = data::dataFilePath(data::DBFNAME(kc->folder.value_or(""), kc->dbf));
  if (path.empty() || !os::exists(path)) return kWithoutItemCards;
  try {
    // The header alone, read only: no lock is taken, so a table another
    // program holds exclusively is read without waiting.
    xbase::Dbf cards(path, true);
    for (const xbase::Field& f : cards.fields())
      if (f.name == "SWW" && f.type == 'C') return f.width;
  } catch (const eval::RuntimeError&) {
    // Cut short or damaged: as without item cards.
  }
  return kWithoutItemCards;
}

double F_STPROC() {
  eval::DataProvider* dp = eval::dataProvider();
  const int area = dp ? dp->currentArea() : 0;
  if (area <= 0) return 0;
  if (int rate = dp->fieldPos(area, "STAWKA")) {
    const Value v = dp->fieldGet(area, rate);
    if (v.isNumber() && v.number() < 0) {
      dp->fieldPut(area, rate, Value(0.0));
      return -v.number();
    }
  }
  std::optional<Value> percent = currentField("STAWKAPROC");
  return percent && percent->isNumber() ? percent->number() : 0;
}

void INITKPRMEM(const std::string& folder) {
  const auto& kSettings = kRevenueBookSettings;
  for (const char* name : kSettings) eval::publicVar(name);
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  std::optional<std::string> path = os::resolve(dir + "QoRKPRMe.mem");
  if (!path || !os::exists(*path)) return;
  auto file = eval::readMemFile(*path);
  if (!file) return;
  for (const eval::MemEntry& m : *file)
    for (const char* name : kSettings)
      if (text::asciiUpper(m.name) == name) eval::varSet(name, m.value);
}

namespace {

constexpr eval::FnRow kFunctions[] = {
    {"CYFRY", eval::typed<&CYFRY>, eval::FnPure},
    {"RK1DOBR", eval::typed<&RK1DOBR>, eval::FnPure},
    {"SETIDENT", eval::typed<&SETIDENT>, eval::FnPure},
    {"TOUE", eval::typed<&TOUE>, eval::FnPure},
    {"WALKL", eval::typed<&WALKL>},
    {"RABKL", eval::typed<&RABKL>},
    {"INITKPRMEM", eval::typed<&INITKPRMEM>},
    {"DLIND", eval::typed<&DLIND>},
    {"F_STPROC", eval::typed<&F_STPROC>},
};

}  // namespace

void registerCatalogueFunctions() { eval::registerFunctions(kFunctions); }

}  // namespace zux::catalogue
