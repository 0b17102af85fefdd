#include "booking/posting/posting_ledger.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <map>
#include <optional>

#include "accounts/settings.hpp"
#include "accounts/structure.hpp"
#include "booking/packages/folders.hpp"
#include "booking/packages/package.hpp"
#include "booking/posting/posting_dispose.hpp"
#include "booking/posting/posting_intent.hpp"
#include "booking/posting/posting_internal.hpp"
#include "data/areas.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/utils.hpp"
#include "data/widths.hpp"
#include "data/workdir.hpp"
#include "fintools/balances.hpp"
#include "fintools/packages.hpp"
#include "output/files.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/crash.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets.hpp"
#include "session/files.hpp"
#include "session/globals.hpp"
#include "session/login.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"
#include "ui/support.hpp"

namespace zux::booking {

using namespace zux::literals;
using eval::Value;

using namespace posting;

namespace {

std::string yearFolder() { return data::SETARCH("01_BA1"); }

// A text of at most `width` characters asked on the bottom row; nullopt on Esc.
std::optional<std::string> askText(const std::string& prompt, int width, const std::string& picture) {
  int row = console::maxRow();
  console::say(row, 0, std::string(std::size_t(console::maxCol() + 1), ' '));
  console::say(row, 1, prompt);
  auto value = std::make_shared<Value>(Value(std::string(std::size_t(width), ' ')));
  eval::BlockPtr var = output::valueBlock(value);
  ui::READMODAL({ui::GETNEW(row, 2 + int(prompt.size()), var, "NAZWA", picture)});
  console::say(row, 0, std::string(std::size_t(console::maxCol() + 1), ' '));
  if (console::lastKey() == console::K_ESC) return std::nullopt;
  return value->text();
}

// YYYYMM of a fiscal month "mm".
std::string yearMonthOf(const std::string& mm) {
  int period = data::periodOf(Value(mm));
  int year = 0, month = 0;
  data::periodMonth(period, data::fiscalStart(), year, month);
  return std::to_string(year) + data::periodDigits(month);
}

void closeWork() {
  for (const char* alias : {"ROBMC", "FROB"})
    if (xbase::Area* a = areaOf(alias)) xbase::workspace().close(a->number());
}

// A work table another area or program holds keeps its index too: the index
// is closed for a while as the table is filled and built when it is full.
bool removeWorkFiles() {
  bool gone = true;
  for (const char* t : {"ROBMC", "FROB"}) {
    const std::string base = data::workTableFolder() + t;
    gone = data::deleteDataFile(base + ".DBF") && data::deleteDataFile(base + ".NTX") && gone;
  }
  return gone;
}

// The intent record of a real posting: the counts of the tables it appends to,
// the chart's and the journals' month columns, the plan's additions.
Intent postingIntent(const std::string& mm, const std::vector<std::string>& newSynthetics) {
  Intent in;
  in.operation = "posting";
  in.packageFolder = folderText(currentFolder());
  in.packageId = packageId();
  in.month = mm;
  in.renamePackage = flag("MEMRENAM");
  std::string year = yearFolder();
  std::vector<std::string> journalColumns;
  for (int i = 1; i <= 14; ++i) {
    journalColumns.push_back("MIESWN" + data::periodDigits(i));
    journalColumns.push_back("MIESMA" + data::periodDigits(i));
  }
  struct Mark {
    const char* alias;
    int number;
    std::vector<std::string> fields;
  };
  const Mark marks[] = {{"OBRMC", 133, {}},     {"KOSZTY", 130, {}},  {"ROZLICZ", 138, {}},
                        {"KSO", 131, {"WN" + mm, "MA" + mm}},           {"NOWEKONT", 132, {}},
                        {"RDZN", 117, journalColumns}};
  for (const Mark& m : marks)
    if (xbase::Area* a = areaOf(m.alias)) in.tables.push_back(markTable(*a, m.number, year, m.fields));
  if (xbase::Area* a = areaOf("NOWEROZL")) {
    // The current year's settlements, seen from the previous year.
    in.tables.push_back(markTable(*a, 138, session::PATHSLASH(session::SETDRVRPATH("01_BA1")), {}));
  }
  if (xbase::Area* plan = areaOf("DEFPLK")) {
    TableMark t = markTable(*plan, 122, year, {});
    t.added = newSynthetics;
    if (!t.added.empty()) in.tables.push_back(std::move(t));
  }
  return in;
}

}  // namespace

bool OTWRZ_ZB(bool withNames, const std::optional<std::string>& trialFolder) {
  ui::KOMENT("Proszę czekać trwa otwarcie zbiorów."_cp);
  auto failed = [] { return false; };
  closeWork();
  if (!removeWorkFiles()) return failed();
  if (!data::CREATE_FROB() || !data::CREATE_RMC(withNames) || !data::OPENFROB() || !data::OPENRMC()) return failed();
  std::string year = yearFolder();
  if (!data::dataFileExists(year + "DEFPLK.DBF") || !data::OPENDEFP(false, "H")) return failed();
  bool trial = trialFolder.has_value();
  if (!trial) {
    if (!data::OPENROZL(false, false, "AP")) return failed();
    if (flag("FKPREVIOUS") && !data::OPENROZL(false, true, "P")) return failed();
  }
  std::string folder = trial ? *trialFolder : year;
  // The year's tables made when missing (the trial folder's come from its start).
  if (!trial && ((!data::dataFileExists(year + "KOSZTY.DBF") && !data::CREATE_KOSZ()) ||
                 (!data::dataFileExists(year + "OBRMC.DBF") && !data::CREATE_OM())))
    return failed();
  if (!data::TAVOOPEN(130, {}, "P", nullptr, folder)) return failed();
  if (!data::dataFileExists(folder + "KSO.DBF")) {
    data::alert("Brak zbioru "_cp + folder + "KSO.DBF");
    return failed();
  }
  if (!data::TAVOOPEN(131, "KSO", "", nullptr, folder)) return failed();
  if (!data::OPENOM(std::nullopt, "P", folder)) return failed();
  if (!data::OPENRDZN("P", folder)) return failed();
  if (areaOf("BLPOL")) {
    data::alert("Brak dostępu do zbioru roboczego"_cp);
    return failed();
  }
  std::string pkg = folderText(currentFolder());
  // "L": posting holds the package folder's lock itself.
  if (!data::DEL_BLPOL(pkg) || !data::CREATE_BLPOL(pkg) || !data::TAVOOPEN(121, {}, "SL", nullptr, pkg))
    return failed();
  // Trial posting lists its new accounts in the trial folder: the real list
  // names only accounts the ledger has.
  if (!data::dataFileExists(folder + "NOWEKONT.DBF") && !data::CREATE_NOWEKONT(folder)) return failed();
  return data::OPENNOWEKONT(false, folder);
}

bool AKT_OBROTY(bool withNames, const std::string& bookMonth, bool trial, const std::string& mm) {
  (void)bookMonth;
  xbase::Area* rob = areaOf("ROBMC");
  xbase::Area* kso = areaOf("KSO");
  xbase::Area* plan = areaOf("DEFPLK");
  xbase::Area* costs = areaOf("KOSZTY");
  xbase::Area* journals = areaOf("RDZN");
  xbase::Area* postings = areaOf("OBRMC");
  if (!rob || !kso || !plan || !costs || !journals || !postings) return false;
  xbase::Area* open = trial ? nullptr : areaOf("ROZLICZ");
  xbase::Area* openNew = trial ? nullptr : areaOf("NOWEROZL");
  ui::KOMENT(trial ? "Trwa aktualizacja zbiorów KSO, OBRMC."_cp : "Trwa aktualizacja zbiorów KSO, OBRMC,KOSZTY, ROZLICZ."_cp);

  kso->setOrder(1);
  plan->setOrder(1);
  journals->setOrder(1);
  const int synt = accounts::settings::MEMSYNT();
  const int dlk = data::dlK();

  // The synthetic accounts the plan will receive, known before anything is written.
  std::vector<std::string> newSynthetics;
  {
    rob->setOrder(1);
    for (rob->goTop(); !rob->eof(); nextAccount(*rob)) {
      while (!rob->eof() && rob->deleted()) rob->skip();  // when deleted lines are shown
      if (rob->eof()) break;
      std::string konto = rob->get("KONTO").text();
      if (kso->seek(Value(konto))) continue;
      std::string s = text::padRight(konto.substr(0, std::size_t(std::max(synt, 0))), std::size_t(dlk));
      if (!plan->seek(Value(s)) &&
          std::find(newSynthetics.begin(), newSynthetics.end(), s) == newSynthetics.end())
        newSynthetics.push_back(s);
    }
  }
  std::string year = yearFolder();
  if (!trial) {
    if (!writeIntent(year, postingIntent(mm, newSynthetics))) {
      data::alert("Nie można zapisać zbioru "_cp + intentFile(year) + ".;Księgowanie paczki niemożliwe."_cp);
      return false;
    }
    os::crashPoint("posting.after_intent");
  }

  const bool autoCosts = flag("MEMAUTO");
  const std::string wn = "WN" + mm, ma = "MA" + mm;
  const std::string rrmm = yearMonthOf(mm), rrmmBook = yearMonthOf(data::memmm());
  const Value today(data::clockNow().date);
  // Whether an account is a settlement one depends on its synthetic part only.
  std::map<std::string, bool> settlement;
  auto isSettlement = [&](const std::string& konto) {
    const std::string code = text::trim(konto);
    const std::string key = synt >= 1 ? code.substr(0, std::size_t(synt)) : code;
    auto it = settlement.find(key);
    if (it != settlement.end()) return it->second;
    select(*plan);
    bool s = accounts::SPR_KR(1, code);
    settlement[key] = s;
    return s;
  };

  // One account's sums into the chart, the account added first when missing.
  std::string current, currentName;
  double sumWn = 0, sumMa = 0;
  bool firstAccount = true;
  auto flush = [&]() -> bool {
    if (current.empty() && sumWn == 0 && sumMa == 0) return true;
    if (!kso->seek(Value(current))) {
      if (!append(*kso)) return false;
      kso->put("KONTO", Value(current));
      if (withNames) putIf(*kso, "NAZWA", Value(currentName));
      kso->put("POZABILANS", Value(data::POZABILANS(current) ? "T" : " "));
      std::string s = text::padRight(current.substr(0, std::size_t(std::max(synt, 0))), std::size_t(dlk));
      // Trial posting adds nothing to the real plan of accounts.
      if (!trial && !plan->seek(Value(s))) accounts::DOP_SYNT(s);
    }
    kso->put(wn, Value(kso->get(wn).number() + sumWn));
    kso->put(ma, Value(kso->get(ma).number() + sumMa));
    if (firstAccount) os::crashPoint("posting.inside_chart");
    firstAccount = false;
    return true;
  };

  // One walk over the lines in account order brings the chart, the costs, the
  // settlements and the month's postings up to date. The changed records are
  // written as the walk moves on and committed by the syncs below: the intent
  // record, not a commit per line, is what makes a killed update recoverable,
  // and the ledger is held exclusively meanwhile.
  std::map<std::string, std::array<double, 2>> journalSums;  // debit, credit per journal
  std::array<double, 2>* journalSum = nullptr;                // the last line's journal's
  std::string journalOfSum;
  // How each field goes worked out once for the walk's many lines.
  using Plan = xbase::Area::CopyPlan;
  const Plan toCosts = costs->copyPlan(*rob, sharedFields(*rob, *costs)),
             toPostings = postings->copyPlan(*rob, sharedFields(*rob, *postings)),
             toOpen = open ? open->copyPlan(*rob, sharedFields(*rob, *open)) : Plan{},
             toOpenNew = openNew ? openNew->copyPlan(*rob, sharedFields(*rob, *openNew)) : Plan{};
  // Field positions found once for the walk.
  const int rKonto = needField(*rob, "KONTO"), rStr = needField(*rob, "STR"), rWartosc = needField(*rob, "WARTOSC"),
            rRodzPoz = needField(*rob, "RODZ_POZ"), rDziennik = needField(*rob, "DZIENNIK"),
            rKonto4 = needField(*rob, "KONTO4"), rNazwa = withNames ? rob->fieldPos("NAZWA") : 0;
  const int cKonto4 = needField(*costs, "KONTO4"), cKonto5 = needField(*costs, "KONTO5"),
            cDatZmiana = costs->fieldPos("DAT_ZMIANA");
  const Plan konto4 = costs->copyPlan(*rob, std::vector<std::pair<int, int>>{{rKonto4, cKonto4}});
  const int oRrmm = open ? needField(*open, "RRMM") : 0, oDatZmiana = open ? open->fieldPos("DAT_ZMIANA") : 0;
  const int nRrmm = openNew ? needField(*openNew, "RRMM") : 0,
            nDatZmiana = openNew ? openNew->fieldPos("DAT_ZMIANA") : 0;
  const Value rrmmValue(rrmm), rrmmBookValue(rrmmBook), noDate{eval::Date{}};
  std::map<std::string, bool> costAccount;
  auto isCost = [&](const std::string& konto) {
    auto it = costAccount.find(konto);
    return it != costAccount.end() ? it->second : (costAccount[konto] = data::KONTOKOSZT(konto));
  };
  // What the current account is, found at its first line: the lines come in account order.
  bool currentCost = false, currentCostKnown = false, currentSettles = false;
  long lines = 0;
  rob->setOrder(1);
  // The appended tables' indexes take their new keys in sorted runs at the syncs.
  std::vector<std::unique_ptr<xbase::Area::AppendRun>> runs;
  // The month's postings receive every line of the work table.
  runs.push_back(std::make_unique<xbase::Area::AppendRun>(*postings, rob->recCount()));
  for (xbase::Area* a : {costs, open, openNew})
    if (a) runs.push_back(std::make_unique<xbase::Area::AppendRun>(*a));
  xbase::Area::AppendBatch toCostsTable(*costs, kAppendBatch), toPostingsTable(*postings, kAppendBatch);
  std::optional<xbase::Area::AppendBatch> toOpenTable, toOpenNewTable;
  if (open) toOpenTable.emplace(*open, kAppendBatch);
  if (openNew) toOpenNewTable.emplace(*openNew, kAppendBatch);
  for (rob->goTop(); !rob->eof(); rob->skip()) {
    if (rob->deleted()) continue;
    const std::string_view konto = rob->raw(rKonto);
    if (konto != current) {
      if (!flush()) return false;
      current = konto;
      sumWn = sumMa = 0;
      currentCostKnown = false;
      currentSettles = open && isSettlement(current);
    }
    if (rNazwa > 0) currentName = rob->raw(rNazwa);
    bool debit = lineSide(rob->raw(rStr)) == 'W';
    double amount = rob->get(rWartosc).number();
    (debit ? sumWn : sumMa) += amount;
    const bool costLine = debit && autoCosts && rob->raw(rRodzPoz) == "K";
    if (costLine && !currentCostKnown) {
      currentCost = isCost(current);
      currentCostKnown = true;
    }
    if (costLine && currentCost) {
      char* rec = toCostsTable.next();
      if (!rec) return false;
      costs->copyFieldsInto(rec, *rob, toCosts);
      costs->copyFieldsInto(rec, *rob, konto4);
      costs->putInto(rec, cKonto5, Value(current));
      if (cDatZmiana > 0) costs->putInto(rec, cDatZmiana, today);
    }
    if (currentSettles) {
      char* rec = toOpenTable->next();
      if (!rec) return false;
      open->copyFieldsInto(rec, *rob, toOpen);
      open->putInto(rec, oRrmm, rrmmValue);
      if (oDatZmiana > 0) open->putInto(rec, oDatZmiana, today);
      if (openNew) {
        char* recNew = toOpenNewTable->next();
        if (!recNew) return false;
        openNew->copyFieldsInto(recNew, *rob, toOpenNew);
        openNew->putInto(recNew, nRrmm, rrmmBookValue);
        if (nDatZmiana > 0) openNew->putInto(recNew, nDatZmiana, noDate);
      }
    }
    if (!journalSum || rob->raw(rDziennik) != journalOfSum) {
      journalOfSum = rob->raw(rDziennik);
      journalSum = &journalSums[journalOfSum];
    }
    (*journalSum)[debit ? 0 : 1] += amount;
    if (++lines == 1) os::crashPoint("posting.inside_lines");
    // The month's postings receive every line, in the same walk.
    char* rec = toPostingsTable.next();
    if (!rec) return false;
    postings->copyFieldsInto(rec, *rob, toPostings);
  }
  // The work area the walk leaves selected, as when each line was appended there.
  if (lines > 0) select(*postings);
  if (!flush()) return false;
  for (xbase::Area::AppendBatch* b : {&toCostsTable, toOpenTable ? &*toOpenTable : nullptr, toOpenNewTable ? &*toOpenNewTable : nullptr})
    if (b && !b->write()) return false;
  if (!toPostingsTable.write()) return false;
  if (lines > 0) os::crashPoint("posting.inside_postings");
  // The journals' month totals, once per journal.
  for (const auto& [journal, sums] : journalSums) {
    if (!journals->seek(Value(journal))) continue;
    for (int side = 0; side < 2; ++side) {
      std::string column = (side == 0 ? "MIESWN" : "MIESMA") + mm;
      journals->put(column, Value(journals->get(column).number() + sums[std::size_t(side)]));
    }
  }
  os::crashPoint("posting.after_chart");

  for (xbase::Area* a : {open, openNew, costs, kso, journals})
    if (a) a->sync();
  os::crashPoint("posting.before_postings_sync");
  postings->sync();
  runs.clear();
  os::crashPoint("posting.after_postings");
  DOPNOWEKONTA();
  if (xbase::Area* n = areaOf("NOWEKONT")) n->sync();
  os::crashPoint("posting.after_new_accounts");
  if (!trial) {
    Intent in;
    if (readIntent(year, in) == IntentState::Present) {
      in.ledgerDone = true;
      writeIntent(year, in);
    }
    os::crashPoint("posting.after_ledger_done");
  }
  return true;
}

void DOPNOWEKONTA() {
  xbase::Area* frob = areaOf("FROB");
  xbase::Area* nowe = areaOf("NOWEKONT");
  if (!frob || !nowe) return;
  nowe->setOrder(1);
  for (frob->goTop(); !frob->eof(); frob->skip()) {
    if (frob->deleted()) continue;
    Value konto = frob->get("KONTO");
    if (nowe->seek(konto)) continue;
    if (!append(*nowe)) return;
    nowe->put("KONTO", konto);
    nowe->commit();
  }
}

void ZAMIKAS_ROB() {
  closeWork();
  removeWorkFiles();
}

void KAS_PACZ(const std::optional<std::string>& trialFolder, const std::string& bookMonth) {
  eval::varSet("MEMMM", Value(bookMonth));
  if (trialFolder) return;
  std::string folder = folderText(currentFolder());
  removePostedExtras(folder);
  std::string name = text::trim(packageId());
  auto deleted = [&] {
    if (removePackageLines(folder)) {
      ui::KOMENT("PACZKA "_cp + name + " ZOSTAŁA SKASOWANA."_cp);
      data::alert("PACZKA "_cp + name + " ZOSTAŁA SKASOWANA."_cp);
    } else {
      data::alert("NIE UDAŁO SIĘ SKASOWAĆ PACZKI "_cp + name + ".;skasuj zbiór "_cp + folder + "PACZKA.DBF ręcznie !"_cp);
    }
  };
  if (!flag("MEMRENAM")) return deleted();
  if (keepPackageAs(folder, name)) return;
  if (flag("MEMPAAUTO") && keepPackageAs(folder, text::trim(data::GENFILENAME()), false)) return;
  for (;;) {
    int answer = data::alert("Paczce nie można nadać nazwy "_cp + name, {"Zmienić nazwę"_cp, "Skasować paczkę"_cp});
    if (answer == 2) return deleted();
    if (answer == 0) {
      // Esc: the package is kept under a generated name rather than lost or asked forever.
      if (keepUnderGeneratedName(folder)) return;
      continue;
    }
    std::optional<std::string> typed = askText("Podaj nazwę"_cp, 8, "@!@K");
    if (typed && keepPackageAs(folder, text::trim(*typed))) return;
    if (typed) name = text::trim(*typed);
  }
}

}  // namespace zux::booking
