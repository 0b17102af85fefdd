/*
 * Asks for file names through an alert box holding one edit field, and redirects printing to a
 * file. The field and its caller share one heap value through a get/set block, so the edited text
 * can be read once the box closes. The print path completes the name, resolves it and probes it
 * for writing before the print target changes.
 */
#include "output/files.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "data/open.hpp"
#include "output/printers.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"

namespace zux::output {

using namespace zux::literals;
using eval::Value;
namespace fs = std::filesystem;

eval::BlockPtr valueBlock(std::shared_ptr<Value> v) {
  return eval::makeBlock([v](eval::Args& a) {
    if (a.size() > 0) *v = a[0];
    return *v;
  });
}

// Zero from the alert box gives nullopt, while a confirmed blank field gives an empty string, so
// callers can tell the two apart.
std::optional<std::string> askText(const std::string& text, const std::string& initial, int width,
                                   const std::string& picture, const std::string& prompt) {
  // Cut or padded with blanks to exactly `width` characters: "WYDRUK" at width 8 gets two blanks.
  auto value = std::make_shared<Value>(Value(initial.substr(0, std::size_t(width)) +
                                             std::string(std::size_t(std::max(0, width - int(initial.size()))), ' ')));
  auto g = ui::GETNEW(0, 0, valueBlock(value), "cName", picture);
  ui::GETCARGOPREPARE(g, {}, prompt);
  ui::AlertRequest q;
  q.text = text;
  q.options = Value::array({Value(std::static_pointer_cast<eval::Object>(g))});
  if (ui::alertBox(q) == 0) return std::nullopt;
  return text::trim(value->text());
}

std::string chooseFile(const std::string& title, const std::string& filterName, const std::string& mask,
                       const std::string& defaultName) {
  auto name = askText(title + ";" + filterName + " (" + mask + ")", defaultName, 60, "@S40", "Plik: ");
  return name ? *name : std::string();
}

std::optional<std::string> cannotWrite(const std::string& path) {
  std::error_code ec;
  // Must be read before the probe, since opening for append creates a missing file; append mode
  // also leaves existing contents untouched.
  bool existed = fs::exists(path, ec);
  {
    std::ofstream probe(path, std::ios::app | std::ios::binary);
    if (!probe) return data::osText(errno);
  }
  // The probe leaves no file where there was none.
  if (!existed) fs::remove(path, ec);
  return std::nullopt;
}

std::string printFileName(const std::string& entered) {
  std::string name = text::trim(entered);
  std::size_t dot = name.rfind('.');
  // "A.TXT" stays as it is, but "A.TEXT" has four characters after the dot and becomes
  // "A.TEXT.PRN".
  if (dot == std::string::npos || name.size() - dot - 1 > 3) name += ".PRN";
  return name;
}

bool PRNSETOUTFILE() {
  std::string initial = "WYDRUK";
  for (;;) {
    auto entered = askText("Podaj nazwę zbioru do którego;chcesz skierować wydruk:"_cp, initial, 8, "@!");
    if (!entered) return false;
    // Kept so that a rejected name is offered again for correction.
    initial = *entered;
    if (entered->empty()) {
      ui::alert("Zbiór wyjściowy musi zostać podany !"_cp);
      continue;
    }
    std::string name = printFileName(*entered);
    auto path = os::resolve(name);
    std::optional<std::string> why = path ? cannotWrite(*path) : std::string("niedozwolona nazwa zbioru");
    if (why) {
      ui::alert("Brak dostępu do zbioru: "_cp + name + ";" + *why);
      continue;
    }
    if (!USTAW_SETPRN(name)) return false;
    PRNCONFGET(1, Value(name), true);
    return true;
  }
}

}  // namespace zux::output
