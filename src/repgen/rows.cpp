/*
 * Lists the rows of a report definition, edits one in a form, checks it and writes it back. A row
 * travels in a RowBuffer: newRowBuffer or rowBufferAt fills it, GT_EGR edits it and has SP_EGR
 * check it, and RP_EGR writes it under the file lock. The lists run on the callback register,
 * which reaches the functions here by the names in kCallbacks; these share the ListState that
 * runList puts behind t_list. LP is the computation order, and a formula may use only symbols of
 * rows with a smaller LP, so changes of LP go through GRUPEGR, renumber or the form's checks.
 */
#include "repgen/rows.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "fintools/forms.hpp"
#include "output/dispatcher.hpp"
#include "output/files.hpp"
#include "output/textout.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "registers/callback.hpp"
#include "ui/browse.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"
#include "repgen/computation.hpp"
#include "repgen/definition.hpp"
#include "repgen/internal.hpp"
#include "repgen/language.hpp"
#include "repgen/printing.hpp"

namespace zux::repgen {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace con = zux::console;

namespace {

// The number TAVOOPEN is given for the table that then appears in the workspace as ATRYB.
constexpr int kPictureTable = 120;
constexpr int kPictureWidth = 20;  // DL_WYR
// XATR: the pictures every definition may use.
const char* const kDefaultPictures[] = {"999,999,999,999.99", "999,999,999,999", "999,999.99",
                                        "999,999",            "99.99",           "99.999,9"};

// The default symbol of a row: rub(7) gives RUB00007, eight characters, the width of the symbol
// field in the form.
std::string rub(int lp) {
  char s[16];
  std::snprintf(s, sizeof s, "RUB%05d", lp);
  return s;
}

char kindOf(xbase::Area& d) {
  // A blank TYP comes back as a space, so callers can print or compare it without testing for
  // empty text.
  std::string k = text::trim(d.get("TYP").text());
  return k.empty() ? ' ' : k[0];
}

// The formula of a row as the user reads it.
std::string formulaText(xbase::Area& d) {
  std::string stored = text::trim(d.get("WYRAZENIE").text());
  // POPR marks a formula kept in its parsed form, which TABLAN turns back into text. If that form
  // cannot be read, the stored text is shown as it stands.
  if (d.get("POPR").logical())
    if (std::optional<Value> parsed = fromStoredForm(stored)) return text::trim(TABLAN(*parsed));
  return stored;
}

xbase::Area* pictures() { return xbase::workspace().find("ATRYB"); }

bool knownPicture(const std::string& p) {
  // The fixed pictures are tried first, so they count as known even when the table is not open.
  for (const char* d : kDefaultPictures)
    if (p == d) return true;
  xbase::Area* a = pictures();
  if (!a) return false;
  KeptPlace kept(*a, 0);
  for (a->goTop(); !a->eof(); a->skip(1))
    if (text::trim(a->get("ATR").text()) == p) return true;
  return false;
}

void addPicture(const std::string& p) {
  xbase::Area* a = pictures();
  if (!a) return;
  // The append works on the selected area, so the pictures are selected for it and the caller's
  // area is selected again afterwards. When no record can be added, the picture is simply not
  // kept.
  const int keep = xbase::workspace().current();
  xbase::workspace().select(a->number());
  if (data::ADDREC(false)) {
    a->put("ATR", Value(p));
    a->commit();
    a->unlock();
  }
  xbase::workspace().select(keep);
}

// The rows of the open definition other than `except` (a record).
template <typename F>
bool anyRow(uint32_t except, F test) {
  // Stops with true at the first row that passes the test; a test that returns false each time
  // turns the call into a plain walk, as in highestLp and pickSymbol. Record numbers start at 1,
  // so an except of 0 leaves no row out.
  xbase::Area* d = definitionArea();
  if (!d) return false;
  KeptPlace kept(*d, 0);
  for (d->goTop(); !d->eof(); d->skip(1))
    if (d->recno() != except && test(*d)) return true;
  return false;
}

// A REPL(quote, character, quote, count) picture of a T row: the text it fills.
std::optional<std::string> replFill(const std::string& picture, bool& tooLong) {
  tooLong = false;
  // REPL("-",80) is 12 characters long, so the inner part is the 6 characters from index 5, and
  // the result is 80 dashes. The upper-case copy serves only the test of the name; the inner part
  // comes from the original, so the repeated text keeps its case. An empty picture leaves at the
  // first test, before back() is called.
  std::string p = eval::upper(text::trim(picture));
  if (p.rfind("REPL(", 0) != 0 || p.back() != ')') return std::nullopt;
  std::string inner = text::trim(picture).substr(5, p.size() - 6);
  // The last comma separates the count, so the repeated text may itself hold commas, as in
  // REPL(",",5).
  std::size_t comma = inner.rfind(',');
  if (comma == std::string::npos) return std::nullopt;
  std::string what = text::trim(inner.substr(0, comma));
  // Three characters at least: two equal quotes with something between them.
  if (what.size() < 3 || (what.front() != '"' && what.front() != '\'') || what.back() != what.front())
    return std::nullopt;
  what = what.substr(1, what.size() - 2);
  int count = std::atoi(text::trim(inner.substr(comma + 1)).c_str());
  if (what.empty() || count <= 0) return std::nullopt;
  // The flag tells this case apart from a picture that is no REPL at all. Both return nullopt, but
  // this one gets the message about the length, while the other goes on to the ordinary picture
  // check.
  if (what.size() * std::size_t(count) > 128) {
    tooLong = true;
    return std::nullopt;
  }
  std::string out;
  for (int i = 0; i < count; ++i) out += what;
  return out;
}

}  // namespace

int highestLp() {
  // Stays 0 when the definition has no rows or is not open.
  int top = 0;
  anyRow(0, [&top](xbase::Area& d) {
    top = std::max(top, int(d.get("LP").number()));
    return false;
  });
  return top;
}

RowBuffer newRowBuffer() {
  RowBuffer b;
  xbase::Area* d = definitionArea();
  // The first row of an empty definition gets LP 0; later ones get the highest LP plus one, so
  // after 1, 2 and 7 comes 8. It is only a proposal, which the form lets the user change.
  b.lp = d && d->recCount() > 0 ? highestLp() + 1 : 0;
  b.symbol = rub(b.lp);
  b.kind = 'W';
  b.picture = text::padRight(kDefaultPicture, kPictureWidth);
  return b;
}

RowBuffer rowBufferAt(uint32_t recno) {
  RowBuffer b;
  xbase::Area* d = definitionArea();
  if (!d) return b;
  // The area's place is kept, so this may be called in the middle of a walk over the same rows, as
  // the Tab look-up in GT_EGR does.
  KeptPlace kept(*d, d->order());
  d->goTo(recno);
  b.recno = recno;
  b.lp = int(d->get("LP").number());
  b.symbol = text::trim(d->get("MNEMONIK").text());
  // The buffer gets the readable text; the form to be stored is filled in later by SP_EGR.
  b.formula = formulaText(*d);
  b.line = int(d->get("WIERSZ").number());
  b.column = int(d->get("KOLUMNA").number());
  b.page = int(d->get("STRONA").number());
  b.kind = kindOf(*d);
  b.picture = text::trim(d->get("ATRYBUTY").text());
  b.comment = text::trim(d->get("KOMENT").text());
  b.parsed = d->get("POPR").logical();
  return b;
}

std::string pictureFault(const std::string& given, char kind) {
  // Returns the message to show, or an empty string when the picture is accepted. The length is
  // taken after trimming, because form fields come padded to their full width.
  const std::string p = text::trim(given);
  if (p.size() > std::size_t(kPictureWidth)) return " Za długi obraz wyrażenia ! "_cp;
  if (p.empty()) return " Obraz nie może być pusty !"_cp;
  if (kind == 'W') {
    // For a W row 999.99 and @9 pass, while 999. fails on its last character and @E 999 on its
    // function.
    if (p[0] == '@') return p == "@9" ? std::string() : "Niedozwolony obraz. Dozwolony znak po @:  9 "_cp;
    if (p.find_first_not_of("9.,") != std::string::npos) return "Niedozwolony znak. Dozwolone znaki:  9.,"_cp;
    if (p.back() == '.' || p.back() == ',') return "Błędny ostatni znak."_cp;
    return {};
  }
  std::string templ = p;
  if (p[0] == '@') {
    // The first blank ends the function part: @S10 XXX gives the functions S10 and the template
    // XXX. With @S10 alone the template is empty and passes the last loop.
    std::size_t blank = p.find(' ');
    std::string fn = p.substr(1, blank == std::string::npos ? std::string::npos : blank - 1);
    templ = blank == std::string::npos ? std::string() : text::trim(p.substr(blank + 1));
    for (std::size_t i = 0; i < fn.size(); ++i) {
      const char c = char(std::toupper(static_cast<unsigned char>(fn[i])));
      if (c == 'S') {
        std::size_t j = i + 1;
        while (j < fn.size() && std::isdigit(static_cast<unsigned char>(fn[j]))) ++j;
        // S without a number is accepted only as the last function. In S20K the scan stops at j =
        // 3, 20 is within the limit, and i is set to 2 so that the loop goes on with K.
        if (j == i + 1 && j < fn.size()) return "Niedozwolony znak. PO \"S\" może być liczba <=20. "_cp;
        if (j > i + 1 && std::atoi(fn.substr(i + 1, j - i - 1).c_str()) > 20) return "Liczba po \"S\" musi byc <= 20. ";
        i = j - 1;
        continue;
      }
      if (std::string_view("ABCDEKRXZ()!").find(c) == std::string_view::npos)
        return "Niedozwolony znak. Dozwolone znaki po @: ABCDEKRXZ()! lub S<n> gdzie n <=20";
    }
  }
  // Each character is tested in upper case, so x is as good as X.
  for (char c : templ)
    if (std::string_view("ANX9#LY$*.,").find(char(std::toupper(static_cast<unsigned char>(c)))) ==
        std::string_view::npos)
      return "Niedozwolony znak. Dozwolone znaki:  ANX9#LY$*., ";
  return {};
}

// ---------------------------------------------------------------------------
// The look-ups of the form.

namespace {

// A list of one column; the row chosen (1-based) or 0.
long pick(const std::string& title, const std::vector<std::string>& items) {
  return chooseFromList(title, "", "", items).row;
}

// LIST_ATR: the pictures of ATRYB.DBF; Ins adds one, Del deletes one.
std::optional<std::string> LIST_ATR() {
  xbase::Area* a = pictures();
  if (!a) return std::nullopt;
  for (;;) {
    // Both vectors are rebuilt on each pass, since Ins and Del change the table. They stay
    // parallel, so the row chosen leads straight to its record number.
    std::vector<std::string> items;
    std::vector<uint32_t> recnos;
    for (a->goTop(); !a->eof(); a->skip(1)) {
      if (a->deleted()) continue;
      items.push_back(text::trim(a->get("ATR").text()));
      recnos.push_back(a->recno());
    }
    ListChoice c = chooseFromList("OBRAZ WYRAŻENIA NA WYDRUKU"_cp, "", "Ins-dopisanie  Del-kasowanie"_cp, items,
                                  {con::K_INS, con::K_DEL});
    if (c.key == con::K_DEL) {
      const long row = c.row;
      // Without a valid row, as in an empty list, Del changes nothing and the list is shown again.
      if (row >= 1 && row <= long(recnos.size())) {
        a->goTo(recnos[std::size_t(row - 1)]);
        const int keep = xbase::workspace().current();
        xbase::workspace().select(a->number());
        if (data::LOCKREC(false)) {
          // This only marks the record; closePictures removes it from the table when it can lock
          // it.
          a->deleteRecord();
          a->commit();
          a->unlock();
        }
        xbase::workspace().select(keep);
      }
      continue;
    }
    if (c.key == con::K_INS) {
      std::optional<std::string> typed = output::askText("", "", kPictureWidth, "@S20", "Obraz "_cp);
      if (typed && !text::trim(*typed).empty()) addPicture(text::trim(*typed));
      continue;
    }
    if (c.row <= 0) return std::nullopt;
    return items[std::size_t(c.row - 1)];
  }
}

// The text inserted into the active field at its cursor.
void insertAtCursor(const std::string& what) {
  console::GetPtr g = ui::GETACTIVE();
  if (!g || what.empty()) return;
  std::string b = g->buffer();
  // The cursor counts from 1. In a five-character field holding AB with the cursor on B, inserting
  // X+ gives AX+B and leaves the cursor on B, now at position 4.
  const std::size_t at = std::size_t(std::max(g->pos(), 1) - 1);
  std::string out = b.substr(0, at) + what + b.substr(at);
  out = text::rtrim(out);
  // The buffer must keep its width: a shorter text is padded with blanks, and what is pushed past
  // the end is lost.
  out.resize(b.size(), ' ');
  g->setBuffer(out);
  g->setPos(int(std::min(at + what.size() + 1, b.size())));
  g->assign();
  g->display();
}

// The functions of the language with their argument counts; the name chosen.
std::optional<std::string> pickFunction() {
  std::vector<std::string> items;
  // The entries follow kFunctions and end with kThreeArgumentFunction, so a choice one past the
  // table means the latter. The hint about accounts goes by index: the first kAccountFunctions
  // names of the table must be the account functions.
  for (std::size_t i = 0; i < std::size(kFunctions); ++i)
    items.push_back(text::padRight(std::string(kFunctions[i]), 8) +
                    (i < std::size_t(kAccountFunctions) ? " (konto [DO konto] [,miesiąc])"_cp : " (...)"));
  items.push_back(text::padRight(std::string(kThreeArgumentFunction), 8) + " (warunek, wartość, wartość)"_cp);
  long k = pick("Funkcje", items);
  if (k <= 0) return std::nullopt;
  const long n = long(std::size(kFunctions));
  return std::string(k <= n ? kFunctions[std::size_t(k - 1)] : kThreeArgumentFunction);
}

// LIST_FUN: a function and its "(" at the cursor.
void LIST_FUN() {
  if (std::optional<std::string> f = pickFunction()) insertAtCursor(*f + "(");
}

// The accounts of the chart; the code chosen.
std::optional<std::string> pickChartAccount() {
  xbase::Area* kso = xbase::workspace().find("KSO");
  // Notes whether the chart was opened here. Only then is it closed again, so a chart already in
  // use stays open for its user.
  bool opened = false;
  if (!kso) {
    opened = data::TAVOOPEN(100, {}, "E");
    kso = xbase::workspace().find("KSO");
  }
  std::vector<std::string> items;
  if (kso) {
    KeptPlace kept(*kso, 1);
    for (kso->goTop(); !kso->eof(); kso->skip(1)) items.push_back(text::trim(kso->get("KONTO").text()));
  }
  if (opened && kso) xbase::workspace().close(kso->number());
  if (items.empty()) {
    data::alert("Brak kont w Kartotece !"_cp);
    return std::nullopt;
  }
  long k = pick("Konta", items);
  if (k <= 0) return std::nullopt;
  return items[std::size_t(k - 1)];
}

// LIST_KONT: an account of the chart at the cursor.
void LIST_KONT() {
  if (std::optional<std::string> a = pickChartAccount()) insertAtCursor(*a);
}

// LIST_SKROT: an account of the plan of accounts at the cursor, from the list
// by code or by short name (Tab switches).
void LIST_SKROT() {
  xbase::Area* plan = xbase::workspace().find("DEFPLK");
  bool opened = false;
  if (!plan) {
    // The caller's area is noted first and selected again, as opening a table may change the
    // selection.
    const int keep = xbase::workspace().current();
    opened = data::OPENDEFP(false, "E");
    plan = xbase::workspace().find("DEFPLK");
    xbase::workspace().select(keep);
  }
  struct Account {
    std::string code, shortName, name;
  };
  std::vector<Account> accounts;
  std::size_t codeWidth = 0;
  if (plan) {
    KeptPlace kept(*plan, 0);
    for (plan->goTop(); !plan->eof(); plan->skip(1)) {
      accounts.push_back({text::trim(plan->get("KONTO").text()), text::trim(plan->get("SKROT").text()),
                          text::trim(plan->get("NAZWA").text())});
      codeWidth = std::max(codeWidth, accounts.back().code.size());
    }
  }
  if (opened && plan) xbase::workspace().close(plan->number());
  if (accounts.empty()) {
    data::alert("Brak kont w planie kont !"_cp);
    return;
  }
  for (bool byShortName = false;;) {
    // The list starts in code order and the sort is stable, so accounts with equal short names
    // stay in code order. Short names compare without regard to case, codes as they are.
    std::stable_sort(accounts.begin(), accounts.end(), [byShortName](const Account& a, const Account& b) {
      return byShortName ? eval::upper(a.shortName) < eval::upper(b.shortName) : a.code < b.code;
    });
    std::vector<std::string> items;
    for (const Account& a : accounts)
      items.push_back(text::padRight(a.code, int(codeWidth)) + " " + text::padRight(a.shortName, 8) + " " + a.name);
    ListChoice c = chooseFromList(byShortName ? "Plan kont - porządek wg skrótu"_cp : "Plan kont - porządek wg konta"_cp,
                                  "", "Tab - zmiana uporządkowania"_cp, items, {con::K_TAB});
    if (c.key == con::K_TAB) {
      byShortName = !byShortName;
      continue;
    }
    // The code goes into the formula in either ordering of the list, since accounts are named
    // there by code.
    if (c.row > 0) insertAtCursor(accounts[std::size_t(c.row - 1)].code);
    return;
  }
}

// The symbols of the rows computed before the row (all for `lp` 0); the one chosen.
std::optional<std::string> pickSymbol(int lp) {
  std::vector<std::pair<int, std::string>> found;
  anyRow(0, [&](xbase::Area& d) {
    const int n = int(d.get("LP").number());
    // For lp 5 the rows with LP 1 to 4 are offered, as only their results exist when the row is
    // computed. Rows with LP 0 are left out in either case.
    if (n > 0 && (lp <= 0 || n < lp)) found.push_back({n, text::trim(d.get("MNEMONIK").text())});
    return false;
  });
  // Pairs compare by LP first, so the symbols appear in computation order.
  std::sort(found.begin(), found.end());
  std::vector<std::string> items;
  for (const auto& f : found) items.push_back(f.second);
  long k = pick("Symbole", items);
  if (k <= 0) return std::nullopt;
  return items[std::size_t(k - 1)];
}

// LIST_SYMB: an earlier symbol at the cursor.
void LIST_SYMB(int lp) {
  if (std::optional<std::string> s = pickSymbol(lp)) insertAtCursor(*s);
}

// An operator chosen and put at the cursor.
void pickOperator() {
  static const std::vector<std::string> kOperators = {"+", "-", "*", "/", "(", ")"};
  const int k = data::alert("", kOperators);
  // The answer counts from 1; one outside the list inserts nothing.
  if (k >= 1 && k <= int(kOperators.size())) insertAtCursor(kOperators[std::size_t(k - 1)]);
}

// F2: a formula built step by step at the cursor: a function, for an account
// function its account, "," (then the next account) or ")", and an operator.
void guidedFormula() {
  std::optional<std::string> fn = pickFunction();
  if (!fn) return;
  // Each piece goes into the field at once, so giving up halfway keeps what is already there.
  // Choosing MIESWN, 501, a comma, 521, the closing parenthesis and a minus builds
  // MIESWN(501,521)-.
  insertAtCursor(*fn + "(");
  const bool accounts = isAccountFunction(*fn);
  for (;;) {
    if (accounts) {
      std::optional<std::string> a = pickChartAccount();
      if (!a) return;
      insertAtCursor(*a);
    }
    // After a comma an account function asks for its next account; for other functions the loop
    // only repeats this question, and their arguments are left for the user to type.
    const int k = data::alert("Wybierz : ", {",", ")"});
    if (k != 1 && k != 2) return;
    insertAtCursor(k == 1 ? "," : ")");
    if (k == 2) break;
  }
  pickOperator();
}

// F3: a symbol of an earlier row and an operator at the cursor.
void guidedSymbols(int lp) {
  std::optional<std::string> s = pickSymbol(lp);
  if (!s) return;
  insertAtCursor(*s);
  pickOperator();
}

// The help texts of the form's fields by field name.
const std::vector<std::pair<std::string, std::vector<std::string>>>& fieldHelp() {
  // The keys are the field names given to forms::entry in GT_EGR. showFieldHelp compares them
  // exactly, so a field renamed there loses its help unless its name changes here too.
  static const std::vector<std::pair<std::string, std::vector<std::string>>> kHelp = {
      {"LP",
       {"Kolejność obliczania wyrażenia: liczba od 1, wartości nie mogą się powtarzać."_cp,
        "Wyrażenie może korzystać tylko z symboli wyrażeń o mniejszej kolejności."_cp,
        "Klawisz TAB - lista wyrażeń nie istniejących na ekranie raportu;"_cp,
        "wybrane wyrażenie zostanie przeniesione do raportu."_cp}},
      {"MNEMONIK",
       {"Symbol wyrażenia: do 8 znaków, bez spacji w środku, nie może zaczynać się od cyfry."_cp,
        "Symbole nie mogą się powtarzać. Pod symbolem wynik wyrażenia jest dostępny"_cp,
        "w wyrażeniach o większej kolejności."_cp}},
      {"TYP",
       {"Typ wiersza definicji:", "W - wyrażenie obliczane i drukowane w raporcie,"_cp,
        "T - tekst wpisywany do obrazu raportu (tylko na ekranie raportu),"_cp,
        "K - komentarz, nie jest obliczany ani drukowany."_cp}},
      {"STRONA",
       {"Strona, na której drukowany jest wynik wyrażenia (0 - wynik nie jest drukowany)."_cp,
        "Ustala ją położenie kursora na ekranie raportu."_cp}},
      {"WIERSZ",
       {"Wiersz strony, w którym drukowany jest wynik wyrażenia."_cp,
        "Ustala go położenie kursora na ekranie raportu."_cp}},
      {"KOLUMNA",
       {"Kolumna, od której drukowany jest wynik wyrażenia."_cp,
        "Ustala ją położenie kursora na ekranie raportu."_cp}},
      {"ATRYBUTY",
       {"Obraz wyniku na wydruku, najwyżej 20 znaków."_cp,
        "Typ W: znaki 9 . , (np. 999,999,999.99) albo @9; obraz nie może kończyć się"_cp,
        "kropką ani przecinkiem."_cp,
        "Typ T: REPL(\"znak\",ile) wypełnia tekst powtórzonym znakiem (najwyżej 128 znaków)."_cp,
        "Klawisz TAB - lista obrazów (Ins - dopisanie, Del - kasowanie)."_cp}},
      {"WYRAZENIE",
       {"Funkcja   Argumenty  Wynik",
        "MINUS     1          liczba z przeciwnym znakiem"_cp,
        "BOWN      1-2        bilans otwarcia, strona Wn",
        "BOMA      1-2        bilans otwarcia, strona Ma",
        "NARWN     1-3        obroty narastające Wn"_cp,
        "NARMA     1-3        obroty narastające Ma"_cp,
        "MIESWN    1-3        obroty miesiąca Wn"_cp,
        "MIESMA    1-3        obroty miesiąca Ma"_cp,
        "SAL2WN    1-3        saldo dwustronne, strona Wn",
        "SAL2MA    1-3        saldo dwustronne, strona Ma",
        "SALDO     1-3        saldo jednostronne (Wn - Ma)",
        "ROUND     1-2        argument 1 zaokrąglony do argumentu 2 miejsc po przecinku"_cp,
        "DATA      0-1        data dzisiejsza przesunięta o argument w dniach"_cp,
        "GODZ      0-1        godzina przesunięta o argument w minutach"_cp,
        "MIN       2          mniejszy z argumentów"_cp,
        "MAX       2          większy z argumentów"_cp,
        "WARUNEK   2-3        gdy argument 1 jest spełniony - argument 2, inaczej argument 3"_cp,
        "ROKMC     0-1        miesiąc obrachunkowy jako RRRR/MM"_cp,
        "Funkcje kont: konto, po DO lub , konto końcowe zakresu, a (poza BOWN i BOMA)"_cp,
        "po , miesiąc. Przykłady: BOMA(200)  MIESWN(501 do 521)  MIESWN(501,521)"_cp,
        "DATA()  DATA(10)  GODZ()  GODZ(50)",
        "WARUNEK( BOWN(761) > BOWN(762), BOWN(761), BOWN(762) )",
        "MAX(20,RUB00003)+MAX(100+BOWN(401),200+BOWN(402))",
        "F2 - budowa wyrażenia: funkcja, konto, separator, działanie"_cp,
        "F3 - budowa wyrażenia z symboli: symbol, działanie"_cp,
        "F4 - lista funkcji",
        "F5 - konta z Kartoteki",
        "F6 - konta z planu kont (wg konta lub skrótu)"_cp,
        "F7 - symbole wcześniejszych wyrażeń"_cp,
        "Klawisz TAB - podpowiedź kont z Kartoteki."_cp}},
      {"KOMENT", {"Dowolny opis wyrażenia, najwyżej 60 znaków."_cp}},
  };
  return kHelp;
}

// F1: the help text of the field being edited, as a list.
void showFieldHelp(const std::string& field) {
  for (const auto& [name, lines] : fieldHelp()) {
    if (name != field) continue;
    // The form's window is too small for the text: it is shown over the whole screen.
    const bool overDialog = con::childCount() > 0;
    if (overDialog) con::openChild(0, 0, con::desktopRows(), con::desktopCols(), "ID_W_HELP");
    // The flag read before opening also decides the closing, so a window that was there before is
    // not closed here.
    os::ScopeGuard dialogBack([overDialog] {
      if (overDialog) con::closeChild();
    });
    std::size_t width = 0;
    for (const std::string& l : lines) width = std::max(width, l.size());
    chooseFromList("P O M O C", "", "", lines, {}, int(std::min<std::size_t>(width, 76)));
    return;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The form.

bool GT_EGR(RowBuffer& b, bool inEditor) {
  namespace forms = data::forms;
  // The form works on slots that the blocks below capture, so a look-up changing one slot is seen
  // by the other fields. The buffer itself is written only after the form has been accepted.
  auto lp = forms::slot(Value(b.lp));
  auto symbol = forms::slot(Value(text::padRight(b.symbol, 8)));
  auto kind = forms::slot(Value(std::string(1, b.kind)));
  auto page = forms::slot(Value(b.page)), line = forms::slot(Value(b.line)), column = forms::slot(Value(b.column));
  auto picture = forms::slot(Value(text::padRight(b.picture, kPictureWidth)));
  auto formula = forms::slot(Value(text::padRight(b.formula, LENWYR())));
  auto comment = forms::slot(Value(text::padRight(b.comment, 60)));
  // The duplicate checks leave this record out, so an unchanged row does not clash with itself.
  const uint32_t self = b.recno;
  auto check = [](std::function<bool()> f) { return eval::makeBlock([f = std::move(f)](Args&) { return Value(f()); }); };
  auto never = check([] { return false; });
  // The titles stand in one column, each with its gap before the value.
  auto label = [](const std::string& title) { return text::padRight(title, 9) + ": "; };
  // The formula's window: 75 characters where the screen has room for them.
  const int formulaRoom = std::max(20, con::desktopCols() - 4 - int(label("").size()));
  const std::string formulaWindow = "@S" + std::to_string(std::min(75, formulaRoom));

  std::vector<forms::Field> fields;
  forms::Field f = forms::entry(0, lp, "LP", label("Kolejność"_cp), "9999");
  f.valid = check([lp, self] {
    // A slot that does not hold a number counts as 0 and is refused like any other value below 1.
    const int n = lp->isNumber() ? int(lp->number()) : 0;
    if (n < 1) {
      data::alert("Pole \"KOLEJNOŚĆ\" powinno zawierać liczbę od 1 do 99999."_cp);
      return false;
    }
    if (anyRow(self, [n](xbase::Area& d) { return int(d.get("LP").number()) == n; })) {
      data::alert("Wartości nie mogą się powtarzać."_cp);
      return false;
    }
    return true;
  });
  // Tab: a row kept off the image taken over with everything but its place.
  auto takenOver = std::make_shared<uint32_t>(0);
  // Outside the editor only a row without a page gets this look-up; in the editor it is there for
  // each row.
  if (b.page == 0 || inEditor) {
    f.lookup = eval::makeBlock([=](Args&) {
      // Whole rows are kept, parallel to the captions, so the chosen one is copied without reading
      // the table again.
      std::vector<RowBuffer> off;
      anyRow(self, [&off](xbase::Area& d) {
        if (d.get("LP").number() > 0 && d.get("STRONA").number() == 0 && d.get("WIERSZ").number() == 0 &&
            d.get("KOLUMNA").number() == 0)
          off.push_back(rowBufferAt(d.recno()));
        return false;
      });
      std::vector<std::string> items;
      for (const RowBuffer& r : off) items.push_back(text::padRight(r.symbol, 9) + r.formula);
      data::uiComment("Należy wybrać SYMBOL + WYRAŻENIE , które zostaną przeniesione do raportu."_cp);
      long k = pick("Lista symboli nie istniejących  na ekranie raportu  (str, wie, kol =0): "_cp, items);
      if (k <= 0) return Value();
      // The record number leaves the block through takenOver. Once the form is accepted it
      // replaces the one in the buffer, so the existing record is given a place and no second one
      // is added.
      const RowBuffer& r = off[std::size_t(k - 1)];
      *lp = Value(r.lp);
      *symbol = Value(text::padRight(r.symbol, 8));
      *kind = Value(std::string(1, r.kind));
      *formula = Value(text::padRight(r.formula, int(formula->text().size())));
      *picture = Value(text::padRight(r.picture, kPictureWidth));
      *comment = Value(text::padRight(r.comment, 60));
      *takenOver = r.recno;
      return Value();
    });
  }
  fields.push_back(f);
  f = forms::entry(1, symbol, "MNEMONIK", label("Symbol"), "!!!!!!!!");
  f.valid = check([symbol, self] {
    const std::string s = text::trim(symbol->text());
    if (s.empty() || s.find(' ') != std::string::npos) {
      data::alert("Pole \"SYMBOL\" musi być wypełnione, bez spacji w środku."_cp);
      return false;
    }
    if (std::isdigit(static_cast<unsigned char>(s[0]))) {
      data::alert("\"SYMBOL\" nie może zaczynać się od cyfry."_cp);
      return false;
    }
    // Symbols compare by symbolKey and not by their raw text, here and in SP_EGR. The two tests
    // must stay alike, or a symbol could pass its field and then be refused with the whole form.
    if (anyRow(self, [&s](xbase::Area& d) { return symbolKey(d.get("MNEMONIK").text()) == symbolKey(s); })) {
      data::alert("SYMBOLE nie mogą się powtarzać."_cp);
      return false;
    }
    return true;
  });
  fields.push_back(f);
  f = forms::entry(2, kind, "TYP", label("Typ"), "!");
  f.valid = check([kind, inEditor] {
    const std::string k = text::trim(kind->text());
    // A T row is text on the page image, so it can be entered only from the editor; elsewhere W
    // and K are allowed.
    const std::string_view allowed = inEditor ? "WTK" : "WK";
    if (k.size() == 1 && allowed.find(k[0]) != std::string_view::npos) return true;
    data::alert(inEditor ? "Pole \"TYP\" może zawierać jedną z liter:  W, T  lub K."_cp
                         : "Pole \"TYP\" może zawierać literę  W lub K."_cp);
    return false;
  });
  fields.push_back(f);
  for (auto [row, slot, name, prompt] : {std::tuple{3, page, "STRONA", "Strona"}, std::tuple{4, line, "WIERSZ", "Wiersz"},
                                         std::tuple{5, column, "KOLUMNA", "Kolumna"}}) {
    f = forms::entry(row, slot, name, label(prompt), "999");
    // The place is shown but cannot be typed, and the form never copies these slots back, so the
    // buffer keeps the page, line and column it came with.
    f.when = never;
    fields.push_back(f);
  }
  f = forms::entry(6, picture, "ATRYBUTY", label("Obraz"), "@S20");
  // Pages 1 to 998 count as placed. Outside the editor the picture of a placed row cannot be
  // changed, as its length sets how many characters the value replaces on the page.
  const bool placed = b.page > 0 && b.page < 999;
  f.when = check([inEditor, placed] { return inEditor || !placed; });
  f.valid = check([picture, kind, formula] {
    const char k = text::trim(kind->text()).empty() ? 'W' : text::trim(kind->text())[0];
    // For a T row a REPL picture is an instruction: the repeated text is written into the formula
    // slot. Anything that is not a REPL falls through to the ordinary picture check.
    if (k == 'T') {
      bool tooLong = false;
      if (std::optional<std::string> fill = replFill(picture->text(), tooLong)) {
        *formula = Value(text::padRight(*fill, int(formula->text().size())));
        return true;
      }
      if (tooLong) {
        data::alert("Za długi tekst. Dozwolone jest najwyżej 128 znaków."_cp);
        return false;
      }
    }
    std::string fault = pictureFault(picture->text(), k);
    if (fault.empty()) return true;
    data::alert(fault);
    return false;
  });
  f.lookup = eval::makeBlock([picture](Args&) {
    if (std::optional<std::string> p = LIST_ATR()) *picture = Value(text::padRight(*p, kPictureWidth));
    return Value();
  });
  fields.push_back(f);
  // The field has no check of its own. A formula is examined by SP_EGR after the whole form is
  // accepted, because the kind and the LP are needed as well.
  fields.push_back(forms::entry(7, formula, "WYRAZENIE", label("Wyrażenie"_cp), formulaWindow));
  fields.back().lookup = eval::makeBlock([](Args&) {
    LIST_KONT();
    return Value();
  });
  fields.push_back(forms::entry(8, comment, "KOMENT", label("Komentarz"), "@S60"));

  // F1 in every field; the formula field's helpers.
  const int rowLp = b.lp;
  // The keys are bound only while the form is open. F1 works in each field, F2 to F7 only in the
  // formula. The LP the row had on opening, not the one being typed, limits the symbols offered by
  // F3 and F7.
  const Value keys = ui::SAVESETKEY(
      Value::array({Value(con::K_F1), Value(con::K_F2), Value(con::K_F3), Value(con::K_F4), Value(con::K_F5),
                    Value(con::K_F6), Value(con::K_F7)}),
      Value(eval::makeBlock([rowLp](Args&) {
        const int key = con::lastKey();
        console::GetPtr g = ui::GETACTIVE();
        if (!g) return Value();
        if (key == con::K_F1) showFieldHelp(g->name);
        if (g->name != "WYRAZENIE") return Value();
        switch (key) {
          case con::K_F2: guidedFormula(); break;
          case con::K_F3: guidedSymbols(rowLp); break;
          case con::K_F4: LIST_FUN(); break;
          case con::K_F5: LIST_KONT(); break;
          case con::K_F6: LIST_SKROT(); break;
          case con::K_F7: LIST_SYMB(rowLp); break;
          default: break;
        }
        return Value();
      })));
  os::ScopeGuard keysBack([&keys] { ui::RESTSETKEY(keys); });
  // When SP_EGR refuses the row, the form opens again with the values just typed, as they are
  // still in the slots.
  for (;;) {
    // After a refused attempt the buffer already holds the values typed then, so on false a caller
    // must not take it for the original row.
    if (forms::ask("", fields) == 0) return false;
    b.lp = lp->isNumber() ? int(lp->number()) : 0;
    b.symbol = text::trim(symbol->text());
    const std::string k = text::trim(kind->text());
    b.kind = k.empty() ? ' ' : k[0];
    b.picture = text::trim(picture->text());
    b.formula = text::trim(formula->text());
    b.comment = text::trim(comment->text());
    if (*takenOver) {
      // The row itself is placed: its record is the one written.
      b.recno = *takenOver;
      b.takenOver = true;
    }
    // SP_EGR accepts only W and K, so a T row has to return before it. An empty text ends the form
    // with false.
    if (inEditor && b.kind == 'T') return !b.formula.empty();
    if (SP_EGR(b, inEditor)) return true;
  }
}

bool SP_EGR(RowBuffer& b, bool) {
  // The first rule broken is reported and ends the check. The list also calls this on its own
  // through accept, so the rules of the single fields are repeated here and do not depend on the
  // form having run.
  const uint32_t self = b.recno;
  if (!b.takenOver && anyRow(self, [&b](xbase::Area& d) { return int(d.get("LP").number()) == b.lp; })) {
    data::alert("Pomyłka :   LP jest duplikatem."_cp);
    return false;
  }
  if (!b.symbol.empty() && std::isdigit(static_cast<unsigned char>(b.symbol[0]))) {
    data::alert("Pomyłka :   SYMBOL zaczyna się od cyfry."_cp);
    return false;
  }
  if (!b.symbol.empty() &&
      anyRow(self, [&b](xbase::Area& d) { return symbolKey(d.get("MNEMONIK").text()) == symbolKey(b.symbol); })) {
    data::alert("Pomyłka :   SYMBOL jest duplikatem."_cp);
    return false;
  }
  if (b.symbol.empty()) {
    data::alert("Pomyłka :   Niewypełnione pole SYMBOL."_cp);
    return false;
  }
  if (b.kind != 'W' && b.kind != 'K') {
    data::alert("Pomyłka :   Oznaczenie TYPu musi być jedną z liter W lub K."_cp);
    return false;
  }
  if (b.formula.empty()) {
    data::alert("Pomyłka :   Niewypełnione pole WYRAŻENIE."_cp);
    return false;
  }
  // This is the result for a comment row, whose text is stored as typed. For a W row KONTR
  // supplies the form to store and decides whether it counts as parsed.
  b.stored = b.formula;
  b.parsed = false;
  if (b.kind == 'W') {
    FormulaEntry e;
    e.lp = b.lp;
    e.kind = b.kind;
    e.typed = b.formula;
    if (self) {
      RowBuffer before = rowBufferAt(self);
      e.previous = before.parsed ? text::trim(definitionArea()->get("WYRAZENIE").text()) : before.formula;
      e.previousParsed = before.parsed;
    }
    // On refusal the buffer keeps the plain text with parsed false, and GT_EGR asks again.
    if (!KONTR(e)) return false;
    b.stored = e.stored;
    b.parsed = e.parsed;
  }
  return true;
}

bool RP_EGR(RowBuffer& b, bool inEditor) {
  // Writes the buffer as it stands; the rules belong to SP_EGR and the form. False means that no
  // field was written: no open definition, no lock or no new record.
  xbase::Area* d = definitionArea();
  if (!d) return false;
  const int keep = xbase::workspace().current();
  xbase::workspace().select(d->number());
  os::ScopeGuard back([keep] { xbase::workspace().select(keep); });
  // A caller that already holds the file lock, such as GRUPEGR, keeps it: only a lock taken here
  // is released here.
  const bool own = !d->fileLocked();
  if (own && !data::LOCKFILE(false)) return false;
  os::ScopeGuard unlock([d, own] {
    if (own) d->unlock();
  });
  // Record 0 stands for a new row. Its number goes back into the buffer, so a later write of the
  // same buffer updates this record and does not append again.
  if (b.recno == 0) {
    if (!data::ADDREC(false, true)) return false;
    b.recno = d->recno();
    data::blankRecord(*d);
  } else {
    d->goTo(b.recno);
  }
  const std::string picture = text::trim(b.picture);
  // Only the picture of a W row is offered for the table, and only the first answer, T, adds it.
  // With any other answer the row is still saved with its picture.
  if (b.kind == 'W' && !picture.empty() && !knownPicture(picture) &&
      data::alert(" Brak tak zdefiniowanego obrazu. Czy go dopisać ? (T/N) "_cp, {"T", "N"}) == 1)
    addPicture(picture);
  d->put("POPR", Value(b.parsed));
  d->put("LP", Value(b.lp));
  d->put("MNEMONIK", Value(b.symbol));
  // A T row from the editor skips SP_EGR and so has no separate form to store; its text is written
  // directly.
  d->put("WYRAZENIE", Value(b.stored.empty() ? b.formula : b.stored));
  d->put("ATRYBUTY", Value(picture));
  d->put("KOMENT", Value(b.comment));
  d->put("TYP", Value(std::string(1, b.kind)));
  d->put("STRONA", Value(b.page));
  d->put("WIERSZ", Value(b.line));
  d->put("KOLUMNA", Value(b.column));
  (void)inEditor;
  d->commit();
  return true;
}

// ---------------------------------------------------------------------------
// The pictures.

bool openPictures() {
  // Opening and filling the table both change the selected area, so the guard selects the caller's
  // again on each way out.
  const int keep = xbase::workspace().current();
  os::ScopeGuard back([keep] { xbase::workspace().select(keep); });
  if (!data::TAVOOPEN(kPictureTable, {}, "AP", nullptr, definitionFolder())) return false;
  xbase::Area* a = pictures();
  if (!a) return false;
  if (a->recCount() == 0) {
    xbase::workspace().select(a->number());
    for (const char* p : kDefaultPictures) {
      // If a record cannot be added, the remaining defaults are skipped and the call still
      // succeeds; knownPicture knows them without the table.
      if (!data::ADDREC(false)) break;
      a->put("ATR", Value(p));
      a->commit();
      a->unlock();
    }
  }
  return true;
}

void closePictures() {
  xbase::Area* a = pictures();
  if (!a) return;
  // Packing rewrites the table, so it runs only under a file lock. Without one the marked records
  // stay in the table, and LIST_ATR leaves them out of its list.
  if (a->lockFile()) {
    a->pack();
    a->unlock();
  }
  xbase::workspace().close(a->number());
}

// ---------------------------------------------------------------------------
// The lists of rows on the callback register.

namespace {

// The list being shown: 1 computation order, 2 symbols, 3 print position;
// whether only the rows off the image are shown; whether rows were renumbered.
struct ListState {
  int order = 1;
  bool offImage = false;
  bool renumbered = false;
  RowBuffer buffer;
  std::string title;  // the report's, for the printout
};
// The register hands its callbacks only their arguments, so they find the list being shown through
// this pointer. It is kept per thread, and runList puts the outer list back when a nested one
// ends.
thread_local ListState* t_list = nullptr;
ListState& list() {
  // Stands in when no list is running, so callers of list() need no test for null.
  static thread_local ListState none;
  return t_list ? *t_list : none;
}

// Caption i belongs to order i + 1, which is also the number of the table's order.
const std::string kOrders[] = {"Wyświetl wg. kolejności obliczania "_cp, "Wyświetl wg. symboli "_cp,
                               "Wyświetl wg. kolejności drukowania"_cp};

std::string filterOf(const ListState& s) {
  // For the symbols off the image the result is
  // LP>0.AND.MNEMONIK<>"RUB00000".AND.STRONA=0.AND.WIERSZ=0.AND.KOLUMNA=0. The first condition
  // keeps rows with LP 0 out of each list.
  std::string f = "LP>0";
  if (s.order == 2) f += ".AND.MNEMONIK<>\"RUB00000\"";
  if (s.offImage) f += ".AND.STRONA=0.AND.WIERSZ=0.AND.KOLUMNA=0";
  return f;
}

void applyOrder(const ListState& s) {
  xbase::Area* d = definitionArea();
  if (!d) return;
  // When the table has fewer orders than asked for, the last one it has is used.
  d->setOrder(std::min(s.order, d->orderCount()));
  d->setFilter(filterOf(s));
  // Setting a filter does not move the record, so the area is moved to the first row that passes
  // it.
  d->goTop();
}

Value ds(Args& a) {
  const int row = int(a[0].number());
  xbase::Area& d = *definitionArea();
  char head[64];
  // The head takes 4+1+8+1+1+1+3+1+3+1+3+1 = 28 characters, and the titles in header are spaced to
  // match, so a change of one needs the other.
  std::snprintf(head, sizeof head, "%4d %-8s %c %3d %3d %3d ", int(d.get("LP").number()),
                text::trim(d.get("MNEMONIK").text()).c_str(), kindOf(d), int(d.get("STRONA").number()),
                int(d.get("WIERSZ").number()), int(d.get("KOLUMNA").number()));
  std::string line = head + formulaText(d);
  // Cut and padded to the same width, so a shorter row wipes out what a longer one left on the
  // screen.
  con::say(row, 1, text::padRight(line.substr(0, std::size_t(con::maxCol() - 1)), con::maxCol() - 1));
  return Value(true);
}

Value header(Args&) {
  con::say(3, 1, text::padRight("  LP SYMBOL   T STR WIE KOL WYRAŻENIE"_cp, con::maxCol() - 1));
  return Value(true);
}

Value start(Args& a) {
  header(a);
  if (a.size() > 0 && a[0].isText() && a[0].text() == "M") {
    // The sixth, seventh and ninth labels are replaced inside the array itself, with no store back
    // into AM_K. An array with fewer than nine entries is left alone.
    Value labels = eval::varGet("AM_K");
    if (labels.isArray() && labels.array()->items.size() >= 9) {
      labels.array()->items[5] = Value("Usuń"_cp);
      labels.array()->items[6] = Value("Rozsuń"_cp);
      labels.array()->items[8] = Value("Kolejność"_cp);
    }
  }
  return Value(true);
}

Value prepare(Args& a) {
  ListState& s = list();
  // D asks for a new row with the next free LP; otherwise the current record is loaded. The
  // callbacks edit, accept and write work on this one buffer, so it has to be filled before them.
  if (a.size() > 0 && a[0].isText() && a[0].text() == "D") s.buffer = newRowBuffer();
  else s.buffer = rowBufferAt(definitionArea()->recno());
  return Value(true);
}

Value edit(Args&) { return Value(GT_EGR(list().buffer, false)); }
Value accept(Args&) { return Value(SP_EGR(list().buffer, false)); }

// The engine has the record (a new one appended): the buffer is written there.
Value write(Args&) {
  RowBuffer& b = list().buffer;
  // Without this a new buffer would still carry record 0, and RP_EGR would append a second record.
  b.recno = definitionArea()->recno();
  return Value(RP_EGR(b, false));
}

Value mayDelete(Args&) {
  xbase::Area& d = *definitionArea();
  // The same three fields as in filterOf: a row can be deleted from a list only when all of them
  // are 0.
  if (d.get("STRONA").number() != 0 || d.get("WIERSZ").number() != 0 || d.get("KOLUMNA").number() != 0) {
    data::alert("Nie można skasować wyrażenia istniejącego na ekranie, gdzie str,wie,kol#0"_cp);
    return Value(false);
  }
  return Value(true);
}

// Whether the lists run inside the page editor.
bool inPageEditor() {
  // The variable comes from the calling program, so its existence is tested before it is read. A
  // missing or non-logical value counts as no.
  if (!eval::varExists("DM")) return false;
  const Value dm = eval::varGet("DM");
  return dm.isLogical() && dm.logical();
}

// SZUKEGR: positions the list at the first row from the key sought, by
// computation order, by symbol or (in the page editor) by print position.
Value search(Args&) {
  ListState& s = list();
  xbase::Area& d = *definitionArea();
  const uint32_t was = d.recno();
  std::vector<std::string> kinds = {"Wg. kolejności obliczania"_cp, "Wg. symboli"_cp};
  if (inPageEditor()) kinds.push_back("Wg. kolejności drukowania"_cp);
  // The list's own order is the default choice, lowered to the last one offered when print
  // position is not among them.
  const int kind = data::uiChoose("Szukaj", kinds, std::min(s.order, int(kinds.size())));
  if (kind <= 0 || kind > int(kinds.size())) return Value(false);
  Value key;
  if (kind == 1) {
    std::optional<std::string> t = output::askText("", "", 4, "9999", "Numer szukanej pozycji "_cp);
    if (!t) return Value(false);
    key = Value(double(std::atoi(t->c_str())));
  } else if (kind == 2) {
    std::optional<std::string> t = output::askText("", "", 8, "@!", "Szukany symbol   "_cp);
    if (!t) return Value(false);
    key = Value(text::rtrim(*t));
  } else {
    namespace forms = data::forms;
    auto page = forms::slot(Value(0)), line = forms::slot(Value(0)), column = forms::slot(Value(0));
    if (forms::ask("", {forms::entry(0, page, "STRONA", "Strona", "999"),
                        forms::entry(1, line, "WIERSZ", ",wiersza", "999"),
                        forms::entry(2, column, "KOLUMNA", ",kolumny", "999")}) == 0)
      return Value(false);
    key = Value(page->number() * 1000000 + line->number() * 1000 + column->number());
  }
  // The order chosen serves only the seek. Afterwards the list's own order is set again with the
  // found record still current, so the list stays sorted as before; without a match the old record
  // is restored.
  d.setOrder(std::min(kind, d.orderCount()));
  d.seek(key, true);  // the first row of the list from the key on
  const bool found = !d.eof();
  d.setOrder(std::min(s.order, d.orderCount()));
  if (!found) {
    data::alert("Informacja nie została znaleziona."_cp);
    d.goTo(was);
  }
  return Value(found);
}

// "Rozsuń": the run of consecutive numbers from the current row up to the
// first gap raised by one, and a new row with the freed number.
Value spread(Args&) {
  xbase::Area& d = *definitionArea();
  const int from = int(d.get("LP").number());
  // A row with LP 0 stands outside the computation order, so there is no number to free for it.
  if (from <= 0) return Value(false);
  GRUPEGR(from);
  // runList returns this flag, which tells its caller that LP values have changed.
  list().renumbered = true;
  return Value(true);
}

// The printout of the rows ("egr"), in the list's order.
constexpr int kPrintWidth = 80;
constexpr std::size_t kFormulaPrintWidth = 130;  // condensed

std::string printColumns(const std::string& lp, const std::string& symbol, const std::string& kind,
                         const std::string& page, const std::string& line, const std::string& column) {
  // Titles and rows are built with the same widths, 5+9+4+7+7+5 = 37 characters, which keeps them
  // in line.
  return text::padRight(lp, 5) + text::padRight(symbol, 9) + text::padRight(kind, 4) + text::padRight(page, 7) +
         text::padRight(line, 7) + text::padRight(column, 5);
}

// WGLOEGR: the first page's header with the titles.
Value printStart(Args&) {
  output::N_POCZ(kPrintWidth, "DEFINICJA RAPORTU :", list().title, "");
  return Value();
}

// WNAGEGR: the page header of a later page, then the column heads.
Value printHeader(Args&) {
  if (output::vars::LS() > 1) output::N_POCZ(kPrintWidth, "DEFINICJA RAPORTU :", list().title, "");
  output::reportLine(printColumns("LP. ", "MNEM. ", "TYP ", "STRONA", "WIERSZ", "KOL. ") + "WYRAŻENIE"_cp);
  output::reportLine(std::string(kPrintWidth, '-'));
  return Value();
}

// A formula cut into lines of the condensed print, each broken after an
// operator, a comma, a parenthesis or a blank where one is near enough.
std::vector<std::string> formulaPieces(const std::string& formula) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (formula.size() - at > kFormulaPrintWidth) {
    // The search runs back from the last character that fits. A comma at index 120 gives a piece
    // of 121 characters ending in that comma; a break in the first half of the line is ignored and
    // the piece is cut at 130.
    std::size_t cut = formula.find_last_of("+-*/(), ", at + kFormulaPrintWidth - 1);
    cut = cut != std::string::npos && cut >= at + kFormulaPrintWidth / 2 ? cut + 1 : at + kFormulaPrintWidth;
    out.push_back(formula.substr(at, cut - at));
    at = cut;
  }
  // The rest is added in each case, so an empty formula still gives one empty piece.
  out.push_back(formula.substr(at));
  return out;
}

// WLINEGR: the row's place, its formula in condensed print, its picture, an
// empty line; kept on one page.
Value printRow(Args&) {
  xbase::Area& d = *definitionArea();
  const std::vector<std::string> pieces = formulaPieces(formulaText(d));
  const std::string picture = text::trim(d.get("ATRYBUTY").text());
  // Two pieces and a picture ask for 4 lines: the row's place, the pieces and the picture. The
  // closing empty line is not counted. On false the row is not printed.
  if (!output::SPR_STRONY(int(pieces.size()) + (picture.empty() ? 1 : 2))) return Value();
  auto number = [&d](const char* field, int width) {
    return text::padLeft(std::to_string(int(d.get(field).number())), width);
  };
  output::reportLine(text::rtrim(printColumns(number("LP", 4), text::trim(d.get("MNEMONIK").text()),
                                              std::string(" ") + kindOf(d), number("STRONA", 6),
                                              number("WIERSZ", 6), number("KOLUMNA", 4))));
  for (const std::string& piece : pieces) {
    // The piece is written directly at the current line and not through reportLine, so the line
    // counter is raised by hand. Normal type is set again after each piece, as the lines that
    // follow are not condensed.
    output::WINDEVPOS(output::vars::LW(), 0);
    output::KONDENS();
    output::WINDEVOUT(Value(piece));
    output::NORMAL();
    output::vars::setLW(output::vars::LW() + 1);
  }
  if (!picture.empty()) output::reportLine("ATR. " + picture);
  output::reportLine("");
  return Value();
}

// EGR_VIEW: the printout shown on the screen.
Value preview(Args&) {
  previewInWorkFile([] {
    // The body reports Done each time, so the work file is shown whenever the printout returns.
    output::WYDRUK0(Value("egr"));
    return PrintEnd::Done;
  });
  return Value();
}

}  // namespace

bool GRUPEGR(int from) {
  xbase::Area* d = definitionArea();
  if (!d) return false;
  // RP_EGR finds the file locked and leaves it so; the shifted numbers and the new row are
  // therefore written under one lock.
  const bool own = !d->fileLocked();
  xbase::workspace().select(d->number());
  if (own && !data::LOCKFILE(false)) return false;
  std::vector<std::pair<int, uint32_t>> rows;
  {
    KeptPlace kept(*d, 0);
    const std::string filter = d->filterText();
    // The list's filter would hide rows that also carry an LP. The run would then seem to end too
    // early, and a raised number could meet a hidden one. The filter is set again after the walk.
    d->clearFilter();
    for (d->goTop(); !d->eof(); d->skip(1)) rows.push_back({int(d->get("LP").number()), d->recno()});
    if (!filter.empty()) d->setFilter(filter);
  }
  std::sort(rows.begin(), rows.end());
  // With from = 3 and the numbers 1, 2, 3, 4 and 6, the rows 3 and 4 are collected and 6 ends the
  // run, as 5 was expected. They become 4 and 5, the new row gets 3, and 6 stays.
  int expect = from;
  std::vector<uint32_t> raise;
  for (const auto& [lp, recno] : rows) {
    if (lp < from) continue;
    if (lp != expect) break;
    raise.push_back(recno);
    ++expect;
  }
  // Goes from the highest number down, so no row is raised to a number that the next one in the
  // run still holds.
  for (auto it = raise.rbegin(); it != raise.rend(); ++it) {
    d->goTo(*it);
    d->put("LP", Value(d->get("LP").number() + 1));
  }
  RowBuffer b = newRowBuffer();
  // The proposed LP and symbol give way to the freed number. The formula is 0, as SP_EGR would
  // refuse an empty one when the row is edited later.
  b.lp = from;
  b.symbol = rub(from);
  b.formula = b.stored = "0";
  b.picture = kDefaultPicture;
  RP_EGR(b, false);
  d->commit();
  if (own) d->unlock();
  return true;
}

void renumber() {
  xbase::Area* d = definitionArea();
  if (!d) return;
  xbase::workspace().select(d->number());
  const bool own = !d->fileLocked();
  if (own && !data::LOCKFILE(false)) return;
  data::uiCmt("Proszę czekać. Trwa przenumerowanie numerów wyrażeń."_cp);
  // The order is settled from the old numbers before anything is written. LP 2, 5, 5 and 9 become
  // 1, 2, 3 and 4, with equal ones in record order; rows with LP 0 keep it.
  std::vector<std::pair<int, uint32_t>> rows;
  {
    KeptPlace kept(*d, 0);
    for (d->goTop(); !d->eof(); d->skip(1))
      if (d->get("LP").number() > 0) rows.push_back({int(d->get("LP").number()), d->recno()});
  }
  std::stable_sort(rows.begin(), rows.end());
  int n = 0;
  for (const auto& [lp, recno] : rows) {
    d->goTo(recno);
    d->put("LP", Value(++n));
  }
  d->commit();
  if (own) d->unlock();
}

namespace {

// FUNSPECGR: the order of the list, or the renumbering.
void FUNSPECGR(int n) {
  ListState& s = list();
  // Values 1 to 3 choose an order and 4 renumbers. Either way applyOrder then sets the filter and
  // order anew and goes to the top, and that record is the one the list is redrawn from.
  if (n >= 1 && n <= 3) {
    s.order = n;
  } else if (n == 4) {
    renumber();
    s.renumbered = true;
  }
  applyOrder(s);
  registers::CZPOL();
  registers::WYSW_STR(definitionArea()->recno());
}

Value specialFunctions() {
  std::vector<Value> offers;
  const ListState& s = list();
  for (int i = 0; i < 3; ++i) {
    std::string caption = kOrders[i] + (s.order == i + 1 ? " <=" : "");
    // Each offer is a pair of caption and block. The index is captured by value, so each block
    // keeps its own order number after the loop has ended.
    offers.push_back(Value::array(
        {Value(caption), Value(eval::makeBlock([i](Args&) { FUNSPECGR(i + 1); return Value(); }))}));
  }
  offers.push_back(Value::array({Value("Przenumerowanie numerów wyrażeń"_cp),
                                 Value(eval::makeBlock([](Args&) { FUNSPECGR(4); return Value(); }))}));
  return Value::array(std::move(offers));
}

bool runList(bool offImage) {
  xbase::Area* d = definitionArea();
  if (!d) return false;
  ListState s;
  s.offImage = offImage;
  // The state lives on this call's stack, so the former pointer is noted here and the guard puts
  // it back before the state is gone.
  ListState* outer = t_list;
  t_list = &s;
  KeptPlace kept(*d, d->order());
  // Declared after kept and so run before it: the filter is already cleared when the former place
  // is restored, even if that record was hidden by it.
  os::ScopeGuard back([outer, d] {
    t_list = outer;
    d->clearFilter();
  });
  const int rows = con::maxRow(), cols = con::maxCol();
  const std::string screen = con::saveScreen(0, 0, rows, cols);
  os::ScopeGuard screenBack([&] { con::restScreen(0, 0, rows, cols, screen); });
  con::clearScreen();
  con::say(1, 1, offImage ? "Lista wyrażeń niewidocznych na ekranie raportu"_cp : "Lista wszystkich wyrażeń"_cp);
  s.title = readHeader(*d).title;
  eval::PrivateScope vars;
  vars.declare("FUNSPECX", specialFunctions());
  // "Wydrukuj": the default record loop over the list with the printout's
  // callbacks (the register's name is the report code), its preview its own.
  vars.declare("CZYM_DRUK");
  vars.declare("CZYM_PRZEG", Value("EGR_VIEW"));
  vars.declare("XTRYB", Value(""));
  vars.declare("XALIAS", Value("GENRAP"));
  applyOrder(s);
  xbase::workspace().select(d->number());
  registers::CallbackDefinition def;
  // Row 1 holds the title and row 3 the heads drawn by header, so the list itself starts at row 4.
  def.top = 4, def.left = 0, def.bottom = con::maxRow() - 2, def.right = con::maxCol();
  def.area = Value("GENRAP");
  // The name must agree with the endings in kCallbacks, such as Ds_EGR, as the register finds its
  // callbacks by it.
  def.name = "EGR";
  registers::EWIDENGR(def);
  return s.renumbered;
}

}  // namespace

// True when numbers were changed while the list was open, by spreading or by renumbering.
bool OLDGR_EWID() { return runList(false); }

void OLDGRPUS() { runList(true); }

namespace {
// The functions are found by these texts alone: the endings follow the name set in runList, and
// EGR_VIEW is the value given there to CZYM_PRZEG. A name changed here and not there would no
// longer be found.
const eval::FnRow kCallbacks[] = {
    {"Ds_EGR", ds},      {"nagEGR", header},  {"Str_EGR", start},     {"Us_EGR", prepare},
    {"Gt_EGR", edit},    {"Sp_EGR", accept},  {"Rp_EGR", write},      {"Kas_EGR", mayDelete},
    {"SzukEGR", search}, {"grupEGR", spread},   {"WGLOEGR", printStart}, {"WNAGEGR", printHeader},
    {"WLINEGR", printRow}, {"EGR_VIEW", preview},
};
}  // namespace

// Has to run before a list is opened, since the callbacks above can be reached by name only once
// they are registered.
void registerRowCallbacks() { eval::registerFunctions(kCallbacks); }

}  // namespace zux::repgen
