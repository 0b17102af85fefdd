#pragma once
// The row templates of the e-financial statements' data entry, as the demo
// installation writes them into its template folder: built into the tool from
// tools/ekrany.
#include <span>
#include <string_view>

namespace zux::tools {

struct TemplateFile {
  std::string_view name;   // "Bilans.csv"
  std::string_view bytes;  // the file's contents
};

std::span<const TemplateFile> statementTemplateFiles();

}  // namespace zux::tools
