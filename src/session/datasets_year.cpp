/*
 * Moves the session between the current financial year and its archives by loading a year's
 * settings and control files into shared evaluator variables. WYBROK lets the user pick a year,
 * while WYB_MEM takes over the year already in the settings and WEZ_MEM reads its control file.
 * ARCHROK and FKARCHIWUM are set before SETARCH is asked for a folder, since that call names only
 * the class and not the year. The settings are loaded before the control file, and yearGuard then
 * compares the two. When an archive's control file or guard fails, the current year is loaded
 * again.
 */
#include "session/datasets_year.hpp"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "session/datasets.hpp"
#include "session/files.hpp"
#include "session/globals.hpp"
#include "session/months.hpp"
#include "session/program.hpp"
#include "session/session.hpp"
#include "session/settings.hpp"

namespace zux::session {

using namespace zux::literals;
using eval::Value;
namespace fs = std::filesystem;

namespace {

using zux::text::trim;

bool exists(const std::string& file) {
  std::string p = hostPath(file);
  std::error_code ec;
  // Only a regular file counts, so a folder of that name is as good as missing, and an error
  // answers false.
  return !p.empty() && fs::is_regular_file(p, ec);
}

void setText(const char* name, const std::string& v) { eval::varSet(name, Value(v)); }
void setLogical(const char* name, bool v) { eval::varSet(name, Value(v)); }

// The data set's own "00_FIN" folder (the current year's, never the archive's).
std::string currentFinFolder() { return PATHSLASH(SETDRVRPATH("00_FIN")); }

void redrawFrame() {
  data::RAMKA(longTitle());
}

// The flag and the year are reset before the files are read. A missing control file is no failure,
// but one that cannot be restored is.
bool restoreCurrentYear() {
  setLogical("FKARCHIWUM", false);
  setText("ARCHROK", data::fkmc());
  bool ok = FKVARLOAD(settingsFileIn(currentFinFolder()));
  std::string control = controlFileIn(currentFinFolder());
  // The restore stands left of && so that it runs even when the settings failed to load.
  if (exists(control)) ok = eval::restoreMem(hostPath(control)) && ok;
  return ok;
}

}  // namespace

// Settings and control file lie side by side and differ only in the ending, "mem.mem" against
// "mem2.mem".
std::string settingsFileIn(const std::string& folder) { return PATHSLASH(folder) + settingsCode() + "mem.mem"; }
std::string controlFileIn(const std::string& folder) { return PATHSLASH(folder) + settingsCode() + "mem2.mem"; }

// Compares the start and month from the settings with those from the control file, so both must
// have been loaded by now.
bool yearGuard() {
  return SPR_ROKF(data::memmc(), globals::text("CHK_MC"), data::memmm(), globals::text("CHK_MM"));
}

bool WEZ_MEM() {
  std::string file = controlFileIn(data::SETARCH("00_FIN"));
  if (exists(file)) return eval::restoreMem(hostPath(file));
  // A year without its control file gets one holding the present start and month.
  setText("CHK_MC", data::memmc());
  setText("CHK_MM", data::memmm());
  // The mask picks the variables by name, so the two set just above are what the new file is meant
  // to hold.
  if (!eval::saveMem(hostPath(file), "chk_*")) {
    data::alert("Brak zbioru "_cp + file + " !");
    return false;
  }
  return true;
}

bool WYB_MEM() {
  ZUX_PROCEDURE("WYB_MEM");
  std::string file = settingsFileIn(SETDRVRPATH("00_FIN"));
  std::string mm = data::memmm();
  // A month of four characters is cut to its last two, "0107" to "07", and saved at once so that
  // the next start finds the short form.
  if (mm.size() == 4) {
    setText("MEMMM", mm.substr(2));
    FKVARSAVE(file, "mem*");
  }
  std::string memmc = data::memmc();
  setText("ARCHROK", memmc);
  setText("RMEM", memmc);
  // The month is read afresh and not taken from mm, which still holds the long form.
  setText("FKMM", data::memmm());
  setText("FKMC", memmc);
  setLogical("FKARCHIWUM", data::archrok() < data::fkmc());
  if (!WEZ_MEM()) return false;
  redrawFrame();
  return yearGuard();
}

std::vector<std::string> yearsOffered(const std::string& current, const std::string& archiveRoot) {
  std::vector<std::string> years;
  std::string root = PATHSLASH(archiveRoot);
  // An empty root is not searched, so the list then holds the current year alone.
  if (!trim(archiveRoot).empty())
    for (const std::string& name : WEZ_KAT(archiveRoot)) {
      std::string dir = hostPath(root + name);
      std::error_code ec;
      // Folders without write access are left out, as an archive year is worked in and not only
      // read.
      if (!dir.empty() && fs::is_directory(dir, ec) && ::access(dir.c_str(), W_OK) == 0) years.push_back(name);
    }
  std::sort(years.begin(), years.end(), std::greater<>());
  // The current year goes in after the sort and so stays first. With current "2024" and folders
  // "2021" and "2023" the list is 2024, 2023, 2021.
  years.insert(years.begin(), current);
  return years;
}

bool WYBROK() {
  ZUX_PROCEDURE("WYBROK");
  std::string current = data::fkmc();
  std::vector<std::string> tt = yearsOffered(current, SETDRVRPATH("09_FIN"));
  std::vector<std::string> labels = yearLabels(tt);
  int highlighted = 1;
  for (std::size_t i = 0; i < tt.size(); ++i)
    if (tt[i] == data::archrok()) highlighted = int(i) + 1;
  int chosen = data::uiChoose("Rok finansowy :", labels, highlighted);
  auto choice = yearChoice(tt, chosen);
  // Leaving the list ends here, before any variable has been changed.
  if (!choice) return false;
  data::MC13(std::string_view(choice->mc13From));
  globals::setFKPREVIOUS(choice->previous);

  std::string before = data::archrok();
  bool beforeArchive = data::fkarchiwum();
  setText("ARCHROK", choice->start);
  // The width template (table 125), which loading the widths opens, is closed
  // on the way out.
  os::ScopeGuard closeTemplate([] { data::TAVOCLOSE(125); });
  // When the chosen start is the one already loaded, there is nothing to read and only the frame
  // is drawn again.
  if (choice->start != data::memmc()) {
    bool archive = choice->start < current;
    setLogical("FKARCHIWUM", archive);
    if (archive) {
      std::string folder = data::SETARCH("00_FIN");
      std::string settings = settingsFileIn(folder);
      std::string missing = "Brak zbioru "_cp + settings + " ! ; Brak archiwum !";
      if (!exists(settings) || !FKVARLOAD(settings)) {
        data::alert(missing);
        // The year from before the call comes back, which may itself be an archive and not the
        // current year.
        setText("ARCHROK", before);
        setLogical("FKARCHIWUM", beforeArchive);
        closeTemplate.dismiss();  // the widths were not loaded
        return false;
      }
      // The start now comes from the settings just loaded and replaces the one derived from the
      // list.
      setText("ARCHROK", data::memmc());
      data::LOAD_DL_X(false, folder);
      // The check values are preset from this year's settings, so a variable absent from the
      // control file does not keep the value of the year before.
      setText("CHK_MC", data::memmc());
      setText("CHK_MM", data::memmm());
      std::string control = controlFileIn(folder);
      if (!exists(control) || !eval::restoreMem(hostPath(control))) {
        data::alert("Brak zbioru "_cp + control + " ! ; Brak archiwum !");
        // By now another year's settings are in memory, so putting back two variables is not
        // enough: the current year is read again from its files, and its widths after it.
        restoreCurrentYear();
        data::LOAD_DL_X(false);
        return false;
      }
      if (!yearGuard()) {
        restoreCurrentYear();
        data::LOAD_DL_X(false);
        return false;
      }
    } else {
      data::LOAD_DL_X(false);
      restoreCurrentYear();
      if (!yearGuard()) {
        restoreCurrentYear();
        return false;
      }
    }
  }
  // The flag is read again here, so the conversion also runs when the chosen archive was already
  // loaded.
  if (data::fkarchiwum()) program().convertOldCodes(data::SETARCH("01_BA1"));
  redrawFrame();
  return true;
}

constexpr eval::FnRow kYearFunctions[] = {
    {"WYB_MEM", [](eval::Args&) { return Value(WYB_MEM()); }},
    {"WEZ_MEM", [](eval::Args&) { return Value(WEZ_MEM()); }},
    {"WYBROK", [](eval::Args&) { return Value(WYBROK()); }},
    {"SPR_ROKF",
     [](eval::Args& a) {
       // The size is tested first, so a call with fewer than four arguments is allowed; what is
       // missing or not text counts as empty.
       auto arg = [&a](std::size_t i) { return i < a.size() && a[i].isText() ? a[i].text() : std::string(); };
       return Value(SPR_ROKF(arg(0), arg(1), arg(2), arg(3)));
     }},
};

void registerYearFunctions() { eval::registerFunctions(kYearFunctions); }

}  // namespace zux::session
