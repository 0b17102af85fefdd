/*
 * Edits a vector of menu entries in place and writes it as a script of two lines per entry.
 * DEF_MENU loops over the list, DEF_ELEM asks what to do with the chosen position, ED_MENU shows
 * the form for one entry, and ZAPISZ writes the result once the user agrees. The last element of
 * the vector closes the list and must stay last: the loops stop before it and insertion goes in
 * front of it. Positions are 1-based, vector indexes 0-based.
 */
#include "session/menu_editor.hpp"

#include <memory>

#include "data/frontend.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"
#include "session/dialog_fields.hpp"
#include "session/menu_script.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"

namespace zux::session {

using namespace zux::literals;
namespace con = zux::console;
using eval::Args;
using eval::Value;
using text::trim;

namespace {

const char* const kNewItem = "--- Nowa pozycja ---";

}  // namespace

std::string personalScriptText(const std::vector<MenuEntry>& entries) {
  std::string out;
  auto yes = [](bool f) { return f ? std::string("Tak;") : std::string("Nie;"); };
  // Written as i + 1 < size so that an empty vector does not wrap around to a huge count.
  for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
    const MenuEntry& e = entries[i];
    // The fourth field is the system number; 0 exempts the entry from the rights check when the
    // menu is built. An entry "Edit" with hot key E gives "ACTION;Edit;E;0;;", followed by the
    // line with its folder, command and three Tak/Nie flags.
    out += std::string(e.kind == EntryKind::Action ? "ACTION" : "SHELL") + ";" + e.text + ";" + e.hot + ";0;;\r\n";
    out += e.folder + ";" + e.command + ";" + yes(e.keep) + yes(e.clear) + yes(e.wait) + "\r\n";
  }
  return out;
}

bool ZAPISZ(const std::vector<MenuEntry>& entries, const std::string& file) {
  // A name that does not resolve to a local path counts as a failed write.
  auto p = os::resolve(file);
  if (!p) return false;
  // Written aside and renamed: a failed write leaves the old script whole.
  return bool(os::writeFileAtomically(os::findNoCase(*p), personalScriptText(entries)));
}

bool ED_MENU(MenuEntry& entry, int pos) {
  // The form works on shared copies, because its blocks hold on to the values they edit; the entry
  // itself changes only after confirmation. The codes 2 and 3 are the values of the drop-down
  // choices below.
  auto kind = std::make_shared<int>(entry.kind == EntryKind::Shell ? 3 : 2);
  auto hot = std::make_shared<std::string>(entry.hot), name = std::make_shared<std::string>(text::padRight(entry.text, 36)),
       folder = std::make_shared<std::string>(text::padRight(entry.folder, 50)),
       program = std::make_shared<std::string>(text::padRight(entry.command, 50));
  auto keep = std::make_shared<bool>(entry.keep), clear = std::make_shared<bool>(entry.clear),
       wait = std::make_shared<bool>(entry.wait);
  // A ";" would split the statement's fields when the script is read back.
  auto checked = [](const std::string& empty) {
    // Makes a field's check, run after editing: false refuses the value. A non-empty message makes
    // the field obligatory and is shown when it is left blank.
    return eval::makeBlock([empty](Args& a) {
      auto g = a.size() > 0 ? a[0].as<con::Get>() : nullptr;
      if (!g) return Value(true);
      Value v = g->varGet();
      std::string t = v.isText() ? trim(v.text()) : std::string();
      if (t.find(';') != std::string::npos) {
        // An alert text breaks its lines at ";": the character is named in words.
        data::alert("Średnik jest w tym polu niedozwolony."_cp);
        return Value(false);
      }
      if (!empty.empty() && t.empty()) {
        data::alert(empty);
        return Value(false);
      }
      return Value(true);
    });
  };
  std::vector<Value> gets;
  gets.push_back(formField(dropDownField(0, 16, kind, {{"Uruchomienie normalne", 2}, {"Szybkie wywołanie"_cp, 3}},
                                         "Rodzaj operacji ", "typ")));
  auto entryField = [&](int row, int col, std::shared_ptr<std::string> value, const char* field,
                        const std::string& prompt, const std::string& picture, bool check, const std::string& empty) {
    // One block both reads and writes the field: a text argument is stored first, and the current
    // value is returned in either case.
    auto var = eval::makeBlock([value](Args& a) {
      if (a.size() > 0 && a[0].isText()) *value = a[0].text();
      return Value(*value);
    });
    ui::BGetPtr g = ui::GETNEW(row, col, var, field, picture);
    ui::GETCARGOPREPARE(g, {}, prompt);
    if (check) g->postBlock = checked(empty);
    gets.push_back(formField(g));
  };
  entryField(1, 10, hot, "hotkey", "Wywołanie "_cp, "X", true, {});
  entryField(1, 24, name, "menuname", "Nazwa opcji ", "@S36", true, "Proszę określić nazwę pozycji"_cp);
  entryField(2, 10, folder, "path", "  Katalog ", "@S50", true, {});
  entryField(3, 10, program, "file", "  Program ", "@S50", true, "Proszę określić nazwę programu"_cp);
  gets.push_back(formField(checkBoxField(4, 10, keep, " Obsługa polskich znaków"_cp, "plit")));
  gets.push_back(formField(checkBoxField(5, 10, clear, " Czyszczenie ekranu przed uruchomieniem", "cl")));
  gets.push_back(formField(checkBoxField(6, 10, wait, " Pauza po uruchomieniu", "pause")));
  gets.push_back(formField(ui::BUTTONOK(nullptr, {}, 8, 20)));
  gets.push_back(formField(ui::BUTTONCANCEL(nullptr, {}, 8, 30)));
  ui::AlertRequest q;
  q.text = "Podaj opis " + text::padLeft(std::to_string(pos), 2) + " pozycji menu";
  q.options = Value::array(std::move(gets));
  // Any answer but 1 leaves the entry untouched, since nothing has been copied back yet.
  if (ui::alertBox(q) != 1) return false;
  entry.kind = *kind == 3 ? EntryKind::Shell : EntryKind::Action;
  // The hot key is kept as exactly one character, a blank standing for none, so captions line up
  // in the menu.
  entry.hot = hot->empty() ? std::string(" ") : hot->substr(0, 1);
  entry.text = trim(*name);
  entry.folder = trim(*folder);
  entry.command = trim(*program);
  entry.keep = *keep;
  entry.clear = *clear;
  entry.wait = *wait;
  return true;
}

