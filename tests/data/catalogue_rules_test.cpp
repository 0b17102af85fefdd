// What holds for every built-in catalogue entry and every entry of the suite's
// providers: numbers and aliases that do not collide, table and index files
// named once, fields within the DBF limits, index keys and conditions that
// compile as stored texts (restricted mode) and evaluate over the entry's
// fields, fill rules that give their field's type, and the positional form that
// gives the entry back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "catalogue/functions.hpp"
#include "catalogue/providers.hpp"
#include "data/catalogue.hpp"
#include "data/functions.hpp"
#include "finance_cases.hpp"
#include "platform/eval/eval.hpp"
#include "platform/xbase/area.hpp"

namespace zux::data {
namespace {

using eval::Value;

struct Known {
  int number;
  const char* source;  // "system", "finance" or the suite provider's name
  CatalogueEntry entry;
  bool suite() const { return source[0] == 'T'; }
};

// The suite's providers, each asked for every number (the invoicing and
// contracts providers as with the OPUM switch on).
struct SuiteProvider {
  const char* name;
  std::optional<CatalogueEntry> (*fn)(int, const LookupNames&);
};
const SuiteProvider kSuiteProviders[] = {
    {"TA_CENNIK", catalogue::TA_CENNIK},   {"TA_FAKTURY", catalogue::TA_FAKTURY}, {"TA_KLIENCI", catalogue::TA_KLIENCI},
    {"TA_KOREKTY", catalogue::TA_KOREKTY}, {"TA_UMOWY", catalogue::TA_UMOWY},     {"TA_ZAPLATY", catalogue::TA_ZAPLATY},
};

std::vector<Known> builtInEntries() {
  LookupNames names;
  names.nazwadbf = "BILANS";
  names.azb = "AMORT";
  std::vector<Known> out;
  for (int n = 0; n < 1000; ++n) {
    if (auto e = systemEntry(n)) out.push_back({n, "system", *e});
    if (auto e = financeEntry(n, names)) out.push_back({n, "finance", *e});
    for (const SuiteProvider& p : kSuiteProviders)
      if (auto e = p.fn(n, names)) out.push_back({n, p.name, *e});
  }
  return out;
}

// Numbers two providers may both know: the invoicing and contracts providers
// answer only while OPUM is on, the fixed-asset provider while it is off.
bool mayShareNumber(const std::vector<const Known*>& list) {
  if (list.size() != 2) return false;
  std::set<std::string> sources = {list[0]->source, list[1]->source};
  return sources.count("TA_ST") && (sources.count("TA_FAKTURY") || sources.count("TA_UMOWY"));
}

std::string upperText(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The xBase name rule: a letter, then letters, digits and underscores, at most ten.
bool isDbfName(const std::string& s) {
  if (s.empty() || s.size() > 10 || !std::isupper(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_';
  });
}

// Aliases two entries of different tables share: alternative tables of one role,
// never open together.
const std::map<std::string, std::set<int>> kSharedAliases = {
    {"DOWOD", {123, 124}},   // the opening-balance or the booking documents' headers
    {"PACZKA", {129, 135}},  // the opening-balance or the booking package's lines
    // The suite's modules: sales or purchases, one kind of document or another.
    {"FA", {36, 40}},
    {"FP", {37, 41}},
    {"FAW", {229, 249, 100}},
    {"FAWP", {230, 250, 101}},
    {"FAZ", {227, 228}},
    {"FZF", {232, 233}},
    {"OPAK", {242, 243}},
    {"OPZW", {110, 111, 112, 224}},
    {"KF", {44, 46}},
    {"KP", {45, 47}},
    {"UMOWY", {38, 42}},
    {"UMOWYP", {39, 43}},
    {"UMOWYN", {211, 212}},
    {"POL", {173, 174}},
};

// Fields the keys of some entries use that neither the minimum field list nor a
// creation routine of this program gives, as the tables' descriptions have them
// (the widths of the suite's SCHEMAT and TYPYZB are not described: any text).
const std::map<int, std::string> kDescribedFields = {
    {5, "TYP_ZB C10|NAZWA_POLA C10"},
    {6, "SYSTEM C10|TYP_ZB C10|NAZWA_ZB C10|ZM_DIR C10"},
    {136, "TYPE C5|NAME C40"},
    {140, "MNEMONIK C8|STRONA N3|WIERSZ N3|KOLUMNA N3"},
    {144, "NR N3"},
};

// The same for the suite's entries: most of their templates hold only the
// columns a module added later, so their keys and fill rules name columns the
// templates lack. Each gets a type (a date under DTOS, a number under STR or
// in arithmetic, a logical where it stands as a condition, text otherwise).
const std::map<int, std::string> kSuiteFields = {
    // price list
    {170, "SWW C10|NAZWA C40|CENNIK C5|CENNIKPOZ C5"},
    {172, "GRUPA C10"},
    // customers
    {33, "KLIENT C15"},
    {63, "KLRODZAJ C1|NAZWA C30"},
    {34, "KLIENT C15|DATA D8|CZAS C8"},
    {35, "KLIENT C15|DATA D8"},
    {302, "KLIENT C15|DATA D8|AKTYWNY L1"},
    {303, "KLIENT C15|DATA D8|CZAS C8"},
    {305, "KLIENT C15|DATA D8|CZAS C8"},
    {50, "BRANZA C10"},
    {51, "KLIENT C15|SWW C10"},
    {216, "KLIENT C15|INDEKS C10"},
    {28, "KLIENT C15|INDEKS C10|CENA C1|RABAT N6.2"},
    {238, "SYMBOL C10|DATA_OD D8|DATA_DO D8"},
    {239, "SYMBOL C10|BRANZA C10|KLIENT C15|DATA_DO D8"},
    {240, "SYMBOL C10|RODZT C10|INDEKS C10"},
    {214, "KOD C5"},
    {29, "KLIENT C15|FORMAZAP C3"},
    {55, "KLIENT C15|DATA D8|FAKTURA C10|UMOWA C10"},
    {17, "KLIENT C15|NAZWISKO C30"},
    {19, "TEAM C10|NR_UZYTK C2"},
    {225, "KODKRAJU C2"},
    {244, "KOD_POCZ C6|MIASTO C25"},
    // payments and cash
    {60, "KIERUNEK C1|FAKTURA C10|DATAZAP D8|KASA C3"},
    {59, "DATAODS D8|UST_BUDZ C1"},
    {61, "KLIENT C15|KIERUNEK C1|FAKTURA C10|RODZOBR C2|DATADOK D8"},
    {65, "DOKID C5|KLIENT C15|DATA D8|WARTOSC N17.2|ROZLICZONE N17.2|IDENT C6|RAPORTLP N5|RODZAJ C2|"
         "DOKUMENT C10|DOFIFO N17.2"},
    {68, "CZYWPLATA L1|RODZOP C2|CZYBANK L1"},
    {69, "RODZDEKR C2|DATA_DOW D8|NRDOW C10|NR_POZ N6|KOL_POZ N4|FIFO N12"},
    {255, "WYPLID C5|WPLID C5"},
    // invoicing
    {36, "FAKTURA C10|DATAFAK D8|KLIENT C15|UMOWA C10|AKCW_DD C10|ODBIORCA C15|DATAFIS D8|OSTKOR C10|IDENT C10"},
    {37, "FAKTURA C10|POZYCJA C5|INDEKS C10|KLIENT C15|DATAFAK D8|UMOWA C10|W_POB N17.2|WARTOSC N17.2"},
    {103, "FAKTURA C10|DATAFAK D8|KLIENT C15|DATAFIS D8|OSTKOR C10|IDENT C10|UMOWA C10"},
    {104, "FAKTURA C10|POZYCJA C5|INDEKS C10|KLIENT C15|DATAFAK D8|UMOWA C10|W_POB N17.2|WARTOSC N17.2"},
    {40, "DOSTAWA C10|DATAZAK D8|KLIENT C15|NRFAKTURY C10|AKCW_DD C10|W_FUN N17.2|OSTKOR C10|IDENT C10|"
         "NRZAMOW C15|DATAZAM D8"},
    {41, "DOSTAWA C10|POZYCJA C5|SWW C10|KLIENT C15|DATAZAK D8|UMOWA C10|W_FUN N17.2|WARTOSC N17.2|"
         "W_POB N17.2|ODLVAT N17.2"},
    {229, "FAKTURA C10|DATAFAK D8|KLIENT C15|DATAVAT D8"},
    {249, "FAKTURA C10|DATAFAK D8|KLIENT C15|DATAVAT D8"},
    {100, "FAKTURA C10|DATAFAK D8|KLIENT C15|DATAVAT D8"},
    {230, "FAKTURA C10|DOSTAWA C10|POZYCJA C5"},
    {250, "FAKTURA C10|DOSTAWA C10|POZYCJA C5"},
    {101, "FAKTURA C10|DOSTAWA C10|POZYCJA C5"},
    {62, "KIERUNEK C1|KOD C5|TEAM C10"},
    {213, "TYP C2|KOD C5"},
    {217, "IDENT C10|DOSTAWA C10"},
    {218, "IDENT C10|DOSTAWA C10|POZYCJA C5"},
    {219, "IDENT C10|DOSTAWA C10"},
    {242, "KLIENT C15|INDEKS C10"},
    {243, "KLIENT C15|INDEKS C10"},
    {110, "KLIENT C15|DATAOP D8|FAKTURA C10|DOKROZ C10|INDEKS C10|ILOSC N12.3|ILOSCR N12.3"},
    {111, "KLIENT C15|DATAOP D8|FAKTURA C10|DOKROZ C10|INDEKS C10|ILOSC N12.3|ILOSCR N12.3"},
    {112, "KLIENT C15|DATAOP D8|DOKROZ C10|INDEKS C10|ILOSC N12.3|ILOSCR N12.3"},
    {224, "KLIENT C15|DATAOP D8|DOKROZ C10|INDEKS C10"},
    {227, "FAZALICZ C10|DATAZAL D8|KLIENT C15|UMOWA C10|DATAFIS D8"},
    {228, "FAZALICZ C10|DATAZAL D8|KLIENT C15|UMOWA C10"},
    {232, "FAZALICZ C10|DATAROZ D8|ROZLICZ C10|FAKTURA C10"},
    {233, "FAZALICZ C10|DATAROZ D8|ROZLICZ C10|FAKTURA C10"},
    // corrections
    {46, "FAKTURA C10|DATAFAK D8|KLIENT C15|DOKREL C10|WARTOSC N17.2|SWARTOSC N17.2|NWARTOSC N17.2|DATASP D8|"
         "FISKUS L1|OSTKOR C10|IDENT C10"},
    {47, "FAKTURA C10|DOKREL C10|POZYCJA C5|INDEKS C10|DATAFAK D8|CENAJ N17.2|NCENAJ N17.2|SCENAJ N17.2|"
         "RODZAJ C2|OPISPOZ C50|K_POB C2|POB N17.2|WARTOSC N17.2|SWARTOSC N17.2|NWARTOSC N17.2|JEDN C6|"
         "PRZEL_JM N10.4|W_POB N17.2|NW_POB N17.2"},
    {44, "DOSTAWA C10|DATAZAK D8|KLIENT C15|DOKREL C10|WARTOSC N17.2|SWARTOSC N17.2|NWARTOSC N17.2|OSTKOR C10|"
         "IDENT C10"},
    {45, "DOSTAWA C10|DOKREL C10|POZYCJA C5|SWW C10|DATAZAK D8|CENAJ N17.2|NCENAJ N17.2|SCENAJ N17.2|CEL C2|"
         "K_POB C2|POB N17.2|OPISPOZ C50|WARTOSC N17.2|SWARTOSC N17.2|NWARTOSC N17.2|JEDN C6|PRZEL_JM N10.4|"
         "W_POB N17.2|NW_POB N17.2"},
    {210, "FAKTURA C10|DATAFAK D8|KLIENT C15|DOKREL C10"},
    // contracts
    {38, "UMOWA C10|KLIENT C15|DATAUM D8|ZREALIZ C1"},
    {91, "UMOWA C10|KLIENT C15|DATAUM D8|ZREALIZ C1"},
    {94, "UMOWA C10|KLIENT C15|DATAUM D8|ZREALIZ C1"},
    {42, "UMOWA C10|KLIENT C15|DATAUM D8|ZREALIZ C1"},
    {39, "UMOWA C10|POZYCJA C5|INDEKS C10|WYSTWG C10|JEDN C6|NRDOK C10"},
    {92, "UMOWA C10|POZYCJA C5|INDEKS C10|WYSTWG C10|JEDN C6|NRDOK C10"},
    {95, "UMOWA C10|POZYCJA C5|INDEKS C10|WYSTWG C10|JEDN C6|NRDOK C10"},
    {43, "UMOWA C10|POZYCJA C5|INDEKS C10|WYSTWG C10|JEDN C6|NRDOK C10"},
    {14, "UMOWATYP C1|UMOWA C10|INDEKS C10|NRDOK C10|ILOSC N12.3"},
};

// The functions of parts not in this program that suite fill rules call: such a
// fill may fail, and then only for want of its function.
const char* const kPendingFillFunctions[] = {"SEEKACCOUNT", "KONWERTID", "KURS_KURS", "SETRKKURS"};

struct Field {
  char type;
  int width;
  int decimals;
};

// "NAME C10|NR N3.1"
void addDescribed(std::map<std::string, Field>& fields, const std::string& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('|', at);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(at, end - at);
    std::size_t sp = item.find(' ');
    Field f{item[sp + 1], std::atoi(item.c_str() + sp + 2), 0};
    if (auto dot = item.find('.'); dot != std::string::npos) f.decimals = std::atoi(item.c_str() + dot + 1);
    fields.emplace(item.substr(0, sp), f);
    at = end + 1;
  }
}

// The entry's fields: its minimum field list, the structure its creation routine
// makes, and what the table's description adds.
std::map<std::string, Field> fieldsOf(const Known& k) {
  std::map<std::string, Field> fields;
  for (const auto& f : k.entry.fields) {
    int width = f.width.named() ? 10 : f.width.value;
    fields.emplace(upperText(f.name), Field{f.type, width, f.decimals.named() ? 0 : f.decimals.value});
  }
  if (std::string(k.source) == "finance") {
    for (const auto& c : test::cases()) {
      if (c.number != k.number || !c.build) continue;
      for (const auto& f : c.build(test::sampleWidths())) fields.emplace(f.name, Field{f.type, f.width, f.decimals});
    }
  }
  const auto& described = k.suite() ? kSuiteFields : kDescribedFields;
  if (auto d = described.find(k.number); d != described.end()) addDescribed(fields, d->second);
  return fields;
}

Value blank(const Field& f) {
  switch (f.type) {
    case 'N':
      return Value(0.0, f.width, f.decimals);
    case 'D':
      return Value(eval::Date{});
    case 'L':
      return Value(false);
    case 'M':
      return Value(std::string());
    default:
      return Value(std::string(static_cast<std::size_t>(std::max(f.width, 1)), ' '));
  }
}

// One blank record of the entry's fields in area 1, answered to expressions.
class BlankRecord : public eval::DataProvider {
 public:
  // The fields, under the entry's alias (fill rules name the table by it).
  void load(const std::map<std::string, Field>& fields, const std::string& alias = {}) {
    alias_ = upperText(alias);
    names_.clear();
    values_.clear();
    for (const auto& [name, f] : fields) {
      names_.push_back(name);
      values_.push_back(blank(f));
    }
    ++stamp_;
  }
  int currentArea() override { return 1; }
  void selectArea(int) override {}
  int areaOf(std::string_view alias) override {
    return !alias_.empty() && upperText(std::string(alias)) == alias_ ? 1 : 0;
  }
  int fieldPos(int area, std::string_view name) override {
    if (area != 1) return 0;
    auto it = std::find(names_.begin(), names_.end(), upperText(std::string(name)));
    return it == names_.end() ? 0 : static_cast<int>(it - names_.begin()) + 1;
  }
  Value fieldGet(int, int pos) override { return values_[static_cast<std::size_t>(pos - 1)]; }
  void fieldPut(int, int pos, const Value& v) override { values_[static_cast<std::size_t>(pos - 1)] = v; }
  uint64_t layoutStamp(int) override { return stamp_; }

