// What holds for every built-in catalogue entry: numbers and aliases that do
// not collide, table and index files named once, fields within the DBF limits,
// index keys and conditions that compile as stored texts (restricted mode) and
// evaluate over the entry's fields, fill rules that give their field's type,
// and the positional form that gives the entry back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/catalogue.hpp"
#include "data/functions.hpp"
#include "finance_cases.hpp"
#include "platform/eval/eval.hpp"

namespace zux::data {
namespace {

using eval::Value;

struct Known {
  int number;
  const char* source;
  CatalogueEntry entry;
};

std::vector<Known> builtInEntries() {
  LookupNames names;
  names.nazwadbf = "BILANS";
  names.azb = "AMORT";
  std::vector<Known> out;
  for (int n = 0; n < 1000; ++n) {
    if (auto e = systemEntry(n)) out.push_back({n, "system", *e});
    if (auto e = financeEntry(n, names)) out.push_back({n, "finance", *e});
  }
  return out;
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
  if (auto d = kDescribedFields.find(k.number); d != kDescribedFields.end()) addDescribed(fields, d->second);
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
  void load(const std::map<std::string, Field>& fields) {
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
  int areaOf(std::string_view) override { return 0; }
  int fieldPos(int area, std::string_view name) override {
    if (area != 1) return 0;
    auto it = std::find(names_.begin(), names_.end(), upperText(std::string(name)));
    return it == names_.end() ? 0 : static_cast<int>(it - names_.begin()) + 1;
  }
  Value fieldGet(int, int pos) override { return values_[static_cast<std::size_t>(pos - 1)]; }
  void fieldPut(int, int pos, const Value& v) override { values_[static_cast<std::size_t>(pos - 1)] = v; }
  uint64_t layoutStamp(int) override { return stamp_; }

 private:
  std::vector<std::string> names_;
  std::vector<Value> values_;
  uint64_t stamp_ = 1;
};

class CatalogueRules : public ::testing::Test {
 protected:
  void SetUp() override {
    registerDataFunctions();  // SSS and the fill rules' functions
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
    EXPECT_EQ(byNumber[k.number].size(), 1u);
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
        // Only a text field takes another field's width, never its own.
        EXPECT_EQ(f.type, 'C');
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
    record_.load(fieldsOf(k));
    for (const auto& f : k.entry.fields) {
      if (f.fill.empty()) continue;
      ++fills;
      std::string error;
      auto v = evaluate(f.fill, eval::Mode::Full, &error);
      char type = f.type == 'M' ? 'C' : f.type;
      EXPECT_TRUE(v && v->typeLetter() == type) << f.name << " " << f.fill << ": " << error;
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
