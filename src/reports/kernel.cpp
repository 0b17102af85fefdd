/*
 * Starts a report from its text code, using a constant table that ties the code to the data tables
 * it needs and the function that prints it. FKW_KER normalises the code, checks the trial folder
 * and opens the tables. It then publishes two blocks, one for printing and one for the preview, as
 * private variables and calls WYDRUK, which finds the report through them. The folder helpers
 * serve the journal summaries too, and UST_DRUK runs a call and puts the current output definition
 * back afterwards.
 */
#include "reports/kernel.hpp"

#include <array>

#include "data/areas.hpp"
#include "data/creation.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "output/dispatcher.hpp"
#include "output/printers.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "reports/account_prints.hpp"
#include "reports/listings.hpp"
#include "reports/register_prints.hpp"
#include "reports/trial_balances.hpp"
#include "ui/alert.hpp"

namespace zux::reports {

using namespace zux::literals;
using eval::Args;
using eval::Value;

namespace {

// Tables are opened in the order listed, and the first failure ends the report.
constexpr ReportTable kPlanAndChart[] = {{122, Folder::Year}, {131, Folder::Data}};
constexpr ReportTable kBudget[] = {{131, Folder::Data}, {231, Folder::Year}};
constexpr ReportTable kCosts[] = {{131, Folder::Data}, {130, Folder::Data}};
constexpr ReportTable kSettlements[] = {{131, Folder::Data}, {138, Folder::Year}};
constexpr ReportTable kMonthDocuments[] = {{122, Folder::Year}, {133, Folder::Data}};
constexpr ReportTable kYearDocuments[] = {{122, Folder::Year}, {134, Folder::Data}};

// These adapters give the bodies one signature of code, trial flag and preview flag. What a body
// does not take is dropped, as drukRozl does with the trial flag.
double drukKso1(const std::string&, bool trial, bool preview) { return DRUKKSO1(trial, preview); }
double drukKso2(const std::string&, bool trial, bool preview) { return DRUKKSO2(trial, preview); }
double wydPgk(const std::string&, bool trial, bool preview) { return WYD_PGK(trial, preview); }
double drukRozl(const std::string&, bool, bool preview) { return DRUKROZL(preview); }
double drukBo(const std::string&, bool trial, bool preview) { return DRUKBO(trial, preview); }
double drukPb(const std::string&, bool trial, bool preview) { return DRUKPB(trial, preview); }
double drukKs(const std::string&, bool trial, bool preview) { return DRUKKS(trial, preview); }

// DRUKDOW fits the common signature without an adapter and serves six codes, receiving the code as
// its first argument.
constexpr std::array<ReportCode, 13> kCodes = {{
    {"KSO1", kPlanAndChart, &drukKso1, BodyArgs::TrialPreview},
    {"KSO0", kPlanAndChart, &drukBo, BodyArgs::TrialPreview},
    {"KSO2", kPlanAndChart, &drukKso2, BodyArgs::TrialPreview},
    {"PGK", kPlanAndChart, &wydPgk, BodyArgs::TrialPreview},
    {"PB0", kBudget, &drukPb, BodyArgs::TrialPreview},
    {"KOSZTY", kCosts, &drukKs, BodyArgs::TrialPreview},
    {"ROZL", kSettlements, &drukRozl, BodyArgs::PreviewOnly},
    {"DAM", kMonthDocuments, &DRUKDOW, BodyArgs::CodeFirst},
    {"NRM", kMonthDocuments, &DRUKDOW, BodyArgs::CodeFirst},
    {"DOM", kMonthDocuments, &DRUKDOW, BodyArgs::CodeFirst},
    {"DAR", kYearDocuments, &DRUKDOW, BodyArgs::CodeFirst},
    {"NRR", kYearDocuments, &DRUKDOW, BodyArgs::CodeFirst},
    {"DOR", kYearDocuments, &DRUKDOW, BodyArgs::CodeFirst},
}};

// Opens one table of a report through its opener: the year's tables from the
// year's folder, the others from the data folder.
bool openTable(const ReportTable& t, bool trial) {
  std::string data = dataFolder(trial);
  switch (t.number) {
    case 122: return data::OPENDEFP();
    case 131: return data::OPENKSO(false, std::nullopt, {}, trial);
    case 133: return data::OPENOM(std::nullopt, {}, data);
    case 138: return data::OPENROZL();
    case 231: return data::OPENPLANB();
    default: break;
  }
  // Of the tables listed above, 130 and 134 come here. Both are marked Data, so a trial run opens
  // them in the trial folder. For the numbers handled in the switch the folder mark is not
  // consulted.
  return data::TAVOOPEN(t.number, {}, {}, nullptr, t.folder == Folder::Year ? yearFolder() : data);
}

// The body of the report called by its name: for the printer, file and exports,
// and for the screen preview.
Value bodyBlock(const ReportCode& r, const std::string& code, bool trial, bool preview) {
  // Arguments for a body called by name: CodeFirst gives code, trial and preview, TrialPreview the
  // two flags, PreviewOnly the last one. A direct body gets its three values from the capture
  // instead.
  std::vector<Value> args;
  if (r.args == BodyArgs::CodeFirst) args.emplace_back(code);
  if (r.args != BodyArgs::PreviewOnly) args.emplace_back(trial);
  args.emplace_back(preview);
  if (r.body.direct)
    return Value(eval::makeBlock([fn = r.body.direct, code, trial, preview](Args&) { return Value(fn(code, trial, preview)); }));
  // Each run passes a fresh copy of the arguments, so a call cannot change them for the next one.
  // A call without a result gives an empty Value.
  return Value(eval::makeBlock(
      [name = *r.body.pending, args](Args&) { return data::callByName(name, Args(args)).value_or(Value()); }));
}

}  // namespace

// The comparison is exact, so the caller passes the code trimmed and in upper case. The pointer
// leads into the constant table and stays valid; an unknown code gives null.
const ReportCode* reportCode(std::string_view code) {
  for (const ReportCode& r : kCodes)
    if (r.code == code) return &r;
  return nullptr;
}

std::string yearFolder() { return data::SETARCH("01_BA1"); }

// No separator is added, so the year's folder has to end with a backslash: "X\" becomes
// "X\PROBA\".
std::string dataFolder(bool trial) { return trial ? yearFolder() + "PROBA\\" : yearFolder(); }

bool trialFolderReady(bool trial) {
  if (!trial) return true;
  // The trial posting's copies: its own check of the folder says whether they are there.
  std::string folder = dataFolder(true);
  if (!data::PROBAEXIST(folder)) {
    ui::alert("Brak katalogu  "_cp + folder + " !!!");
    return false;
  }
  return true;
}

bool FKW_KER(bool trial, const std::string& codeText) {
  eval::ProcFrame frame("FKW_KER");
  // Set up ahead of the checks, so tables are closed on each return, also when the second table
  // fails after the first was opened.
  os::ScopeGuard closeAll([] { data::DBCLOSEANY(); });
  std::string code = eval::upper(text::trim(codeText));
  if (!trialFolderReady(trial)) return false;
  // KODY has no row in the code table and would otherwise end below without a message.
  if (code == "KODY") {
    BRAKWYDR();
    return false;
  }
  const ReportCode* r = reportCode(code);
  if (!r) return false;
  if (r->body.pending && !data::canCallByName(*r->body.pending)) {
    ui::notAvailable();
    return false;
  }
  for (const ReportTable& t : r->tables)
    if (!openTable(t, trial)) return false;
  // The private variables last until WYDRUK returns. Being declared after the guard, they go
  // before the tables are closed. The result is true once WYDRUK has returned, whatever was chosen
  // there.
  eval::PrivateScope contract;
  contract.declare("CZYM_DRUK", bodyBlock(*r, code, trial, false));
  contract.declare("CZYM_PRZEG", bodyBlock(*r, code, trial, true));
  contract.declare("NT", Value(code));
  output::WYDRUK(Value(), {}, Value());
  return true;
}

void BRAKWYDR() { ui::alert("Wydruk jeszcze nie gotowy"); }

void UST_DRUK(const std::string& call) {
  // The definition is saved here, before the call can change it. The guard restores it even when
  // the call throws, and then sets the target printer from the restored definition.
  os::ScopeGuard restore([saved = output::currentDefinition()] {
    output::setCurrentDefinition(saved);
    output::targetPrinter(output::currentDefinition());
  });
  eval::evaluate(call);
}

namespace {

bool fkwKerFn(bool trial, const std::string& code) { return FKW_KER(trial, code); }
void ustDrukFn(const std::string& call) { UST_DRUK(call); }

constexpr eval::FnRow kKernelFunctions[] = {
    {"FKW_KER", eval::typed<&fkwKerFn>},
    {"BRAKWYDR", eval::typed<&BRAKWYDR>},
    {"UST_DRUK", eval::typed<&ustDrukFn>},
};

}  // namespace

void registerKernelFunctions() { eval::registerFunctions(kKernelFunctions); }

}  // namespace zux::reports
