/*
 * Prints two-part letters asking counterparties to confirm their balances on a given date.
 * FKW_POTR opens the data and runs DRUK_POTR, which asks for the date and range, lets TWORZTMP
 * collect the register lines, drops needless letters in openLettersOnly and hands the remainder to
 * Letters. The printer calls Letters once per item, and a letter begins and ends where the account
 * changes, so the items must stay grouped by account. TMPSALDO supplies the balance both for
 * choosing letters and for printing them, and must get the same synthetic accounts and period each
 * time.
 */
#include "reports/confirmations.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "data/areas.hpp"
#include "data/by_name.hpp"
#include "data/creation.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "fintools/balances.hpp"
#include "fintools/forms.hpp"
#include "output/forms.hpp"
#include "output/nodata.hpp"
#include "output/nprint.hpp"
#include "output/services.hpp"
#include "output/textout.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "reports/chart_figures.hpp"
#include "reports/document_lines.hpp"
#include "reports/report_parts.hpp"
#include "reports/selection.hpp"
#include "reports/selection_forms.hpp"
#include "reports/settlement_balance.hpp"
#include "registers/form.hpp"
#include "session/datasets.hpp"
#include "session/globals.hpp"
#include "session/utils.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"

namespace zux::reports {

using namespace zux::literals;
using eval::Args;
using eval::Value;
using xbase::Money;
namespace forms = data::forms;

namespace {

// The widths of a letter's halves: the left one begins with its own "|".
constexpr int kLeft = 76;
constexpr int kRight = 75;

std::string pad(const std::string& s, int n) { return text::padRight(s, n); }
std::string rep(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A field the table lacks, or one that is not text, reads as empty, so a chart without the second
// or third name still gives a letter.
std::string fieldText(xbase::Area& a, const char* name) {
  const int pos = a.fieldPos(name);
  if (pos == 0) return {};
  Value v = a.get(pos);
  return v.isText() ? v.text() : std::string();
}

std::string firmText(int element) {
  Value v = session::SETDRVRPAR(element);
  return v.isText() ? text::trim(v.text()) : std::string();
}

// The lines of a text joined from parts, split at the width, each padded: two
// lines, the second empty when there is none; the rest is not printed.
std::pair<std::string, std::string> twoLines(const std::string& joined, int width) {
  std::vector<std::string> l = session::TXTDIV(joined, width, int(session::Align::Trim));
  return {pad(l.size() > 0 ? l[0] : std::string(), width), pad(l.size() > 1 ? l[1] : std::string(), width)};
}

// A settlement line of a letter, read once from the register.
struct Item {
  // The account whose letter the line belongs to. TWORZTMP may have replaced the register's own
  // account with that of another synthetic account.
  std::string account;
  std::string invoice, source;
  eval::Date operation;
  bool debit = false;
  Money amount;
  bool settled = false;  // of a settled item: neither listed nor summed
};

// The counterparty's data of a letter, from the chart of accounts.
struct Counterparty {
  // The names keep the blanks of their fields, while the post code, town and street are trimmed.
  // Everything stays empty when the chart lacks the account.
  std::string name1, name2, name3, postCode, town, street;
};

// The letter variables a user-defined head is filled from.
struct LetterVariables {
  std::vector<std::pair<std::string, std::string>> values;
};

// One run of the letters: what the page printer's callback keeps between its
// calls.
class Letters {
 public:
  // Gathers what stays the same for the whole run, so that it is worked out once and not per
  // letter. An empty form name means the built-in head.
  Letters(std::vector<Item> items, std::vector<std::string> synthetics, eval::Date date, std::string formName,
          std::string formPath)
      : items_(std::move(items)), synthetics_(std::move(synthetics)), date_(date), formName_(std::move(formName)),
        formPath_(std::move(formPath)), brief_(AmountFormat::brief()), blank_(AmountFormat::full().width(), ' ') {
    int y = 0, m = 0, d = 0;
    eval::splitDate(date_, y, m, d);
    char ym[8];
    std::snprintf(ym, sizeof ym, "%04d%02d", y, m);
    // The period comes from the year and month of the letter date: a date in March 2024 gives
    // "202403", which mcfin converts using the fiscal start. openLettersOnly derives it the same
    // way, so the balance tested there is the one printed here.
    period_ = data::mcfin(ym, data::fiscalStart());
    dateText_ = eval::dtoc(date_);
    // head() relies on this order: 0 to 2 are the parts of the firm's name, 3 and 4 make up the
    // town line, 5 is the address.
    firm_ = {firmText(7), firmText(8), firmText(9), firmText(10), firmText(11), firmText(12)};
  }

  const std::vector<Item>& items() const { return items_; }

  // POTRLINE: the line callback of the page printer.
  void POTRLINE(output::NPRINT& w, const Value& item) {
    // A nil item carries no row. It only forgets the current account, so the next item prints a
    // head again even if its account is unchanged.
    if (item.isNil()) {
      current_.reset();
      return;
    }
    // The printed rows are indexes into items_, as DRUK_POTR builds them, not the items
    // themselves.
    const std::size_t i = std::size_t(item.number());
    if (w.COUNT() <= 1 && !started_) {
      started_ = true;
      current_.reset();
    }
    bool last = false;
    for (const Value& l : POTRJEDNAL(i, last)) w.ADDLINE(l);
    // Counts items handled, including settled ones that print no line of their own. A letter made
    // only of settled items with a balance left therefore still counts as printed.
    ++printed_;
    // The page break is requested only after the closing block, so each counterparty's letter ends
    // its own page.
    if (last) w.PAGEAFTER();
  }

  long printed() const { return printed_; }

 private:
  Value line(const std::string& left, const std::string& right) const {
    output::Layout l{{kLeft, false}, {kRight, false}, {0, false}};
    return output::YOUTLINE(l, Value::array({Value(left), Value(right)}), "|");
  }
  // Both variants fill their half exactly: 2 + 73 + 1 = 76 on the left with its "|", and 1 + 73 +
  // 1 = 75 on the right.
  std::string rule(bool left) const { return (left ? "| " : " ") + std::string(73, '-') + " "; }

  // An amount in the first (debit) or the second column.
  std::string amounts(Money m, bool first) const {
    // The unused column is filled with blanks so that the amount does not slide into the other
    // one. The column alone tells debit from credit, so callers pass a negative balance with its
    // sign turned.
    return first ? brief_(m) + blank_ : blank_ + brief_(m);
  }

  // Switches the chart to order 1 and leaves it on the account found. Nothing here restores the
  // earlier place, so code running after it must not rely on the chart's position.
  Counterparty counterparty(const std::string& account, bool& found) {
    Counterparty c;
    xbase::Area* kso = xbase::workspace().find("KSO");
    found = false;
    if (!kso) return c;
    kso->setOrder(1);
    if (!kso->seek(Value(account))) return c;
    found = true;
    c.name1 = fieldText(*kso, "NAZWA1");
    c.name2 = fieldText(*kso, "NAZWA2");
    c.name3 = fieldText(*kso, "NAZWA3");
    c.postCode = text::trim(fieldText(*kso, "KOD_POCZ"));
    c.town = text::trim(fieldText(*kso, "MIASTO"));
    c.street = text::trim(fieldText(*kso, "ULICA"));
    return c;
  }

  // The built-in head, or the head of the user's form.
  void head(std::vector<Value>& out, const std::string& account, const Counterparty& c) {
    const std::string myName1 = pad(firm_[0], 50), myName2 = pad(firm_[1], 50), myName3 = pad(firm_[2], 50);
    // The three name parts are joined and split again at the width of a half, so a long name runs
    // on into a second line.
    auto [myName601, myName602] = twoLines(firm_[0] + " " + firm_[1] + " " + firm_[2], 75);
    const std::string myTown = pad(firm_[3] + " " + firm_[4], 50);
    auto [myAdr1, myAdr2] = twoLines(firm_[5], 50);
    auto [name601, name602] = twoLines(text::trim(c.name1) + " " + text::trim(c.name2) + " " + text::trim(c.name3), 75);
    const std::string town = pad(c.postCode + " " + c.town, 50);
    auto [adr1, adr2] = twoLines(c.street, 50);
    if (!formName_.empty()) {
      // The form reads the letter's variables by name for the time of the letter.
      eval::PrivateScope vars;
      // The values are already padded to the widths of the built-in head. They exist only while
      // this scope lasts, so the form has to be read before it ends.
      for (auto [n, v] : std::initializer_list<std::pair<const char*, std::string>>{
               {"CMYNAME1", myName1}, {"CMYNAME2", myName2}, {"CMYNAME3", myName3}, {"CMYNAME601", myName601},
               {"CMYNAME602", myName602}, {"CMYTOWN", myTown}, {"CMYTOWN0", myTown}, {"CMYADR1", myAdr1},
               {"CMYADR2", myAdr2}, {"CNAME601", name601}, {"CNAME602", name602}, {"CTOWN", town},
               {"CTOWN0", town}, {"CADR1", adr1}, {"CADR2", adr2}, {"CDATAPOTW", dateText_},
               {"CDATAPOTW0", dateText_}})
        vars.declare(n, Value(v));
      vars.declare("MEMFRSTPK", Value(false));
      std::vector<std::string> lines = output::GETDEFHEADER(formPath_ + formName_);
      // A form that yields no lines falls through to the built-in head, so the letter is never
      // left without one.
      if (!lines.empty()) {
        for (std::string& l : lines) out.emplace_back(std::move(l));
        return;
      }
    }
    const std::string rl = rule(true), rr = rule(false);
    // The left half goes to the counterparty and bears its address. The right half is the reply
    // the counterparty sends back, so it bears the firm's address. Each has its own place for a
    // stamp.
    out.push_back(line("|" + std::string(75, '-'), std::string(75, '-')));
    out.push_back(line("|" + pad(c.name1, 45) + "|", myName1 + "|"));
    out.push_back(line("|" + pad(c.name2, 45) + "|", myName2 + "|"));
    out.push_back(line("|" + pad(c.name3, 45) + pad("|         miejsce", 25), myName3 + "|       miejsce"));
    out.push_back(line("|" + pad(town, 45) + pad("|           na", 25), myTown + "|         na"));
    out.push_back(line("|" + pad(adr1, 45) + pad("|         znaczek", 24), pad(myAdr1, 50) + pad("|       znaczek", 25)));
    out.push_back(line("|" + pad(adr2, 45) + "|", pad(myAdr2, 50) + "|"));
    out.push_back(line(rl, rr));
    out.push_back(line("|" + text::padCentre("O D C I N E K   A", 75), text::padCentre("O D C I N E K   B", 75)));
    out.push_back(line("|" + text::padCentre("Na podstawie Ustawy z dnia 29.09.1994 o rachunkowości"_cp, 75),
                       text::padCentre("Potwierdzamy zgodność sald figurujących w naszych księgach"_cp, 75)));
    out.push_back(line("|" + text::padCentre("(Dz. U. Nr 121 poz. 591) wzywamy Was do potwierdzenia", 75),
                       text::padCentre("na dzień "_cp + dateText_ + " z załączonym wydrukiem:"_cp, 75)));
    out.push_back(line("|" + text::padCentre("zgodności sald figurujących w naszych księgach na dzień"_cp, 75),
                       std::string()));
    out.push_back(line("|" + text::padCentre(dateText_ + " zgodnie z załączonym wydrukiem:"_cp, 75),
                       pad("Nr konta:" + account, 75)));
    out.push_back(line(rl, rr));
    out.push_back(line("| Saldo rozrachunków z:"_cp, " Saldo rozrachunków z:"_cp));
    // The names are crossed on purpose: the left half tells the counterparty of its settlements
    // with the firm, and the right half, worded as the counterparty's reply, names the
    // counterparty.
    out.push_back(line("|" + myName601, name601));
    out.push_back(line("|" + myName602, name602));
    out.push_back(line("|" + firm_[3] + " " + firm_[4], c.postCode + " " + c.town));
    out.push_back(line("|" + firm_[5], c.street));
    out.push_back(line(rl, rr));
    const std::string credit = std::string(15, ' ') + text::padCentre("N A   D O B R O ", 60);
    out.push_back(line("|" + credit, credit));
    out.push_back(line("|" + pad("  DOK", 15) + rep("- ", 30), pad("   DOK", 15) + rep("- ", 30)));
    // The item lines print the same amounts in the same columns on both halves, so it is the
    // headings that change sides: the first amount column is "ours" on the left half and "yours"
    // on the right.
    out.push_back(line("| NUMER        | ŹR.NUMER DOST|  DATA  |   N A S Z E    |    W A S Z E "_cp,
                       "  NUMER       | ŹR.NUMER DOST|  DATA  |   W A S Z E    |    N A S Z E"_cp));
    out.push_back(line(rl, rr));
  }

  // The closing block of a letter.
  void closing(std::vector<Value>& out, Money b) const {
    auto both = [&](const std::string& left) { out.push_back(line("|" + left, left)); };
    both(std::string());
    if (settingOn("MEMROZ")) {
      // The part of the balance that the listed lines do not explain. With a balance of 1000 and
      // listed lines of 700 debit and 100 credit it is 1000 - 600 = 400, printed in the debit
      // column; -50 would print as 50 in the credit column.
      const Money r = b - (debit_ - credit_);
      both(pad(" POZOSTAŁE"_cp, 40) + (r > Money() ? amounts(r, true) : amounts(Money() - r, false)));
    }
    both(pad(" S A L D O", 40) + (b >= Money() ? amounts(b, true) : amounts(Money() - b, false)));
    both(std::string(40, ' ') + "= = = = = = = = = = = = = = = = =");
    out.push_back(line("|", std::string(44, ' ') + "POTWIERDZAMY  ZGODNOŚĆ"_cp));
    for (int i = 0; i < 6; ++i) both(std::string());
    // This is the day of printing, whereas the head shows the date the balances are confirmed for.
    out.push_back(line("|" + pad("  SPORZĄDZONO DNIA  "_cp + eval::dtoc(output::now().date), 56) + "________________",
                       pad(" DATA:", 56) + "________________"));
    const std::string sign = text::padLeft("PODPIS I PIECZĘĆ   "_cp, 75);
    out.push_back(line("|" + sign, sign));
    // The 151 dashes span both halves and the bar between them: 75 + 1 + 75. The line is added
    // directly because line() would put the bar in the middle.
    out.emplace_back("|" + std::string(151, '-') + "|");
  }

  // POTRJEDNAL: the lines of item i; `last` tells that the letter ends here.
  std::vector<Value> POTRJEDNAL(std::size_t i, bool& last) {
    std::vector<Value> out;
    const Item& it = items_[i];
    // A change of account starts a new letter: the sums are cleared before the first line is
    // added, so nothing carries over from the letter before.
    if (!current_ || *current_ != it.account) {
      current_ = it.account;
      debit_ = credit_ = Money();
      bool found = false;
      Counterparty c = counterparty(it.account, found);
      head(out, it.account, c);
    }
    // A settled item skips only its own line. It must still pass through here, because it may be
    // the first or last of its account and so bring the head or the closing block.
    if (!it.settled) {
      (it.debit ? debit_ : credit_) += it.amount;
      const std::string body = pad(it.invoice, 15) + pad(it.source, 15) + eval::dtoc(it.operation) + "  " +
                               amounts(it.amount, it.debit);
      out.push_back(line("|" + body, body));
    }
    // Looks one item ahead: for accounts A, A, B the letter of A ends at index 1, and that of B at
    // index 2 because the list ends there.
    last = i + 1 >= items_.size() || items_[i + 1].account != it.account;
    // The balance is taken from the chart and not from the listed lines, which leave out settled
    // items.
    if (last) closing(out, Money::fromNumber(TMPSALDO(synthetics_, it.account, period_)));
    return out;
  }

  std::vector<Item> items_;
  // As typed in the form, blanks included; TMPSALDO drops the empty ones and pads the others
  // itself.
  std::vector<std::string> synthetics_;
  eval::Date date_;
  std::string formName_, formPath_;
  AmountFormat brief_;
  std::string blank_;
  int period_ = 0;
  std::string dateText_;
  std::vector<std::string> firm_;
  // The account of the letter in progress. No value means that the next item opens a letter,
  // whatever its account.
  std::optional<std::string> current_;
  // Sums of the open lines of the current letter, used for the remainder in its closing block.
  Money debit_, credit_;
  bool started_ = false;
  long printed_ = 0;
};

// The caption is wrapped in a block that owns its copy of the text, so it remains usable after the
// caller's string is gone.
Value labelItem(int row, int col, const std::string& caption) {
  ui::ButtonSpec b;
  b.caption = Value(eval::makeBlock([caption](Args&) { return Value(caption); }));
  b.kind = ui::BT_LABEL;
  b.row = row;
  b.col = col;
  return Value(std::static_pointer_cast<eval::Object>(ui::BUTTONNEW(b)));
}

// The range form with the four synthetic accounts sharing an analytic
// breakdown; false when it was left.
bool askRange(std::vector<std::string>& synthetics) {
  // Only the synthetic accounts are returned to the caller. The account range and group of the
  // same form are read later by TWORZTMP through accountRange() and GRUPAKONT().
  Value form = Value::array({}), specs = Value::array({});
  ODDOKONTA(form, specs, kChartTable, true);
  const int w = session::globals::MEMSYNT();
  std::vector<forms::Slot> slots;
  form.array()->items.push_back(labelItem(4, 0, "Wspólna analityka dla kont syntetycznych:"_cp));
  for (int i = 0; i < 4; ++i) {
    forms::Slot s = forms::slot(Value(std::string(std::size_t(w), ' ')));
    slots.push_back(s);
    // The block is both reader and writer: called with a value it stores it, and either way it
    // returns the current one. It shares its slot with `slots`, which is how the typed text is
    // found after the form closes. The fields stand w + 2 columns apart: for a width of 3, at 12,
    // 17, 22 and 27.
    auto g = ui::GETNEW(5, 12 + i * (w + 2), eval::makeBlock([s](Args& a) {
                          if (a.size() > 0) *s = a[0];
                          return *s;
                        }),
                        "aSynt[" + std::to_string(i + 1) + "]", "@9");
    ui::GETCARGOPREPARE(g);
    form.array()->items.push_back(Value(std::static_pointer_cast<eval::Object>(g)));
  }
  ui::AlertRequest q;
  q.text = "Określ zakres wydruku"_cp;
  q.options = form;
  if (ui::alertBox(q) == 0) return false;
  // Four entries are added whenever the form is confirmed, empty ones for fields left blank, so
  // the users of the list must skip empty texts.
  for (const forms::Slot& s : slots) synthetics.push_back(s->isText() ? text::trim(s->text()) : std::string());
  return true;
}

// TWORZTMP: the register's lines of the range and group up to the date, in
// account order; typed synthetic accounts rewrite their lines' accounts to the
// first typed one the chart holds with the same analytic suffix. Nothing when
// none of them is in the chart (said here).
std::optional<std::vector<Item>> TWORZTMP(const std::vector<std::string>& typed, eval::Date date) {
  xbase::Area* reg = xbase::workspace().find("ROZLICZ");
  xbase::Area* kso = xbase::workspace().find("KSO");
  if (!reg || !kso) return std::nullopt;
  const int w = session::globals::MEMSYNT();
  std::vector<std::string> synthetics;
  // Padded to the full synthetic width, because they are compared below with the first w
  // characters of each account.
  for (const std::string& s : typed)
    if (!s.empty()) synthetics.push_back(text::padRight(s, w));
  KeepPlace ksoBack(*kso);
  kso->setOrder(1);
  // A chart account beginning with the synthetic account.
  auto inChart = [&](const std::string& account) { return kso->seek(Value(account)); };
  // One typed account found in the chart is enough to go on. Those the chart lacks are simply
  // passed over when the letter's account is chosen.
  if (!synthetics.empty() &&
      std::none_of(synthetics.begin(), synthetics.end(), [&](const std::string& s) { return inChart(s); })) {
    ui::alert("W KSO nie ma żadnego z podanych kont syntetycznych"_cp);
    return std::nullopt;
  }
  const AccountRange& r = accountRange();
  const std::string from = text::trim(r.from), to = text::trim(r.to);
  xbase::Expression group = xbase::compileExpression(GRUPAKONT());
  const int pK = reg->fieldPos("KONTO"), pF = reg->fieldPos("FAKTURA"), pD = reg->fieldPos("DOSTAWA"),
            pO = reg->fieldPos("DATA_OP"), pS = reg->fieldPos("STR"), pW = reg->fieldPos("WARTOSC");
  KeepPlace regBack(*reg);
  // The walk depends on account order: it begins at the lower bound and stops at the first account
  // past the upper one.
  reg->setOrder(1);
  if (from.empty()) reg->goTop();
  else reg->seek(Value(from), true);
  std::vector<Item> items;
  std::map<std::string, std::string> merged;  // account -> the letter's account
  xbase::Area::Scan scan(*reg);
  for (; !reg->eof(); reg->skip()) {
    const std::string account = reg->get(pK).text();
    // Only as many characters as the upper bound has are compared, so a bound of "201" still takes
    // in "201-05" and stops at "202-01".
    if (!to.empty() && account.substr(0, to.size()) > to) break;
    const Value op = reg->get(pO);
    const eval::Date d = op.isDate() ? op.date() : eval::Date{};
    // Later lines are skipped and do not end the walk, because the register is ordered by account
    // and an earlier date may still follow.
    if (d > date) continue;
    const Value g = reg->evalHere(group);
    // Only an explicit false excludes a line; a group expression with any other kind of result
    // lets it through.
    if (g.isLogical() && !g.logical()) continue;
    Item it;
    it.account = account;
    it.invoice = pF ? reg->get(pF).text() : std::string();
    it.source = pD ? reg->get(pD).text() : std::string();
    it.operation = d;
    it.debit = eval::upper(text::trim(reg->get(pS).text())) == "W";
    it.amount = reg->money(pW);
    if (!synthetics.empty() && account.size() > std::size_t(w) &&
        std::find(synthetics.begin(), synthetics.end(), account.substr(0, std::size_t(w))) != synthetics.end()) {
      // Each register account is resolved once and remembered, starting as itself in case the
      // chart has no match. With a width of 3 and "201" and "202" typed, "202-05" has the suffix
      // "-05"; if the chart holds "201-05", the line joins that letter. The order of typing
      // decides which account is preferred.
      auto [at, fresh] = merged.try_emplace(account, account);
      if (fresh) {
        const std::string suffix = account.substr(std::size_t(w));
        for (const std::string& s : synthetics)
          if (inChart(s + suffix)) {
            at->second = s + suffix;
            break;
          }
      }
      it.account = at->second;
    }
    items.push_back(std::move(it));
  }
  // Rewritten accounts can break the register's order, and Letters would then split one account
  // into several letters. The stable sort groups them again and keeps the register order within
  // each account.
  if (!merged.empty())
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.account < b.account; });
  return items;
}


// The letters worth sending: the lines of settled items (as of the date) are
// neither listed nor summed, and an account with nothing open whose balance
// is zero gets no letter. A letter goes to the counterparty the chart names
// for its account: an account with no name there gets none, and the user is
// told which. False when no letter is left.
bool openLettersOnly(std::vector<Item>& items, const std::vector<std::string>& synthetics, eval::Date date) {
  SettledItems settled;
  // Every line is added before the first is asked about, since a later line may settle an earlier
  // one. The accounts are already the rewritten ones, so lines merged into one letter are matched
  // together.
  for (const Item& it : items) settled.add(it.account, it.invoice, it.debit, it.amount);
  for (Item& it : items) it.settled = settled.settled(it.account, it.invoice);
  int y = 0, m = 0, d = 0;
  eval::splitDate(date, y, m, d);
  char ym[8];
  std::snprintf(ym, sizeof ym, "%04d%02d", y, m);
  const int period = data::mcfin(ym, data::fiscalStart());
  xbase::Area* kso = xbase::workspace().find("KSO");
  std::vector<std::string> unnamed;
  std::vector<Item> kept;
  // Each round handles one run of equal accounts, from `first` up to but not including `next`.
  for (std::size_t first = 0, next = 0; first < items.size(); first = next) {
    const std::string account = items[first].account;
    bool open = false;
    for (next = first; next < items.size() && items[next].account == account; ++next)
      open = open || !items[next].settled;
    // An account is dropped silently only when both hold: no open line and a zero balance. Settled
    // lines with a balance left still give a letter.
    if (!open && Money::fromNumber(TMPSALDO(synthetics, account, period)).zero()) continue;
    bool named = false;
    if (kso) {
      KeepPlace back(*kso);
      kso->setOrder(1);
      // One non-blank name out of the three is enough. An account the chart does not hold counts
      // as unnamed.
      if (kso->seek(Value(account)))
        for (const char* f : {"NAZWA1", "NAZWA2", "NAZWA3"}) named = named || !text::trim(fieldText(*kso, f)).empty();
    }
    if (!named) {
      unnamed.push_back(accountShown(account));
      continue;
    }
    // Settled lines are kept along with the open ones, since their mark already stops Letters from
    // listing or summing them.
    for (std::size_t i = first; i < next; ++i) kept.push_back(std::move(items[i]));
  }
  items = std::move(kept);
  if (!unnamed.empty()) {
    std::string list;
    // The message names at most five accounts; the dots show that there are more.
    for (std::size_t i = 0; i < unnamed.size() && i < 5; ++i) list += (i ? ", " : "") + unnamed[i];
    if (unnamed.size() > 5) list += ", ...";
    ui::alert("Brak nazwy kontrahenta w KSO dla kont: "_cp + list +
              ";Dla tych kont potwierdzenia sald nie zostaną wydrukowane."_cp);
  }
  // False only when nothing is left and the user has just been told why. An empty list without
  // unnamed accounts gives true, so that DRUK_POTR goes on and reports that there is no data.
  return !items.empty() || unnamed.empty();
}
}  // namespace

