/*
 * Runs document entry over one package. FKPACZ settles which package folder to use, loads the
 * settings and hands over to FKPC_DM. DOFKOPEN opens the tables, and OTW_DOW gets the header
 * table, which LICZ_DOW derives from the lines when its file is missing. The functions share work
 * areas found by alias (PACZKA for the lines, DOWOD for the headers) and the MEM* settings, so a
 * table left open by one is used by the next. KONIEC closes them and, unless MEMDOWOD is on,
 * deletes the headers, which the next opening then rebuilds.
 */
#include "booking/entry/entry.hpp"

#include "booking/entry/entry_form.hpp"
#include "booking/entry/entry_positions.hpp"
#include "booking/packages/folders.hpp"
#include "booking/packages/package.hpp"
#include "data/areas.hpp"
#include "data/by_name.hpp"
#include "data/catalogue.hpp"
#include "data/frontend.hpp"
#include "data/globals.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/structures.hpp"
#include "data/trace.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/datasets.hpp"
#include "session/session.hpp"
#include "session/settings.hpp"
#include "ui/alert.hpp"

namespace zux::booking {

using eval::Value;
using namespace zux::literals;

namespace {

const char* const kRunAliases[] = {"ROZLICZ", "KSO",    "DEFPLK", "SLOWNIKI", "SLOWSPEC",
                                   "SLOWDEF", "KONTAP", "PACZKA", "RDZN",     "DOWOD"};

// An absent or blank argument falls back to the current folder. Either way the result passes
// through folderText, because callers append file names to it directly.
std::string folderOr(const std::optional<std::string>& folder) {
  return folderText(folder && !text::trim(*folder).empty() ? *folder : currentFolder());
}

xbase::Area* area(const char* alias) { return xbase::workspace().find(alias); }

// A setting that is not set counts as off.
bool setting(const char* name) { return data::globals::logical(name).value_or(false); }

// Live lines of the open lines table.
bool hasLines(xbase::Area& p) {
  // Order 0 walks the records themselves, so the answer does not depend on an index; the loop
  // stops at the first line not deleted. The caller's order and record are put back afterwards.
  int order = p.order();
  uint32_t recno = p.recno();
  p.setOrder(0);
  bool any = false;
  for (p.goTop(); !p.eof() && !any; p.skip()) any = !p.deleted();
  p.setOrder(order);
  p.goTo(recno);
  return any;
}

// The path form of a package file, needed by the sync and rename calls; the package helpers take
// the folder and name instead.
std::string host(const std::string& folder, const std::string& file) { return data::dataFilePath(folder + file); }

// Asks about a line whose document date differs from its header's.
enum class DateAnswer { Correct, CorrectSilently, Refuse };
DateAnswer askDate(const std::string& nrdow, eval::Date line, eval::Date header) {
  int a = data::alert("Błąd w dowodzie nr : "_cp + text::trim(nrdow) + ";Data dowodu w paczce: " + eval::dtoc(line) +
                          " jest różna od daty dowodu w nagłówku: "_cp + eval::dtoc(header) +
                          ";Nastąpi automatyczna korekta daty w paczce."_cp,
                      {"Kontynucja", "Kontynuacja bez ostrzeżeń"_cp, "Rezygnacja"});
  // Whatever is neither the first nor the second button refuses, including a dialog left without a
  // choice.
  return a == 1 ? DateAnswer::Correct : a == 2 ? DateAnswer::CorrectSilently : DateAnswer::Refuse;
}

// Fills the open headers being built from the lines in order 1; false on
// "Rezygnacja" or a line that could not be corrected.
bool fillHeaders(xbase::Area& lines, xbase::Area& headers) {
  int order = lines.order();
  // Each line is compared only with the document number before it, so the lines of a document must
  // come together. Lines A 5 Jan, A 7 Jan, B 3 Jan give header A dated 5 Jan, a question about the
  // second line, then header B.
  lines.setOrder(1);
  os::ScopeGuard back([&] { lines.setOrder(order); });
  // Once set it holds for the remaining documents too, not just the one asked about.
  bool silent = false;
  bool first = true;
  std::string current;
  eval::Date date;
  for (lines.goTop(); !lines.eof(); lines.skip()) {
    std::string nrdow = lines.get("NRDOW").text();
    // The flag gives the first line a header even when its document number is empty, which would
    // otherwise equal the initial value of current.
    if (first || nrdow != current) {
      first = false;
      current = nrdow;
      date = lines.get("DATA_DOW").date();
      // ADDREC names no table and works on the selected area, so the headers are selected first;
      // the lines are selected likewise before LOCKREC.
      xbase::workspace().select(headers.number());
      if (!data::ADDREC(false)) return false;
      headers.put("NRDOW", Value(nrdow));
      headers.put("DATA_K", lines.get("DATA_K"));
      headers.put("NR_UZYTK", lines.get("NR_UZYTK"));
      headers.put("DATA_DOW", Value(date));
      headers.put("DZIENNIK", lines.get("DZIENNIK"));
      headers.commit();
      headers.unlock();
      continue;
    }
    eval::Date lineDate = lines.get("DATA_DOW").date();
    if (lineDate.jd == date.jd) continue;
    if (!silent) {
      DateAnswer a = askDate(nrdow, lineDate, date);
      // Lines corrected before a refusal are already committed and keep their new date; only the
      // header table being built is dropped by the caller.
      if (a == DateAnswer::Refuse) return false;
      silent = a == DateAnswer::CorrectSilently;
    }
    xbase::workspace().select(lines.number());
    if (!data::LOCKREC(true)) return false;
    lines.put("DATA_DOW", Value(date));
    lines.commit();
    lines.unlock(lines.recno());
  }
  return true;
}

}  // namespace

// Aliases that are not open are skipped, so it can be called after a partly failed opening or
// twice in a row.
void closeRunTables() {
  for (const char* alias : kRunAliases)
    if (area(alias)) data::TAVOCLOSE(alias);
}

bool DOFKOPEN(std::optional<std::string> folderArg) {
  std::string folder = folderOr(folderArg);
  // One station enters documents into a package at a time: the second is told
  // before it opens or types anything.
  if (headersHeld(folder)) {
    data::alert("Paczka jest używana przez innego użytkownika."_cp);
    return false;
  }
  bool failed = !data::OPENROZL();
  // The chain stops at the first table that does not open. That ends the run only while MEMKSO is
  // on; with it off, entry goes on without the dictionaries.
  bool dictionariesOpen = data::OPENKSO() && data::OPENDEFP() && data::OPENSLOW() && data::OPENSSPE() &&
                          data::OPENSDEF();
  if (!dictionariesOpen && setting("MEMKSO")) {
    // Accounts cannot be checked without them: the check stays off until the
    // settings are loaded again.
    eval::varSet("MEMKSO", Value(false));
    failed = true;
  }
  if (setting("MEMKONTP") && !data::OPENKONTAP()) {
    eval::varSet("MEMKONTP", Value(false));
    failed = true;
  }
  // After an earlier failure the package is not opened at all.
  if (failed || !data::OPENPACZ(false, std::nullopt, "", folder)) {
    closeRunTables();
    return false;
  }
  // A position change a killed program left half done is settled first.
  finishPositionChange(*area("PACZKA"));
  restorePackageSettings(folder);
  if (!data::OPENRDZN()) {
    // The lines table is open by now, so the clean-up can look into it and remove the files of a
    // package that holds no line.
    KONIEC(true, folder);
    return false;
  }
  if (!OTW_DOW(folder)) {
    closeRunTables();
    return false;
  }
  return true;
}

bool OTW_DOW(std::optional<std::string> folderArg) {
  std::string folder = folderOr(folderArg);
  // The file's presence is enough of a test, because LICZ_DOW gives a table this name only once it
  // is complete.
  if (folderHas(folder, kHeaders)) return data::OPENDOW_PK(false, "", folder);
  data::uiCmt("Tworzenie zbioru DOWÓD."_cp);
  os::ScopeGuard clear([] { data::uiCmt(""); });
  return LICZ_DOW(folder);
}

bool LICZ_DOW(std::optional<std::string> folderArg) {
  std::string folder = folderOr(folderArg);
  int selected = xbase::workspace().current();
  os::ScopeGuard back([selected] { xbase::workspace().select(selected); });

  bool linesOpen = area("PACZKA") != nullptr;
  if (!linesOpen && !data::OPENPACZ(false, std::nullopt, "", folder)) return false;
  // Lines the caller had open stay open; only a table opened here is closed. Guards run in reverse
  // order, so this one acts before the caller's work area is selected again.
  os::ScopeGuard closeLines([linesOpen] {
    if (!linesOpen) data::TAVOCLOSE("PACZKA");
  });
  xbase::Area& lines = *area("PACZKA");

  // A table left by a run that was killed half-way is thrown away; one that
  // another run is still building is in use and stays.
  if (!removePackageFile(folder, kHeadersBeingBuilt) ||
      !data::createDataTable(folder + kHeadersBeingBuilt, data::STRUC_PKDOW())) {
    data::alert("Nie można utworzyć zbioru "_cp + folder + kHeadersBeingBuilt + ";Ktoś tam pracuje."_cp);
    return false;
  }
  data::CatalogueEntry e;
  e.number = data::FIRSTWORKAREA();
  e.alias = "DOWODNEW";
  e.folder = folder;
  e.dbf = kHeadersBeingBuilt;
  bool built = false;
  if (data::DBFOPEN(&e, "XNS")) {
    xbase::Area& headers = *area("DOWODNEW");
    built = fillHeaders(lines, headers);
    data::TAVOCLOSE("DOWODNEW");
  }
  std::string temp = host(folder, kHeadersBeingBuilt);
  // The index belongs to the former header table and would not match the records of the new one.
  removePackageFile(folder, kHeaderIndex);
  if (!built) {
    removePackageFile(folder, kHeadersBeingBuilt);
    return false;
  }
  // The complete table on the disk before it takes the real name.
  os::syncFile(temp);
  // The old headers may still be open here and must be closed before their file is removed and
  // replaced.
  if (area("DOWOD")) data::TAVOCLOSE("DOWOD");
  std::string why;
  // The rename is tried only after the old file is gone. When the removal is what failed, why
  // stays empty and the message carries no reason.
  if (!removePackageFile(folder, kHeaders) || !xbase::renameFile(temp, host(folder, kHeaders), &why)) {
    data::alert("Nie można utworzyć zbioru "_cp + folder + kHeaders + (why.empty() ? "" : ";" + why));
    removePackageFile(folder, kHeadersBeingBuilt);
    return false;
  }
  // The rename is an entry in the folder, so the folder is synced as well as the file.
  os::syncFolder(os::folderOf(temp));
  return data::OPENDOW_PK(false, "", folder);
}

void KONIEC(bool cleanUp, std::optional<std::string> folderArg) {
  std::string folder = folderOr(folderArg);
  xbase::Area* lines = area("PACZKA");
  // The lines must still be open for this check, so it comes before any closing. Without an open
  // lines table nothing is known about the package and its files stay.
  if (cleanUp && lines && !hasLines(*lines)) {
    closeRunTables();
    removePackageFile(folder, kLines);
    for (const char* ntx : kLineIndexes) removePackageFile(folder, ntx);
    removePackageFile(folder, kSettings);
  }
  closeRunTables();
  if (!setting("MEMDOWOD")) {
    removePackageFile(folder, kHeaders);
    removePackageFile(folder, kHeaderIndex);
  }
}

bool IND_ZZB(std::optional<std::string> folderArg) {
  std::string folder = folderOr(folderArg);
  xbase::Area* lines = area("PACZKA");
  // Record numbers do not depend on the indexes, so the position can be restored after reopening;
  // 0 means the package was not open and there is none to restore.
  uint32_t recno = lines ? lines->recno() : 0;
  if (lines) data::TAVOCLOSE("PACZKA");
  bool removed = true;
  // The removal stands before the && so that the remaining indexes are still tried after one
  // fails.
  for (const char* ntx : kLineIndexes) removed = removePackageFile(folder, ntx) && removed;
  if (!removed) data::alert("Nie można przeindeksować zbioru gdyż zbiór indeksowy jest w użyciu."_cp);
  if (!data::OPENPACZ(false, std::nullopt, "", folder)) return false;
  if (recno) area("PACZKA")->goTo(recno);
  // False here means an index file could not be removed; the package is open again all the same.
  return removed;
}

bool ZMIEN_PACZ() {
  std::string previous = folderText(currentFolder());
  std::optional<std::string> chosen = chooseFolder();
  // Both sides are in folderText form, so choosing the same package again is recognised and counts
  // as no switch.
  if (!chosen || folderText(*chosen) == previous) {
    setCurrentFolder(previous);
    return false;
  }
  std::string folder = folderText(*chosen);
  // Only the two package tables change; the dictionaries and settlements stay open for the new
  // package.
  if (area("DOWOD")) data::TAVOCLOSE("DOWOD");
  if (area("PACZKA")) data::TAVOCLOSE("PACZKA");
  if (!data::OPENPACZ(false, std::nullopt, "", folder)) {
    // The run goes on in the package it was in.
    KONIEC(false, previous);
    setCurrentFolder(previous);
    data::uiCmt("Proszę czekać - trwa otwieranie i kontrola zbiorów"_cp);
    os::ScopeGuard clear([] { data::uiCmt(""); });
    DOFKOPEN(previous);
    return false;
  }
  finishPositionChange(*area("PACZKA"));
  restorePackageSettings(folder);
  return OTW_DOW(folder);
}

void FKPACZ() {
  // The package variables are declared in this scope before any settings are restored into them,
  // so their values end with the run.
  eval::PrivateScope scope;
  for (const char* name : {"PACZ_NR", "PACZ_MCKS", "PACZ_SUM", "R_KONTOW", "R_KONTOM"}) scope.declare(name);
  declarePackageVariables();
  session::GCFGNSSS("WPROWADZANIE DOKUMENTÓW"_cp);
  os::ScopeGuard restoreTitle([] { session::GCFGNSSS("RV - F I N A N S E"); });

  Value remembered = data::TR35GET(kRememberedFolderKey);
  std::string folder;
  // The package of the last run is taken again only while it is there: once it
  // was posted or deleted its folder would silently get a new, empty package,
  // so the run asks which package instead.
  if (remembered.isText() && !text::trim(remembered.text()).empty() && folderHas(remembered.text(), kLines)) {
    folder = folderText(remembered.text());
    setCurrentFolder(folder);
  } else {
    std::optional<std::string> chosen = chooseFolder();
    // Leaving here comes before the guard below is set, so a cancelled choice does not change the
    // remembered folder.
    if (!chosen) return;
    folder = folderText(*chosen);
  }
  os::ScopeGuard remember([&folder] {
    // For the rest of the program run, past the register stack it ran in.
    data::TR35KEEP(kRememberedFolderKey, Value(folder));
    setCurrentFolder("");
  });

  // The module settings are loaded first and the package's own are restored over them. The load
  // also brings back checks that DOFKOPEN switched off in an earlier run.
  session::FKVARLOAD(session::PATHMEM("00_FIN"));
  session::MENSTART();
  restorePackageSettings(folder);

  FKPC_DM();
}

}  // namespace zux::booking
