#pragma once
// The rows of the amount sections of the e-financial statements' data entry,
// made from the row-template files of the folder \RV\EKRANY\: text files of
// lines "element path;key;description" (";" at the start: a comment), in code
// page 852 or UTF-8.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xbase/money.hpp"
#include "statutory/statement_data.hpp"

namespace zux::statutory {

// A working row: its description (indented by its depth), the amounts at the
// end of the current (a) and the previous (b) fiscal year, and its key.
struct SectionRow {
  std::string description;
  xbase::Money a, b;
  std::string key;
};

// The template's text as the program holds it (code page 852): a UTF-8 file
// is converted, any other taken as it is.
std::string templateText(std::string_view bytes);

// The rows a template text gives for the section (their amounts zero): lines
// keyed "Kwota..." are left out; section 3 takes only keys "Aktywa...",
// section 4 only "Pasywa..."; section 5 of the small and other units only
// paths through RZiSKalk. In the tax section a line one level deeper than the
// line before adds its description to that row, whose key becomes its path;
// each key is the path without its first name, naming its RB part.
std::vector<SectionRow> templateRows(std::string_view text, const StatementKind& kind, int section);

// The template file's text of the section; nothing when the file is missing.
std::optional<std::string> readTemplate(const StatementKind& kind, int section);
// The file as the message names it: the folder and the file's name.
std::string templatePath(const StatementKind& kind, int section);

// The key of a tax row's amount of the previous year: its RB part made RP.
std::string previousYearKey(const std::string& key);

}  // namespace zux::statutory
