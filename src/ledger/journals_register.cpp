// The journal kinds register on the form engine: the list from row 5 under
// "RODZ", "NAZWA" and "NUMERY UPRAWNIONYCH UŻYTKOWNIKÓW"; the code unique and
// fixed once the journal has turnover, the users' numbers checked against the
// users table and kept sorted; a journal with turnover is not deleted. A code
// is tested again under the journals' file lock, held until it is written, so
// two stations adding one code add it once.
#include "ledger/journals_register.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "accounts/places.hpp"
#include "accounts/plan_changes.hpp"
#include "booking/entry/entry_helpers.hpp"
#include "booking/service/service_checks.hpp"
#include "data/by_name.hpp"
#include "data/frontend.hpp"
#include "data/openers.hpp"
#include "data/trace.hpp"
#include "fintools/user_numbers.hpp"
#include "ledger/chart_form.hpp"
#include "ledger/chart_rules.hpp"
#include "platform/console/console.hpp"
#include "platform/console/get.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "registers/columns.hpp"
#include "registers/form.hpp"
#include "registers/stack.hpp"
#include "registers/windows.hpp"
#include "reports/register_prints.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"

namespace zux::ledger {

using namespace zux::literals;
using namespace registers::columns;
using accounts::fieldText;
using eval::Args;
using eval::Value;

namespace {

constexpr int kJournals = 117;
constexpr int kUsersWidth = 45;
enum JournalColumn { kCode = 0, kName = 1, kUsers = 2 };

// The run of the register in this thread.
struct JournalRun {
  reports::UserList users;  // the users table's users, read at the start
  // The journals' file lock, held from the code's last test to its write.
  std::unique_ptr<accounts::TableFileLock> lock;
};
thread_local JournalRun* t_run = nullptr;

xbase::Area* journals() { return accounts::openTable("RDZN"); }

std::string textOf(const Value& columns, int col) {
  const Value& v = cellOf(columns, col, kValue);
  return v.isText() ? v.text() : std::string();
}

// The mode of the edit: 1 a new journal, 2 a change.
int editMode() {
  std::optional<Value> f = eval::varValue("F");
  return f && f->isText() && f->text() == "D" ? 1 : 2;
}
bool checkingAll(Args& a) { return a.size() > 2 && a[2].isLogical() && a[2].logical(); }

// A field's list key: `pick` gives the field's new value from its present one
// (nothing: it stays).
void listKey(const Value& field, std::function<std::optional<std::string>(const std::string&)> pick) {
  auto g = std::dynamic_pointer_cast<console::Get>(field.object());
  if (!g) return;
  ui::setExt(*g, ui::EXT_VALUE, block([pick](Args& a) {
               auto f = std::dynamic_pointer_cast<console::Get>(a[0].object());
               if (!f || (a.size() > 1 && a[1].isLogical() && a[1].logical())) return Value();
               const Value now = f->varGet();
               const std::optional<std::string> picked = pick(now.isText() ? now.text() : std::string());
               if (picked) f->varPut(Value(text::padRight(*picked, int(now.isText() ? now.text().size() : 0))));
               return Value();
             }));
}

Value columns() {
  Value cols = Value::array(
      {column("DZIENNIK", 3, "@! XXX"), column("NAZWAD", 8, "@X"), column("UZYTK", 30, "@S45@9")});
  // The code: entered only while the journal has no turnover; the list key the journal chooser.
  cellOf(cols, kCode, kWhen) = block([](Args& a) {
    listKey(a[0], [](const std::string&) -> std::optional<std::string> {
      const std::string code = booking::WEZ_RDZ().text();
      if (text::trim(code).empty()) return std::nullopt;
      return code;
    });
    xbase::Area* j = journals();
    const bool noTurnover = editMode() == 1 || !j || SPR_ZER(*j);
    return Value(SPR_OBR(noTurnover, editMode(), checkingAll(a)));
  });
  cellOf(cols, kCode, kValid) = block([](Args& a) { return Value(SPR_DUP(textOf(a[1], kCode), editMode())); });
  // The users: checked and put in order; the list key the choice of users.
  cellOf(cols, kUsers, kWhen) = block([](Args& a) {
    listKey(a[0], [](const std::string& now) -> std::optional<std::string> {
      return XWYB_NRUZYT(now, t_run ? t_run->users : reports::UserList{});
    });
    return Value(true);
  });
  cellOf(cols, kUsers, kValid) = block([](Args& a) {
    auto g = std::dynamic_pointer_cast<console::Get>(a[0].object());
    std::string users = textOf(a[1], kUsers);
    if (g && g->varGet().isText()) users = g->varGet().text();
    if (!XSPR_ZN(users, t_run ? t_run->users : reports::UserList{})) return Value(false);
    cellOf(a[1], kUsers, kValue) = Value(users);
    if (g) {
      g->varPut(Value(users));
      g->reset();
      g->display();
    }
    return Value(true);
  });
  return cols;
}

void headings() {
  console::say(4, 3, "RODZ");
  console::say(4, 8, "NAZWA");
  console::say(4, 30, "NUMERY UPRAWNIONYCH UŻYTKOWNIKÓW"_cp);
}

void setSlots() {
  using registers::BLCHANGE;
  // The journals opened before the form: at the journal remembered under 117, else the first.
  BLCHANGE(1, Value(), block([](Args& a) {
             xbase::Area* j = journals();
             const bool ok = j != nullptr;
             if (ok) {
               xbase::workspace().select(j->number());
               j->setOrder(1);
               const std::string key = std::to_string(kJournals);
               if (!data::TR35EXIST(key) || !j->seek(data::TR35GET(key))) j->goTop();
             }
             a.set(a.size() - 1, Value(ok));
             return Value(ok);
           }),
           Value());
  BLCHANGE(4, Value(), Value(), block([](Args&) {
             registers::NMADISABLEMENU(7);
             registers::SETSTDPRINT(true);
             return Value();
           }));
  BLCHANGE(6, Value(), Value(), block([](Args&) {
             headings();
             return Value();
           }));
  // The write: the code tested again under the journals' file lock, which the
  // write's epilog lets go; after it the journal heads its page.
  BLCHANGE(14,
           block([](Args& a) {
             xbase::Area* j = journals();
             const int mode = a[1].isNumber() ? int(a[1].number()) : 2;
             auto lock = j ? std::make_unique<accounts::TableFileLock>(*j) : nullptr;
             if (!lock || !lock->held() || !SPR_DUP(textOf(a[2], kCode), mode)) {
               a.set(3, Value(false));
               return Value();
             }
             if (t_run) t_run->lock = std::move(lock);
             return Value();
           }),
           Value(), block([](Args& a) {
             if (t_run) t_run->lock.reset();
             if (a.size() > 3 && a[3].logical()) registers::SETPOSITION(0);
             return Value();
           }));
  // A journal with turnover stays.
  BLCHANGE(15, block([](Args& a) {
             xbase::Area* j = journals();
             if (j && !j->eof() && !SPR_ZER(*j)) {
               data::alert("Nie można usunąć dziennika,; ponieważ istnieją dla niego obroty."_cp);
               a.set(2, Value(false));
             }
             return Value();
           }),
           Value(), Value());
  setPrintSlot([] { printThrough("DZ", [](bool preview) { return Value(reports::DRUKDZ(preview)); }); });
  // Leaving: the journal is what the register starts at next time.
  BLCHANGE(33, Value(), Value(), block([](Args&) {
             xbase::Area* j = journals();
             if (j && !j->eof()) data::TR35SET(std::to_string(kJournals), Value(fieldText(*j, "DZIENNIK")));
             return Value();
           }));
}

void recount() {
  booking::PRZ_OBR();
  if (xbase::Area* j = journals()) {
    xbase::AreaScope in(j->number());
    registers::F_REDISP();
  }
}

}  // namespace

bool R_DZIEN() {
  const Borrowed table("RDZN", [] { return data::OPENRDZN(); });
  if (!table.get()) return false;
  JournalRun run;
  run.users = reports::TWORZ_TUZYT();
  JournalRun* outer = t_run;
  t_run = &run;
  os::ScopeGuard back([outer] { t_run = outer; });
  ui::RAMA(Value("EWIDENCJA RODZAJÓW DZIENNIKÓW"_cp), Value());
  setSlots();
  registers::HKEYADD(console::K_ALT_F6, block([](Args&) {
                       recount();
                       return Value();
                     }),
                     Value("Przeliczenie obrotów dzienników"_cp), 4, Value(), std::nullopt);
  registers::SETPCARGO(columns());
  registers::FormDefinition def;
  def.top = 5, def.left = 1, def.bottom = 22, def.right = 77;
  def.table = kJournals;
  def.order = 1;
  def.rows = 1;
  registers::MTANFORM(def);
  return true;
}

bool SPR_ZER(xbase::Area& j) {
  if (j.eof()) return true;
  for (int m = 1; m <= 14; ++m)
    for (const char* side : {"MIESWN", "MIESMA"})
      if (!j.money(side + accounts::twoDigits(m)).zero()) return false;
  return true;
}

bool SPR_DUP(const std::string& code, int mode) {
  if (text::trim(code).empty()) return false;
  xbase::Area* j = journals();
  if (!j) return false;
  const std::string wanted = text::padRight(eval::upper(code), 3);
  const uint32_t self = mode == 1 || j->eof() ? 0 : j->recno();
  accounts::PlaceGuard place;
  place.keep(*j).setOrder(1);
  for (j->seek(Value(wanted)); !j->eof() && fieldText(*j, "DZIENNIK") == wanted; j->skip())
    if (j->recno() != self) {
      data::alert("Rodzaj dziennika musi być unikalny !"_cp);
      return false;
    }
  return true;
}

bool SPR_OBR(bool noTurnover, int mode, bool quiet) {
  if (mode == 1 || noTurnover) return true;
  if (!quiet) data::alert("Nie można zmienić rodzaju dziennika,; ponieważ istnieją dla niego obroty "_cp);
  return false;
}

bool XSPR_ZN(std::string& users, const reports::UserList& list) {
  const std::string typed = text::trim(users);
  if (typed.empty()) return true;
  // Cut at every blank: two blanks in a row leave an empty part, which is no user.
  const std::string rest = typed + " ";
  for (std::size_t from = 0, blank; (blank = rest.find(' ', from)) != std::string::npos; from = blank + 1) {
    const std::string part = rest.substr(from, blank - from);
    bool known = false;
    for (const reports::ListedUser& u : list) known = known || text::ltrim(u.number) == part;
    if (!known) {
      data::alert("Błędny numer użytkownika "_cp + part);
      return false;
    }
  }
  std::string joined;
  const data::ChosenUsers chosen = data::ChosenUsers::parse(typed);
  for (const std::string& n : chosen.numbers())
    joined += (joined.empty() ? "" : " ") + text::ltrim(n);
  users = text::padRight(joined, kUsersWidth);
  return true;
}

std::string XWYB_NRUZYT(const std::string& users, const reports::UserList& list) {
  return reports::chooseUsers(list, users);
}

}  // namespace zux::ledger