 private:
  std::string alias_;
  std::vector<std::string> names_;
  std::vector<Value> values_;
  uint64_t stamp_ = 1;
};

class CatalogueRules : public ::testing::Test {
 protected:
  void SetUp() override {
    registerDataFunctions();  // SSS and the fill rules' functions
    catalogue::registerCatalogueFunctions();
    xbase::bindEvaluator();  // the table functions (FIELDPOS) fill rules call
    previous_ = eval::dataProvider();
    eval::setDataProvider(&record_);
  }
  void TearDown() override { eval::setDataProvider(previous_); }

  // The value of a text over the blank record, or the error's description.
  std::optional<Value> evaluate(const std::string& text, eval::Mode mode, std::string* error) {
    eval::CompileOptions opt;
    opt.mode = mode;
    try {
      return eval::compile(text, opt)->eval();
    } catch (const eval::RuntimeError& e) {
      *error = e.what();
      return std::nullopt;
    }
  }

  BlankRecord record_;
  eval::DataProvider* previous_ = nullptr;
  std::vector<Known> entries_ = builtInEntries();
};

TEST_F(CatalogueRules, BothSourcesAreSeen) {
  // A guard against a look-up that silently answers nothing.
  for (const char* source : {"system", "finance"}) {
    auto n = std::count_if(entries_.begin(), entries_.end(), [&](const Known& k) { return k.source == std::string(source); });
    EXPECT_GT(n, 20) << source;
  }
}

TEST_F(CatalogueRules, EverySuiteProviderIsSeen) {
  for (const SuiteProvider& p : kSuiteProviders) {
    auto n = std::count_if(entries_.begin(), entries_.end(), [&](const Known& k) { return k.source == std::string(p.name); });
    EXPECT_GT(n, 3) << p.name;
  }
}

TEST_F(CatalogueRules, NumbersAndAliases) {
  std::map<int, std::vector<const Known*>> byNumber;
  std::map<std::string, std::vector<const Known*>> byAlias;
  for (const auto& k : entries_) {
    byNumber[k.number].push_back(&k);
    byAlias[k.entry.alias].push_back(&k);
  }
  for (const auto& k : entries_) {
    SCOPED_TRACE(std::string(k.source) + " entry " + std::to_string(k.number));
    // The first source that knows a number wins: a number in both is a dead entry.
    if (!mayShareNumber(byNumber[k.number])) {
      EXPECT_EQ(byNumber[k.number].size(), 1u);
    }
    EXPECT_TRUE(isDbfName(k.entry.alias)) << k.entry.alias;
    // An entry opened in another number's area is that number's table.
    if (k.entry.number != k.number) {
      ASSERT_EQ(byNumber.count(k.entry.number), 1u) << "work area " << k.entry.number;
      const CatalogueEntry& owner = byNumber[k.entry.number].front()->entry;
      EXPECT_EQ(owner.dbf, k.entry.dbf);
      EXPECT_EQ(owner.alias, k.entry.alias);
    }
  }
  for (const auto& [alias, list] : byAlias) {
    std::set<std::string> tables;
    std::set<int> numbers;
    for (const Known* k : list) {
      tables.insert(upperText(k->entry.dbf));
      numbers.insert(k->number);
    }
    if (tables.size() == 1) continue;
    auto shared = kSharedAliases.find(alias);
    EXPECT_TRUE(shared != kSharedAliases.end() && shared->second == numbers)
        << "alias " << alias << " names " << tables.size() << " different tables";
  }
}

TEST_F(CatalogueRules, FilesAndFields) {
  for (const auto& k : entries_) {
    SCOPED_TRACE(std::string(k.source) + " entry " + std::to_string(k.number));
    const CatalogueEntry& e = k.entry;
    EXPECT_FALSE(e.dbf.empty());
    std::set<std::string> files;
    for (const auto& ix : e.indexes) {
      EXPECT_FALSE(ix.file.empty());
      EXPECT_TRUE(files.insert(upperText(ix.file)).second) << "index file twice: " << ix.file;
      EXPECT_NE(upperText(ix.file), upperText(e.dbf));
    }
    std::set<std::string> names;
    for (const auto& f : e.fields) {
      SCOPED_TRACE(f.name);
      EXPECT_TRUE(isDbfName(f.name));
      EXPECT_TRUE(names.insert(f.name).second) << "field twice";
      if (f.width.named()) {
        // A text field takes another field's width, a number its width and
        // decimals together; never its own.
        EXPECT_TRUE(f.type == 'C' || (f.type == 'N' && f.decimals == f.width)) << f.type;
        EXPECT_NE(f.width.field, f.name);
        continue;
      }
      int w = f.width.value, d = f.decimals.named() ? 0 : f.decimals.value;
      switch (f.type) {
        case 'C':
          // 0: any width the existing table has.
          EXPECT_TRUE(w >= 0 && w <= 255 && d == 0) << w;
          break;
        case 'N':
          EXPECT_TRUE(w >= 1 && w <= 19 && d >= 0 && d <= 15 && (d == 0 || d <= w - 2)) << w << "." << d;
          break;
        case 'D':
          EXPECT_EQ(w, 8);
          break;
        case 'L':
          EXPECT_EQ(w, 1);
          break;
        case 'M':
          EXPECT_EQ(w, 10);
          break;
        default:
          ADD_FAILURE() << "type " << f.type;
      }
    }
  }
}

TEST_F(CatalogueRules, KeysAndConditionsCompileAsStoredTextsOverTheFields) {
  for (const auto& k : entries_) {
    SCOPED_TRACE(std::string(k.source) + " entry " + std::to_string(k.number));
    record_.load(fieldsOf(k));
    for (const auto& ix : k.entry.indexes) {
      SCOPED_TRACE(ix.file);
      std::string error;
      auto key = evaluate(ix.key, eval::Mode::Restricted, &error);
      if (!key) {
        ADD_FAILURE() << ix.key << ": " << error;
        continue;
      }
      EXPECT_TRUE(key->isText() || key->isNumber() || key->isDate()) << ix.key << " gives " << key->typeLetter();
      if (key->isText()) {
        EXPECT_TRUE(!key->text().empty() && key->text().size() <= 250) << ix.key;
      }
      if (ix.condition.empty()) continue;
      auto cond = evaluate(ix.condition, eval::Mode::Restricted, &error);
      EXPECT_TRUE(cond && cond->isLogical()) << ix.condition << ": " << error;
    }
  }
}

TEST_F(CatalogueRules, FillRulesGiveTheirFieldsType) {
  int fills = 0;
  for (const auto& k : entries_) {
    SCOPED_TRACE(std::string(k.source) + " entry " + std::to_string(k.number));
    record_.load(fieldsOf(k), k.entry.alias);
    for (const auto& f : k.entry.fields) {
      if (f.fill.empty()) continue;
      ++fills;
      std::string error;
      auto v = evaluate(f.fill, eval::Mode::Full, &error);
      char type = f.type == 'M' ? 'C' : f.type;
      if (!v && k.suite()) {
        // Only for want of a function of a part not in this program.
        bool pending = false;
        for (const char* fn : kPendingFillFunctions)
          pending = pending || (f.fill.find(fn) != std::string::npos && error.find(fn) != std::string::npos);
        EXPECT_TRUE(pending && error.find("Nieznana funkcja") != std::string::npos)
            << f.name << " " << f.fill << ": " << error;
        continue;
      }
      // A suite fill may leave its column empty (NIL).
      EXPECT_TRUE(v && (v->typeLetter() == type || (k.suite() && v->isNil())))
          << f.name << " " << f.fill << ": " << error;
    }
  }
  EXPECT_GT(fills, 0);
}

TEST_F(CatalogueRules, ThePositionalFormGivesEachEntryBack) {
  for (const auto& k : entries_) {
    SCOPED_TRACE(std::string(k.source) + " entry " + std::to_string(k.number));
    auto back = entryFromValue(entryToValue(k.entry));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->number, k.entry.number);
    EXPECT_EQ(back->alias, k.entry.alias);
    EXPECT_EQ(back->folderVar, k.entry.folderVar);
    EXPECT_EQ(back->defaultFolder, k.entry.defaultFolder);
    EXPECT_EQ(back->dbf, k.entry.dbf);
    EXPECT_EQ(back->dbt, k.entry.dbt);
    EXPECT_EQ(back->folderClass, k.entry.folderClass);
    EXPECT_EQ(back->indexes, k.entry.indexes);
    EXPECT_EQ(back->fields, k.entry.fields);
  }
}

}  // namespace
}  // namespace zux::data
