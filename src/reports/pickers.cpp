/*
 * Lets the operator pick users and fiscal periods for a report, and turns user numbers into
 * logins. The users table is read in one place, readUsersTable, which feeds both the pick list and
 * the login cache behind USERID. The chosen numbers travel between the user pickers as one
 * blank-separated text in the variable XNR_UZYTK: WYB_NRUZYT writes it and L_2_T takes it apart
 * again. The period pickers build their list with LISTA_MC and return two-digit period numbers.
 * The wrappers near the end convert between evaluator values and the C++ types for calls by name.
 */
#include "reports/pickers.hpp"

#include <algorithm>
#include <map>
#include <mutex>
#include <sstream>

#include "data/open.hpp"
#include "data/periods.hpp"
#include "platform/console/get.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "session/globals.hpp"
#include "session/module.hpp"
#include "ui/alert.hpp"

namespace zux::reports {

using namespace zux::literals;
using eval::Value;

namespace {

// A text already longer than the width comes back whole here, whereas padRight cuts it to the
// width.
std::string padLeft(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}
std::string padRight(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// A user of the users table with the name the choice shows.
struct UserRow {
  ListedUser user;
  std::string name;
};

// The users of the users table: the first record of each user number, in the
// table's record order; the width of the login field; whether the table opened.
struct UsersTable {
  std::vector<UserRow> rows;
  std::size_t identWidth = 0;
  bool opened = false;
};

// The users table as the login service left it: open, with its order and record.
UsersTable readUsersTable() {
  xbase::Workspace& ws = xbase::workspace();
  // The selected area is noted before anything is opened and selected again on each way out, so
  // callers keep their current area.
  int current = ws.current();
  xbase::Area* a = ws.find("UZ");
  bool openedHere = false;
  if (!a || !a->used()) {
    if (!data::TAVOOPEN(3)) {
      ws.select(current);
      return {};
    }
    a = ws.find("UZ");
    openedHere = true;
  }
  UsersTable users;
  if (a) {
    users.opened = true;
    int order = a->order();
    uint32_t recno = a->recno();
    // Order 0 walks the table in record order, which decides which record of a repeated number
    // counts as the first. The previous order and record are put back after the loop because the
    // area may belong to other code.
    a->setOrder(0);
    std::set<std::string> seen;
    for (a->goTop(); !a->eof(); a->skip(1)) {
      std::string number = userNumber(a->get("NR_UZYTK").text());
      std::string ident = a->get("IDENT").text();
      // The width is taken before the duplicate test, so skipped records count too.
      users.identWidth = std::max(users.identWidth, ident.size());
      if (!seen.insert(number).second) continue;
      users.rows.push_back({{text::trim(ident), number}, text::trim(a->get("NAZWISKO").text())});
    }
    // With no record visited the table stands at its end, where a character field still reads as
    // blanks of its full width; that gives the width for an empty table.
    if (users.identWidth == 0) users.identWidth = a->get("IDENT").text().size();
    a->setOrder(order);
    a->goTo(recno);
    // Only an area opened by this call is closed; one found open stays open for its user.
    if (openedHere) ws.close(a->number());
  }
  ws.select(current);
  return users;
}

// Drops the opened flag, so a table that cannot be opened looks the same as one without users.
std::vector<UserRow> usersOfTable() { return readUsersTable().rows; }

std::string unknownUserMessage(const std::string& number) {
  return "Brak użytkownika nr "_cp + number + " ! ; Nr-y uzytkowników powinny być rozdzielone spacją !"_cp;
}

// The listed user of a typed number (compared with the list's numbers without
// their leading blank); null when there is none.
const ListedUser* listed(const UserList& users, const std::string& word) {
  // The word must match the number without its leading blank exactly: for " 1" the word "1" is
  // found, but "01" is not.
  for (const ListedUser& u : users)
    if (text::ltrim(u.number) == word) return &u;
  return nullptr;
}

std::string chosenUsersText() {
  Value v = eval::varExists("XNR_UZYTK") ? eval::varGet("XNR_UZYTK") : Value();
  return v.isText() ? v.text() : std::string();
}

}  // namespace

// ---------------------------------------------------------------------------
// Users.

UserList TWORZ_TUZYT() {
  UserList list;
  for (const UserRow& r : usersOfTable()) list.push_back(r.user);
  return list;
}

namespace {

// The logins by user number for USERID, read on first use, again when a number
// is not found and when the data drive changes. The users table is the
// process's, so is this cache.
struct UserLogins {
  // Held by USERID from the check of the cache to the end of the lookup. load() does not take it
  // itself, so it must be called with the lock held.
  std::mutex lock;
  bool read = false;
  std::string root;  // the data drive the logins were read from
  bool opened = false;
  std::size_t width = 0;
  std::map<std::string, std::string> byNumber;

