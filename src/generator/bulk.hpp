#pragma once
// The bulk generation of the generator's menu: the chosen algorithms run in
// batch one after another, their packages posted (or trial-posted) from their
// folders when asked, with the reports of the generation and of the posting.
#include <string>
#include <vector>

#include "booking/posting/posting_menus.hpp"
#include "generator/generator.hpp"

namespace zux::generator {

// An algorithm of the bulk run: its name, its output and whether it is chosen
// (at first: its bulk default).
struct BulkAlgorithm {
  std::string name, output;
  bool chosen = false;
};
// The result of one generation of the run.
struct BulkResult {
  std::string name;
  std::string text;  // the error text, or "Generowanie zakończone."
  bool failed = false;
};

// Every algorithm of the folder in name order, chosen when its default is set.
std::vector<BulkAlgorithm> bulkAlgorithms();
// ZBGK: the bulk dialog, then the run.
void ZBGK();
// ZBCHOOSEALG: the choice list "Wybór algorytmów" with marks ("Wszystkie"
// marks all) until Esc.
bool ZBCHOOSEALG(std::vector<BulkAlgorithm>& algorithms);
// ZBGENKS: the generations, the postings of the packages made when `post`
// (trial postings when `trial`) into the fiscal month, and the reports.
std::vector<BulkResult> ZBGENKS(const std::vector<BulkAlgorithm>& algorithms, const BatchInput& input, int fiscalMonth,
                                bool post, bool trial);
// ZBGENTW: one batch generation.
BulkResult ZBGENTW(const std::string& name, const BatchInput& input);
// ZBKS: each package posted from its folder with the module code "FK" and the
// posting month `fiscalMonth`, both given back afterwards, whichever way.
std::vector<booking::RunRow> ZBKS(const std::vector<BulkAlgorithm>& algorithms, int fiscalMonth, bool trial);
// The report's browse, its printout and its lines (columns of 8 and 71).
void ZBGENSHOWMSG(const std::vector<BulkResult>& results);
void ZBGENPRINT(const std::vector<BulkResult>& results);
std::vector<std::string> ZBGENLINE(const std::vector<BulkResult>& results);

}  // namespace zux::generator
