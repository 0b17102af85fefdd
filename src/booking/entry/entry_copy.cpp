// The copy of a posted document into a package with its dialogs.
#include "booking/entry/entry_copy.hpp"

#include "booking/entry/entry.hpp"
#include "booking/entry/entry_documents.hpp"
#include "booking/entry/entry_headers.hpp"
#include "booking/entry/entry_positions.hpp"
#include "booking/packages/folders.hpp"
#include "booking/packages/package.hpp"
#include "booking/posting/posting_trial.hpp"
#include "data/areas.hpp"
#include "data/frontend.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "fintools/forms.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/login.hpp"
#include "session/module.hpp"
#include "ui/alert.hpp"

namespace zux::booking {

using eval::Value;
using namespace zux::literals;
namespace forms = data::forms;

// Asks which postings to copy from; a cancelled dialog at either stage gives nullopt. The yearly
// choice needs a month, while the monthly one takes the open month and asks only whether the trial
// tables are meant.
std::optional<CopySource> copySource() {
  int kind = ui::alertChoice("Kryteria", {"Obroty roczne", "Obroty miesięczne"_cp});
  if (kind < 1) return std::nullopt;
  CopySource s;
  const int book = data::periodOf(Value(data::memmm()));
  if (kind == 1) {
    forms::Slot month = forms::slot(Value(double(book), 2, 0));
    // Asks until the month lies between 1 and the open one or the dialog is cancelled: with month
    // 5 open, 1 to 5 pass and 6 is asked again. The slot keeps the entry between rounds.
    for (;;) {
      if (forms::ask("Kryteria", {forms::entry(0, month, "nMies", "Z miesiąca: "_cp, "99")}) == 0) return std::nullopt;
      int m = int(month->number());
      if (m >= 1 && m <= book) {
        s.period = m;
        break;
      }
    }
  } else {
    forms::Slot trial = forms::slot(Value(false));
    if (forms::ask("Kryteria", {forms::checkBox(0, trial, "lProba", " Zbiory próbnego księgowania"_cp)}) == 0)
      return std::nullopt;
    s.monthly = true;
    s.trial = trial->logical();
    s.period = book;
  }
  return s;
}

// Works from source to target: the postings are opened and a document chosen, then the package,
// its header and the date are settled, and copyPostedDocument writes the lines last. Guards close
// the package tables first and the postings after them, on every way out.
void GENFKS() {
  std::optional<CopySource> source = copySource();
  if (!source) return;
  const char* alias = source->monthly ? "OBRMC" : "OBRROCZ";
  // Only the monthly postings can come from another folder; nullopt leaves OPENOM its default one.
  const bool opened = source->monthly
                          ? data::OPENOM(std::nullopt, "", source->trial ? std::optional<std::string>(trialFolder())
                                                                         : std::nullopt)
                          : data::OPENOR();
  if (!opened) return;
  os::ScopeGuard closePostings([alias] { data::TAVOCLOSE(alias); });
  xbase::Area& postings = *xbase::workspace().find(alias);
  const std::string mm = data::strmcfin(source->period);
  std::vector<std::string> documents = postedDocuments(postings, mm);
  if (documents.empty()) {
    data::alert("W podanym miesiącu brak księgowań."_cp);
    return;
  }
  int pick = ui::alertChoice("Wybór dowodu"_cp, documents);
  if (pick < 1 || pick > int(documents.size())) return;
  const std::string chosen = documents[std::size_t(pick - 1)];
  // A list entry is the document number followed by a blank and one last word. Cutting at the last
  // blank keeps blanks inside the number: "PK 12 X" gives "PK 12".
  const std::string postedNr = chosen.substr(0, chosen.rfind(' '));

  std::optional<std::string> target = chooseFolder();
  if (!target) return;
  const std::string folder = folderText(*target);
  if (!data::OPENPACZ(false, std::nullopt, "X", folder)) return;
  // A position change left half done is settled before the positions are read or added to.
  finishPositionChange(*xbase::workspace().find("PACZKA"));
  os::ScopeGuard closeRun([] { closeRunTables(); });
  declarePackageVariables();
  restorePackageSettings(folder);
  if (!OTW_DOW(folder)) return;
  xbase::Area& lines = *xbase::workspace().find("PACZKA");
  HeaderContext ctx{folder, xbase::workspace().find("DOWOD"), data::periodOf(Value(data::memmm()))};
  Value packageMonth = eval::varValue("PACZ_MCKS").value_or(Value());
  // The package's own month takes precedence over the open month; a blank or missing PACZ_MCKS
  // leaves the open month in force.
  if (packageMonth.isText() && !text::trim(packageMonth.text()).empty()) ctx.month = data::periodOf(packageMonth);

  console::scroll(1, 0, console::maxRow(), console::maxCol());
  drawHeaderBox(ctx.month);
  DocumentHeader h;
  if (!READ_NAGL(ctx, h, HeaderMode::First)) return;
  long offset = 0;
  // A last position number above 0 means the package already holds lines of this document. With
  // last number 7, appending passes 7 as the offset so that the copied positions follow on; after
  // a deletion the offset stays 0.
  if (long last = lastPositionNumber(lines, h.nrdow); last > 0) {
    int a = data::alert("W wybranej paczce istnieje dowód "_cp + text::trim(h.nrdow), {"Dopisanie", "Kasowanie"});
    if (a == 1) {
      offset = last;
    } else if (a == 2) {
      data::alert("Kasowanie");
      // Only the lines are removed: the header just entered stays and serves the copied lines.
      if (!deleteDocumentLines(lines, h.nrdow)) return;
    } else {
      return;
    }
  }
  forms::Slot date = forms::slot(Value(session::today()));
  if (forms::ask("Data operacji dla dekretów"_cp, {forms::entry(0, date, "dDataOp", "Data operacji: ")}) == 0) return;
  // The lines are the current user's, also in a document another user began.
  DocumentHeader copied = h;
  copied.user = session::currentUser().number;
  // A negative result is a failure and ends without the closing message; 0 or more counts as done.
  if (copyPostedDocument(postings, lines, mm, postedNr, copied, offset, date->date(), session::today()) < 0) return;
  data::alert("Zakończono generowanie dowodu."_cp);
}

}  // namespace zux::booking
