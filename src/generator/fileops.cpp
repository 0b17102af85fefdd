// The file operations of the generator's menu: the copy of a file (a package,
// an algorithm's output) with its form, and the deletion of one.
#include "data/frontend.hpp"
#include "fintools/forms.hpp"
#include "generator/compensation.hpp"
#include "generator/fileops.hpp"
#include "generator/internal.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "ui/frame.hpp"

namespace zux::generator {

using namespace zux::literals;
using eval::Value;
using namespace detail;

namespace {

// The file part of a name: after the last "\" (or "/").
std::string filePart(const std::string& name) {
  const std::string t = text::trim(name);
  const std::size_t cut = t.find_last_of("\\/");
  return cut == std::string::npos ? t : t.substr(cut + 1);
}

}  // namespace

bool NIE_TESAME(const std::string& input, const std::string& output) {
  if (fileName(input).text != fileName(output).text) return true;
  data::alert("Zbiór wejściowy powinien być inny niż wyjściowy."_cp);
  return false;
}

bool DL_NAZ(const std::string& name) {
  const std::string f = filePart(name);
  const std::string base = f.substr(0, f.find('.'));
  return !base.empty() && base.size() <= 8;
}

bool NAZWA_OK(const std::string& name) {
  const std::string f = filePart(name);
  const std::size_t dot = f.find('.');
  bool ok = DL_NAZ(name) && (dot == std::string::npos || text::asciiUpper(f.substr(dot + 1)) == "DBF");
  // A name is one file of a folder: no drive or other marks inside its file part.
  for (char c : f.substr(0, dot))
    if (c == ':' || c == '*' || c == '?' || c == ' ') ok = false;
  if (!ok) data::alert("Błędna nazwa zbioru."_cp);
  return ok;
}

bool copyForm() {
  ui::RAMA(Value("KOPIOWANIE ZBIORÓW"_cp), Value());
  auto in = data::forms::slot(Value(std::string(60, ' ')));
  auto out = data::forms::slot(Value(std::string(60, ' ')));
  for (;;) {
    if (data::forms::ask("Esc - wyjście z funkcji kopiowania"_cp,
                         {data::forms::entry(0, in, "cWej", " Zbiór wejściowy  "_cp, "@!S30"),
                          data::forms::entry(1, out, "cWyj", " Zbiór wyjściowy  "_cp, "@!S30")}) == 0)
      return false;
    const std::string input = in->isText() ? text::trim(in->text()) : std::string();
    const std::string output = out->isText() ? text::trim(out->text()) : std::string();
    if (input.empty() || output.empty()) {
      data::alert("Proszę podać nazwy zbiorów "_cp);
      continue;
    }
    if (!NIE_TESAME(input, output) || !NAZWA_OK(input) || !NAZWA_OK(output)) continue;
    return PKKOP(input, output);
  }
}

void PKDEL() {
  ZUX_PROCEDURE("PKDEL");
  ui::RAMA(Value("KASOWANIE ZBIORÓW"_cp), Value());
  for (;;) {
    auto typed = data::forms::slot(Value(std::string(60, ' ')));
    if (data::forms::ask("Esc - wyjście z funkcji kasowania"_cp,
                         {data::forms::entry(0, typed, "cZbior", " Nazwa zbioru "_cp, "@!S30")}) == 0)
      return;
    const std::string name = typed->isText() ? text::trim(typed->text()) : std::string();
    if (name.empty()) {
      data::alert("Proszę podać nazwę zbioru "_cp);
      continue;
    }
    // Only what the copy makes: a table of a name of at most eight characters.
    if (!NAZWA_OK(name)) continue;
    const FileName f = fileName(name);
    if (!fileExists(f.text)) {
      data::alert("Brak zbioru "_cp + f.text);
      continue;
    }
    if (data::alert("Czy skasować zbiór "_cp + f.text + " ?", {"Tak", "Nie"}) != 1) continue;
    // A package goes whole: what was made from its lines and its settings with it.
    if (removeFile(f.text) && dropPackageExtras(f.text, true, true)) data::alert("Zbiór "_cp + f.text + " skasowany");
    else data::alert("Błąd kasowania zbioru "_cp + f.text);
  }
}

}  // namespace zux::generator
