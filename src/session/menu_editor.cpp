#include "session/menu_editor.hpp"

#include <memory>

#include "data/frontend.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"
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

Value fieldValue(const con::GetPtr& g) { return Value(std::static_pointer_cast<eval::Object>(g)); }

}  // namespace

std::string personalScriptText(const std::vector<MenuEntry>& entries) {
  std::string out;
  auto yes = [](bool f) { return f ? std::string("Tak;") : std::string("Nie;"); };
  for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
    const MenuEntry& e = entries[i];
    out += std::string(e.kind == EntryKind::Action ? "ACTION" : "SHELL") + ";" + e.text + ";" + e.hot + ";0;;\r\n";
    out += e.folder + ";" + e.command + ";" + yes(e.keep) + yes(e.clear) + yes(e.wait) + "\r\n";
  }
  return out;
}

bool ZAPISZ(const std::vector<MenuEntry>& entries, const std::string& file) {
  auto p = os::resolve(file);
  if (!p) return false;
  // Written aside and renamed: a failed write leaves the old script whole.
  return bool(os::writeFileAtomically(os::findNoCase(*p), personalScriptText(entries)));
}

bool ED_MENU(MenuEntry& entry, int pos) {
  struct Form {
    int kind;
    std::string hot, text, folder, program;
    bool keep, clear, wait;
  };
  auto f = std::make_shared<Form>(Form{entry.kind == EntryKind::Shell ? 3 : 2, entry.hot,
                                       text::padRight(entry.text, 36), text::padRight(entry.folder, 50),
                                       text::padRight(entry.command, 50), entry.keep, entry.clear, entry.wait});
  std::vector<Value> gets;
  auto textVar = [f](std::string Form::*member) {
    return eval::makeBlock([f, member](Args& a) {
      if (a.size() > 0 && a[0].isText()) (*f).*member = a[0].text();
      return Value((*f).*member);
    });
  };
  // A ";" would split the statement's fields when the script is read back.
  auto required = [](const std::string& empty) {
    return eval::makeBlock([empty](Args& a) {
      auto g = a.size() > 0 ? a[0].as<con::Get>() : nullptr;
      if (!g) return Value(true);
      Value v = g->varGet();
      std::string t = v.isText() ? trim(v.text()) : std::string();
      if (t.find(';') != std::string::npos) {
        data::alert("Znak ; jest niedozwolony.");
        return Value(false);
      }
      if (!empty.empty() && t.empty()) {
        data::alert(empty);
        return Value(false);
      }
      return Value(true);
    });
  };
  {
    Value dd = ui::DDARNEW();
    ui::DDARADD(dd, Value("Uruchomienie normalne"), Value(2));
    ui::DDARADD(dd, Value("Szybkie wywołanie"_cp), Value(3));
    auto var = eval::makeBlock([f](Args& a) {
      if (a.size() > 0 && a[0].isNumber()) f->kind = int(a[0].number());
      return Value(f->kind);
    });
    ui::ButtonSpec s;
    s.caption = Value(eval::makeBlock([dd, var](Args&) { return Value(ui::DDARDISPLAY(dd, var)); }));
    s.kind = ui::BT_DROPDOWN;
    s.row = 0;
    s.col = 16;
    s.action = eval::makeBlock([dd, var](Args& a) {
      if (auto g = a[0].as<con::Get>()) return Value(ui::DDAREDIT(*g, dd, var));
      return Value(false);
    });
    ui::BGetPtr g = ui::BUTTONNEW(s);
    ui::setExt(*g, ui::EXT_PROMPT, Value("Rodzaj operacji "));
    g->name = "typ";
    gets.push_back(fieldValue(g));
  }
  auto entryField = [&](int row, int col, std::string Form::*member, const char* name, const std::string& prompt,
                        const std::string& picture, const std::string& empty, bool check) {
    ui::BGetPtr g = ui::GETNEW(row, col, textVar(member), name, picture);
    ui::GETCARGOPREPARE(g, {}, prompt);
    if (check) g->postBlock = required(empty);
    gets.push_back(fieldValue(g));
  };
  entryField(1, 10, &Form::hot, "hotkey", "Wywołanie "_cp, "X", {}, false);
  entryField(1, 24, &Form::text, "menuname", "Nazwa opcji ", "@S36", "Proszę określić nazwę pozycji"_cp, true);
  entryField(2, 10, &Form::folder, "path", "  Katalog ", "@S50", {}, true);
  entryField(3, 10, &Form::program, "file", "  Program ", "@S50", "Proszę określić nazwę programu"_cp, true);
  auto check = [&](int row, bool Form::*member, const std::string& label, const char* name) {
    ui::ButtonSpec b;
    b.caption = Value(eval::makeBlock([f, member](Args&) { return Value((*f).*member ? "[X]" : "[ ]"); }));
    b.kind = ui::BT_CHECK;
    b.row = row;
    b.col = 10;
    b.value = Value((*f).*member);
    b.action = eval::makeBlock([f, member](Args& a) {
      (*f).*member = !((*f).*member);
      if (a.size() > 0)
        if (auto g = a[0].as<con::Get>()) ui::setExt(*g, ui::EXT_CURRENT, Value((*f).*member));
      return Value(true);
    });
    ui::BGetPtr g = ui::BUTTONNEW(b);
    ui::setExt(*g, ui::EXT_PROMPT, Value(label));
    g->name = name;
    gets.push_back(fieldValue(g));
  };
  check(4, &Form::keep, " Obsługa polskich znaków"_cp, "plit");
  check(5, &Form::clear, " Czyszczenie ekranu przed uruchomieniem", "cl");
  check(6, &Form::wait, " Pauza po uruchomieniu", "pause");
  gets.push_back(fieldValue(ui::BUTTONOK(nullptr, {}, 8, 20)));
  gets.push_back(fieldValue(ui::BUTTONCANCEL(nullptr, {}, 8, 30)));
  ui::AlertRequest q;
  q.text = "Podaj opis " + text::padLeft(std::to_string(pos), 2) + " pozycji menu";
  q.options = Value::array(std::move(gets));
  if (ui::alertBox(q) != 1) return false;
  entry.kind = f->kind == 3 ? EntryKind::Shell : EntryKind::Action;
  entry.hot = f->hot.empty() ? std::string(" ") : f->hot.substr(0, 1);
  entry.text = trim(f->text);
  entry.folder = trim(f->folder);
  entry.command = trim(f->program);
  entry.keep = f->keep;
  entry.clear = f->clear;
  entry.wait = f->wait;
  return true;
}

bool DEF_ELEM(std::vector<MenuEntry>& entries, const std::string& item, int pos) {
  const bool room = int(entries.size()) < kPersonalEntries + 1;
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
  if (pick < 1 || pick >= int(buttons.size())) return true;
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
    if (start < 1 || start > int(items.size())) start = int(items.size());
    con::restScreen(0, 0, lastRow, lastCol, screen);
    int choice = data::uiChoose("Definicja menu", items, start);
    if (choice < 1) break;
    DEF_ELEM(entries, items[std::size_t(choice - 1)], choice);
    changed = true;
    start = choice;
  }
  if (changed && data::alert("Zapisać zmiany?"_cp, {"Tak", "Nie"}) == 1 && !ZAPISZ(entries, file))
    data::alert("Wystapił błąd zapisu menu użytkownika;do pliku "_cp + file);
  con::restScreen(0, 0, lastRow, lastCol, screen);
}


}  // namespace zux::session