// The balance of a letter's account for the period, or 0 when the chart is not open or lacks the
// account. When the account begins with one of the typed synthetic accounts, the balances of all
// typed ones with the same analytic suffix are added up.
double TMPSALDO(const std::vector<std::string>& typed, const std::string& account, int period) {
  xbase::Area* kso = xbase::workspace().find("KSO");
  if (!kso) return 0;
  KeepPlace back(*kso);
  kso->setOrder(1);
  const std::size_t w = std::size_t(session::globals::MEMSYNT());
  std::vector<std::string> synthetics;
  for (const std::string& s : typed)
    if (!text::trim(s).empty()) synthetics.push_back(text::padRight(text::trim(s), int(w)));
  const bool merged = account.size() > w && std::find(synthetics.begin(), synthetics.end(),
                                                      account.substr(0, w)) != synthetics.end();
  Money sum;
  if (merged) {
    // KSOSALDO takes no account, so the chart must first stand on the right record. With a width
    // of 3 and "201" and "202" typed, "201-05" gives the balance of "201-05" plus that of
    // "202-05"; one missing from the chart adds nothing.
    for (const std::string& s : synthetics)
      if (kso->seek(Value(s + account.substr(w)))) sum += Money::fromNumber(data::KSOSALDO(period));
  } else if (kso->seek(Value(account))) {
    sum = Money::fromNumber(data::KSOSALDO(period));
  }
  return sum.number();
}

