/*
 * Gathers what a JPK file needs before its content is written: the firm's data and an opened place
 * to write to. JPKNAGL drives the sequence: it reads the firm record, lets the user correct it in
 * one form, then asks for folder and name in a second. Both forms edit shared text slots rather
 * than the caller's structure, and the functions ending in Problem serve as field checks, where an
 * empty result means accepted. Corrections stay in the returned target and do not go back to the
 * firm record.
 */
#include "statutory/jpk_header.hpp"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <functional>
#include <utility>
#include <vector>

#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "data/frontend.hpp"
#include "data/open.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets.hpp"
#include "statutory/tax_offices.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"

namespace zux::statutory {

using eval::Args;
using eval::Value;
using namespace zux::literals;

namespace {

std::string fieldText(xbase::Area& a, const char* name) {
  const int pos = a.fieldPos(name);
  return pos ? text::rtrim(a.get(pos).text()) : std::string();
}

// True for an empty text too, so the callers test the length first. The cast matters because
// isdigit is undefined for negative values, which code page 852 letters become where char is
// signed.
bool allDigits(const std::string& s) {
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// A text the form edits, padded to the field's width while it is shown.
using Slot = std::shared_ptr<std::string>;

// The edit field reads and writes through this one block: given a text it stores it, and either
// way it returns the current one. The captured pointer keeps the text alive with the block.
eval::BlockPtr variable(const Slot& s) {
  return eval::makeBlock([s](Args& a) {
    if (a.size() > 0 && a[0].isText()) *s = a[0].text();
    return Value(*s);
  });
}

// A check of a field's trimmed text: the message that refuses it, or "".
using Rule = std::function<std::string(const std::string&)>;

const std::string& required() {
  static const std::string m = "Pole musi być wypełnione!"_cp;  // immutable
  return m;
}

// Pads the shared text in place, so whoever reads the slot later must trim it. The rule runs in
// the post block on the trimmed text; a problem is shown and the false result refuses the value.
ui::BGetPtr field(int row, int col, const Slot& value, const char* name, const std::string& prompt, int width,
                  Rule rule = nullptr, std::string picture = {}) {
  *value = text::padRight(text::rtrim(*value), width);
  auto g = ui::GETNEW(row, col, variable(value), name, picture);
  ui::GETCARGOPREPARE(g, {}, prompt);
  if (rule)
    g->postBlock = eval::makeBlock([value, rule](Args&) {
      const std::string problem = rule(text::trim(*value));
      if (problem.empty()) return Value(true);
      data::alert(problem);
      return Value(false);
    });
  return g;
}

// A value that must be there, and then pass `more` when given.
Rule filled(Rule more = nullptr) {
  // An empty value is refused before `more` is asked, so `more` sees only values that hold text.
  return [more](const std::string& v) { return v.empty() ? required() : more ? more(v) : std::string(); };
}
Rule atMost(int most) {
  return [most](const std::string& v) { return lengthProblem(v, most); };
}

// One radio button of the form's purpose.
ui::BGetPtr purpose(int row, int col, const std::shared_ptr<bool>& korekta, bool mine, const std::string& label) {
  ui::ButtonSpec b;
  // Both buttons of the pair share one bool. The caption is a block, so each evaluation compares
  // that bool with the button's own `mine`, and choosing one unmarks the other without further
  // code.
  b.caption = Value(eval::makeBlock([korekta, mine, label](Args&) {
    return Value((*korekta == mine ? "(\xfe) " : "( ) ") + label);
  }));
  b.kind = ui::BT_RADIO;
  b.row = row;
  b.col = col;
  b.action = eval::makeBlock([korekta, mine](Args&) {
    *korekta = mine;
    return Value(true);
  });
  return ui::BUTTONNEW(b);
}

Value item(const ui::BGetPtr& g) { return Value(std::static_pointer_cast<eval::Object>(g)); }

// The form over the firm's data: false on Esc.
bool firmForm(const std::string& kind, FirmData& f) {
  // Pairs a member of `f` with the copy the form edits. Nothing reaches the member until the form
  // is confirmed, so Esc leaves `f` as it came.
  struct Row {
    std::string* target;
    Slot slot;
  };
  std::vector<Row> rows;
  auto slot = [&rows](std::string& target) {
    rows.push_back({&target, std::make_shared<std::string>(target)});
    return rows.back().slot;
  };
  auto korekta = std::make_shared<bool>(f.korekta);
  Slot nazwa1 = slot(f.nazwa[0]), nazwa2 = slot(f.nazwa[1]), nazwa3 = slot(f.nazwa[2]);
  // Attached to the first line's field but looks at all three, so a blank NAZWA1 passes when
  // NAZWA2 or NAZWA3 holds text.
  auto someName = [nazwa1, nazwa2, nazwa3](const std::string&) {
    return text::trim(*nazwa1 + *nazwa2 + *nazwa3).empty() ? required() : std::string();
  };
  // Some fields are wider than their rule allows, such as 40 places against 36 characters, so the
  // length check can refuse a text that fits the field. The 14 places for NIP leave room for
  // hyphens.
  std::vector<Value> gets = {
      item(field(0, 0, slot(f.nip), "NIP", "NIP:", 14, filled(nipProblem))),
      item(field(1, 0, nazwa1, "NAZWA1", "Nazwa:", 35, someName)),
      item(field(2, 6, nazwa2, "NAZWA2", "", 35)),
      item(field(3, 6, nazwa3, "NAZWA3", "", 35)),
      item(field(4, 0, slot(f.regon), "REGON", "regon:", 14, regonProblem)),
      item(field(5, 0, slot(f.kodKraju), "KODKRAJU", "   KodKraju:", 2, filled([](const std::string& v) {
                   return v == "PL" ? std::string() : "Adres w pliku JPK_KR musi być adresem w Polsce: kod kraju PL."_cp;
                 }), "@!")),
      item(field(6, 0, slot(f.wojewodztwo), "WOJ", "Województwo:"_cp, 40, filled(atMost(36)))),
      item(field(7, 0, slot(f.powiat), "POWIAT", "     Powiat:", 40, filled(atMost(36)))),
      item(field(8, 0, slot(f.gmina), "GMINA", "      Gmina:", 40, filled(atMost(36)))),
      item(field(9, 0, slot(f.ulica), "ULICA", "      Ulica:", 50)),
      item(field(10, 0, slot(f.nrDomu), "NRDOMU", "     NrDomu:", 10, filled(atMost(9)))),
      item(field(10, 26, slot(f.nrLokalu), "NRLOKALU", "   NrLokalu:", 10)),
      item(field(11, 0, slot(f.miejscowosc), "MIASTO", "Miejscowość:"_cp, 60, filled(atMost(56)))),
      item(field(12, 0, slot(f.kodPocztowy), "KOD_POCZ", "KodPocztowy:", 10, filled(atMost(8)))),
      item(field(13, 0, slot(f.poczta), "POCZTA", "     Poczta:", 60, filled(atMost(56)))),
      item(field(14, 0, slot(f.mail), "MAIL", "Adres mailowy:", 50)),
      item(field(15, 0, slot(f.kodUrzedu), "KODUS", "Kod Urz.Skarbowego:", 4, filled(taxOfficeProblem), "9999")),
      item(purpose(16, 0, korekta, false, "złożenie"_cp)),
      item(purpose(16, 16, korekta, true, "korekta")),
      item(field(17, 0, slot(f.katalog), "PATHJPK", "Katalog dla JPK:", 50, filled())),
  };
  ui::AlertRequest q;
  q.text = " Dane firmy do pliku JPK_" + kind + " (1)";
  q.options = Value::array(std::move(gets));
  q.align = 2;
  if (ui::alertBox(q) == 0) return false;
  for (Row& r : rows) *r.target = text::trim(*r.slot);
  f.korekta = *korekta;
  return true;
}

// The folder text with its closing backslash.
std::string asFolder(std::string folder) {
  // An empty folder stays empty, because a lone backslash would mean the root. `C:\JPK` gains a
  // closing backslash, and a text already ending in either slash is left alone.
  folder = text::trim(folder);
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

}  // namespace

bool saveFileForm(SavedFile& t) {
  // Created once outside the loop, so after a refusal the form opens again with what the user
  // typed.
  auto folder = std::make_shared<std::string>(t.folder);
  auto name = std::make_shared<std::string>(t.name);
  for (;;) {
    ui::AlertRequest q;
    q.text = "Pliki XML (*.XML)";
    q.options = Value::array({item(field(0, 0, folder, "KATALOG", "Katalog: ", 50, filled())),
                              item(field(1, 0, name, "PLIK", "Nazwa:   ", 50, filled()))});
    q.align = 2;
    if (ui::alertBox(q) == 0) return false;
    t.folder = asFolder(*folder);
    t.name = text::trim(*name);
    if (t.name.find('.') == std::string::npos) t.name += ".XML";
    const std::string shown = t.folder + t.name;
    std::optional<std::string> path = os::resolve(shown);
    if (path && os::exists(*path) &&
        data::alert("Zbiór "_cp + shown + " już istnieje.;Czy zastąpić go nowym?"_cp, {"Tak", "Nie"}) != 1)
      continue;
    // Opening the temporary here reveals a folder that cannot be written while the user can still
    // pick another. The order of the tests matters: an unresolved path or a directory is caught
    // before open is tried.
    auto file = std::make_unique<os::StagedFile>(path.value_or(std::string()));
    if (!path || os::isDirectory(*path) || file->open() != 0) {
      data::alert("Nie można utworzyć zbioru "_cp + shown +
                  ".;Sprawdź, czy katalog istnieje i czy wolno w nim zapisywać."_cp);
      continue;
    }
    t.file = std::move(file);
    return true;
  }
}

// Leaves the work areas as found: a GROUP already open stays open, one opened here is closed, and
// the caller's area is selected again. When the table or the group's record is not found, the
// result is a default FirmData.
FirmData readFirm() {
  FirmData f;
  xbase::Workspace& ws = xbase::workspace();
  const int caller = ws.current();
  const bool wasOpen = ws.find("GROUP") != nullptr;
  if (!wasOpen && !data::TAVOOPEN(23)) return f;
  os::ScopeGuard back([&] {
    if (!wasOpen) data::TAVOCLOSE(23);
    ws.select(caller);
  });
  xbase::Area* g = ws.find("GROUP");
  if (!g) return f;
  const int order = g->order();
  const uint32_t recno = g->recno();
  // Guards run in reverse order of declaration, so order and record are restored before `back` can
  // close the area.
  os::ScopeGuard place([&] {
    g->setOrder(order);
    g->goTo(recno);
  });
  g->setOrder(2);
  if (!g->seek(Value(data::SSS(session::currentDescriptor().groupNumber)))) return f;
  f.nip = fieldText(*g, "NIP");
  f.nazwa = {fieldText(*g, "NAZWA1"), fieldText(*g, "NAZWA2"), fieldText(*g, "NAZWA3")};
  f.regon = fieldText(*g, "REGON");
  f.wojewodztwo = fieldText(*g, "WOJ");
  f.powiat = fieldText(*g, "POWIAT");
  f.gmina = fieldText(*g, "GMINA");
  f.ulica = fieldText(*g, "ULICA1");
  f.nrDomu = fieldText(*g, "NRDOMU");
  f.nrLokalu = fieldText(*g, "NRLOKALU");
  f.miejscowosc = fieldText(*g, "MIASTO");
  f.kodPocztowy = fieldText(*g, "KOD_POCZ");
  f.poczta = fieldText(*g, "POCZTA");
  f.kodUrzedu = fieldText(*g, "KODUS");
  f.katalog = fieldText(*g, "PATHJPK");
  f.mail = fieldText(*g, "MAIL");
  f.krs = fieldText(*g, "KRS");
  return f;
}

std::string firmName(const FirmData& f) {
  std::string all;
  for (const std::string& line : f.nazwa) {
    std::string t = text::trim(line);
    if (t.empty()) continue;
    if (!all.empty()) all += ' ';
    all += t;
  }
  return all;
}

std::string withoutHyphens(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != '-') out.push_back(c);
  return out;
}

// `123-456-78-90` passes as 1234567890, while `1002345678` is refused for its second and third
// digits. Blanks are not removed, so the caller passes a trimmed text. The length test comes first
// and keeps the indexing within the text.
std::string nipProblem(const std::string& nip) {
  // The schema's pattern: ten digits, the first not 0 and the second and
  // third not both 0.
  const std::string d = withoutHyphens(nip);
  if (d.size() == 10 && allDigits(d) && d[0] != '0' && !(d[1] == '0' && d[2] == '0')) return {};
  return "Błędny NIP. Podaj 10 cyfr (myślniki są pomijane)."_cp;
}

// An empty REGON is accepted, which makes this field optional, unlike the NIP.
std::string regonProblem(const std::string& regon) {
  const std::string d = withoutHyphens(regon);
  if (d.empty() || ((d.size() == 9 || d.size() == 14) && allDigits(d))) return {};
  return "Błędny REGON. Podaj 9 lub 14 cyfr (myślniki są pomijane)."_cp;
}

std::string taxOfficeProblem(const std::string& code) {
  if (knownTaxOffice(code)) return {};
  return "Nieznany kod urzędu skarbowego: "_cp + code + ".";
}

// Counts bytes, which equal characters in the single-byte code page 852; in UTF-8 a Polish letter
// would count twice. A text of exactly `most` passes.
std::string lengthProblem(const std::string& value, int most) {
  if (int(value.size()) <= most) return {};
  return "Za długi tekst: najwyżej "_cp + std::to_string(most) + " znaków."_cp;
}

std::string defaultFileName(int month, int day, int hour, int minute, int second) {
  char b[40];
  // 5 March, 14:07:38 gives `C0514073.XML`: C for month 3, then 05, 14, 07, and 38 / 10 = 3. The
  // remainders hold each part to its width. Two calls within the same ten seconds give the same
  // name.
  std::snprintf(b, sizeof b, "%c%02d%02d%02d%d", char('A' + (month - 1) % 12), day % 100, hour % 100, minute % 100,
                (second / 10) % 10);
  return std::string(b) + ".XML";
}

std::string currentTimestamp() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char b[80];
  std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec);
  return b;
}

void reportWriteFailure(const std::string& shownPath, int error, const std::string& what) {
  data::alert("Błąd zapisu zbioru "_cp + shownPath + " (kod " + std::to_string(error) + ").;" + what +
              " nie został zapisany."_cp);
}

// The period's dates serve the date dialog of the other kinds of audit file;
// JPK_KR's range is asked before.
std::optional<JpkTarget> JPKNAGL(const std::string& kind, eval::Date, eval::Date, std::string& folder) {
  JpkTarget t;
  t.firm = readFirm();
  if (t.firm.kodKraju.empty()) t.firm.kodKraju = "PL";
  // A folder passed by the caller takes precedence over the one in the firm record.
  if (!folder.empty()) t.firm.katalog = folder;
  if (!firmForm(kind, t.firm)) return std::nullopt;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  t.folder = asFolder(t.firm.katalog);
  t.name = defaultFileName(tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  if (!saveFileForm(t)) return std::nullopt;
  // Set only on success, from the save form, whose folder may differ from the one in firm.katalog.
  folder = t.folder;
  return t;
}

}  // namespace zux::statutory
