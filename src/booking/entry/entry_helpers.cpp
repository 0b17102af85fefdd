/*
 * Answers the questions document entry asks while a position is typed: which journals a user may
 * choose, what a journal or a package line holds, and whether the accounts and values entered may
 * stand. Journal lookups go through withJournals, which leaves the table as it found it, while the
 * lookups in PACZKA and KONTAP work only on areas opened beforehand. The position rules meet in
 * fieldRefusal, which positionRefusal runs field by field. finishPosition then completes the debit
 * and sets the cost flag that PACZ_BREPLACE reads to lay out the records.
 */
#include "booking/entry/entry_helpers.hpp"

#include "booking/entry/entry_positions.hpp"

#include <algorithm>

#include "booking/entry/lines_internal.hpp"
#include "data/account_code.hpp"
#include "data/areas.hpp"
#include "data/frontend.hpp"
#include "data/globals.hpp"
#include "data/openers.hpp"
#include "fintools/balances.hpp"
#include "fintools/user_numbers.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/login.hpp"
#include "ui/alert.hpp"

namespace zux::booking {

using eval::Value;
using namespace zux::literals;

namespace {

// Runs `body` over the open journals table (opened for it when needed); false
// when it cannot be opened.
template <class Body>
bool withJournals(Body body) {
  int selected = xbase::workspace().current();
  os::ScopeGuard back([selected] { xbase::workspace().select(selected); });
  bool wasOpen = xbase::workspace().find("RDZN") != nullptr;
  if (!wasOpen && !data::OPENRDZN()) return false;
  // Guards run in reverse order: the place is put back while the table is still open, then the
  // table is closed if it was opened here, and last the earlier area is selected. Declared after
  // the opening, this guard does not run when the opening fails.
  os::ScopeGuard close([wasOpen] {
    if (!wasOpen) data::TAVOCLOSE("RDZN");
  });
  xbase::Area* r = xbase::workspace().find("RDZN");
  if (!r) return false;
  entry::Place keep(*r);
  r->setOrder(1);
  body(*r);
  return true;
}

}  // namespace

// A table that cannot be opened gives the same empty list as a user without journals, so WEZ_RDZ
// tests the table itself first to choose its message.
std::vector<JournalEntry> userJournals(const std::string& userNumber) {
  std::vector<JournalEntry> out;
  withJournals([&](xbase::Area& r) {
    for (r.goTop(); !r.eof(); r.skip()) {
      // A journal without users is everybody's.
      const data::ChosenUsers users = data::ChosenUsers::parse(r.get("UZYTK").text());
      if (!users.empty() && !users.contains(userNumber)) continue;
      out.push_back({r.get("DZIENNIK").text(), text::rtrim(r.get("NAZWAD").text())});
    }
  });
  return out;
}

Value WEZ_RDZ(Value* name, std::optional<std::string> selection) {
  bool any = false;
  if (!withJournals([&](xbase::Area& r) {
        r.goTop();
        any = !r.eof();
      }) ||
      !any) {
    data::alert("Należy wprowadzić rodzaje dzienników (w administracji)."_cp);
    return selection ? Value(*selection) : Value("   ");
  }
  std::vector<JournalEntry> journals = userJournals(session::currentUser().number);
  if (journals.empty()) {
    data::alert("Nie masz uprawnień do żadnego rodz. dziennika !"_cp);
    return selection ? Value(*selection) : Value("   ");
  }
  if (selection) {
    std::vector<Value> items;
    for (const JournalEntry& j : journals)
      items.push_back(ui::MYALCHADD(Value(j.code + " " + j.name), Value(j.code), Value()));
    // The box works on this copy through the pointer, so the caller's text is not touched.
    Value chosen(*selection);
    ui::AlertRequest request;
    request.options = Value::array(std::move(items));
    request.selection = &chosen;
    request.help = Value("FK_LISDZ");
    ui::alertBox(request);
    return chosen;
  }
  std::vector<std::string> labels;
  for (const JournalEntry& j : journals) labels.push_back(j.code + " " + j.name);
  int n = ui::alertChoice("Wybierz rodzaj dziennika: ", labels);
  // Choices count from 1, hence the n - 1 below; on a cancel the name is left as it was.
  if (n < 1 || n > int(journals.size())) return Value("   ");
  if (name) *name = Value(journals[std::size_t(n - 1)].name);
  return Value(journals[std::size_t(n - 1)].code);
}

std::string WEZ_DZIENNIK(const std::string& code) {
  std::string found;
  bool known = false;
  // The key is three characters wide: "1" is sought as "1" and two blanks, and the record found
  // must hold exactly that.
  std::string wanted = text::padRight(code, 3);
  if (!withJournals([&](xbase::Area& r) {
        if (r.seek(Value(wanted)) && r.get("DZIENNIK").text() == wanted) {
          known = true;
          found = r.get("NAZWAD").text();
        }
      }))
    return std::string(20, ' ');
  return known ? text::padRight(found, 20) : std::string("Brak dziennika !    ");
}

std::string GETKP(const std::string& nrdow, long nrPoz, long kolPoz) {
  xbase::Area* p = xbase::workspace().find("PACZKA");
  if (!p) return "";
  entry::Place keep(*p);
  p->setOrder(1);
  // Same key layout as documentLines uses: the document text, then the position in 6 characters
  // and the sub-position in 4.
  std::string key =
      entry::docText(*p, nrdow) + eval::strNumber(double(nrPoz), 6, 0) + eval::strNumber(double(kolPoz), 4, 0);
  if (!p->seek(Value(key))) return "";
  return p->get("KONTO").text();
}

std::optional<std::string> padAccount(const std::string& typed) {
  std::optional<data::AccountCode> code = data::AccountCode::typed(typed);
  if (!code) return std::nullopt;
  return code->empty() ? std::string() : code->ledger();
}

std::string konto4Refusal(const std::string& konto4, bool costChanged) {
  std::string k = text::trim(konto4);
  if (k.empty()) return costChanged ? "Jest to pozycja kosztowa ! Konto 4-ki musi być wypełnione."_cp : std::string();
  // "401" passes, "501" and "4901" are refused. The 490 record of a cost position is written by
  // PACZ_BREPLACE itself.
  if (k[0] != '4' || k.rfind("490", 0) == 0) return "Nieprawidłowe konto 4-ki."_cp;
  return {};
}

// The longest debit prefix that has pairs decides alone. Debit "2010100" becomes "20101"; with no
// pair there, "2010" and then "201" are tried. Credit "4000" becomes "4", so a pair with contra
// account "401" allows it.
bool K_KPRZEC(const std::string& debit, const std::string& credit) {
  auto stripped = [](const std::string& account) {
    std::string t = text::rtrim(account);
    while (!t.empty() && t.back() == '0') t.pop_back();
    return t;
  };
  std::string d = stripped(debit), c = stripped(credit);
  xbase::Area* pairs = xbase::workspace().find("KONTAP");
  // Without the pairs table, or with a credit of nothing but zeros, there is nothing to check and
  // the accounts pass.
  if (!pairs || c.empty()) return true;
  entry::Place keep(*pairs);
  pairs->setOrder(1);
  for (; !d.empty(); d.pop_back()) {
    bool some = false;
    for (pairs->seek(Value(d), true); !pairs->eof() && pairs->get("KONTO").text().rfind(d, 0) == 0; pairs->skip()) {
      some = true;
      if (pairs->get("KONTO1").text().rfind(c, 0) == 0) return true;
    }
    // Pairs exist at this prefix but none fits: a shorter prefix must not be allowed to overrule
    // them.
    if (some) return false;
  }
  return true;
}

bool costPosition(const std::string& debit, const std::string& konto4) {
  if (text::trim(debit).empty() || text::trim(konto4).empty()) return false;
  return data::globals::logical("MEMAUTO").value_or(false) && data::KONTOKOSZT(debit);
}

std::string fieldRefusal(const std::string& field, const PositionValues& v, bool costChanged) {
  // A setting that is not defined counts as off, which keeps the stricter rule for zero amounts
  // and empty descriptions but skips the pairs check.
  auto setting = [](const char* name) { return data::globals::logical(name).value_or(false); };
  if (field == "r_konto4") return konto4Refusal(v.konto4, costChanged);
  if (field == "r_kontom") {
    if (text::trim(v.debit).empty() && text::trim(v.credit).empty()) return "Niewypełnione konto !"_cp;
    if (setting("MEMKONTP") && !text::trim(v.credit).empty() && !text::trim(v.debit).empty() &&
        !K_KPRZEC(v.debit, v.credit))
      return "Błędne konto przeciwstawne!"_cp;
  }
  if (field == "r_wartosc" && v.amount == 0 && !setting("MEMDEKR0")) return "Wartość musi być różna od zera."_cp;
  if (field == "r_data_op" && v.dataOp.empty()) return "Data musi być wypeniona ! - Klawisz TAB - podpowiedź."_cp;
  if (field == "r_tresc" && text::trim(v.tresc).empty() && !setting("MEMEMPTRE")) return "Pole musi być wypełnione!"_cp;
  return {};
}

std::optional<std::pair<std::string, std::string>> positionRefusal(const PositionValues& v, bool costChanged) {
  for (const char* field : {"r_konto4", "r_kontom", "r_wartosc", "r_data_op", "r_tresc"})
    if (std::string m = fieldRefusal(field, v, costChanged); !m.empty())
      return std::pair<std::string, std::string>{field, m};
  return std::nullopt;
}

// The debit is completed first because costPosition judges the completed account. With a synthetic
// length of 3, "201-01" is completed, while "20" stays as typed.
void finishPosition(PositionValues& v) {
  const int synt = data::syntheticLength();
  std::string d = text::rtrim(v.debit);
  if (synt > 0 && int(d.size()) >= synt && d.substr(0, std::size_t(synt)).find(' ') == std::string::npos)
    v.debit = data::AccountCode::stored(d).ledger();
  v.cost = costPosition(v.debit, v.konto4);
}

}  // namespace zux::booking
