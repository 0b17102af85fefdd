// The fiscal-year guard: the year's start and booking month of the settings
// against their control copies, corrected by a user with the right to post.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/periods.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "session/datasets.hpp"
#include "session/datasets_year.hpp"
#include "session/files.hpp"
#include "session/login.hpp"
#include "session/session.hpp"
#include "ui/colours.hpp"
#include "ui/form.hpp"
#include "ui/support.hpp"

namespace zux::session {

using namespace zux::literals;
using eval::Value;
using zux::text::trim;

namespace {

bool digits(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

// The length test comes first, so std::stoi is not given an empty or overlong text. "1" fails for
// want of a leading zero; "13" passes.
bool goodMonth(const std::string& mm) {
  if (mm.size() != 2 || !digits(mm)) return false;
  int m = std::stoi(mm);
  return m >= 1 && m <= 13;
}

// rrrrmm with the first digit 1 or 2 and the month 01 to 13.
bool goodStart(const std::string& s) { return s.size() == 6 && digits(s) && (s[0] == '1' || s[0] == '2') && goodMonth(s.substr(4)); }

std::string shownStart(const std::string& s) { return eval::transform(Value(s), "@R 9999.99"); }

// A field over a text of its own, accepted when `ok` says so.
struct Field {
  // Shared with the blocks of the field, so the text typed in can still be read after the form has
  // closed.
  std::shared_ptr<Value> value;
  ui::BGetPtr get;
};
Field field(int row, int col, const std::string& start, const std::string& picture,
            std::function<bool(const std::string&)> ok) {
  Field f;
  f.value = std::make_shared<Value>(Value(start));
  auto v = f.value;
  // Called with an argument the block stores it; without one it just returns the text.
  f.get = ui::GETNEW(row, col, eval::makeBlock([v](eval::Args& a) {
                       if (a.size() > 0) *v = a[0];
                       return *v;
                     }),
                     "CHK", picture);
  // The check reads the stored text and holds its own copy of the pointer, so it stays valid after
  // this function returns.
  f.get->postBlock = eval::makeBlock([v, ok](eval::Args&) { return Value(ok(v->text())); });
  return f;
}

}  // namespace

// Reads the whole file, replaces or adds the given entries and writes everything back, so entries
// not named here are kept. The file has to exist already; a missing file or a failed lock gives
// false with nothing written.
bool writeMemEntries(const std::string& file, const std::vector<eval::MemEntry>& values) {
  std::string path = hostPath(file);
  if (path.empty() || !os::exists(path)) return false;
  // Every station writes the shared file: the lock file beside it keeps two
  // read-modify-write steps apart.
  int fd = ::open((os::folderOf(path) + "FKMEM.LCK").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  // Closing the descriptor also gives up the lock, on each way out and only after the write has
  // finished.
  os::ScopeGuard closeLock([fd] { ::close(fd); });
  // An F_OFD lock needs l_pid to be 0, which the empty braces see to. The locked byte need not
  // exist in the file.
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_len = 1;
  // Waits until another holder lets go; a signal ends the wait with EINTR, and it is then taken up
  // again.
  while (::fcntl(fd, F_OFD_SETLKW, &fl) != 0)
    if (errno != EINTR) return false;
  auto entries = eval::readMemFile(path);
  if (!entries) return false;
  for (const eval::MemEntry& v : values) {
    // Names match without regard to case, and each matching entry is changed; a name not found is
    // added at the end.
    bool found = false;
    for (auto& e : *entries)
      if (eval::upper(e.name) == eval::upper(v.name)) {
        e.value = v.value;
        found = true;
      }
    if (!found) entries->push_back(v);
  }
  return eval::writeMemFile(path, *entries);
}

// True means that work may go on: both control copies match, or they were corrected and both files
// written. The first six characters of memmc are compared: "202401" against a chkMc of "202301"
// asks for the year's start, and for the month only if that differs too. False comes back for a
// missing right, Esc, an invalid value or a failed write.
bool SPR_ROKF(const std::string& memmc, const std::string& chkMc, const std::string& memmm, const std::string& chkMm) {
  std::string start = memmc.substr(0, std::min<std::size_t>(6, memmc.size()));
  // A blank control copy counts as a difference even when the setting is blank too.
  bool startDiffers = trim(chkMc).empty() || chkMc != start;
  bool monthDiffers = trim(chkMm).empty() || chkMm != memmm;
  if (!startDiffers && !monthDiffers) return true;
  if (!USER_RIGHT(4)) {
    data::alert("Uwaga ! został zmieniony początek roku finansowego lub miesiąc rachunkowy.;"_cp +
                "Dalsza praca jest niemożliwa.;Nie masz wystarczających uprawnień do skorygowania roku."_cp);
    return false;
  }
  std::string text = "Uwaga ! Prawdopodobnie zmieniono "_cp;
  if (startDiffers) text += "początek roku finansowego"_cp + std::string(monthDiffers ? " i " : ".;");
  if (monthDiffers) text += "numer miesiąca rachunkowego.;"_cp;
  if (startDiffers)
    text += "Początkowym miesiącem roku finansowwego jest:;wg parametrów modułu FK: "_cp + shownStart(memmc) +
            ";.....wg sumy kontrolnej: " + shownStart(chkMc) + (monthDiffers ? ";" : "");
  if (monthDiffers)
    text += "Numer miesiąca rachunkowego to:;wg parametrów modułu FK: "_cp + memmm + ";.....wg sumy kontrolnej: " +
            chkMm;
  std::vector<std::string> lines = ui::splitLines(text);

  int top = 2, left = 3, right = 76;
  // Leaves a blank row above and below the fields. With 6 lines and only the month differing, the
  // text takes rows 3 to 8, the fields 10 and 11, and the frame closes at 13.
  int bottom = top + int(lines.size()) + 2 + (startDiffers ? 2 : 0) + (monthDiffers ? 2 : 0) + 1;
  std::string saved = console::saveScreen(top, left, bottom, right);
  // Set before the form is drawn, so Esc, a bad value and a failed write also put the screen back.
  os::ScopeGuard restore([&] { console::restScreen(top, left, bottom, right, saved); });
  std::string colour = ui::C_K();
  console::box(top, left, bottom, right, std::string(console::B_DOUBLE) + " ", colour);
  int row = top + 1;
  for (const std::string& l : lines) console::say(row++, left + 2, l, colour);
  ++row;
  std::vector<console::GetPtr> gets;
  // Declared outside the branches because the values are read after the form. A pair not asked for
  // stays without pointers, so those reads must test the same flags.
  Field first, again, month, monthAgain;
  if (startDiffers) {
    std::string p1 = "Podaj właściwy początek roku finansowego (rrrr.mm): "_cp;
    std::string p2 = "   Wprowadź ponownie początek roku dla weryfikacji: "_cp;
    console::say(row, left + 2, p1, colour);
    first = field(row++, left + 2 + int(p1.size()), start, "@R 9999.99", goodStart);
    console::say(row, left + 2, p2, colour);
    // The repeat is compared with what the first field holds at that moment, not with its start
    // value.
    auto firstValue = first.value;
    again = field(row++, left + 2 + int(p2.size()), start, "@R 9999.99",
                  [firstValue](const std::string& s) { return s == firstValue->text(); });
    gets.push_back(first.get);
    gets.push_back(again.get);
  }
  if (monthDiffers) {
    std::string p1 = "        Podaj właściwy numer miesiąca rachunkowego: "_cp;
    std::string p2 = "  Wprowadź ponownie numer miesiąca dla weryfikacji: "_cp;
    console::say(row, left + 2, p1, colour);
    month = field(row++, left + 2 + int(p1.size()), memmm, "99", goodMonth);
    console::say(row, left + 2, p2, colour);
    auto monthValue = month.value;
    monthAgain = field(row++, left + 2 + int(p2.size()), memmm, "99",
                       [monthValue](const std::string& s) { return s == monthValue->text(); });
    gets.push_back(month.get);
    gets.push_back(monthAgain.get);
  }
  ui::READMODAL(gets);
  if (console::lastKey() == console::K_ESC) return false;
  std::string newStart = startDiffers ? first.value->text() : start;
  std::string newMonth = monthDiffers ? month.value->text() : memmm;
  // Also checks the value that did not differ and so was not shown in the form, before anything is
  // written.
  if (!goodStart(newStart) || !goodMonth(newMonth)) return false;

  // The control copies first, then the settings.
  std::string control = controlFileIn(data::SETARCH("00_FIN"));
  eval::varSet("CHK_MC", Value(newStart));
  eval::varSet("CHK_MM", Value(newMonth));
  // Both values go into the file even when just one was corrected.
  if (!writeMemEntries(control, {{"CHK_MC", Value(newStart)}, {"CHK_MM", Value(newMonth)}})) {
    data::alert("Brak zbioru "_cp + control);
    return false;
  }
  std::string settings = settingsFileIn(data::SETARCH("00_FIN"));
  eval::varSet("MEMMC", Value(newStart));
  eval::varSet("MEMMM", Value(newMonth));
  if (!writeMemEntries(settings, {{"MEMMC", Value(newStart)}, {"MEMMM", Value(newMonth)}})) {
    data::alert("Brak zbioru "_cp + settings + " !");
    return false;
  }
  data::RAMKA("RV - F I N A N S E");
  return true;
}

}  // namespace zux::session
