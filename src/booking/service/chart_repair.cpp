#include "booking/service/chart_repair.hpp"

#include <array>
#include <cstdio>
#include <map>
#include <unordered_map>

#include "booking/closes/close_internal.hpp"
#include "booking/closes/close_print.hpp"
#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/widths.hpp"
#include "fintools/balances.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/crash.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/money.hpp"

namespace zux::booking {

using namespace zux::literals;
using eval::Value;
using xbase::Money;
using namespace closes;

namespace {

std::string line80(const std::string& s) { return text::padRight(s, 80); }

// The chart's index files and the new chart's names for them.
constexpr std::pair<const char*, const char*> kIndexNames[] = {
    {"KSO.NTX", "NOWEKSO.NTX"},   {"KSON.NTX", "NOWEKSON.NTX"}, {"KSOB.NTX", "NOWEKSOB.NTX"},
    {"KSONB.NTX", "NOWKSONB.NTX"}, {"KSOP.NTX", "NOWEKSOP.NTX"}, {"KSONP.NTX", "NOWKSONP.NTX"}};

constexpr const char* kCopied[] = {"KONTO", "NAZWA", "BOWN", "BOMA", "NAZWA1", "NAZWA2",
                                   "NAZWA3", "KOD_POCZ", "MIASTO", "ULICA", "POZABILANS"};

void closeCharts() {
  for (const char* alias : {"KSO", "NOWEKSO", "OBRROCZ", "OBRMC", "DEFPLK"})
    if (xbase::Area* a = areaOf(alias)) xbase::workspace().close(a->number());
}

// The new chart beside the old one: its structure less the running-total
// columns, opened as the second chart's entry under its own file names.
bool openNewChart(xbase::Area& kso, const std::string& folder) {
  if (!data::deleteDataFile(folder + "NOWEKSO.DBF")) return false;
  for (const auto& [old, fresh] : kIndexNames)
    if (!data::deleteDataFile(folder + fresh)) return false;
  xbase::Structure s;
  for (const xbase::FieldDef& f : kso.structure())
    if (f.name != "NARMA" && f.name != "NARWN" && f.name != "MIESMA" && f.name != "MIESWN") s.push_back(f);
  std::string path = data::dataFilePath(folder + "NOWEKSO.DBF");
  if (path.empty()) return false;
  xbase::Workspace::create(path, s);
  std::optional<data::CatalogueEntry> e = data::TAVOPREPARE(data::TAVOFILE(145), "NOWEKSO", nullptr, folder);
  if (!e) return false;
  e->dbf = "NOWEKSO.DBF";
  for (data::IndexDef& i : e->indexes)
    for (const auto& [old, fresh] : kIndexNames)
      if (eval::upper(i.file) == old) {
        i.file = fresh;
        break;
      }
  return data::DBFOPEN(&*e, "IPX");
}

// The month turnovers of each account from the postings of a table.
using Turnovers = std::map<std::string, std::array<Money, 26>, std::less<>>;
void addPostings(xbase::Area& postings, Turnovers& sums) {
  const PostingFields f(postings);
  postings.setOrder(0);
  xbase::Area::Scan scan(postings);
  // A year holds few accounts and fewer periods, each met again and again: an
  // account's sums are found by a hash of its bytes (the ordered sums keep their
  // places), a two-byte period's number read once for those bytes.
  std::unordered_map<std::string_view, std::array<Money, 26>*> found;
  std::vector<int16_t> periods;
  constexpr int16_t kUnread = -1;
  for (postings.goTop(); !postings.eof(); postings.skip()) {
    if (postings.deleted()) continue;
    const std::string_view mm = postings.raw(f.mm);
    int p;
    if (mm.size() == 2) {
      if (periods.empty()) periods.assign(std::size_t(1) << 16, kUnread);
      int16_t& known = periods[std::size_t(static_cast<unsigned char>(mm[0])) << 8 | static_cast<unsigned char>(mm[1])];
      if (known == kUnread) known = int16_t(PostingFields::period(mm));  // two digits at most
      p = known;
    } else {
      p = PostingFields::period(mm);
    }
    std::string_view konto = postings.raw(f.konto);
    auto at = found.find(konto);
    if (at == found.end()) {
      auto it = sums.find(konto);
      if (it == sums.end()) it = sums.emplace(std::string(konto), std::array<Money, 26>{}).first;
      at = found.emplace(std::string_view(it->first), &it->second).first;
    }
    if (p < 1 || p > 13) continue;
    const bool debit = PostingFields::debitSide(postings.raw(f.str));
    (*at->second)[std::size_t(debit ? p - 1 : 13 + p - 1)] += postings.money(f.wartosc);
  }
}

// Renames a file of the folder over another; false when it fails.
bool renameOver(const std::string& folder, const std::string& from, const std::string& to) {
  std::string source = os::findNoCase(data::dataFilePath(folder + from));
  std::string target = data::dataFilePath(folder + to);
  if (os::exists(os::findNoCase(target))) target = os::findNoCase(target);
  return !source.empty() && !target.empty() && std::rename(source.c_str(), target.c_str()) == 0;
}

}  // namespace

std::vector<std::string> rebuildChart(bool& ok) {
  ok = true;
  std::vector<std::string> lines;
  const std::string folder = yearFolder();
  int selected = xbase::workspace().current();
  os::ScopeGuard back([&] {
    closeCharts();
    xbase::workspace().select(selected);
  });
  if (!data::OPENKSO(false, std::nullopt, "IPX")) return lines;
  xbase::Area& kso = *areaOf("KSO");
  if (!openNewChart(kso, folder)) return lines;
  xbase::Area& now = *areaOf("NOWEKSO");
  data::uiCmt("Przepisywanie kont do nowej KSO..."_cp);
  lines.push_back(line80("Przepisywanie kont do nowej KSO"));
  kso.setOrder(1);
  for (kso.goTop(); !kso.eof(); kso.skip()) {
    if (kso.deleted()) continue;
    select(now);
    if (!data::ADDRECALL(false)) {
      std::string konto = text::trim(textOf(kso, "KONTO"));
      data::alert("        - Nie dopisano konta: " + konto + " do KSO !");
      lines.push_back("Nie dopisano konta: " + konto + " do KSO !");
      ok = false;
      continue;
    }
    for (const char* f : kCopied)
      if (kso.fieldPos(f) > 0) putIf(now, f, kso.get(f));
    now.commit();
  }
  // The turnovers from the year's and the month's postings; accounts the chart lacks added.
  // The postings are read once in their stored order; their indexes are still
  // built again on the way, as this is the repair an administrator runs when the
  // ledger's files are in doubt.
  Turnovers sums;
  const std::pair<const char*, const char*> tables[] = {{"OBRROCZ.DBF", "OBRROCZ"}, {"OBRMC.DBF", "OBRMC"}};
  for (const auto& [file, alias] : tables) {
    if (!data::dataFileExists(folder + file)) continue;
    bool open = std::string(alias) == "OBRROCZ" ? data::OPENOR(std::nullopt, "IPX") : data::OPENOM(std::nullopt, "IPX");
    if (!open) continue;
    data::uiCmt("Sprawdzanie zgodności kont i obrotów ..."_cp);
    lines.push_back(line80("Sprawdzanie zgodności kont i obrotów"_cp));
    Turnovers own;
    addPostings(*areaOf(alias), own);
    now.setOrder(1);
    for (const auto& [konto, row] : own) {
      if (!now.seek(Value(konto))) {
        data::uiCmt("        - Konto " + text::trim(konto) + " dopisane do rejestru kont");
        select(now);
        if (!data::ADDRECALL(false)) {
          lines.push_back("Nie dopisano konta: " + text::trim(konto) + " do KSO !");
          ok = false;
          continue;
        }
        now.put("KONTO", Value(konto));
        putIf(now, "POZABILANS", Value(data::POZABILANS(text::trim(konto)) ? "T" : "N"));
        now.commit();
      }
      auto& total = sums[konto];
      for (std::size_t i = 0; i < 26; ++i) total[i] += row[i];
    }
    data::uiCmt("Uzupełnianie obrotów w rejestrze kont ..."_cp);
    lines.push_back(line80("Uzupełnianie obrotów w rejestrze kont"_cp));
    xbase::workspace().close(areaOf(alias)->number());
  }
  now.setOrder(0);
  for (now.goTop(); !now.eof(); now.skip()) {
    if (now.deleted()) continue;
    auto it = sums.find(textOf(now, "KONTO"));
    if (it == sums.end()) continue;
    for (int p = 1; p <= 13; ++p) {
      now.put("WN" + two(p), Value(it->second[std::size_t(p - 1)].number()));
      now.put("MA" + two(p), Value(it->second[std::size_t(13 + p - 1)].number()));
    }
  }
  now.sync();
  closeCharts();
  // The swap: the old indexes go, the new chart takes KSO.DBF's name in one
  // rename, then its indexes take theirs. Not done when an account is missing.
  if (ok) {
    for (const auto& [old, fresh] : kIndexNames)
      if (!data::deleteDataFile(folder + old)) ok = false;
    os::crashPoint("chart_rebuild.before_swap");
    if (ok && renameOver(folder, "NOWEKSO.DBF", "KSO.DBF")) {
      os::syncFolder(os::folderOf(os::findNoCase(data::dataFilePath(folder + "KSO.DBF"))));
      os::crashPoint("chart_rebuild.after_swap");
      for (const auto& [old, fresh] : kIndexNames) renameOver(folder, fresh, old);
    } else {
      ok = false;
    }
  }
  if (!ok) lines.push_back("Nowe KSO nie zostało naliczone poprawnie!!!"_cp);
  return lines;
}

bool NALKSO() {
  if (data::alert("Funkcja naliczy obroty w KSO; na podstawie zbiorów obrotów rocznych i miesięcznych"_cp,
                  {"Wykonanie", "Rezygnacja"}) != 1)
    return true;
  bool ok = true;
  std::vector<std::string> lines = rebuildChart(ok);
  if (data::alert("Czy wydrukować raport z naliczania KSO?"_cp) > 0)
    offerOutput("Naliczanie KSO", [&] { previewLines("Raport z naliczania KSO", lines); }, [&] {
      return DR_RAPORT(lines, "Naliczanie KSO", "Raport z naliczania KSO", "na podstawie", "zbioru obrotów"_cp, "KONIEC");
    });
  return true;
}

std::vector<std::string> duplicateAccounts(bool repair) {
  std::vector<std::string> lines;
  int selected = xbase::workspace().current();
  os::ScopeGuard back([&] {
    closeCharts();
    xbase::workspace().select(selected);
  });
  int count = 0;
  if (data::OPENKSO(false, std::nullopt, "IPX")) {
    xbase::Area& k = *areaOf("KSO");
    select(k);
    k.setOrder(1);
    std::string previous = std::string(std::size_t(data::dlK()), ' ');
    k.goTop();
    while (!k.eof()) {
      std::string konto = textOf(k, "KONTO");
      if (k.deleted() || konto != previous) {
        if (!k.deleted()) previous = konto;
        k.skip();
        continue;
      }
      ++count;
      if (!repair) {
        lines.push_back(line80("Duplikat; konto:" + konto + " nr rekordu:" + text::padLeft(std::to_string(k.recno()), 8)));
        k.skip();
        continue;
      }
      // The next record is found before this one is blanked and leaves its place.
      uint32_t dup = k.recno();
      Money wn = k.money("BOWN"), ma = k.money("BOMA");
      k.skip();
      uint32_t next = k.eof() ? 0 : k.recno();
      k.goTo(dup);
      data::REMOVEREC(false);
      k.commit();
      std::string held = wn.zero() && ma.zero() ? std::string()
                                                : "; BO Wn:" + text::trim(wn.text()) + " Ma:" + text::trim(ma.text());
      lines.push_back(line80("Duplikat skasowano; konto:" + konto + held));
      if (next) k.goTo(next);
      else break;
    }
  }
  std::string closing = count == 0 ? std::string("Nie znaleziono duplikatów"_cp)
                                   : std::string(repair ? "Skasowano " : "Znaleziono ") +
                                         text::padLeft(std::to_string(count), 5) + " duplikatów"_cp;
  lines.push_back(line80(closing));
  return lines;
}

void DUPKSO() {
  int choice = data::alert("Funkcja ", {"Kontrola", "Naprawa", "Rezygnacja"});
  if (choice != 1 && choice != 2) return;
  bool repair = choice == 2;
  std::vector<std::string> lines = duplicateAccounts(repair);
  if (data::alert("Czy wydrukować raport z kontroli duplikatów w KSO?"_cp) > 0) {
    std::string title = std::string("Raport z ") + (repair ? "naprawy" : "kontroli") + " duplikatów w KSO"_cp;
    offerOutput(title, [&] { previewLines("Raport z kontroli duplikatów w KSO"_cp, lines); },
                [&] { return DR_RAPORT(lines, title, title, "", "", "KONIEC"); });
  }
}

void REPOZABILANS() {
  int selected = xbase::workspace().current();
  os::ScopeGuard back([&] {
    closeCharts();
    xbase::workspace().select(selected);
  });
  if (!data::OPENKSO(false, std::nullopt, "PX") || !data::OPENDEFP()) {
    data::alert("Nie udało się otworzyć zbiorów."_cp);
    return;
  }
  xbase::Area& k = *areaOf("KSO");
  k.setOrder(0);
  for (k.goTop(); !k.eof(); k.skip()) {
    if (k.deleted()) continue;
    std::string konto = textOf(k, "KONTO");
    data::uiCmt("Konto: " + text::trim(konto));
    k.put("POZABILANS", Value(data::POZABILANS(text::trim(konto)) ? "T" : "N"));
  }
  k.commit();
}

}  // namespace zux::booking
