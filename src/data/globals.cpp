// Everything here reads or writes the evaluator's global variables.
#include "data/globals.hpp"

#include <algorithm>
#include <mutex>

#include "data/catalogue.hpp"
#include "data/frontend.hpp"
#include "data/open.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"

namespace zux::data {

using namespace zux::literals;

namespace globals {

// One look-up of the variable each: the catalogue reads several at every entry.
std::optional<std::string> text(std::string_view name) {
  std::optional<eval::Value> v = eval::varValue(name);
  if (!v || !v->isText()) return std::nullopt;
  return v->text();
}

std::optional<double> number(std::string_view name) {
  std::optional<eval::Value> v = eval::varValue(name);
  if (!v || !v->isNumber()) return std::nullopt;
  return v->number();
}

std::optional<bool> logical(std::string_view name) {
  std::optional<eval::Value> v = eval::varValue(name);
  if (!v || !v->isLogical()) return std::nullopt;
  return v->logical();
}

// Makes no type check: a value of another type is stored, and the typed reader of that name then
// reports it as not defined.
void set(std::string_view name, eval::Value v) { eval::varSet(name, std::move(v)); }

}  // namespace globals

// ---------------------------------------------------------------------------
// Widths.

void declareWidthVariables() {
  // Relies on the Width enumerators running from 0 to kWidthCount - 1 without gaps, as do the
  // other loops over widths.
  for (int i = 0; i < kWidthCount; ++i) eval::publicVar(widthVariable(static_cast<Width>(i)), eval::Value(0));
}

// An undeclared or non-numeric variable reads as 0, the same as one declared but not yet loaded.
int width(Width w) {
  auto n = globals::number(widthVariable(w));
  return n ? static_cast<int>(*n) : 0;
}

// Builds a separate copy, so a structure made from it is not affected by later changes to the
// variables.
Widths currentWidths() {
  Widths out;
  for (int i = 0; i < kWidthCount; ++i) out[static_cast<Width>(i)] = width(static_cast<Width>(i));
  return out;
}

void setWidthVariables(const Widths& w) {
  for (int i = 0; i < kWidthCount; ++i) {
    Width k = static_cast<Width>(i);
    globals::set(widthVariable(k), eval::Value(w[k]));
  }
}

// Takes the widths from the field structure of the table open under the alias WZOR, not from its
// records. The variables are declared before the table is opened, so after a failure with declare
// set they exist and hold 0. With declare off, a failure leaves the earlier widths in force.
bool LOAD_DL_X(bool declare, std::optional<std::string> folder) {
  if (declare) declareWidthVariables();
  if (!TAVOOPEN(125, "", "", nullptr, std::move(folder))) return false;
  xbase::Area* wzor = xbase::workspace().find("WZOR");
  if (!wzor) return false;
  setWidthVariables(widthsFromStructure(wzor->structure()));
  return true;
}

namespace {
const char* const kSplitVars[5] = {"MEMK1", "MEMK2", "MEMK3", "MEMK4", "MEMK5"};
}

// Checks the five split variables against the account length from dlK and writes all five results
// back, whether or not the check complained. The warning is built from the values as they were
// read, so it shows what the user had entered. The result is true even after a warning.
bool PODZ_K() {
  std::array<std::optional<double>, 5> memk;
  for (int i = 0; i < 5; ++i) memk[i] = globals::number(kSplitVars[i]);
  int k = dlK();
  AccountSplit split = checkSplit(memk, k);
  if (split.wrong) warning(splitWarning(memk));
  for (int i = 0; i < 5; ++i) globals::set(kSplitVars[i], eval::Value(split.ends[i]));
  // One "9" for each character of the account: a length of 3 gives "999". A negative length has to
  // be raised to 0, since the string's count is unsigned and -1 would turn into an enormous size.
  globals::set("FORMKON", eval::Value(std::string(std::max(k, 0), '9')));
  return true;
}

// ---------------------------------------------------------------------------
// Catalogue.

namespace {

using zux::text::trim;

// A variable that is missing or of the wrong type leaves the default of LookupNames. NAZWADBF and
// AZB are trimmed; the two MEMK names are taken with their blanks.
LookupNames currentNames() {
  LookupNames n;
  if (auto v = globals::text("NAZWADBF")) n.nazwadbf = trim(*v);
  if (auto v = globals::text("AZB")) n.azb = trim(*v);
  if (auto v = globals::logical("FIFO")) n.fifo = *v;
  if (auto v = globals::text("MEMKMCENA")) n.memkmcena = *v;
  if (auto v = globals::text("MEMKSCENA")) n.memkscena = *v;
  return n;
}

}  // namespace

// The names are collected anew for each look-up, so a change of one of these variables can alter
// what the same number yields next time.
std::optional<CatalogueEntry> TAVOFILE(int number, const AdHoc* adhoc) {
  return lookupEntry(number, currentNames(), adhoc);
}

std::optional<std::string> classFolder(std::string_view cls) { return frontend().classFolder(cls); }

std::optional<CatalogueEntry> TAVOPREPARE(std::optional<CatalogueEntry> entry, std::string_view alias,
                                          const PrepareFiles* files, std::optional<std::string> path) {
  // Hands prepareEntry two ways of finding a folder, a global variable and the frontend's class
  // folder, so that it needs no access to either itself.
  FolderSource src;
  src.variable = [](std::string_view var) { return globals::text(var); };
  src.classFolder = [](std::string_view cls) { return classFolder(cls); };
  return prepareEntry(std::move(entry), alias, files, std::move(path), src);
}

std::optional<std::string> TAVOCLASS(int number) {
  auto e = TAVOFILE(number);
  if (!e) return std::nullopt;
  return e->folderClass;
}

std::optional<std::string> TAVODBT(int number) {
  auto e = TAVOFILE(number);
  if (!e || e->dbt.empty()) return std::nullopt;  // no entry, or a table without memos: NIL
  return e->dbt;
}

std::vector<std::string> TAVONTX(int number) {
  std::vector<std::string> out;
  if (auto e = TAVOFILE(number)) {
    for (const auto& i : e->indexes) out.push_back(i.file);
  }
  return out;
}

// Unlike its neighbours it takes a work area: SELDICTSTATSCAN turns the area into the catalogue
// number that is looked up.
std::optional<std::string> TAVODBF(int area) {
  auto e = TAVOFILE(SELDICTSTATSCAN(area));
  if (!e) return std::nullopt;
  return e->dbf;
}

// ---------------------------------------------------------------------------
// Fiscal settings.

std::string memmc() { return globals::text("MEMMC").value_or(""); }
// A setting that is missing or of another type reads as an empty text or false, so the callers
// below need no test of their own.
std::string memmm() { return globals::text("MEMMM").value_or(""); }
std::string archrok() { return globals::text("ARCHROK").value_or(""); }
std::string fkmc() { return globals::text("FKMC").value_or(""); }
bool fkarchiwum() { return globals::logical("FKARCHIWUM").value_or(false); }
bool memm14() { return globals::logical("MEMM14").value_or(false); }
void setArchiwum(bool on) { globals::set("ARCHIWUM", eval::Value(on)); }
FiscalStart fiscalStart() { return parseFiscalStart(memmc()); }

// A negative period means the month was not accepted. The alert is shown here, but the negative
// number is still returned and callers have to reckon with it.
int MCFIN(std::string_view yearMonth) {
  int p = mcfin(yearMonth, fiscalStart());
  if (p < 0) alert(badMonthMessage());
  return p;
}

std::string STRMCFIN(int period) { return strmcfin(period); }

// Goes through MCFIN and therefore can show its alert: 5 March 2024 becomes "202403", whose period
// is returned as a number or through strmcfin.
eval::Value D2MM(eval::Date d, bool asText) {
  int y, m, day;
  eval::splitDate(d, y, m, day);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d", y, m);
  int p = MCFIN(buf);
  return asText ? eval::Value(strmcfin(p)) : eval::Value(p);
}

// Lets the period functions take a number or a text. Text is read up to the first character that
// is no digit, so "07" gives 7 and "abc" gives 0; other types give 0 as well.
int periodOf(const eval::Value& v) {
  if (v.isNumber()) return static_cast<int>(v.number());
  if (v.isText()) return static_cast<int>(std::strtol(v.text().c_str(), nullptr, 10));
  return 0;
}

std::string MCNUMPRAWD(const eval::Value& period, bool raw) { return mcnumprawd(periodOf(period), raw, fiscalStart()); }

std::string MCPRAWD(const eval::Value& period, bool withName) {
  return mcprawd(periodOf(period), withName, fiscalStart());
}

bool TRAN_MC(std::string& yearMonth) {
  yearMonth = tranMc(yearMonth, fiscalStart());
  return true;
}

eval::Date WEZ_DATA(const eval::Value& period) { return wezData(periodOf(period), fiscalStart()); }

bool TRAN2_MC(const eval::Value&) { return true; }

// Keeps the first four characters of the argument: "202403" makes the label "2024/13". Without an
// argument the last label is returned, empty until one has been set. The return value is copied
// while the lock is still held.
std::string MC13(std::optional<std::string_view> yearMonth) {
  // Per process, under the mutex: the label follows the data set's year, one for all windows.
  static std::mutex mutex;
  static std::string label;
  std::lock_guard lock(mutex);
  if (yearMonth) label = std::string(yearMonth->substr(0, std::min<std::size_t>(4, yearMonth->size()))) + "/13";
  return label;
}

// Compares texts, not numbers: "2023" against "2024" is true, equal texts are false. An unset
// ARCHROK is empty and sorts before any filled FKMC, which counts as archive.
bool SPRARCH() { return archrok() < fkmc(); }

// Both labels are 14 characters wide, so one fully covers the other when ROK writes them at the
// same place.
std::string yearKindText(bool archive) { return archive ? "ROK ARCHIWALNY" : "  ROK BIEŻĄCY "_cp; }

std::string framePeriodText() {
  std::string text = MCNUMPRAWD(eval::Value(memmm()));
  // Tests whether PAR exists as a logical variable, not its value; if it does, the period stands
  // without a suffix.
  if (globals::logical("PAR")) return text;
  if (fkarchiwum()) return text + " (archiw.)";
  return text + " " + (memm14() ? "*" : "") + "(bieżący)"_cp;
}

void RAMKA(const std::string& title) { frontend().frame(title, framePeriodText()); }

// ARCHIWUM is set on every call; show governs only the label, which is also left out when no
// console is open. From the evaluator, passing any first argument turns the label off.
bool ROK(bool show) {
  bool archive = SPRARCH();
  setArchiwum(archive);
  if (show && console::isOpen()) console::say(2, 6, yearKindText(archive), globals::text("C_R").value_or(""));
  return archive;
}

}  // namespace zux::data