// Returns the number of items handled, and 0 when a step was left or gave nothing to print. The
// order of the steps matters: the range form must be confirmed before TWORZTMP reads the range,
// and letters are filtered before the user is asked for a head.
double DRUK_POTR(bool preview) {
  eval::ProcFrame frame("DRUK_POTR");
  std::optional<eval::Date> date =
      settlementDate("dDataPotw", "Podaj datę, z jaką drukować salda do potwierdzeń:"_cp, output::now().date);
  if (!date) return 0;
  std::vector<std::string> synthetics;
  if (!askRange(synthetics)) return 0;
  std::optional<std::vector<Item>> items = TWORZTMP(synthetics, *date);
  if (!items) return 0;
  if (!openLettersOnly(*items, synthetics, *date)) return 0;
  // A user-defined letter head: the form chosen among the firm's "{fptw*" forms.
  std::string formPath = data::SETARCH("ZR_FFK");
  // The path and form name are later joined as they stand, so a separator is added when the
  // setting lacks one.
  if (!formPath.empty() && formPath.back() != '\\' && formPath.back() != '/') formPath += '\\';
  std::string formName = output::READFORM(formPath, "{fptw*.dbf");
  // The print block and the line callback both hold this object, so it lives as long as either may
  // still be called. The items are moved into it, and `items` must not be used afterwards.
  auto run = std::make_shared<Letters>(std::move(*items), synthetics, *date, formName, formPath);
  Value body(eval::makeBlock([run](Args&) {
    auto w = output::NPRINTNEW([run](output::NPRINT& w, const Value& item) { run->POTRLINE(w, item); });
    w->NAME = "Wydruk sald do potwierdzenia";
    w->ISHEAD = 0;
    w->DIVIDEBLOCK = true;
    std::vector<Value> order;
    // The printer is given plain indexes, which POTRLINE turns back into items. With no items the
    // printer is not run and the count stays 0.
    for (std::size_t i = 0; i < run->items().size(); ++i) order.emplace_back(double(i), -1, 0);
    if (!order.empty()) w->AREXECUTE(order);
    return Value(double(run->printed()));
  }));
  const double n = registers::CALLPRINT(body, preview, Value());
  if (n == 0) output::tellNoData();
  return n;
}

