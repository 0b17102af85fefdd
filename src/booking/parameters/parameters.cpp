// The parameter array: its load from the module settings, what each dialog
// stores back, the checks of the dialogs and the printout's texts.
#include "booking/parameters/parameters.hpp"

#include <algorithm>

#include "accounts/structure.hpp"
#include "data/areas.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "fintools/balances.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets_year.hpp"
#include "session/globals.hpp"
#include "session/settings.hpp"
#include "ui/support.hpp"

namespace zux::booking {

using namespace zux::literals;
using eval::Value;
namespace globals = session::globals;

namespace {

// The settings' names by slot (empty: an unused slot).
const char* const kNames[Parameters::kSlots + 1] = {
    "",          "MEMSYNT",   "MEMK1",     "MEMK2",     "MEMK3",     "MEMK4",     "MEMK5",     "MEMSK1",
    "MEMSK2",    "MEMSK3",    "MEMSK4",    "MEMSK5",    "MEMMC",     "MEMMM",     "MEMGR",     "MEMGRDEN",
    "MEMMC2",    "MEMSPROZ",  "MEMBO",     "MEMDZDAT",  "MEMNUMDZ",  "",          "",          "",
    "",          "",          "",          "",          "",          "",          "MEMKOSZ",   "MEMFAK",
    "MEMRENAM",  "MEMKONTP",  "MEMKSO",    "MEMAUTO",   "MEMPOWT",   "MEMDEKR0",  "MEMTYPE",   "MEMKTRSUM",
    "MEMPAAUTO", "MEMGENDOW", "MEMLASTNR", "MEMWAR",    "MEMNAG",    "MEMWYDK3",  "MEMZERO",   "MEMWYDN1",
    "MEMKALK",   "MEMROZ",    "MEMNARBO",  "MEMCZYBILA", "MEMKNAG1", "MEMKNAG2",  "MEMKNAG3",  "MEMKNAG4",
    "MEMKNAG5",  "MEMKNAG6",  "MEMKNAG7",  "MEMKNAG8",  "MEMOSDATA", "MEMSZERO",  "MEMKONTOP", "MEMEMPTRE",
};

struct Label {
  int slot;
  std::string text;
};
// Built once, on the first call. Slots 52 to 59 are not listed: INIC_PAR makes their labels from a
// counter. Slots 21 to 29 have neither a name nor a label here.
const std::vector<Label>& labels() {
  static const std::vector<Label> kLabels = {
    {1, "Długość konta syntetycznego"_cp},
    {2, "Podział konta"_cp},
    {3, "Liczba znaków drugiej części konta"_cp},
    {4, "Liczba znaków trzeciej części konta"_cp},
    {5, "Liczba znaków czwartej części konta"_cp},
    {6, "Liczba znaków piątej część konta"_cp},
    {7, "Stopnie kontroli"_cp},
    {8, "Liczba znaków drugiego poziomu kontroli"_cp},
    {9, "Liczba znaków trzeciego poziomu kontroli"_cp},
    {10, "Liczba znaków czwartego poziomu kontroli"_cp},
    {11, "Liczba znaków piątego poziomu kontroli"_cp},
    {12, "Początek roku finansowego"_cp},
    {13, "Rok i miesiąc księgowania"_cp},
    {14, "Księgowanie z groszami w latach archiwalnych"_cp},
    {15, "Księgowanie z groszami w roku bieżącym"_cp},
    {16, "Dwa miesiące księgowania"_cp},
    {17, "Zasada kojarzenia rozrachunków"_cp},
    {18, "Ewidencja Bilansu Otwarcia"_cp},
    {19, "Numeracja dzienników"_cp},
    {20, "Sposób numeracji dzienników"_cp},
    {30, "Kontrola kosztów w paczce PK"_cp},
    {31, "Kontrola numerów ident. dla rozrachunków"_cp},
    {32, "Zachowanie kopii dowodów PK"_cp},
    {33, "Kontrola kont przeciwstawnych"_cp},
    {34, "Kontrola istnienia kont w planie kont"_cp},
    {35, "Aktywny automat kosztowy"_cp},
    {36, "Przepisanie pozycji do dopisywanej pozycji"_cp},
    {37, "Dozwolone zerowe dekrety"_cp},
    {38, "Sposób odświetlania dowodów"_cp},
    {39, "Sprawdzanie sumy kontrolnej paczki"_cp},
    {40, "Automatyczny zapis paczek po zaksięgowaniu"_cp},
    {41, "Aktywny numerator dowodów"_cp},
    {42, "Ostatni numer dowodu"_cp},
    {43, "Format wyświetlania kwoty"_cp},
    {44, "Pomijanie nagłówków na kolejnych stronach"_cp},
    {45, "Tylko saldo wynikowe w wydr. syntetycznych"_cp},
    {46, "Wydruk kont z zerowym saldem, obrotami i BO"_cp},
    {47, "Pomijanie kont z zerowym saldem w rozrachunkach"_cp},
    {48, "Arkusz kosztów w złotówkach"_cp},
    {49, "Wydruk wyrównujących pozycji w rozrachunkach"_cp},
    {50, "Obroty narastające z BO"_cp},
    {51, "Drukowane konta"_cp},
    {60, "Wydruk Obroty i salda"_cp},
    {61, "Wydruk kont z zerowym saldem"_cp},
    {62, "Wydruk Obroty i salda - Konto przeciwstawne"_cp},
    {63, "Dozwolona pusta treść dekretu"_cp},
};
  return kLabels;
}

// The slots held as logical values in the array.
bool logicalSlot(int n) {
  // Slots 14, 15, 38 and 48 belong here although their settings may be the texts "T" and "N": the
  // array holds them as logical values, and displayText prints by this test. Slot 42, a number,
  // and 43, a picture, lie between the ranges.
  return (n >= 14 && n <= 19) || (n >= 30 && n <= 41) || (n >= 44 && n <= 50) || n == 61 || n == 62 || n == 63;
}


// A logical setting; some older files keep a few of them as text "T"/"N".
bool logicalSetting(const char* name, bool fallback) {
  std::optional<Value> v = eval::varValue(name);
  if (!v) return fallback;
  if (v->isLogical()) return v->logical();
  return fallback;
}

void giveWhenMissing(const char* name, Value v) {
  if (!eval::varExists(name)) eval::varSet(name, std::move(v));
}

// Writes the mem* variables as they stand, not just the slots of one dialog, so the file has to be
// loaded beforehand or its other settings would not be carried over.
bool saveSettings(const std::string& file) { return session::FKVARSAVE(file, "mem*"); }

// Reverses the conversions of INIC_PAR: the flags of 14, 15 and 48 go back as "T" or "N", and the
// picture gets its "@E " again. Slot 38 is read in either form but written as a logical value.
// Callers pass named slots only.
void store(const Parameters& p, int n) {
  const char* name = kNames[n];
  if (n == 14 || n == 15) eval::varSet(name, Value(p.flag(n) ? "T" : "N"));
  else if (n == 48) eval::varSet(name, Value(p.flag(n) ? "T" : "N"));
  else if (n == 43) eval::varSet(name, Value("@E " + text::trim(p.text(n))));
  else eval::varSet(name, p[n]);
}

}  // namespace

// A slot of another type reads as false; number and text likewise give 0 and an empty text, so
// callers need no type test of their own.
bool Parameters::flag(int n) const {
  const Value& v = (*this)[n];
  return v.isLogical() && v.logical();
}
int Parameters::number(int n) const {
  const Value& v = (*this)[n];
  return v.isNumber() ? int(v.number()) : 0;
}
std::string Parameters::text(int n) const {
  const Value& v = (*this)[n];
  return v.isText() ? v.text() : std::string();
}

std::string yearSettingsFile() { return session::settingsFileIn(data::SETARCH("00_FIN")); }

// Loads the settings file into evaluator variables and copies them, converted by slot, into the
// array. Changes to the array reach the variables when one of the three ZAPISZ functions stores
// its slots and saves to p.file, the file loaded here.
std::optional<Parameters> INIC_PAR() {
  Parameters p;
  p.file = yearSettingsFile();
  if (!data::dataFileExists(p.file)) {
    data::alert("Brak zbioru "_cp + p.file + " !; Prawdopodobnie błędnie ustawiony rok !"_cp);
    return std::nullopt;
  }
  session::FKVARLOAD(p.file);
  // Given after the load, so that what the file holds stands. MEMKNAG and MEMSUMPA have no slot,
  // but as existing variables they fall under the mem* save.
  giveWhenMissing("MEMSPROZ", Value(false));
  giveWhenMissing("MEMKNAG", Value(""));
  giveWhenMissing("MEMSUMPA", Value(0));
  giveWhenMissing("MEMNARBO", Value(true));
  giveWhenMissing("MEMDZDAT", Value(false));
  for (const Label& l : labels()) p.slots[std::size_t(l.slot)].label = l.text;
  for (int i = 1; i <= 8; ++i)
    p.slots[std::size_t(51 + i)].label = "Nagłówek arkusza kosztów-zestaw "_cp + std::to_string(i);
  for (int n = 1; n <= Parameters::kSlots; ++n) {
    const char* name = kNames[n];
    if (!*name) continue;
    // The special slots are tested before logicalSlot, which is true for them as well; behind it
    // they would lose their own conversion or default.
    if (n == 14 || n == 15 || n == 48) {
      p[n] = Value(text::trim(globals::text(name)) == "T");
    } else if (n == 38) {
      std::optional<Value> v = eval::varValue(name);
      p[n] = Value(v && ((v->isLogical() && v->logical()) || (v->isText() && text::trim(v->text()) == "T")));
    } else if (n == 18 || n == 35) {
      // These two count as on when the setting is missing or not logical; the other logical slots
      // count as off.
      p[n] = Value(logicalSetting(name, true));
    } else if (logicalSlot(n)) {
      p[n] = Value(logicalSetting(name, false));
    } else if (n == 43) {
      std::string war = globals::text(name);
      // "@E 99,999,999,999.99" is held as "99,999,999,999.99", the form amountPictureRefusal
      // expects.
      if (war.rfind("@E ", 0) == 0) war = war.substr(3);
      p[n] = Value(war);
    } else if (n >= 52 && n <= 59) {
      p[n] = Value(text::padRight(globals::text(name), 36));
    } else if (n <= 11 || n == 42) {
      p[n] = Value(globals::number(name, 0));
    } else {
      p[n] = Value(globals::text(name));
    }
  }
  return p;
}

bool ZAPISZ2_PAR(const Parameters& p) {
  for (int n = 1; n <= 11; ++n) eval::varSet(kNames[n], Value(p.number(n)));
  for (int n = 14; n <= 19; ++n) store(p, n);
  eval::varSet("MEMKNAG", Value(""));
  return saveSettings(p.file);
}

namespace {

// Whether a table can be had: open already under its alias, or opened (and
// closed again) now. The caller's work area is kept.
bool tableAvailable(const char* alias, bool (*open)()) {
  // A table already open is taken as available and left open. Otherwise the guard is set before
  // the open, so the close and the return to the caller's area follow a failed open as well as a
  // good one.
  if (xbase::workspace().find(alias)) return true;
  data::SavedArea caller = data::SAREA();
  os::ScopeGuard back([&] {
    data::TAVOCLOSE(std::string_view(alias));
    data::RAREA(caller);
  });
  return open();
}

bool chartAndPlan() {
  return tableAvailable("KSO", [] { return data::OPENKSO(); }) &&
         tableAvailable("DEFPLK", [] { return data::OPENDEFP(); }) &&
         tableAvailable("SLOWNIKI", [] { return data::OPENSLOW(); }) &&
         tableAvailable("SLOWDEF", [] { return data::OPENSDEF(); }) &&
         tableAvailable("SLOWSPEC", [] { return data::OPENSSPE(); });
}

}  // namespace

bool ZAPISZ_PAR(Parameters& p, bool check) {
  // An option stays on only if its tables can be had: 34 needs five, 33 and 31 one each; an option
  // that is off opens nothing. The array is corrected before the loop below, so the file gets the
  // corrected flags and the caller sees them.
  if (check) {
    if (p.flag(34) && !chartAndPlan()) p[34] = Value(false);
    if (p.flag(33) && !tableAvailable("KONTAP", [] { return data::OPENKONTAP(); })) p[33] = Value(false);
    if (p.flag(31) && !tableAvailable("DEFPLK", [] { return data::OPENDEFP(); })) p[31] = Value(false);
  }
  for (int n = 30; n <= 42; ++n) store(p, n);
  store(p, 63);
  return saveSettings(p.file);
}

bool ZAPISZ3_PAR(const Parameters& p) {
  for (int n : {43, 44, 45, 46, 47, 48, 49, 50, 51, 60, 61, 62}) store(p, n);
  for (int n = 52; n <= 59; ++n) eval::varSet(kNames[n], p[n]);
  return saveSettings(p.file);
}

// ---------------------------------------------------------------------------
// Checks.

namespace {

std::string tooWide(int width) {
  return "Liczba znaków w polu przekracza maksymalną długość konta ("_cp + std::to_string(width) + ").";
}

}  // namespace

std::string divisionRefusal(const std::array<int, 5>& ends, int field, int width) {
  // Fields count from 1 to 5. An end equal to the width cuts nothing off and is not compared with
  // its neighbours. With a width of 10, ends 3, 5, 10, 10, 10 pass in each field; 3, 5, 5, 10, 10
  // fail in fields 2 and 3, since each end must lie beyond the one before.
  const std::size_t i = std::size_t(field - 1);
  const int e = ends[i];
  // An end beyond the account's width, whichever field it is in, cuts nothing.
  if (e > width) return tooWide(width);
  if (e < width) {
    bool afterBefore = i == 0 || e > ends[i - 1];
    bool beforeNext = i == 4 || e < ends[i + 1];
    if (!afterBefore || !beforeNext) return "Błędny podział konta."_cp;
  }
  return {};
}

std::string levelRefusal(const std::array<int, 5>& levels, int field, int width) {
  const std::size_t i = std::size_t(field - 1);
  const int l = levels[i];
  if (l > width) return tooWide(width);
  // Levels run the other way, from long to short; 0 and the full width are not compared. With a
  // width of 7, levels 7, 5, 3, 0, 0 pass: 5 lies between 7 and 3, and 3 between 5 and 0.
  if (l > 0 && l < width) {
    bool belowBefore = i == 0 || l < levels[i - 1];
    bool aboveNext = i == 4 || l > levels[i + 1];
    if (!belowBefore || !aboveNext) return "Błędne określenie struktury konta."_cp;
  }
  return {};
}

// Compares the months of the first and last live records in an order that starts with the month:
// "03", "03", "04" gives true, "03" alone false. A missing file or a table without live records
// gives false; one that exists but cannot be opened gives true, so it is not taken for a single
// month.
bool twoMonthsHeld() {
  data::SavedArea caller = data::SAREA();
  const bool wasOpen = xbase::workspace().find("OBRMC") != nullptr;
  os::ScopeGuard back([&] {
    if (!wasOpen) data::TAVOCLOSE(133);
    data::RAREA(caller);
  });
  if (!wasOpen) {
    if (!data::dataFileExists(data::SETARCH("01_BA1") + "OBRMC.DBF")) return false;
    if (!data::OPENOM()) return true;
  }
  xbase::Area* m = xbase::workspace().find("OBRMC");
  if (!m) return true;
  const int order = m->order();
  const uint32_t at = m->recno();
  // Destroyed before the first guard, so order and record are put back while the table is still
  // open.
  os::ScopeGuard place([&] {
    m->setOrder(order);
    m->goTo(at);
  });
  m->setOrder(2);  // MM + NRDOW + ...
  m->goTop();
  while (!m->eof() && m->deleted()) m->skip();
  if (m->eof()) return false;
  const std::string first = m->get("MM").text();
  m->goBottom();
  while (!m->bof() && m->deleted()) m->skip(-1);
  return !m->bof() && m->get("MM").text() != first;
}

// Drops empty groups and the blanks around the rest: "501/ / 502" becomes "501/502", padded to 36
// characters.
std::string closeUpHeading(const std::string& heading) {
  std::string out;
  for (const std::string& g : ui::splitLines(heading, '/')) {
    std::string t = text::trim(g);
    if (t.empty()) continue;
    if (!out.empty()) out += "/";
    out += t;
  }
  return text::padRight(out, 36);
}

std::string headingRefusal(const std::string& heading) {
  int n = 0;
  for (const std::string& g : ui::splitLines(heading, '/')) {
    std::string t = text::trim(g);
    if (t.empty()) continue;
    // Empty groups are not counted, so the position in the message is the one the group has after
    // closeUpHeading: in "501//502" account 502 is position 2.
    ++n;
    if (!data::KONTOKOSZT(t))
      return "Błąd w koncie "_cp + t + " (pozycja " + std::to_string(n) +
             " ).;Konto powinno być zdefiniowane jako kosztowe."_cp;
  }
  return {};
}

std::string amountPictureRefusal(const std::string& typed) {
  const std::string picture = text::trim(typed);
  const std::size_t point = picture.find('.');
  // The text from the first point on must be exactly ".99", which also refuses a second point, and
  // something must stand before it.
  bool usable = point != std::string::npos && picture.substr(point) == ".99" && point > 0;
  int places = 0, group = 0;
  // For "99,999,999,999.99" the first comma finds group 2 and places 2, the later ones group 3,
  // and the loop ends with 11 places. In "9,99,999.99" the second comma finds group 2 but places
  // 3, and the picture is refused.
  for (std::size_t i = 0; usable && i < point; ++i) {
    if (picture[i] == '9') {
      ++places;
      ++group;
    } else if (picture[i] == ',') {
      // A comma stands after the first one to three places and then after
      // every three.
      usable = group >= 1 && group <= 3 && (group == 3 || places == group);
      group = 0;
    } else {
      usable = false;
    }
  }
  // Places equal to the last group means no comma stood, and the run may then have any length;
  // otherwise the last group must be three.
  if (usable && places != group) usable = group == 3;
  if (usable && places >= 11) return {};
  return "Błędny format kwoty.;Format musi mieć co najmniej 11 cyfr 9 przed kropką (przecinki co trzy cyfry);"_cp
         "i dwie cyfry 9 po kropce, np. 99,999,999,999.99"_cp;
}

// ---------------------------------------------------------------------------
// The printout.

std::string displayText(const Parameters& p, int n) {
  // An empty text makes parameterLines leave the slot out. Slots 3 to 6 and 8 to 11 end that way,
  // since 2 and 7 print their whole group.
  switch (n) {
    case 1: return std::to_string(p.number(1));
    case 2: {
      // The account's form: X for each character, its parts joined by "-" (an
      // end equal to the one before adds no part).
      std::string s(std::size_t(std::max(p.number(2), 0)), 'X');
      // Ends 3, 5, 10, 10, 10 give "XXX-XX-XXXXX"; the differences of 0 are skipped.
      for (int i = 3; i <= 6; ++i)
        if (int length = p.number(i) - p.number(i - 1); length > 0) s += "-" + std::string(std::size_t(length), 'X');
      return s;
    }
    case 7: {
      std::string s;
      for (int i = 7; i <= 11; ++i) s += eval::strNumber(double(p.number(i)), 3, 0);
      return text::trim(s);
    }
    case 12: {
      std::string mc = text::trim(p.text(12));
      // "202401" becomes "2024/01"; a text shorter than 6 characters is printed as it stands.
      return mc.size() >= 6 ? mc.substr(0, 4) + "/" + mc.substr(4, 2) : mc;
    }
    case 13: return data::MCPRAWD(Value(p.text(13)), true);
    case 17: return p.flag(17) ? "Globalne w ramach konta" : "W ramach konta i identyfikatora";
    case 18: return p.flag(18) ? "Możliwość wprowadzania zmian"_cp : "Tylko przeglądanie"_cp;
    case 19: return p.flag(19) ? "Wg dat księgowania"_cp : "Wg dat dowodów"_cp;
    case 20: return text::trim(p.text(20)) == "R" ? "Numeracja roczna" : "Numeracja miesięczna"_cp;
    case 38: return p.flag(38) ? "Treść w linii bieżącej"_cp : "Faktura i data w linii bieżącej"_cp;
    case 40:
    case 41:
    case 42: return {};
    case 43: return text::trim(p.text(43));
    case 51: {
      std::string c = text::trim(p.text(51));
      return c == "B" ? "Bilansowe" : c == "P" ? "Pozabilansowe" : "Wszystkie";
    }
    case 60: return text::trim(p.text(60)) == "O" ? "Data operacji" : "Data księgowania"_cp;
    default: break;
  }
  if (n >= 52 && n <= 59) return text::rtrim(p.text(n));
  if (logicalSlot(n)) return p.flag(n) ? "Tak" : "Nie";
  return {};
}

std::vector<std::string> parameterLines(const Parameters& p) {
  // A line has at most 47 + 1 + 35 = 83 characters; longer labels and values are cut, which keeps
  // the "|" in one column.
  auto line = [](const std::string& label, const std::string& value) {
    return text::padRight(label.substr(0, std::min<std::size_t>(label.size(), 47)), 47) + "|" +
           value.substr(0, std::min<std::size_t>(value.size(), 35));
  };
  std::vector<std::string> lines;
  auto section = [&](const std::string& title) {
    lines.emplace_back();
    lines.push_back(line(title, "**************"));
    lines.emplace_back();
  };
  for (int n = 1; n <= Parameters::kSlots; ++n) {
    // The section titles are tied to slot numbers and come before the slot's text is looked at, so
    // a title is printed even when its first slot gives no line.
    if (n == 1) section("************** OGÓLNE PARAMETRY PRZETWARZANIA"_cp);
    if (n == 30) section("************** PARAMETRY DOWODÓW PK"_cp);
    if (n == 43) section("************** PARAMETRY WYDRUKÓW"_cp);
    std::string d = displayText(p, n);
    if (!d.empty()) lines.push_back(line(p.slots[std::size_t(n)].label, d));
  }
  return lines;
}

}  // namespace zux::booking
