#pragma once
// The printouts of the closes and the service operations: a list of text lines
// offered through the output dispatcher (a preview of the lines or the
// page-strip writer's report).
#include <string>
#include <vector>

namespace zux::booking {

// DR_RAPORT: the lines printed by the page-strip writer under the report name,
// the three titles as its report titles and the end line after the last line.
// The number of lines written.
double DR_RAPORT(const std::vector<std::string>& lines, const std::string& name, const std::string& title1,
                 const std::string& title2, const std::string& title3, const std::string& endLine);

// The lines through the output dispatcher: the preview and the printout both
// show them with DR_RAPORT's titles.
void printLines(const std::vector<std::string>& lines, const std::string& name, const std::string& title1,
                const std::string& title2 = {}, const std::string& title3 = {}, const std::string& endLine = {});
// The same with lines of their own for the preview.
void printLines(const std::vector<std::string>& preview, const std::vector<std::string>& lines, const std::string& name,
                const std::string& title1, const std::string& title2 = {}, const std::string& title3 = {},
                const std::string& endLine = {});

}  // namespace zux::booking
