// The login dialog, the password boxes, the password change, the lock screen, the
// list of logged-in users and the policy dialog; the registration of the service.
#include <openssl/crypto.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/areas.hpp"
#include "data/frontend.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "session/login_internal.hpp"
#include "session/finish.hpp"
#include "session/session.hpp"
#include "session/settings.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"
#include "ui/support.hpp"

namespace zux::session {

using namespace zux::literals;
using eval::Value;
using namespace login_detail;
namespace con = zux::console;

namespace {

using zux::text::trim;

// Takes the colour from the evaluator variable of that name. A variable that is absent, not text
// or empty gives the fallback, so the console always gets a usable setting.
std::string colour(const char* name, const char* fallback) {
  if (eval::varExists(name)) {
    Value v = eval::varGet(name);
    if (v.isText() && !v.text().empty()) return v.text();
  }
  return fallback;
}

// Wipes a typed password when it goes out of scope.
struct Secret {
  // The destructor overwrites exactly size() bytes of this string, so the text has to stay in this
  // object for as long as it is needed.
  std::string text;
  ~Secret() {
    if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
  }
};

// The password box; nullopt on Escape.
std::optional<std::string> boxed(const std::string& title, const std::string& help, int maxLength = 11) {
  // NIL comes back only on Escape; Enter on an empty box gives empty text. Callers rely on the
  // difference, since an empty password is a valid entry.
  Value v = H_GETBOXED(title, Value(), help, maxLength);
  if (v.isNil()) return std::nullopt;
  std::string s = v.text();
  // The text has been copied out by now, so the Value's own buffer can be overwritten. text()
  // gives constant access, hence the cast.
  if (v.isText()) OPENSSL_cleanse(const_cast<char*>(v.text().data()), v.text().size());
  return s;
}

std::string wrongData() { return "Podałeś błędne dane !;Czy chcesz zalogować się;jako inny użytkownik?"_cp; }

std::string lastIdFile() {
  auto p = os::resolve("LAST_ID.CFG");
  // An unresolved path falls back to the bare name, that is, to the current directory.
  return p ? *p : std::string("LAST_ID.CFG");
}

// The identifier of the last login: only its printable characters (a damaged
// file, or a folder of that name, gives nothing to type over).
std::string readLastId() {
  std::string s;
  std::error_code ec;
  // The form with an error code does not throw, so an unreadable path simply counts as no file and
  // the identifier stays empty.
  if (std::filesystem::is_regular_file(lastIdFile(), ec)) {
    std::ifstream in(lastIdFile(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    s = ss.str();
  }
  std::string shown;
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 32 && c != 127) shown += c;
  return trim(shown);
}

void writeLastId(const std::string& ident) {
  std::ofstream out(lastIdFile(), std::ios::binary | std::ios::trunc);
  out << trim(ident);
}

struct SystemName {
  // Points into the static strings inside systems(), which live until the program ends; nobody has
  // to free it.
  const char* name;
  int number;
};
// Built once, on the first call; the language makes that first call safe between threads.
const std::vector<SystemName>& systems() {
  static const std::vector<SystemName> list = [] {
    // Must be static: the list keeps only the c_str() pointers, which would dangle if these
    // strings were local to the call.
    static const std::string n[] = {"Sprzedaż"_cp,      "Zakup",        "Rozrachunki",    "Vorevor",
                                    "Magazyny",         "Kadry",        "Płace"_cp,       "Cennik",
                                    "Kontrahenci",      "Produkcja",    "Środki trwałe"_cp, "Księga podatkowa"_cp,
                                    "Archiwacja Rozr.", "Księgi inwent."_cp, "Administrator"};
    static const int nr[] = {1, 2, 3, 4, 5, 6, 7, 8, 11, 13, 14, 15, 16, 17, 9};
    std::vector<SystemName> v;
    // The two tables run in parallel: n[8], "Kontrahenci", gets number 11 and n[14],
    // "Administrator", gets 9. A new system needs an entry in both and a higher bound here. A
    // place in the list is not the system's number.
    for (int i = 0; i < 15; ++i) v.push_back({n[i].c_str(), nr[i]});
    return v;
  }();
  return list;
}

// Restores the user that was current before a failed attempt.
void restoreUser(const UserRecord& previous) { setCurrentUser(previous); }

}  // namespace

// ---------------------------------------------------------------------------
namespace {
// Turns a numeric field such as HASLO into text, so that lookUp can return any field in one form.
std::string fieldText(const Value& v) { return v.isText() ? v.text() : eval::strValue(v); }
// Returns one field of the user with this number, or "" when the table or the user is not found.
// The table is left as it was: closed if opened here, otherwise back on its former order and
// record.
std::string lookUp(const std::string& number, const char* field) {
  bool opened = false;
  xbase::Area* a = usersArea(&opened);
  if (!a) return "";
  uint32_t rec = a->recno();
  int order = a->order();
  std::string out;
  std::string nr = padNumber(number);
  if (a->orderCount() >= 3) {
    // With at least three orders present the third is searched by the padded number; with fewer
    // the table is scanned, so the look-up also works without the indexes.
    a->setOrder(3);
    if (a->seek(Value(nr))) out = fieldText(a->get(field));
  } else {
    a->setOrder(0);
    for (a->goTop(); !a->eof(); a->skip(1))
      if (a->get("NR_UZYTK").text() == nr) {
        out = fieldText(a->get(field));
        break;
      }
  }
  if (opened) {
    closeUsersIfOpened(true);
  } else {
    a->setOrder(order);
    a->goTo(rec);
  }
  return out;
}
}  // namespace

// The record handed out carries 0 for the check value, so that it cannot travel
// further (a saved variable, a dump); a record set back takes the value from the
// users table.
Value H_SETGET(const Value& record) {
  UserRecord shown = currentUser();
  shown.check = 0;
  // Built before the new record is set, so the caller receives the former user and can hand him
  // back later.
  Value prev = userRecordValue(shown);
  if (record.isArray()) {
    UserRecord u = userRecordFrom(record);
    // Kind 6 marks a record that came from the table, so its check value can be fetched there by
    // number. A record of any other kind keeps the value given in the array.
    if (u.kind == 6) {
      // The value travels as text: digits are turned back into a number, and "", for a user who
      // was not found, becomes 0.
      std::string stored = lookUp(u.number, "HASLO");
      u.check = stored.empty() ? 0 : eval::val(stored).number();
    }
    setCurrentUser(u);
  }
  return prev;
}
std::string USER_USER() { return USER_STR(); }
// The system number is the position in the print text, counted from 1. System 0 and numbers past
// the end give false.
bool USER_WYDR() {
  std::size_t i = static_cast<std::size_t>(USER_SYSTEM());
  const std::string p = currentUser().print;
  return i >= 1 && i <= p.size() && p[i - 1] == '1';
}
bool USER_EMI() {
  // This flag stands 13 places after the one USER_WYDR reads: system 1 uses the 14th character and
  // system 13 the 26th. With the usual 26 characters, system 14 and above give false.
  std::size_t i = static_cast<std::size_t>(USER_SYSTEM()) + 13;
  const std::string p = currentUser().print;
  return i >= 1 && i <= p.size() && p[i - 1] == '1';
}


std::string WEZ_UZYT(const std::string& number) { return lookUp(number, "IDENT"); }
std::string WEZ_UZYTN(const std::string& number) { return lookUp(number, "NAZWISKO"); }

Value SYSLIST() {
  std::vector<Value> items;
  for (const auto& s : systems()) items.push_back(Value::array({Value(s.name), Value(s.number)}));
  return Value::array(std::move(items));
}

// Without an argument the current system is named. The list is searched by number, because its
// places do not match the numbers; an unknown number gives "".
std::string SYSNAME(std::optional<int> system) {
  int n = system.value_or(USER_SYSTEM());
  for (const auto& s : systems())
    if (s.number == n) return s.name;
  return "";
}

// Returns the chosen system's number, 0 for all systems, or -1 when nothing was chosen. The two
// vectors must grow together, since the answer is only a position.
int SYSCHOOSE(std::optional<int> current, bool withAll) {
  std::vector<std::string> items;
  std::vector<int> numbers;
  if (withAll) {
    items.push_back("Wszystkie");
    numbers.push_back(0);
  }
  int start = 1;
  for (const auto& s : systems()) {
    items.push_back(s.name);
    numbers.push_back(s.number);
    // The size after the push is the item's position counted from 1. With withAll and current 2,
    // the list begins "Wszystkie", "Sprzedaż", "Zakup", so start is 3.
    if (current && *current == s.number) start = static_cast<int>(items.size());
  }
  int r = ui::alertChoice("Wybierz system", items, start);
  if (r < 1 || r > static_cast<int>(numbers.size())) return -1;
  return numbers[static_cast<std::size_t>(r - 1)];
}

// ---------------------------------------------------------------------------
Value H_GETBOXED(const std::string& title, const Value&, const std::string& help, std::optional<int> maxLength) {
  ZUX_PROCEDURE("H_GETBOXED");
  // Without a positive limit 11 is used, the number of characters checkValue takes from a
  // password.
  int maxLen = maxLength && *maxLength > 0 ? *maxLength : 11;
  // The longer of field and title, and two columns for the frame: a title of 20 with a field of 11
  // gives 22. The width is then cut to the desktop, and the positions below are kept from going
  // negative.
  int width = std::max(maxLen, static_cast<int>(title.size())) + 2;
  width = std::min(width, con::desktopCols());
  int top = std::max(0, (con::desktopRows() - 5) / 2);
  int left = std::max(0, (con::desktopCols() - width) / 2);
  std::string oldColour = con::getColor();
  int oldCursor = con::cursorShape();
  con::openChild(top, left, 5, width, "H_GETBOXED");
  // Runs on Escape and on Enter alike. It is set up after the window is opened, so it closes only
  // a window that exists, and it then restores the colour and cursor saved before opening.
  os::ScopeGuard closer([oldColour, oldCursor] {
    con::closeChild();
    con::setColor(oldColour);
    con::setCursor(oldCursor);
  });
  con::setColor(colour("C_K", "W/B"));
  con::clearScreen();
  // The window's frame, its title on the top edge.
  con::boxSingle(0, 0, 4, width - 1);
  con::say(0, std::max(0, (width - static_cast<int>(title.size())) / 2), title);
  const std::string starColour = colour("C_I1", "N/W");
  Secret typed;
  // The whole field is blanked before the stars are drawn; otherwise the last star would remain
  // after Backspace.
  auto draw = [&] {
    con::say(2, 1, std::string(static_cast<std::size_t>(maxLen), ' '));
    con::say(2, 1, std::string(typed.text.size(), '*'), starColour);
  };
  draw();
  for (;;) {
    int k = con::inkeyWait(0);
    // NIL stands for Escape and must stay different from the empty text that Enter on an empty box
    // returns.
    if (k == con::K_ESC) return Value();
    if (k == con::K_ENTER) return Value(trim(typed.text));
    if (k == con::K_BS) {
      if (!typed.text.empty()) typed.text.pop_back();
    } else if (k == con::K_F1) {
      ui::helpText(ui::helpItem(help));
    } else if (k >= 32 && k <= 254 && k != 127) {
      // Characters beyond the limit are dropped without a sign; the range above also lets in the
      // letters above 127, such as the Polish ones.
      if (static_cast<int>(typed.text.size()) < maxLen) typed.text += static_cast<char>(k);
    }
    draw();
  }
}

// A user whose stored value is that of the empty password passes without a comparison. Otherwise
// the text is derived with the user's own number and must give the same value.
bool CHKPASSWD(const std::string& password) {
  // One copy is used for both tests, so number and check value belong to the same user even if the
  // current user changes meanwhile.
  const UserRecord u = currentUser();
  return isEmptyPassword(u.check, u.number) || H_CHKSUM(password, u.number) == u.check;
}

// A user with the empty password is not asked at all. Escape counts as a failed check.
bool SPRHASLO() {
  const UserRecord u = currentUser();
  if (isEmptyPassword(u.check, u.number)) return true;
  auto typed = boxed(u.ident + " podaj hasło"_cp, "_PASSCHECK");
  if (!typed) return false;
  Secret s{*typed};
  return H_CHKSUM(s.text, u.number) == u.check;
}

// Stores the value as it is: no policy check, no history row and no question, unlike USTHASLO. It
// works on the record number held in the current user, so that must be other than 0.
bool H_SETPASSWD(const std::string& password) {
  UserRecord u = currentUser();
  bool opened = false;
  xbase::Area* a = usersArea(&opened);
  if (!a || !u.recno) return false;
  // Remembers whether this process already holds the record, normally as the mark of the login.
  // That lock must survive, so only one taken here is released below.
  bool held = a->lockedRecords().count(u.recno) > 0;
  a->goTo(u.recno);
  if (!held && !a->lockRecord(u.recno, true)) {
    closeUsersIfOpened(opened);
    return false;
  }
  u.check = H_CHKSUM(password, u.number);
  a->put("HASLO", Value(u.check, 9, 0));
  a->commit();
  if (!held) a->unlock(u.recno);
  closeUsersIfOpened(opened);
  // The copy in memory must follow the table, or CHKPASSWD and the lock screen would go on
  // comparing with the old value.
  setCurrentUser(u);
  return true;
}

// ---------------------------------------------------------------------------
// Password policy.

void INITPASSWDPARAMS(bool admin) {
  // Used as it stands when the parameter is not an array, so a setting that was never stored
  // replaces the earlier policy with the defaults.
  Policy p;
  Value v = GETPARVAL(admin ? "ADM_PASSWRD" : "PASSWORDS");
  if (v.isArray()) {
    // The order is days, least length, digits, capitals, reuse, and TAVOPARSPW stores in the same
    // order. A missing or non-numeric number counts as 0, which turns that check off.
    const auto& it = v.array()->items;
    auto num = [&](std::size_t i) { return i < it.size() && it[i].isNumber() ? static_cast<int>(it[i].number()) : 0; };
    auto log = [&](std::size_t i) { return i < it.size() && it[i].logical(); };
    p.days = num(0);
    p.minLength = num(1);
    p.digits = log(2);
    p.upper = log(3);
    p.reuse = num(4);
  }
  setPolicy(p);
}
int GETPASSWDTIME() { return policy().days; }
int GETPASSWDMINLEN() { return policy().minLength; }
bool GETPASSWDDIGIT() { return policy().digits; }
bool GETPASSWDUPPER() { return policy().upper; }
int GETPASSWDDUPL() { return policy().reuse; }

// Without a number the current user's is taken; CHECKOUTDATE and WRITEPASSWD do the same.
bool CHECKPASSWD(const std::string& password, std::optional<std::string> number) {
  return checkPolicy(password, number.value_or(currentUser().number));
}
bool CHECKOUTDATE(const std::string& password, std::optional<std::string> number) {
  std::string nr = number.value_or(currentUser().number);
  // The history is searched by check value, so the password is derived first, with the same number
  // that is then looked up.
  return checkValidity(H_CHKSUM(password, nr), nr);
}
bool WRITEPASSWD(const std::string& password, std::optional<std::string> number) {
  std::string nr = number.value_or(currentUser().number);
  return writeHistory(H_CHKSUM(password, nr), nr, now().date);
}

void TAVOPARSPW() {
  ZUX_PROCEDURE("TAVOPARSPW");
  // Only ADMIN chooses between the two sets, where answer 2 means the administrator's own and 0
  // leaves. Everyone else edits the users' set.
  bool admin = currentUser().ident == "ADMIN";
  if (admin) {
    int r = data::alert("Rodzaj ustawień do zmiany"_cp, {"Hasła użytkowników"_cp, "Hasło Admina"_cp});
    if (r == 0) return;
    admin = r == 2;
  }
  const char* name = admin ? "ADM_PASSWRD" : "PASSWORDS";
  // Makes the chosen set the policy of the process, because the dialog takes its starting values
  // from policy() below.
  INITPASSWDPARAMS(admin);
  // The weakest level still allowed for this parameter; USER_RIGHT lets through users whose level
  // is not above it.
  int need = static_cast<int>(GETPARRIGHT(name));
  if (!USER_RIGHT(need)) {
    data::alert("Za niski poziom uprawnień do wykonania tej funkcji."_cp);
    return;
  }
  Policy p = policy();
  // Each value is shared between its edit field and this function: the field's block writes into
  // it, and the result is read from it after the dialog. The widths 3 and 2 match the pictures
  // "999" and "99".
  auto days = std::make_shared<Value>(Value(static_cast<double>(p.days), 3, 0));
  auto len = std::make_shared<Value>(Value(static_cast<double>(p.minLength), 2, 0));
  auto reuse = std::make_shared<Value>(Value(static_cast<double>(p.reuse), 3, 0));
  auto digits = std::make_shared<Value>(Value(p.digits));
  auto upper = std::make_shared<Value>(Value(p.upper));
  auto block = [](std::shared_ptr<Value> v) {
    // Called with an argument the block stores it, and called without one it only reads; both ways
    // it returns the present value.
    return eval::makeBlock([v](eval::Args& a) {
      if (a.size() > 0) *v = a[0];
      return *v;
    });
  };
  auto field = [&](int row, std::shared_ptr<Value> v, const char* nm, const std::string& prompt, const char* pic) {
    auto g = ui::GETNEW(row, 0, block(v), nm, pic);
    ui::GETCARGOPREPARE(g, {}, prompt);
    return Value(std::static_pointer_cast<eval::Object>(g));
  };
  auto check = [&](int row, std::shared_ptr<Value> v, const char* nm, const std::string& prompt) {
    auto g = ui::GETNEW(row, 0, block(v), nm, "Y");
    ui::GETCARGOPREPARE(g, {}, prompt);
    return Value(std::static_pointer_cast<eval::Object>(g));
  };
  ui::AlertRequest q;
  q.text = "Parametry obsługi haseł"_cp;
  q.options = Value::array({
      field(0, days, "nDays", "                     Okres obowiązywania hasła (w dniach): "_cp, "999"),
      field(1, len, "nLen", "               Minimalna długość hasła (0 - bez kontroli): "_cp, "99"),
      field(2, reuse, "nDupl", "Po ilu dniach hasło może się powtórzyć (0 - bez kontroli): "_cp, "999"),
      check(3, digits, "lDigit", "                                   Wymagane cyfry w haśle: "_cp),
      check(4, upper, "lUpper", "                             Wymagane duże litery w haśle: "_cp),
  });
  // 0 means the dialog was left; nothing has been stored by then, since the fields changed only
  // the shared values.
  if (ui::alertBox(q) == 0) {
    data::alert("Rezygnacja");
    return;
  }
  // The order INITPASSWDPARAMS reads, not that of the dialog: the reuse period is third on the
  // screen but must be fifth here.
  Value stored = Value::array({Value(days->number()), Value(len->number()), Value(digits->logical()),
                               Value(upper->logical()), Value(reuse->number())});
  UPDATEVALPRM(name, currentUser().ident, stored);
  // Read back from the settings, so the new policy is in force at once and not only after the next
  // login.
  INITPASSWDPARAMS(admin);
  data::alert("Dokonano zmiany");
}

// ---------------------------------------------------------------------------
namespace {

// Seconds the warning of the sixth attempt stays on the screen unless a key is
// pressed.
constexpr double kIntruderWarningSeconds = 10;

// The sixth attempt: the tables are closed and the program ends with a warning,
// which stays on the screen until a key or its time, and after the end on the
// terminal.
[[noreturn]] void refuseIntruder() {
  // Written out before the areas are closed, and both before the warning is shown, so no table
  // stays open during the wait for a key.
  xbase::workspace().commitAll();
  xbase::workspace().closeAll();
  const std::string warning = "U W A G A !!! - Próba uruchomienia programu przez osobę nieupoważnioną"_cp;
  con::clearScreen();
  con::setPos(0, 0);
  con::devOut(warning);
  con::tone(3000, 2);
  con::inkeyWait(kIntruderWarningSeconds);
  leaveMessage(warning);
  endProgram(kExitIntruder);
}

// The identifier box with today's date, upper-cased and trimmed; nullopt on
// Escape. `prefill` keeps what was typed for the next attempt.
std::optional<std::string> askIdent(std::string& prefill) {
  // Shared with the block below, through which the edit field reads and writes it; it must be an
  // object of its own because the block keeps a reference.
  auto value = std::make_shared<Value>(Value(prefill));
  auto blk = eval::makeBlock([value](eval::Args& args) {
    if (args.size() > 0) *value = args[0];
    return *value;
  });
  auto g = ui::GETNEW(0, 0, blk, "id", "@!K");
  ui::GETCARGOPREPARE(g, "_PASSIDENT");
  ui::AlertRequest q;
  // Today's date in its long form, with the four digits of the year.
  q.text = "Podaj identyfikator użytkownika;"_cp + std::string(25, '\xC4') +
           ";Aktualna data: " + eval::dtoc(now().date, "yyyy.mm.dd");
  q.options = Value::array({Value(std::static_pointer_cast<eval::Object>(g))});
  if (ui::alertBox(q) == 0) return std::nullopt;
  // Kept before trimming, so the next attempt starts with a field as wide as this one. On Escape
  // the caller's text stays unchanged.
  prefill = value->text();
  return eval::upper(trim(value->text()));
}

// The password of the user's record checked: the given one, or one typed into
// the password box (nullopt when that is left by Escape). An empty password
// needs none.
struct PasswordCheck {
  bool correct = false;
  // Handed on to takeUser, which looks it up in the history, so the slow derivation need not be
  // run again for that.
  double value = 0;  // the check value of the password
};

// The pointer must stand on the user's record, where findIdent leaves it. No result means Escape
// in the box; a result with correct false means a wrong password. A null given is the request to
// show the box.
std::optional<PasswordCheck> checkPassword(xbase::Area& a, const std::string& id, const std::string* given) {
  std::string nr = a.get("NR_UZYTK").text();
  double stored = a.get("HASLO").number();
  PasswordCheck c;
  // The stored value is passed on as the password's own, so the check of validity treats an empty
  // password like any other.
  if (isEmptyPassword(stored, nr)) {
    c.correct = true;
    c.value = stored;
    return c;
  }
  Secret typed;
  if (!given) {
    auto t = boxed(id + " podaj hasło"_cp, "_PASSCHECK");
    if (!t) return std::nullopt;
    typed.text = *t;
  }
  c.value = H_CHKSUM(given ? *given : typed.text, nr);
  c.correct = c.value == stored;
  return c;
}

// taken ends H_CHECK with true and refused with false; again sends it round for the next attempt.
enum class Login { taken, refused, again };

// The user of the record whose password was right becomes the current user: a
// password past its validity is changed first, the right to the module is
// checked, and the user's record is locked as the sign that he works.
Login takeUser(xbase::Area& a, uint32_t rec, double passwordValue, const UserRecord& previous, bool skipRights,
               bool givenIdent, int sys) {
  // readUser takes whatever record is current, so the pointer is set explicitly.
  a.goTo(rec);
  UserRecord user = readUser(a);
  // Set before the remaining checks because USTHASLO and USER_RIGHT work on the current user. That
  // is why every way out without a login must first restore the previous one.
  setCurrentUser(user);
  if (!checkValidity(passwordValue, user.number)) {
    data::alert("Uwaga !;Hasło straciło ważność. Bez zmiany hasła dalsza praca będzie niemożliwa."_cp);
    if (!USTHASLO()) {
      restoreUser(previous);
      return Login::refused;
    }
    // USTHASLO has put the new check value into the current user; without reading him again the
    // local copy would still hold the old one.
    user = currentUser();
  }
  // The widest limit: any level from 0 to 5 for the chosen system is enough, and 6 is no right to
  // it.
  if (!skipRights && !USER_RIGHT(5)) {
    ui::BELL();
    data::alert("Użytkownik nr:"_cp + user.number + ", " + user.name + " (" + user.ident + ");BRAK UPRAWNIEŃ"_cp);
    restoreUser(previous);
    return Login::again;
  }
  // Changing an expired password moves the pointer, so the record is gone to again before it is
  // locked.
  a.goTo(user.recno);
  // The second argument keeps the locks already held, so a change of user does not give up the old
  // mark before the new one is won.
  if (a.lockRecord(user.recno, true)) {
    // The previous user's lock (a change of user) goes only once the new user holds his.
    if (previous.kind == 6 && previous.recno && previous.recno != user.recno) a.unlock(previous.recno);
    a.goTo(user.recno);
    // The number of the module in use; AKTUZ in other programs reads it to show where this user
    // works.
    a.put("NRMOD", Value(static_cast<double>(sys), 2, 0));
    a.commit();
    writeLastId(user.ident);
    return Login::taken;
  }
  // The lock was refused, but the logged-in mark shows that it belongs to another module of the
  // same user, so the login counts although this process holds no lock.
  if (ISUSERLOGGED(user.ident)) return Login::taken;
  restoreUser(previous);
  // With the identifier given by the caller there is nobody to type another one, and a new attempt
  // would meet the same lock.
  if (givenIdent) {
    data::alert("Błąd logowania;Prawdopodobnie użytkownik już pracuje."_cp);
    return Login::refused;
  }
  data::alert("Błąd podczas logowania. Prawdopodobnie użytkownik już pracuje."_cp);
  return Login::again;
}

}  // namespace

bool H_CHECK(bool skipRights, std::optional<bool> count, std::optional<int> system, std::optional<std::string> ident,
             std::optional<std::string> password) {
  ZUX_PROCEDURE("H_CHECK");
  bool opened = false;
  xbase::Area* a = usersArea(&opened);
  if (!a) endProgram(kExitStartFailed);
  // Tested before anything is asked: without the salt every password would look wrong and the user
  // would use up his attempts.
  if (!saltUsable()) {
    data::alert(saltMissingMessage());
    return false;
  }
  // Must come before the rights are tested, since USER_RIGHT looks at the level for the current
  // system.
  if (system) USER_SYSTEM(*system);
  const int sys = USER_SYSTEM();
  std::string prefill = readLastId();
  // Padded or cut to exactly 8 characters, so that a short or missing last identifier still leaves
  // a field of full width to type into.
  prefill.resize(8, ' ');
  const bool givenIdent = ident && !trim(*ident).empty();
  const bool givenPassword = password.has_value();
  // Holds the caller's password for the whole loop and wipes this copy on every return.
  Secret given{password.value_or("")};
  int attempts = 0;
  for (;;) {
    // Counted at the start, so five attempts are made and the sixth pass ends the matter. Only an
    // explicit false in count returns to the caller; without it the program ends.
    if (++attempts >= 6) {
      if (!count.value_or(true)) return false;
      refuseIntruder();
    }
    std::string id;
    if (givenIdent) {
      id = eval::upper(trim(*ident));
    } else {
      auto typedId = askIdent(prefill);
      if (!typedId) return false;
      id = *typedId;
    }
    INITVALPRMS(id);
    // Has to be set for this identifier before takeUser, whose validity check reads the policy;
    // ADMIN has a set of his own.
    INITPASSWDPARAMS(id == "ADMIN");
    // Taken before takeUser replaces the current user, so a refused attempt can put him back and a
    // successful one can release his lock.
    const UserRecord previous = currentUser();
    uint32_t rec = findIdent(*a, id);
    std::optional<PasswordCheck> check;
    // An unknown identifier leaves check empty and goes on to the same message as a wrong
    // password.
    if (rec) {
      check = checkPassword(*a, id, givenPassword ? &given.text : nullptr);
      // Escape in the password box goes back to the identifier, but the attempt stays counted.
      if (!check) continue;
    }
    if (check && check->correct) {
      Login l = takeUser(*a, rec, check->value, previous, skipRights, givenIdent, sys);
      if (l == Login::again) continue;
      return l == Login::taken;
    }
    // The caller supplied both parts, so there is nothing to ask again; he gets the answer without
    // a dialog.
    if (givenIdent && givenPassword) return false;
    ui::BELL();
    int r = data::alert(wrongData(), {"Nie", "Tak"});
    if (r == 2) {
      con::setColor(colour("C_S", "W/N"));
      return false;
    }
  }
}

void ZMIEN_HASLO() {
  ZUX_PROCEDURE("ZMIEN_HASLO");
  if (SPRHASLO())
    USTHASLO();
  else
    data::alert("Nie jesteś uprawniony do zmiany hasła."_cp);
}

bool USTHASLO() {
  ZUX_PROCEDURE("USTHASLO");
  UserRecord u = currentUser();
  bool opened = false;
  xbase::Area* a = usersArea(&opened);
  // Looked up by identifier, not by the stored record number, so it also works for a current user
  // who did not come from the table.
  uint32_t rec = a ? findIdent(*a, u.ident) : 0;
  if (!rec) {
    data::alert("Brak użytkownika "_cp + u.ident + " w zbiorze użytkowników,;nowe hasło nie zostało zapisane !"_cp);
    // The guard below does not exist yet on this path, so the table is closed by hand.
    if (a) closeUsersIfOpened(opened);
    return false;
  }
  os::ScopeGuard closer([opened] { closeUsersIfOpened(opened); });
  std::string nr = a->get("NR_UZYTK").text();
  double stored = a->get("HASLO").number();
  // The old password is asked only where there is one; a user with the empty password goes
  // straight to the new one.
  if (!isEmptyPassword(stored, nr)) {
    auto old = boxed(u.ident + " podaj hasło"_cp, "_PASSCHECK");
    if (!old) return false;
    Secret s{*old};
    if (H_CHKSUM(s.text, nr) != stored) {
      data::alert("Nie jesteś uprawniony do zmiany hasła."_cp);
      return false;
    }
  }
  Secret fresh;
  // Repeats until the policy accepts the password or the box is left by Escape. checkPolicy has
  // already told the user what was wrong.
  for (;;) {
    auto t = boxed(u.ident + " podaj NOWE hasło"_cp, "_PASSNEW");
    if (!t) return false;
    fresh.text = *t;
    if (checkPolicy(fresh.text, nr)) break;
  }
  auto again = boxed(u.ident + " podaj NOWE hasło w celu weryfikacji"_cp, "_PASSVER");
  if (!again) return false;
  Secret verify{*again};
  // The box returns trimmed text, so blanks at the ends do not count as a difference, but letter
  // case does.
  if (verify.text != fresh.text) {
    data::alert(u.ident + " podałeś różne hasła,;nowe hasło nie zostało zapisane."_cp);
    return false;
  }
  a->goTo(rec);
  // The user's own record is normally locked already, as the mark of his login. Releasing it here
  // would show him as logged out, so only a lock taken in this call is given back.
  bool held = a->lockedRecords().count(rec) > 0;
  if (!held && !a->lockRecord(rec, true)) {
    data::alert("Rekord użytkownika "_cp + u.ident + " jest zablokowany,;nowe hasło nie zostało zapisane."_cp);
    return false;
  }
  double value = H_CHKSUM(fresh.text, nr);
  // The history comes first: if it cannot be written, the old password stays in force. In the
  // other order a new password could be stored without a date, and checkValidity would treat it as
  // expired.
  if (!writeHistory(value, nr, now().date)) {
    if (!held) a->unlock(rec);
    data::alert("Nie mozna otworzyć tabeli haseł."_cp);
    return false;
  }
  a->goTo(rec);
  a->put("HASLO", Value(value, 9, 0));
  a->commit();
  if (!held) a->unlock(rec);
  // The copy in memory is updated only when it was read from this very record; takeUser and the
  // lock screen then see the new value.
  if (u.recno == rec) {
    u.check = value;
    setCurrentUser(u);
  }
  data::alert(u.ident + " masz nowe hasło;;NIE ZAPOMNIJ !"_cp);
  return true;
}

void HASLO0() {
  ZUX_PROCEDURE("HASLO0");
  const UserRecord u = currentUser();
  // Only a user read from the table has a record and a password to unlock with; for anyone else
  // the call does nothing.
  if (u.kind != 6 || u.ident.empty()) return;
  // With the empty password there would be nothing to ask for, so the lock is refused.
  if (isEmptyPassword(u.check, u.number)) {
    data::alert("Nie możesz zablokować programu;ponieważ nie masz ustawionego hasła"_cp);
    return;
  }
  int rows = con::maxRow(), cols = con::maxCol();
  // Saved before the screen is cleared, and put back only once the right password has been typed.
  std::string image = con::saveScreen(0, 0, rows, cols);
  con::clearScreen();
  for (;;) {
    auto t = boxed("BLOKADA - " + u.ident + " podaj hasło"_cp, "_PASSBLOCK");
    // Escape does not leave the lock; the box simply comes up again.
    if (!t) continue;
    Secret s{*t};
    if (H_CHKSUM(s.text, u.number) == u.check) break;
    // Answering "Tak" ends the program, and any other answer asks for the password again, so
    // nobody reaches the screen behind the lock without the password.
    if (data::alert(wrongData(), {"Nie", "Tak"}) == 2) endProgram(kExitEndOfWork);
  }
  con::restScreen(0, 0, rows, cols, image);
}

Value AKTUZ(bool quiet) {
  ZUX_PROCEDURE("AKTUZ");
  std::vector<std::pair<int, Value>> savedKeys;
  // Every key handler in this range is taken off for the time of the list, since setKey returns
  // the old block when it sets a new one. The old blocks are kept in pairs with their keys.
  for (int k = -100; k <= 430; ++k)
    if (con::hasKey(k)) savedKeys.emplace_back(k, con::setKey(k, Value()));
  // NIL stands for a variable that did not exist, so the guard can release it again instead of
  // leaving one behind.
  Value oldRetry = eval::varExists("PRNTR") ? eval::varGet("PRNTR") : Value();
  eval::varSet("PRNTR", Value(0));
  // Refers to savedKeys, which is declared earlier and so outlives the guard. Key handlers and
  // variable come back on every way out.
  os::ScopeGuard restore([&savedKeys, oldRetry] {
    for (auto& [k, v] : savedKeys) con::setKey(k, v);
    if (oldRetry.isNil()) eval::releaseVar("PRNTR");
    else eval::varSet("PRNTR", oldRetry);
  });

  std::vector<Value> list;
  std::vector<std::string> lines;
  bool opened = false;
  xbase::Area* a = usersArea(&opened);
  const UserRecord me = currentUser();
  // Adds to both lists at once: one is returned to the caller, the other is shown, with the
  // system's name added.
  auto line = [&](const std::string& nr, const std::string& id, const std::string& name, int mod) {
    list.push_back(Value::array({Value(nr), Value(id), Value(name)}));
    lines.push_back(nr + " " + id + " " + name + " " + SYSNAME(mod));
  };
  // The own user is entered from memory, because the test by locking below cannot tell about
  // records that this process holds itself.
  if (me.kind == 6 && !me.ident.empty()) line(me.number, me.ident, me.name, USER_SYSTEM());
  if (a) {
    uint32_t rec = a->recno();
    int order = a->order();
    a->setOrder(0);
    for (a->goTop(); !a->eof(); a->skip(1)) {
      uint32_t r = a->recno();
      // Already entered above; without this he would appear twice when he holds no lock of his
      // own.
      if (me.recno == r && me.kind == 6) continue;
      // Locks of this process must not be tried: the unlock after a successful test would release
      // them.
      if (a->lockedRecords().count(r)) continue;
      // A lock that succeeds shows that nobody works under this record, and it is given back at
      // once. One that is refused is held by another process, so its user is logged in.
      if (a->lockRecord(r, true)) {
        a->unlock(r);
        continue;
      }
      line(a->get("NR_UZYTK").text(), trim(a->get("IDENT").text()), trim(a->get("NAZWISKO").text()),
           static_cast<int>(a->get("NRMOD").number()));
    }
    // A table opened here is closed; one that was open already returns to the order and record it
    // had before the scan.
    if (opened) {
      closeUsersIfOpened(true);
    } else {
      a->setOrder(order);
      a->goTo(rec);
    }
  }
  if (!quiet) {
    char n[8];
    std::snprintf(n, sizeof n, "%2d", static_cast<int>(list.size()));
    ui::alertChoice("Lista zalogowanych użytkowników - "_cp + n, lines);
  }
  return Value::array(std::move(list));
}

// ---------------------------------------------------------------------------
namespace {

Value hsetget(Value r) { return H_SETGET(r); }
double userSystem(std::optional<int> n) { return USER_SYSTEM(n); }
double userLevel() { return USER_LEVEL(); }
bool userRight(std::optional<int> n) { return USER_RIGHT(n); }
// A call without a system number asks about the current system.
bool userRmod(std::optional<int> n, std::optional<int> s) { return USER_RMOD(n, s.value_or(USER_SYSTEM())); }
std::string userStr() { return USER_STR(); }
std::string userName() { return USER_NAME(); }
std::string userIdent() { return USER_IDENT(); }
// A number such as 7 becomes "7", and lookUp pads it to the stored " 7", so evaluator code may
// pass either type.
std::string wezUzyt(Value n) { return WEZ_UZYT(n.isNumber() ? std::to_string(static_cast<int>(n.number())) : n.text()); }
std::string wezUzytn(Value n) { return WEZ_UZYTN(n.isNumber() ? std::to_string(static_cast<int>(n.number())) : n.text()); }
Value sysname(std::optional<int> n) { return Value(SYSNAME(n)); }
double syschoose(std::optional<int> c, bool all) { return SYSCHOOSE(c, all); }
// An identifier or password that is not text counts as not given, so H_CHECK asks for it in a
// dialog.
bool hcheck(std::optional<bool> skip, std::optional<bool> count, std::optional<int> sys, Value id, Value pw) {
  std::optional<std::string> i, p;
  if (id.isText()) i = id.text();
  if (pw.isText()) p = pw.text();
  return H_CHECK(skip.value_or(false), count, sys, i, p);
}
double hchksum(std::string pw, Value nr) {
  return H_CHKSUM(pw, nr.isNumber() ? std::to_string(static_cast<int>(nr.number())) : nr.text());
}
Value hgetboxed(std::string title, Value ign, std::string help, std::optional<int> len) {
  return H_GETBOXED(title, ign, help, len);
}
Value aktuz(std::optional<bool> quiet) { return AKTUZ(quiet.value_or(false)); }
void initpasswdparams(std::optional<bool> admin) { INITPASSWDPARAMS(admin.value_or(false)); }
double getpasswdtime() { return GETPASSWDTIME(); }
double getpasswdminlen() { return GETPASSWDMINLEN(); }
double getpasswddupl() { return GETPASSWDDUPL(); }
// Anything that is neither number nor text gives no value, and the functions called with it then
// take the current user's number.
std::optional<std::string> numberArg(const Value& v) {
  if (v.isNumber()) return std::to_string(static_cast<int>(v.number()));
  if (v.isText()) return v.text();
  return std::nullopt;
}
bool checkpasswd(std::string pw, Value nr) { return CHECKPASSWD(pw, numberArg(nr)); }
bool checkoutdate(std::string pw, Value nr) { return CHECKOUTDATE(pw, numberArg(nr)); }
bool writepasswd(std::string pw, Value nr) { return WRITEPASSWD(pw, numberArg(nr)); }
// Without a system number the start-up runs for system 4, which is "Vorevor" in systems().
bool starter(std::optional<int> sys, std::string mode, std::string kw) { return STARTER(sys.value_or(4), mode, kw); }
bool uzytkownik(std::optional<bool> forced, std::optional<int> sys, std::string mode) {
  return UZYTKOWNIK(forced.value_or(false), sys.value_or(USER_SYSTEM()), mode);
}
bool regaddloggeduser(std::string id, std::optional<int> sys) { return REGADDLOGGEDUSER(id, sys.value_or(USER_SYSTEM())); }

}  // namespace

// The names under which evaluated code finds these functions; a new one needs a row here.
// USER_USER shares the adapter of USER_STR because both return the user's number. Functions with
// optional arguments go through the small adapters above, which fill in the defaults.
constexpr eval::FnRow kLoginFunctions[] = {
    {"H_SETGET", eval::typed<&hsetget>},
    {"USER_SYSTEM", eval::typed<&userSystem>},
    {"USER_LEVEL", eval::typed<&userLevel>},
    {"USER_RIGHT", eval::typed<&userRight>},
    {"USER_RMOD", eval::typed<&userRmod>},
    {"USER_USER", eval::typed<&userStr>},
    {"USER_STR", eval::typed<&userStr>},
    {"USER_NAME", eval::typed<&userName>},
    {"USER_IDENT", eval::typed<&userIdent>},
    {"USER_WYDR", eval::typed<&USER_WYDR>},
    {"USER_EMI", eval::typed<&USER_EMI>},
    {"WEZ_UZYT", eval::typed<&wezUzyt>},
    {"WEZ_UZYTN", eval::typed<&wezUzytn>},
    {"SYSLIST", eval::typed<&SYSLIST>},
    {"SYSNAME", eval::typed<&sysname>},
    {"SYSCHOOSE", eval::typed<&syschoose>},
    {"H_CHECK", eval::typed<&hcheck>},
    {"H_CHKSUM", eval::typed<&hchksum>},
    {"CHKPASSWD", eval::typed<&CHKPASSWD>},
    {"SPRHASLO", eval::typed<&SPRHASLO>},
    {"H_SETPASSWD", eval::typed<&H_SETPASSWD>},
    {"H_GETBOXED", eval::typed<&hgetboxed>},
    {"USTHASLO", eval::typed<&USTHASLO>},
    {"ZMIEN_HASLO", eval::typed<&ZMIEN_HASLO>},
    {"HASLO0", eval::typed<&HASLO0>},
    {"AKTUZ", eval::typed<&aktuz>},
    {"TAVOPARSPW", eval::typed<&TAVOPARSPW>},
    {"INITPASSWDPARAMS", eval::typed<&initpasswdparams>},
    {"GETPASSWDTIME", eval::typed<&getpasswdtime>},
    {"GETPASSWDMINLEN", eval::typed<&getpasswdminlen>},
    {"GETPASSWDDIGIT", eval::typed<&GETPASSWDDIGIT>},
    {"GETPASSWDUPPER", eval::typed<&GETPASSWDUPPER>},
    {"GETPASSWDDUPL", eval::typed<&getpasswddupl>},
    {"CHECKPASSWD", eval::typed<&checkpasswd>},
    {"CHECKOUTDATE", eval::typed<&checkoutdate>},
    {"WRITEPASSWD", eval::typed<&writepasswd>},
    {"STARTER", eval::typed<&starter>},
    {"UZYTKOWNIK", eval::typed<&uzytkownik>},
    {"GETSTARTERMODE", eval::typed<&GETSTARTERMODE>},
    {"STARTREJMOD", eval::typed<&STARTREJMOD>},
    {"ENDREJMOD", eval::typed<&ENDREJMOD>},
    {"REGADDUSER", eval::typed<&REGADDUSER>},
    {"REGREADUSER", eval::typed<&REGREADUSER>},
    {"REGADDLOGGEDUSER", eval::typed<&regaddloggeduser>},
    {"ISUSERLOGGED", eval::typed<&ISUSERLOGGED>},
    {"REGCLEARLOGGEDUSER", eval::typed<&REGCLEARLOGGEDUSER>},
    {"CHNGUSER", eval::typed<&CHNGUSER>},
    {"REJLOG2CSV", eval::typed<&REJLOG2CSV>},
};

void registerLoginFunctions() {
  eval::registerFunctions(kLoginFunctions);
}

}  // namespace zux::session
