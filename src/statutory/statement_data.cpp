/*
 * Describes the three kinds of financial statement, with their sections and built-in rows, and
 * moves their entries between the table open as SFIN and a map in memory. openStatementTable has
 * to succeed first, because reading, storing and deleting find the table by that alias and
 * otherwise return nothing or false. An entry is identified by its section number together with
 * its trimmed key, both in the map and in the table. Each operation on the table restores the
 * caller's area, order and record when it ends.
 */
#include "statutory/statement_data.hpp"

#include <cstdio>
#include <cstdlib>

#include "data/areas.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"

namespace zux::statutory {

using eval::Value;
using namespace zux::literals;

namespace {

// The table's indexes: 1 on NAZWA, 2 on DZIAL+NR.
constexpr int kByKey = 1;

// Sections and templates run in parallel, so a section added to one list needs its place in the
// other, and the first two have no template. The closing number is the 1-based section of the
// income tax information: four common sections plus three make it 7 for JMA, plus four make it 8
// for JIN, and 0 stands for JMI, which has none.
const std::vector<StatementKind>& kinds() {
  static const std::vector<StatementKind> all = [] {
    const std::vector<std::string> common = {"Dane firmy", "Wprowadzenie", "Bilans - Aktywa", "Bilans - Pasywa"};
    auto with = [&common](std::vector<std::string> more) {
      std::vector<std::string> s = common;
      s.insert(s.end(), more.begin(), more.end());
      return s;
    };
    const std::string tax = "Informacja dod. dotycząca pod. dochodowego"_cp;
    return std::vector<StatementKind>{
        {kMicroTable, "JMI", "Sprawozdanie Finansowe Jedn. Mikro",
         with({"Rachunek Zysków i Strat"_cp}),
         {"", "", "BilansMi.csv", "BilansMi.csv", "RZiSMi.csv"}, 0},
        {kSmallTable, "JMA", "Sprawozdanie Finansowe Jedn. Małej"_cp,
         with({"Rachunek Zysków i Strat - w. kalkulacyjna"_cp, "Rachunek Zysków i Strat - w. porównawcza"_cp, tax}),
         {"", "", "BilansMa.csv", "BilansMa.csv", "RZiS_kalkMa.csv", "RZiS_porMa.csv", "IDDPDEXT.csv"}, 7},
        {kOtherTable, "JIN", "Sprawozdanie Finansowe Jedn. Innej",
         with({"Rachunek Zysków i Strat - w. kalkulacyjna"_cp, "Rachunek Zysków i Strat - w. porównawcza"_cp,
               "Zestawienie Zmian w Kapitale Własnym"_cp, tax}),
         {"", "", "Bilans.csv", "Bilans.csv", "RZiS_kalk.csv", "RZiS_por.csv", "ZZwK.csv", "IDDPDEXT.csv"}, 8},
    };
  }();
  return all;
}

std::string trimmed(xbase::Area& a, int pos) { return pos ? text::trim(a.get(pos).text()) : std::string(); }

// Padding on the left makes the text sort as the number does: 3 becomes ` 3` and comes before
// `12`, where a bare `3` would follow it. The index on DZIAL+NR depends on this.
std::string sectionText(int section) {
  char b[8];
  std::snprintf(b, sizeof b, "%2d", section);
  return b;
}

std::string rowText(int nr) {
  char b[8];
  std::snprintf(b, sizeof b, "%3d", nr);
  return b;
}

xbase::Area* statementArea() { return xbase::workspace().find("SFIN"); }

// The record of the section and key in the area, found through the key's
// index; 0 when there is none.
uint32_t recordOf(xbase::Area& a, int section, const std::string& key) {
  // The index knows only the key, and several sections may use the same one, so the walk goes
  // through the neighbouring records with that key until the section fits. The first record with
  // another key ends it.
  a.setOrder(kByKey);
  const int nazwa = a.fieldPos("NAZWA"), dzial = a.fieldPos("DZIAL");
  for (a.seek(Value(key)); !a.eof() && text::trim(a.raw(nazwa)) == key; a.skip())
    if (std::atoi(std::string(a.raw(dzial)).c_str()) == section) return a.recno();
  return 0;
}

// The area SFIN made current while the guard lives, its order and record kept.
class Current {
 public:
  // Selecting the area is needed because data::LOCKFILE, ADDREC and REMOVEREC are called without
  // naming one. The caller's area number is taken before the selection changes it.
  explicit Current(xbase::Area& a)
      : ws_(xbase::workspace()), caller_(ws_.current()), order_(a.order()), recno_(a.recno()), a_(a) {
    ws_.select(a.number());
  }
  ~Current() {
    a_.setOrder(order_);
    a_.goTo(recno_);
    ws_.select(caller_);
  }
  Current(const Current&) = delete;
  Current& operator=(const Current&) = delete;