void FKW_POTR() {
  eval::ProcFrame frame("FKW_POTR");
  // Set up before the first table is opened, so the areas are closed on every way out, including
  // when only some of the three could be opened.
  os::ScopeGuard close([] { data::DBCLOSEANY(); });
  data::RAMKA("WYDRUK SALD DO POTWIERDZENIA");
  if (!data::OPENDEFP() || !data::OPENKSO() || !data::OPENROZL()) return;
  runContract([](bool preview) { return DRUK_POTR(preview); });
}

namespace {

// The evaluator's entry to TMPSALDO. Elements that are not text are left out, and an argument that
// is not an array means no shared synthetic accounts, so the account's own balance is returned.
double tmpsaldoFn(const Value& synthetics, const std::string& account, double period) {
  std::vector<std::string> s;
  if (synthetics.isArray())
    for (const Value& v : synthetics.array()->items)
      if (v.isText()) s.push_back(v.text());
  return TMPSALDO(s, account, int(period));
}
void fkwPotrFn() { FKW_POTR(); }
double drukPotrFn(bool preview) { return DRUK_POTR(preview); }

// The names under which evaluated expressions reach these functions. They are available only after
// registerConfirmationFunctions has run.
constexpr eval::FnRow kConfirmationFunctions[] = {
    {"FKW_POTR", eval::typed<&fkwPotrFn>},
    {"DRUK_POTR", eval::typed<&drukPotrFn>},
    {"TMPSALDO", eval::typed<&tmpsaldoFn>},
};

}  // namespace

void registerConfirmationFunctions() { eval::registerFunctions(kConfirmationFunctions); }

}  // namespace zux::reports
