// A generation run: the algorithm read, its files settled, the lines produced,
// compensated and renumbered into the package; the months and dates of a run,
// the date directives and the package settings file of the output.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "booking/packages/package.hpp"
#include "booking/packages/register.hpp"
#include "data/by_name.hpp"
#include "data/catalogue.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/globals.hpp"
#include "data/periods.hpp"
#include "fintools/forms.hpp"
#include "fintools/packages.hpp"
#include "generator/compensation.hpp"
#include "generator/editor.hpp"
#include "generator/run_internal.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/crash.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "session/module.hpp"
#include "session/months.hpp"

namespace zux::generator {

using namespace zux::literals;
using eval::Value;
using namespace detail;

// ---------------------------------------------------------------------------
// Seams.

namespace {

// Per process: set by tests before a run, read by the run.
std::function<eval::Date()>& todayFn() {
  static std::function<eval::Date()> fn;
  return fn;
}
std::optional<long>& capSetting() {
  static std::optional<long> cap;
  return cap;
}

}  // namespace

namespace detail {
std::string capMessage() {
  return "W paczce zapisano 999 999 pozycji; Aby zapisać pozostałe pozycje wykonaj ponownie generowanie paczki; następne pozycje zostaną zapisane do nowej paczki"_cp;
}
}  // namespace detail

void setToday(std::function<eval::Date()> fn) { todayFn() = std::move(fn); }
eval::Date today() { return todayFn() ? todayFn()() : session::today(); }
void setLineCap(std::optional<long> cap) { capSetting() = cap; }
long lineCap() { return capSetting().value_or(999999); }

// ---------------------------------------------------------------------------
// Months and dates.

namespace detail {

int bookPeriod() { return data::periodOf(Value(data::memmm())); }

std::string yymm(int period) {
  int year = 0, month = 0;
  data::periodMonth(std::min(std::max(period, 1), 12), data::fiscalStart(), year, month);
  if (period >= 13) month = 13;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d%02d", year % 100, month);
  return buf;
}

eval::Date lastDayOf(int period) { return data::wezData(std::min(std::max(period, 1), 12), data::fiscalStart()); }

namespace {

eval::Date firstOfMonth(eval::Date d) {
  int y, m, dd;
  eval::splitDate(d, y, m, dd);
  return eval::makeDate(y, m, 1);
}
eval::Date lastOfMonth(eval::Date d) {
  int y, m, dd;
  eval::splitDate(d, y, m, dd);
  return m == 12 ? eval::Date{eval::makeDate(y + 1, 1, 1).jd - 1} : eval::Date{eval::makeDate(y, m + 1, 1).jd - 1};
}
std::string yymmOf(eval::Date d) {
  int y, m, dd;
  eval::splitDate(d, y, m, dd);
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d%02d", y % 100, m);
  return d.empty() ? std::string() : std::string(buf);
}

// A document month typed as rrmm: four digits, the month 01 to 12.
bool validMonth(const std::string& s) {
  if (s.size() != 4 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  int m = std::stoi(s.substr(2));
  return m >= 1 && m <= 12;
}

}  // namespace

std::optional<Months> WCZYT_MCE(bool byDates, bool markIsText, const BatchInput& input, bool batch,
                                const std::string& outputFolder) {
  ZUX_PROCEDURE("WCZYT_MCE");
  Months m;
  const int book = bookPeriod();
  std::vector<int> offered = {book};
  if (data::globals::logical("MEMMC2").value_or(false) && book < 13) offered.push_back(book + 1);
  m.bookingPeriod = book;
  if (batch) {
    if (!byDates) m.documentMonth = yymmOf(input.from);
    if (markIsText && input.monthChoice == 2 && offered.size() > 1) m.bookingPeriod = offered[1];
    m.from = input.from;
    m.to = input.to;
  } else {
    if (!byDates) {
      for (;;) {
        auto month = data::forms::slot(Value(yymm(book)));
        if (data::forms::ask("", {data::forms::entry(0, month, "cMies",
                                                     "Podaj miesiąc dokumentu wejściowego(rrmm) : "_cp, "9999")}) == 0)
          return std::nullopt;
        std::string typed = month->isText() ? text::trim(month->text()) : std::string();
        if (validMonth(typed)) {
          m.documentMonth = typed;
          break;
        }
      }
    }
    if (markIsText && offered.size() > 1) {
      std::vector<std::string> labels;
      for (int p : offered) labels.push_back(yymm(p));
      int pick = data::uiChoose("Podaj miesiąc księgowania do FK(rrmm)     : "_cp, labels, 1);
      if (pick < 1) return std::nullopt;
      m.bookingPeriod = offered[std::size_t(pick - 1)];
    }
    if (byDates) {
      eval::Date now = today();
      auto from = data::forms::slot(Value(firstOfMonth(now)));
      auto to = data::forms::slot(Value(lastOfMonth(now)));
      if (data::forms::ask("", {data::forms::entry(0, from, "dOd", "Data początkowa :"_cp, "@D"),
                                data::forms::entry(1, to, "dDo", "Data końcowa    :"_cp, "@D")}) == 0)
        return std::nullopt;
      m.from = from->isDate() ? from->date() : eval::Date{};
      m.to = to->isDate() ? to->date() : eval::Date{};
    }
  }
  m.mark = yymm(m.bookingPeriod);
  // The booking month of the package; the package settings of the output's
  // folder take it only once the package is in place (keepOutputSettings).
  (void)outputFolder;
  eval::varSet("PACZ_MCKS", Value(data::strmcfin(m.bookingPeriod)));
  return m;
}

}  // namespace detail

eval::Date AUTO_DATA(const std::string& directive, bool& ok, std::optional<eval::Date>& asked, int bookingPeriod,
                     bool batch) {
  ok = true;
  const std::string d = text::asciiUpper(text::trim(directive));
  if (d == "#DATA_AKT") return today();
  if (d == "#DATA_OST") return lastDayOf(bookingPeriod);
  if (d != "#DATA=") return eval::Date{};
  if (asked) return *asked;
  if (!batch) {
    auto date = data::forms::slot(Value(today()));
    if (data::forms::ask("", {data::forms::entry(0, date, "dData", "Wprowadź datę przetwarzania:"_cp, "@D")}) != 0 &&
        date->isDate() && !date->date().empty()) {
      asked = date->date();
      return *asked;
    }
    data::alert("Nie wprowadzono daty."_cp);
  }
  ok = false;
  return eval::Date{};
}

// ---------------------------------------------------------------------------
// The package settings file of an output (TWMEM).

namespace {

// An output there that a new one may replace: not in use (else said).
bool replaceable(const FileName& f, Reporter& r) {
  std::string p = localPath(f.text);
  if (!p.empty() && !xbase::fileInUse(p)) return true;
  r.fail("Błąd kasowania zbioru;"_cp + f.text, "Błąd kasowania pliku "_cp + f.text);
  return false;
}

// TWMEM's first step: the output's name settled. An existing output (unless
// `keep`: it is appended to, or its replacement was already agreed) is asked
// about, or in a batch run replaced; false when the run must end, `file` may
// be a new name the user gave.
bool settleOutput(std::string& file, bool keep, Reporter& r) {
  for (;;) {
    FileName f = fileName(file);
    if (keep || !fileExists(f.text)) return true;
    // The old file is replaced only when the new one is whole: here it must
    // merely be free for that.
    if (r.batch()) return replaceable(f, r);
    int a = r.ask("Zbiór "_cp + f.text + " istnieje", {"Rezygnacja", "Nowy zbiór wyjściowy"_cp, "Skasowanie starego zbioru"_cp},
                  1);
    if (a == 2) {
      auto name = data::forms::slot(Value(text::padRight(f.text, 60)));
      if (data::forms::ask("", {data::forms::entry(0, name, "cZbior", "Podaj nazwę zbioru"_cp, "@!S30")}) == 0 ||
          !name->isText() || text::trim(name->text()).empty())
        return false;
      file = text::trim(name->text());
      continue;
    }
    return a == 3 && replaceable(f, r);
  }
}

// The settings file of a "...PACZKA" package, new: the identifier and a control sum of 0.
bool writeOutputSettings(const std::string& file, const std::string& id, Reporter& r) {
  const FileName f = fileName(file);
  const std::string base = f.base;
  if (base.size() < 6 || base.substr(base.size() - 6) != "PACZKA") return true;
  const std::string mem = beside(f, base + ".MEM").text;
  std::string why;
  if (!eval::writeMemFile(localPath(mem), {{"PACZ_NR", Value(text::padRight(id, 8))}, {"PACZ_SUM", Value(0.0)}}, &why)) {
    r.fail("Błąd zakładania zbioru "_cp + f.folder + base + ".mem", "Błąd tworzenia pliku "_cp + f.folder + base + ".mem");
    return false;
  }
  return true;
}

}  // namespace

bool TWMEM(std::string& file, bool append, const std::string& id, bool batch, std::string& error) {
  ZUX_PROCEDURE("TWMEM");
  Reporter r(batch);
  bool ok = settleOutput(file, append, r);
  if (ok) {
    dropPackageExtras(file, batch);
    ok = writeOutputSettings(file, id, r);
  }
  error = r.error();
  return ok;
}

// ---------------------------------------------------------------------------
// PKTWORZ.

namespace {

// The suite's folder text as compared: upper case, without the drive.
std::string comparable(const std::string& path) {
  std::string p = text::asciiUpper(text::trim(path));
  if (p.size() >= 2 && p[1] == ':') p = p.substr(2);
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

// The run's state in the generator's variables, for the texts that read them.
void runToVariables(const std::string& name, const Header& h) {
  eval::varSet("AZB", Value(name));
  eval::varSet("ZB1", Value(h.input));
  eval::varSet("ZB1I", Value(h.inputIndex));
  eval::varSet("ZB2", Value(h.output));
  eval::varSet("KOMP", Value(h.compensation));
  eval::varSet("APOLKMIES", Value(h.monthField));
  eval::varSet("APOLAMIES", Value(h.markField));
  eval::varSet("APRZYROST", Value(h.onlyNew));
  for (int n = 1; n <= 7; ++n) {
    const Related& rel = h.related[std::size_t(n - 1)];
    eval::varSet("AWEJ" + std::to_string(n), Value(rel.table));
    eval::varSet("AIND" + std::to_string(n), Value(rel.index));
    eval::varSet("AREL" + std::to_string(n), Value(rel.relation));
  }
}

// The header's problems with its files; the texts of both modes.
std::optional<std::pair<std::string, std::string>> fileProblem(const Header& h) {
  if (h.input.empty() || h.output.empty())
    return std::make_pair(std::string("Brak zbioru wejściowego lub wyjściowego w algorytmie."_cp),
                          std::string("Brak zbioru wejściowego lub wyjściowego w algorytmie."_cp));
  for (int n = 1; n <= 7; ++n) {
    const Related& rel = h.related[std::size_t(n - 1)];
    const std::string nr = std::to_string(n);
    if (!rel.table.empty() && rel.index.empty())
      return std::make_pair("Proszę podać zbior indeksowy zbioru pomocniczego "_cp + nr,
                            "Brak zbioru indeksowego zbioru pomocniczego nr "_cp + nr + ".");
    if (rel.table.empty() && !rel.relation.empty())
      return std::make_pair("Brak zbioru pomocniczego "_cp + nr, "Brak zbioru pomocniczego nr "_cp + nr + ".");
  }
  return std::nullopt;
}

// Archive choice: the related tables in the current year's finance folder may
// be read from the most recent closed year instead.
void chooseArchive(Header& h, const Reporter& r) {
  if (data::fkarchiwum() || r.batch()) return;
  const std::string current = comparable(data::classFolder("01_BA1").value_or(""));
  if (current.empty()) return;
  bool uses = false;
  for (const Related& rel : h.related)
    if (!rel.table.empty() && comparable(rel.table).rfind(current, 0) == 0) uses = true;
  if (!uses) return;
  const std::string root = data::classFolder("09_FIN").value_or("");
  std::string latest;
  for (const std::string& y : session::WEZ_KAT()) {
    std::string p = localPath(root + y);
    if (!p.empty() && os::isDirectory(p)) latest = std::max(latest, y);
  }
  if (latest.empty()) return;
  if (r.ask("W algorytmie występują tabele systemu FK.;Jako źródło danych można wybrać bazę bieżącą;lub bazę archiwalną."_cp,
            {"Bieżąca"_cp, "Archiwalna"}, 1) != 2)
    return;
  std::string archive = root;
  if (!archive.empty() && archive.back() != '\\') archive += '\\';
  archive += latest + "\\";
  auto swap = [&](std::string& path) {
    if (!path.empty() && comparable(path).rfind(current, 0) == 0) path = archive + comparable(path).substr(current.size());
  };
  swap(h.input);
  swap(h.inputIndex);
  for (Related& rel : h.related) {
    swap(rel.table);
    swap(rel.index);
  }
}

std::vector<std::string> splitCommas(const std::string& s) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (;;) {
    std::size_t comma = s.find(',', at);
    out.push_back(text::asciiUpper(text::trim(s.substr(at, comma == std::string::npos ? std::string::npos : comma - at))));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  while (out.size() < 4) out.emplace_back();
  return out;
}

// The run's document number of "#GENDOW": the last number + 1, remembered when
// the numerator is on (claimed, so that two stations never take the same).
std::string documentNumber() {
  double next = data::globals::number("MEMLASTNR").value_or(0) + 1;
  if (data::globals::logical("MEMGENDOW").value_or(false)) next = data::claimDocumentNumber(next);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", next);
  return text::padRight(buf, 10);
}

class Run {
 public:
  Run(bool batch, const BatchInput& input) : r_(batch), input_(input) {}
  bool go(const std::string& text);
  const Reporter& reporter() const { return r_; }
  bool capped() const { return capped_; }

 private:
  bool settleFiles();
  bool produce(const std::string& target, bool workFile, const std::string& shownAs = {});
  bool compensateAndRenumber();
  bool appendToOutput();
  bool renumberInto(const std::string& from);
  bool putInPlace();
  // The file the package's lines are made or joined in beside the output.
  FileName staged() const { return beside(output_, "FKTMP0.$$$"); }
  bool freshWork();
  void dropWork();

  Reporter r_;
  const BatchInput& input_;
  std::string name_;
  Header header_;
  std::vector<Row> rows_;
  std::string number_;
  FileName output_, work_;
  bool append_ = false;
  bool replace_ = false;  // the user agreed to replace the output there
  bool capped_ = false;
  std::optional<Value> bookingMonth_;  // PACZ_MCKS the run chose
  std::vector<Mark> marks_;
  std::string mark_;
  MarkGuard guard_;
  std::optional<eval::Date> asked_;
};

bool Run::settleFiles() {
  for (bool first = true;; first = false) {
    std::optional<std::pair<std::string, std::string>> problem = fileProblem(header_);
    if (!problem) return true;
    // The header form of the editor, while it is in the program.
    if (r_.batch()) {
      r_.fail(problem->first, problem->second);
      return false;
    }
    // Without input or output the form comes at once, and asks again while
    // they are missing; a related table's fault is said before the form.
    const bool files = header_.input.empty() || header_.output.empty();
    if (!files) data::alert(problem->first);
    else if (!first) data::alert("Proszę podać nazwy zbiorów "_cp);
    headerToVariables(name_, header_);
    if (!GETPAR(" PARAMETRY ALGORYTMU  "_cp + name_)) {
      r_.quietFailure();
      return false;
    }
    header_ = headerFromVariables();
  }
}

bool Run::produce(const std::string& target, bool workFile, const std::string& shownAs) {
  Production p;
  p.name = name_;
  p.header = header_;
  p.rows = rows_;
  p.target = target;
  p.workFile = workFile;
  p.shownAs = shownAs;
  p.outputFolder = output_.folder;
  p.documentNumber = number_;
  BatchInput input = input_;
  if (!input.processingDate) input.processingDate = &asked_;
  p.input = &input;
  p.reporter = &r_;
  std::optional<Produced> made = PKZBIOR(p);
  if (!made) return false;
  capped_ = made->capped;
  marks_ = std::move(made->marks);
  mark_ = made->mark;
  bookingMonth_ = eval::varValue("PACZ_MCKS");
  return true;
}

// The renumbered package (the work file) renamed over the output: the old
// package's indexes and headers go just before (an old index over new lines
// would not be known for stale), its settings file is the new package's just
// after. Until the rename the old package stays whole under its name.
bool Run::putInPlace() {
  if (!dropPackageExtras(output_.text, r_.batch())) return false;
  if (!renameOver(work_.text, output_.text)) return false;
  if (!writeOutputSettings(output_.text, name_, r_)) return false;
  // The booking month into the package settings of the output's folder.
  booking::restorePackageSettings(output_.folder);
  if (bookingMonth_) eval::varSet("PACZ_MCKS", *bookingMonth_);
  booking::savePackageSettings(output_.folder);
  return true;
}

// Renumbers `from` into the work file and puts it in place of the output.
bool Run::renumberInto(const std::string& from) {
  std::string error;
  bool ok = PK_PRZENUM(from, work_.text, error, r_.batch());
  // The marks the package's records are due are recorded before it is put in
  // place, and written after.
  bool recorded = true;
  if (ok && !marks_.empty()) {
    MarkIntent intent;
    intent.input = header_.input;
    intent.field = header_.markField;
    intent.mark = mark_;
    intent.package = localPath(output_.text);
    intent.marks = marks_;
    recorded = ok = guard_.write(name_, std::move(intent), localPath(work_.text));
    os::crashPoint("generator.before_rename");
  }
  if (ok && !(ok = putInPlace())) guard_.drop();
  if (!recorded) {
    removeFile(work_.text);
    r_.fail("Błąd zapisu do zbioru "_cp + algorithmFolder() + name_ + ".ZNK");
    return false;
  }
  if (!ok) {
    if (error.empty()) error = "Błąd przenumerowania paczki."_cp;
    r_.fail("Błąd podczas przenumerowywania i rozpisania kosztów. Paczka nie została utworzona."_cp, error);
    removeFile(work_.text);
  }
  return ok;
}

// The run's two work files beside the output (the renumbering's and the one
// the lines are made or joined in) removed; false (said) when one stays.
bool Run::freshWork() {
  if (removeFile(work_.text) && removeFile(staged().text)) return true;
  r_.fail("Błąd kasowania zbioru "_cp + work_.text, "Błąd kasowania pliku "_cp + work_.text);
  return false;
}

void Run::dropWork() {
  removeFile(work_.text);
  removeFile(staged().text);
}

// A new package: the lines, or their compensation, into a file beside the
// output, which is renumbered and put in its place. The output (an old package
// the user agreed to replace) stays as it was until then.
bool Run::compensateAndRenumber() {
  const FileName lines = staged();
  if (!freshWork()) return false;
  if (text::asciiUpper(header_.compensation) == "T") {
    if (!produce(work_.text, true)) {
      dropWork();
      return false;
    }
    std::string error;
    if (!PKKOMP(work_.text, lines.text, error, false, r_.batch())) {
      dropWork();
      r_.stepFailed(error);
      return false;
    }
    if (!removeFile(work_.text) && !r_.batch()) data::alert("Błąd kasowania zbioru roboczego."_cp);
  } else if (!produce(lines.text, false, output_.text)) {
    dropWork();
    return false;
  }
  std::string error;
  if (CZYPUSTY(lines.text, r_.batch(), &error, output_.text)) {
    dropWork();
    r_.stepFailed(error);
    return false;
  }
  const bool ok = renumberInto(lines.text);
  dropWork();
  return ok;
}

// "Dopisanie": the new lines are made in the work file and joined to the
// output only when everything has succeeded; the output's automat lines are
// taken out first, so that the renumbering of the whole adds them once.
bool Run::appendToOutput() {
  const FileName joined = staged();
  if (!freshWork()) return false;
  if (!produce(work_.text, true)) {
    dropWork();
    return false;
  }
  std::string error;
  bool ok = PK_DEKOMP(output_.text, joined.text, error, r_.batch());
  if (ok) {
    if (text::asciiUpper(header_.compensation) == "T") {
      ok = PKKOMP(work_.text, joined.text, error, true, r_.batch());
    } else if (!(ok = appendLines(work_.text, joined.text, r_.batch()))) {
      r_.fail("Błąd zapisu do zbioru "_cp + joined.text);
    }
  }
  if (ok) {
    removeFile(work_.text);
    ok = renumberInto(joined.text);
  } else {
    r_.stepFailed(error);
  }
  dropWork();
  return ok;
}

bool Run::go(const std::string& text) {
  // A.1 The closing guard.
  if (!session::MC_NIE14(r_.batch())) {
    if (r_.batch()) r_.fail("", session::finalCloseMessage(session::periods::MCNUMPRAWD(Value(1))));
    else r_.quietFailure();
    return false;
  }
  std::vector<std::string> parts = splitCommas(text);
  name_ = parts[0];
  if (name_.empty()) {
    if (r_.batch()) {
      r_.fail("", "Nie podano nazwy algorytmu."_cp);
      return false;
    }
    std::optional<std::string> chosen = WYBOR(false);
    if (!chosen || chosen->empty()) {
      r_.quietFailure();
      return false;
    }
    name_ = *chosen;
  }
  eval::varSet("AZB", Value(name_));
  // The marks a killed run of the algorithm left due.
  if (!recoverMarks(name_, r_)) return false;
  // The rows, then the header.
  std::string error;
  std::optional<std::vector<Row>> rows = loadRows(name_, r_.batch(), error);
  if (!rows) {
    r_.fail(error, error);
    return false;
  }
  rows_ = std::move(*rows);
  for (const Row& row : rows_)
    if (text::asciiUpper(row.columns[kNumber]) == "#GENDOW") {
      number_ = documentNumber();
      break;
    }
  header_ = loadHeader(name_).value_or(Header{});
  chooseArchive(header_, r_);
  if (!parts[1].empty()) header_.input = parts[1];
  if (!parts[2].empty()) header_.output = parts[2];
  if (!parts[3].empty()) header_.compensation = parts[3];
  if (!settleFiles()) return false;
  runToVariables(name_, header_);
  output_ = fileName(header_.output);
  work_ = beside(output_, "PKROB.DBF");
  // An output already there.
  if (!r_.batch() && fileExists(output_.text)) {
    int a = r_.ask("Zbiór;"_cp + output_.text + ";istnieje", {"Skasowanie", "Dopisanie", "Rezygnacja z przetwarzania"}, 3);
    if (a == 2) {
      append_ = true;
    } else if (a == 1) {
      // Replaced once the new package is whole; until then it stays.
      if (!replaceable(output_, r_)) return false;
      replace_ = true;
    } else {
      r_.quietFailure();
      return false;
    }
  }
  // The package settings of the output.
  std::string out = output_.text;
  if (!settleOutput(out, append_ || replace_, r_)) {
    r_.quietFailure();
    return false;
  }
  output_ = fileName(out);
  work_ = beside(output_, "PKROB.DBF");
  if (!(append_ ? appendToOutput() : compensateAndRenumber())) return false;
  // The package is in place: its records are marked (a failure keeps the
  // record for the next run, which marks them).
  if (!marks_.empty() && !guard_.finish(r_)) return false;
  // A package by the lines' own name is one the documents menu posts: its
  // folder goes into the package-folder catalogue as the entry's folders do.
  if (output_.file == "PACZKA.DBF") booking::registerPackageFolder(output_.folder);
  r_.notice("Paczka PK została utworzona."_cp);
  r_.notice("Przetwarzanie zakończone"_cp);
  return true;
}

}  // namespace

bool PKTWORZ(const std::string& text, bool batch, std::string& error, const BatchInput& input) {
  ZUX_PROCEDURE("PKTWORZ");
  error.clear();
  // The package settings of the run's output are the run's own.
  eval::PrivateScope scope;
  scope.declare("PACZ_NR", Value(std::string(8, ' ')));
  scope.declare("PACZ_MCKS", Value());
  scope.declare("PACZ_SUM", Value(0.0));
  Run run(batch, input);
  const bool ok = run.go(text);
  error = run.reporter().error();
  if (ok && run.capped()) error = capMessage();
  return ok;
}

}  // namespace zux::generator