 private:
  // Must stay declared before caller_, which is initialised from it; members are initialised in
  // the order of their declaration.
  xbase::Workspace& ws_;
  int caller_, order_;
  uint32_t recno_;
  xbase::Area& a_;
};

}  // namespace

// Sections count from 1, so section 1 is element 0; a number outside the list gives an empty name.
std::string StatementKind::sectionName(int section) const {
  return section >= 1 && section <= int(sections.size()) ? sections[std::size_t(section - 1)] : std::string();
}

std::string StatementKind::templateFile(int section) const {
  return section >= 1 && section <= int(templates.size()) ? templates[std::size_t(section - 1)] : std::string();
}

const StatementKind* statementKind(int table) {
  for (const StatementKind& k : kinds())
    if (k.table == table) return &k;
  return nullptr;
}

const std::vector<BuiltInRow>& companyRows() {
  static const std::vector<BuiltInRow> rows = {
      {'M', "NazwaFirmy", "NazwaFirmy"},   {'M', "Województwo"_cp, "Wojewodztwo"},
      {'M', "Powiat", "Powiat"},           {'M', "Gmina", "Gmina"},
      {'M', "Miejscowość"_cp, "Miejscowosc"}, {'M', "KodKraju", "KodKraju"},
      {'M', "Ulica", "Ulica"},             {'M', "NrDomu", "NrDomu"},
      {'M', "NrLokalu", "NrLokalu"},       {'M', "KodPocztowy", "KodPocztowy"},
      {'M', "Poczta", "Poczta"},           {'M', "NIP", "NIP"},
      {'M', "KRS", "KRS"},                 {'M', "Kody PKD", "KodPKD"},
  };
  return rows;
}

const std::vector<BuiltInRow>& introductionRows(const StatementKind& kind) {
  static const std::vector<BuiltInRow> other = {
      {'*', "Wskazanie okresu objętego sprawozdaniem finansowym"_cp, ""},
      {'D', "Data od: ", "DataOd"},
      {'D', "Data do: ", "DataDo"},
      {'*', "Wskazanie, że sprawozdanie finansowe zawiera dane łączne "_cp, ""},
      {'L', "Sprawozdanie finansowe zawiera dane łączne "_cp, "P_4"},
      {'*', "Założenie kontynuacji działalnności "_cp, ""},
      {'L', "Założenie kontynuowania działalności gospodarczej "_cp, "P_5A"},
      {'L', "Istnieją okoliczności wskazujące na zagrożenie kontynuowania "_cp, "P_5B"},
      {'M', "Opis okoliczności wskazujących na zagrożenie kontynuowania działalności "_cp, "P_5C"},
      {'*', "Informacja czy sprawozdanie finansowe jest sporządzone po połączeniu spółek"_cp, ""},
      {'L', "Sprawozdanie finansowe sporządzone po połączeniu spółek "_cp, "P_6A"},
      {'M', "Metoda rozliczenia połączenia "_cp, "P_6B"},
      {'*', "Zasady (polityka) rachunkowości "_cp, ""},
      {'M', "Zasady rachunkowości"_cp, "P_7A"},
      {'M', "Metody wyceny", "P_7B"},
      {'M', "Ustalenie wyniku", "P_7C"},
      {'M', "Sposób sporządz."_cp, "P_7D"},
      {'*', "Wstęp "_cp, ""},
      {'D', "      Za okres od: ", "OkresOd"},
      {'D', "               do: ", "OkresDo"},
      {'D', "Data sporządzenia: "_cp, "DataSporzadzenia"},
      {'*', "Dane identyfikujące "_cp, ""},
      {'L', "KRS: ", "KRS"},
      {'L', "NIP: ", "NIP"},
      {'*', "Dodatkowe informacje i objaśnienia "_cp, ""},
      {'M', "Dodatkowe informacje i objaśnienia"_cp, "DodatkoweInformacje"},
  };
  static const std::vector<BuiltInRow> smaller = [] {
    std::vector<BuiltInRow> rows = other;
    // Rows 3 and 4 are replaced by position: the heading and the P_4 row about joint data give way
    // to those about simplifications. Inserting or removing a row ahead of them in `other` means
    // changing these indexes too.
    rows[3] = {'*', "Wskazanie zastosowanych uproszczeń "_cp, ""};
    rows[4] = {'M', "Zastosowane uproszczenia"_cp, "P_4"};
    return rows;
  }();
  return kind.other() ? other : smaller;
}

const Entry* findEntry(const Entries& entries, int section, const std::string& key) {
  auto it = entries.find({section, key});
  return it == entries.end() ? nullptr : &it->second;
}

bool holdsSection(const Entries& entries, int section) {
  // The empty string sorts before every other key, so this lands on the section's first entry or,
  // if it has none, on a later section. With entries only in 2 and 4, asking for 3 finds one of 4
  // and the answer is false.
  auto it = entries.lower_bound({section, std::string()});
  return it != entries.end() && it->first.first == section;
}

// An unknown table number is refused before any attempt to open it.
bool openStatementTable(int table) { return statementKind(table) && data::TAVOOPEN(table, "SFIN", "AP"); }

Entries readEntries() {
  Entries out;
  xbase::Area* a = statementArea();
  if (!a) return out;
  Current current(*a);
  const int dzial = a->fieldPos("DZIAL"), nr = a->fieldPos("NR"), nazwa = a->fieldPos("NAZWA"),
            kwotaa = a->fieldPos("KWOTAA"), kwotab = a->fieldPos("KWOTAB"), data = a->fieldPos("DATA"),
            log = a->fieldPos("LOG"), opis = a->fieldPos("OPIS");
  // Order 0 reads the records in their physical order, without an index.
  a->setOrder(0);
  xbase::Area::Scan scan(*a);
  for (a->goTop(); !a->eof(); a->skip()) {
    Entry e;
    e.section = std::atoi(std::string(a->raw(dzial)).c_str());
    e.nr = std::atoi(std::string(a->raw(nr)).c_str());
    e.key = text::trim(a->raw(nazwa));
    e.a = a->money(kwotaa);
    e.b = a->money(kwotab);
    const Value d = a->get(data);
    if (d.isDate()) e.date = d.date();
    e.flag = a->get(log).logical();
    e.text = trimmed(*a, opis);
    // Of two records of one section and key (written by another program) the
    // first counts, as the look-up of a save finds it.
    out.emplace(EntryKey{e.section, e.key}, std::move(e));
  }
  return out;
}

// Updates the record of each entry or adds one where none exists. Records whose entries are not in
// the list stay untouched, so dropping entries takes deleteSection.
bool storeEntries(const std::vector<Entry>& entries) {
  xbase::Area* a = statementArea();
  if (!a) return false;
  Current current(*a);
  // The lock comes before the first look-up, so no other program can add the same key between the
  // search and the append.
  if (!data::LOCKFILE(true)) return false;
  // Declared after `current`, so the lock is released before the caller's position is restored,
  // and on the early returns as well.
  os::ScopeGuard unlock([a] { a->unlock(0); });
  for (const Entry& e : entries) {
    const uint32_t at = recordOf(*a, e.section, e.key);
    if (at) a->goTo(at);
    else if (!data::ADDREC(false, true)) return false;
    a->put("DZIAL", Value(sectionText(e.section)));
    a->put("NR", Value(rowText(e.nr)));
    a->put("NAZWA", Value(e.key));
    a->put("KWOTAA", Value(e.a.number(), -1, 2));
    a->put("KWOTAB", Value(e.b.number(), -1, 2));
    a->put("DATA", Value(e.date));
    a->put("LOG", Value(e.flag));
    // A memo text changed goes to new blocks: one that stays is not written again.
    if (!at || trimmed(*a, a->fieldPos("OPIS")) != e.text) a->put("OPIS", Value(e.text));
  }
  // The commit happens while the file is still locked, since the guard unlocks only on return.
  a->commit();
  return true;
}

bool deleteSection(int section) {
  xbase::Area* a = statementArea();
  if (!a) return false;
  Current current(*a);
  if (!data::LOCKFILE(true)) return false;
  os::ScopeGuard unlock([a] { a->unlock(0); });
  // Record numbers are collected first and removed afterwards, so that a removal cannot disturb
  // the scan. A section without records still gives true.
  std::vector<uint32_t> records;
  const int dzial = a->fieldPos("DZIAL");
  a->setOrder(0);
  for (a->goTop(); !a->eof(); a->skip())
    if (std::atoi(std::string(a->raw(dzial)).c_str()) == section) records.push_back(a->recno());
  for (uint32_t r : records) {
    a->goTo(r);
    if (!data::REMOVEREC(false, false, true)) return false;
  }
  a->commit();
  return true;
}

}  // namespace zux::statutory