bool DEF_ELEM(std::vector<MenuEntry>& entries, const std::string& item, int pos) {
  // The closing element is counted too: with 14 entries the size is 15 and "Wstaw" is no longer
  // offered.
  const bool room = int(entries.size()) < kPersonalEntries + 1;
  // Position size() is the new-entry item, which can be inserted at but not edited or deleted.
  const bool existing = pos >= 1 && pos < int(entries.size());
  std::vector<std::string> buttons;
  if (room) buttons.push_back("Wstaw");
  if (existing) {
    buttons.push_back("Edytuj");
    buttons.push_back("Usuń"_cp);
  }
  if (buttons.empty()) return true;
  buttons.push_back("Anuluj");
  int pick = data::alert("[" + item + "] Wybierz operację"_cp, buttons);
  // "Anuluj" is the last button, so its number equals the button count; with Edytuj, Usuń, Anuluj
  // that is 3. Leaving the box without a choice gives less than 1.
  if (pick < 1 || pick >= int(buttons.size())) return true;
  // The operation is recognised by its caption, because the button numbers shift when "Wstaw" or
  // the editing pair is left out.
  const std::string op = buttons[std::size_t(pick - 1)];
  if (op == "Usuń"_cp) {
    entries.erase(entries.begin() + (pos - 1));
  } else if (op == "Edytuj") {
    ED_MENU(entries[std::size_t(pos - 1)], pos);
  } else {
    MenuEntry e;
    e.kind = EntryKind::Action;
    e.keep = e.clear = e.wait = true;
    e.ident = "0";
    // The bound keeps the closing element last: with three entries and the closing one, the
    // new-entry item is position 4 and the insertion goes to index 3, just before it.
    if (ED_MENU(e, pos)) entries.insert(entries.begin() + std::min(pos - 1, int(entries.size()) - 1), std::move(e));
  }
  return true;
}

void DEF_MENU(std::vector<MenuEntry>& entries, const std::string& file) {
  const int lastRow = con::maxRow(), lastCol = con::maxCol();
  const std::string screen = con::saveScreen(0, 0, lastRow, lastCol);
  bool changed = false;
  int start = -1;
  for (;;) {
    std::vector<std::string> items;
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) items.push_back(entries[i].text);
    if (entries.size() < std::size_t(kPersonalEntries + 1)) items.push_back(kNewItem);
    // The first round starts on the last item, and so does a round whose old position vanished
    // with a deletion.
    if (start < 1 || start > int(items.size())) start = int(items.size());
    con::restScreen(0, 0, lastRow, lastCol, screen);
    int choice = data::uiChoose("Definicja menu", items, start);
    if (choice < 1) break;
    DEF_ELEM(entries, items[std::size_t(choice - 1)], choice);
    changed = true;
    start = choice;
  }
  // The list was edited in place, so answering "Nie" skips only the file: the edited entries stay
  // in the caller's vector.
  if (changed && data::alert("Zapisać zmiany?"_cp, {"Tak", "Nie"}) == 1 && !ZAPISZ(entries, file))
    data::alert("Wystapił błąd zapisu menu użytkownika;do pliku "_cp + file);
  con::restScreen(0, 0, lastRow, lastCol, screen);
}


}  // namespace zux::session