  void load() {
    UsersTable t = readUsersTable();
    read = true;
    root = os::root();
    opened = t.opened;
    width = t.identWidth;
    byNumber.clear();
    for (const UserRow& r : t.rows) byNumber.emplace(r.user.number, r.user.ident);
  }
};
UserLogins& userLogins() {
  static UserLogins logins;  // process-wide, under its lock
  return logins;
}

}  // namespace

std::string USERID(const std::string& number) {
  const std::string key = userNumber(number);
  UserLogins& l = userLogins();
  std::lock_guard<std::mutex> hold(l.lock);
  // A number in the cache is answered without touching the table, while an unknown one reads it
  // again on each call. After a failed open the map is empty, so the next call tries again.
  if (!l.read || l.root != os::root() || !l.byNumber.count(key)) l.load();
  if (!l.opened) return {};
  auto hit = l.byNumber.find(key);
  if (hit == l.byNumber.end()) return std::string(l.width, '?');
  return padRight(hit->second, l.width);
}

// The names are not part of UserList, so they are looked up in the table by number; a user without
// a record there is shown with an empty name. The start text is brought to 45 characters first,
// and the box changes it in place through the pointer, so its return value is not needed.
std::string chooseUsers(const UserList& users, const std::string& start) {
  std::vector<UserRow> table = usersOfTable();
  std::vector<Value> items;
  for (const ListedUser& u : users) {
    std::string name;
    for (const UserRow& r : table)
      if (r.user.number == u.number) name = r.name;
    items.push_back(ui::MYALCHADD(Value(u.number + " " + u.ident + " " + name), Value(u.number), Value()));
  }
  Value selection(padRight(start, kChosenUsersWidth));
  ui::AlertRequest q;
  q.text = "Wybierz użytkownika :"_cp;
  q.options = Value::array(std::move(items));
  q.selection = &selection;
  q.help = Value("FK_WYBUZ");
  ui::alertBox(q);
  return selection.text();
}

std::string WYB_NRUZYT(const UserList& users) {
  const std::string chosen = chooseUsers(users, chosenUsersText());
  eval::varSet("XNR_UZYTK", Value(chosen));
  return chosen;
}

std::optional<std::string> checkUserNumbers(const std::string& text, const UserList& users) {
  std::vector<std::string> typed = words(text);
  if (typed.empty()) return padRight({}, kChosenUsersWidth);
  // The set removes repeats and sorts. The numbers are right-aligned and a blank sorts before a
  // digit, so text order is also numeric order: " 9" comes before "12".
  std::set<std::string> numbers;
  for (const std::string& w : typed) {
    const ListedUser* u = listed(users, w);
    if (!u) {
      ui::alert(unknownUserMessage(w));
      return std::nullopt;
    }
    numbers.insert(userNumber(u->number));
  }
  // Typed "12 1" gives a blank, then " 1" and "12" each followed by a blank, 7 characters in all,
  // filled up to 45. At three characters a number, fifteen fit, the last one without its blank.
  std::string out = " ";
  for (const std::string& n : numbers) out += n + " ";
  return padRight(out, kChosenUsersWidth);
}

// A refused text stays in the field as typed. A value that is not text counts as empty, so it
// passes and the field becomes 45 blanks.
bool SPR_ZN(console::Get& field, const UserList& users) {
  Value v = field.varGet();
  std::optional<std::string> checked = checkUserNumbers(v.isText() ? v.text() : std::string(), users);
  if (!checked) return false;
  field.varPut(Value(*checked));
  return true;
}

// Keeps the order of XNR_UZYTK and takes a repeated number once. One unknown number drops the
// whole result, while an empty XNR_UZYTK gives an empty choice, not a missing one.
std::optional<UserChoice> L_2_T(const UserList& users) {
  UserChoice choice;
  std::set<std::string> taken;
  for (const std::string& w : words(chosenUsersText())) {
    const ListedUser* u = listed(users, w);
    if (!u) {
      ui::alert(unknownUserMessage(w));
      return std::nullopt;
    }
    if (!taken.insert(u->number).second) continue;
    choice.users.push_back(*u);
    choice.numbers.push_back(u->number);
  }
  return choice;
}

// ---------------------------------------------------------------------------
// Periods.

std::vector<PeriodItem> LISTA_MC(int n) {
  if (n == 13) n = 12;
  std::vector<int> periods;
  bool closing = false;
  if (n == 12) {
    // A later fiscal year in the year list ends this one: its periods run up to
    // the month before the later start, then comes the closing period.
    session::TWORZTT(true);
    std::string start = data::memmc();
    std::optional<std::string> later;
    // Of the entries made of six digits, the smallest one after the current start wins, so only
    // the next fiscal year sets the limit. Other entries are ignored.
    for (const std::string& y : session::globals::TT()) {
      bool yearMonth = y.size() == 6 && std::all_of(y.begin(), y.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (yearMonth && y > start && (!later || y < *later)) later = y;
    }
    if (later) {
      data::FiscalStart from = data::parseFiscalStart(start), to = data::parseFiscalStart(*later);
      // A year begun in April and followed by one begun in January gives 1 + 12 - 4 = 9, so
      // periods 1 to 9 and then 13 are listed. Within one calendar year, January to July gives 7 -
      // 1 = 6.
      n = from.year == to.year ? to.month - from.month : to.month + 12 - from.month;
      closing = true;
    }
  }
  for (int p = 1; p <= n; ++p) periods.push_back(p);
  if (closing) periods.push_back(13);
  std::vector<PeriodItem> out;
  for (int p : periods) out.push_back({padLeft(data::MCPRAWD(Value(p)), 16), data::STRMCFIN(p)});
  return out;
}

namespace {

constexpr int kMaxPeriods = 14;
bool periodsOffered(int n) { return n >= 1 && n <= kMaxPeriods; }

// "Wybierz miesiąc:" over the items, the names right-aligned as they are; a
// number as selection makes it a single choice, a text a multiple one.
int monthChoice(std::vector<Value> items, Value& selection, const char* help) {
  ui::AlertRequest q;
  q.text = "Wybierz miesiąc:"_cp;
  q.options = Value::array(std::move(items));
  q.selection = &selection;
  q.help = Value(help);
  q.trim = false;
  return ui::alertBox(q);
}

}  // namespace

std::string WYB_MC(int n) {
  // Tested before the range, so a single period is returned without building a list or opening a
  // box.
  if (n == 1) return "01";
  if (!periodsOffered(n)) return "00";
  std::vector<PeriodItem> list = LISTA_MC(n);
  std::vector<Value> items;
  for (const PeriodItem& p : list) items.emplace_back(p.name);
  Value start(1);
  int chosen = monthChoice(std::move(items), start, "WY_1_MC");
  if (chosen < 1 || chosen > static_cast<int>(list.size())) return "00";
  // The position is not always the period number: in a list of 1 to 9 and 13, position 10 stands
  // for "13". The number is therefore read from the list.
  return list[static_cast<std::size_t>(chosen - 1)].number;
}

std::string WYB_MC_MULTI(int n) {
  if (n == 1) return "01";
  if (!periodsOffered(n)) return "00";
  std::vector<PeriodItem> list = LISTA_MC(n);
  std::vector<Value> items;
  for (const PeriodItem& p : list) items.push_back(ui::MYALCHADD(Value(p.name), Value(p.number), Value()));
  // Each period gets room for its two digits and a blank, so 12 periods need 36 characters. Being
  // a text, it also makes the box a multiple choice.
  Value selection(std::string(list.size() * 3, ' '));
  monthChoice(std::move(items), selection, "WY_2_MC");
  std::string chosen;
  for (const std::string& w : words(selection.text())) chosen += (chosen.empty() ? "" : " ") + w;
  return chosen;
}

// ---------------------------------------------------------------------------

namespace {

// Each row is login first, then number; userListFrom reads the cells in the same order, so the two
// must change together.
Value userListValue(const UserList& users) {
  std::vector<Value> rows;
  for (const ListedUser& u : users) rows.push_back(Value::array({Value(u.ident), Value(u.number)}));
  return Value::array(std::move(rows));
}

// Tolerates what a caller by name may pass: a value that is not an array gives an empty list, rows
// with fewer than two cells are skipped, and a cell that is not text becomes empty.
UserList userListFrom(const Value& v) {
  UserList users;
  if (!v.isArray()) return users;
  for (const Value& row : v.array()->items) {
    if (!row.isArray() || row.array()->items.size() < 2) continue;
    const auto& cells = row.array()->items;
    users.push_back({cells[0].isText() ? cells[0].text() : std::string(),
                     cells[1].isText() ? cells[1].text() : std::string()});
  }
  return users;
}

Value tworzTuzytFn() { return userListValue(TWORZ_TUZYT()); }
// A user number given as a number or as the text the tables hold.
std::string useridFn(const Value& number) {
  // The fraction is cut off, and USERID aligns the digits itself, so 7 and "7" find the same user.
  if (number.isNumber()) return USERID(std::to_string(static_cast<long long>(number.number())));
  return USERID(number.isText() ? number.text() : std::string());
}
std::string wybNruzytFn(const Value& users) { return WYB_NRUZYT(userListFrom(users)); }
bool sprZnFn(const eval::ObjectPtr& field, const Value& users) {
  auto get = std::dynamic_pointer_cast<console::Get>(field);
  // An object that is not an entry field fails the check instead of being used.
  return get ? SPR_ZN(*get, userListFrom(users)) : false;
}
// L_2_T by name leaves its lists in TAB and TAB2.
bool l2tFn(const Value& users) {
  std::optional<UserChoice> c = L_2_T(userListFrom(users));
  // On failure TAB and TAB2 keep their former values. On success both have the same length, and
  // the same position means the same user.
  if (!c) return false;
  std::vector<Value> numbers(c->numbers.begin(), c->numbers.end());
  eval::varSet("TAB", userListValue(c->users));
  eval::varSet("TAB2", Value::array(std::move(numbers)));
  return true;
}
Value listaMcFn(int n) {
  std::vector<Value> rows;
  for (const PeriodItem& p : LISTA_MC(n)) rows.push_back(Value::array({Value(p.name), Value(p.number)}));
  return Value::array(std::move(rows));
}

constexpr eval::FnRow kPickerFunctions[] = {
    {"TWORZ_TUZYT", eval::typed<&tworzTuzytFn>}, {"WYB_NRUZYT", eval::typed<&wybNruzytFn>},
    {"SPR_ZN", eval::typed<&sprZnFn>},           {"L_2_T", eval::typed<&l2tFn>},
    {"LISTA_MC", eval::typed<&listaMcFn>},       {"WYB_MC", eval::typed<&WYB_MC>},
    {"WYB_MC_MULTI", eval::typed<&WYB_MC_MULTI>},
    {"USERID", eval::typed<&useridFn>},
};

}  // namespace

void registerPickerFunctions() { eval::registerFunctions(kPickerFunctions); }

}  // namespace zux::reports
