#pragma once
// The e-financial statements' data: the three kinds of unit with their data
// tables (256 micro units "JMI", 257 small "JMA", 258 other "JIN", each opened
// under the alias SFIN), the sections of their data entry, the built-in rows of
// the company data and of the introduction, and the entries of a table.
//
// An entry is one record, known by its section and its key: the same key may
// stand in two sections (the company data's NIP text and the introduction's NIP
// flag; "I" of the profit and loss and of the statement of changes in equity),
// and each keeps its own values.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/eval/value.hpp"
#include "platform/xbase/money.hpp"

namespace zux::statutory {

// The data tables by kind.
inline constexpr int kMicroTable = 256, kSmallTable = 257, kOtherTable = 258;
// The folder of the row templates of the amount sections.
inline constexpr const char* kTemplateFolder = "\\RV\\EKRANY\\";
// The sections of every kind.
inline constexpr int kCompanySection = 1, kIntroductionSection = 2;

struct StatementKind {
  int table = 0;
  std::string code;                   // "JMI", "JMA", "JIN"
  std::string title;                  // the section menu's title (code page 852)
  std::vector<std::string> sections;  // the menu texts, section n at [n - 1]
  std::vector<std::string> templates;  // the template files, section n at [n - 1] ("" none)
  int taxSection = 0;                 // the tax information's section (0: none)

  bool other() const { return table == kOtherTable; }
  // The two variants of the profit and loss, sections 5 and 6 (not the micro units').
  bool twoProfitVariants() const { return sections.size() >= 6; }
  std::string sectionName(int section) const;
  std::string templateFile(int section) const;
};

// The kind of a data table; null for a number outside 256 to 258.
const StatementKind* statementKind(int table);

// A built-in row of the company data or the introduction: a heading ('*'), a
// date ('D'), a flag ('L') or a text ('M'), with the label the forms and the
// printout show and its key (none for a heading).
struct BuiltInRow {
  char type;
  std::string label;  // code page 852
  std::string key;
};
// The company data, in the order of their row numbers 1 to 13 (the firm's
// record fills them), then the other units' PKD codes (typed by the user).
const std::vector<BuiltInRow>& companyRows();
inline constexpr int kFetchedCompanyRows = 13;
// The introduction's rows; the small and micro units' P_4 is a text (the
// simplifications applied) and not the other units' flag.
const std::vector<BuiltInRow>& introductionRows(const StatementKind& kind);

// One entry of a data table, its texts trimmed.
struct Entry {
  int section = 0;
  int nr = 0;
  std::string key;
  xbase::Money a, b;  // KWOTAA, KWOTAB
  eval::Date date;
  bool flag = false;
  std::string text;  // OPIS
};
using EntryKey = std::pair<int, std::string>;  // section, key
using Entries = std::map<EntryKey, Entry>;

// The entry of a section, or null.
const Entry* findEntry(const Entries& entries, int section, const std::string& key);
// Whether the section holds any entry.
bool holdsSection(const Entries& entries, int section);

// Opens the kind's table under SFIN (created when missing); false when it
// could not be opened (said by the open service).
bool openStatementTable(int table);
// The entries of the table open as SFIN, deleted records aside.
Entries readEntries();
// Writes the entries into the table open as SFIN under its lock: each one
// in place of the record of its section and key, or appended. False (nothing
// written) when the lock was refused.
bool storeEntries(const std::vector<Entry>& entries);
// Deletes every entry of the section under the table's lock.
bool deleteSection(int section);

}  // namespace zux::statutory
