/*
 * Lets the user check and change one transfer order and hands the confirmed values back to the
 * evaluator's caller. ppmodifyFn turns the arguments into a request; editOrder fills a form from
 * it, settles the kind, has runForm edit the form and rebuildOrder make the record, and only then
 * are the caller's arguments written. The fields edit one shared form in place, through blocks
 * holding pointers into it, so its line vectors must keep their size while the dialog is open. A
 * cancel drops that form and leaves the caller's values alone.
 */
#include "payments/dialog.hpp"

#include <algorithm>
#include <functional>
#include <memory>

#include "payments/desks.hpp"
#include "payments/lookups.hpp"
#include "payments/words.hpp"
#include "platform/console/get.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"
#include "ui/support.hpp"

namespace zux::payments {

using eval::Args;
using eval::Value;
using namespace zux::literals;

// ---------------------------------------------------------------------------
// The values.

namespace {

// A variable that is missing or holds no number counts as 0, which startForm handles in its
// default branch; a fraction is cut off.
int setting(const char* name) {
  std::optional<Value> v = eval::varValue(name);
  return v && v->isNumber() ? static_cast<int>(v->number()) : 0;
}

}  // namespace

OrderForm startForm(const OrderRequest& r) {
  OrderForm f;
  TransferParts& p = f.parts;
  static_cast<OrderLines&>(p) = r.lines;
  p.fit();
  p.amount = r.amount;
  p.date = r.date;
  const Transfer& t = r.record;
  p.reference = t.reference;
  // With no usable setting the offered VAT decides: an offer of 23.00 starts the form with the
  // split payment on, an offer of zero with it off.
  switch (setting("MOBPRZMPP")) {
    case 1: p.split = false; break;
    case 2: p.split = true; break;
    default: p.split = !t.offeredVat.zero(); break;
  }
  p.vat = t.offeredVat.zero() ? t.vat : t.offeredVat;
  p.nip = t.nip;
  p.invoice = t.invoice;
  // Fixed here from the incoming record and not changed by the editing, so a number typed into the
  // form does not lock its own field.
  f.invoiceGiven = !text::trim(t.invoice).empty();
  p.taxPayer = t.taxPayer;
  p.taxPeriod = t.taxPeriod;
  p.taxForm = t.taxForm;
  p.message = r.message;
  return f;
}

// editOrder maps the chosen position back to a kind (1 Document, 2 Free, 3 Tax), so the order here
// must match it. The tax item comes last because it can be absent without shifting the others.
std::vector<std::string> kindChoices(bool firmPays) {
  std::vector<std::string> items{"Za dokument", "Dowolny przelew"};
  if (firmPays) items.push_back("Przelew podatkowy");
  return items;
}

Transfer rebuildOrder(const OrderRequest& r, const OrderForm& f) {
  TransferParts p = f.parts;
  // Only the free transfer carries a message of its own; the others build theirs.
  if (f.kind != OrderKind::Free) p.message.clear();
  // A tax transfer gets the flag whatever the form held, since its form has no check box for it;
  // the other kinds keep what the user set.
  p.split = f.kind == OrderKind::Tax || p.split;
  // ARRTOPRZ sees a tax form symbol for a tax transfer only. The next steps put the form's own
  // value back into the finished record, so a symbol that came in with another kind of order is
  // not lost.
  if (f.kind != OrderKind::Tax) p.taxForm.clear();
  Transfer t = ARRTOPRZ(p);
  t.taxForm = f.parts.taxForm;
  t.foreignAmount = r.record.foreignAmount;
  t.currency = r.record.currency;
  t.foreignCode = r.record.foreignCode;
  t.offeredVat = r.record.offeredVat;
  t.orderClass = f.kind == OrderKind::Tax ? kClassTax : kClassOrdinary;
  return t;
}

// ---------------------------------------------------------------------------
// The form.

namespace {

using FormPtr = std::shared_ptr<OrderForm>;
using console::GetPtr;

constexpr int kPrompt = 7;                        // "Nazwa: ", "Adres: ", "Konto: "
constexpr int kRightSide = kPrompt + kLineWidth + 1;  // where the payee's column begins
constexpr int kWordsWidth = 50;

// The alert box takes its fields as an array of evaluator values, so the pointer is cast to the
// common object base first.
Value fieldValue(const GetPtr& g) { return Value(std::static_pointer_cast<eval::Object>(g)); }

// A block over a text of the form, always as wide as its field.
eval::BlockPtr textVar(const FormPtr& f, std::string* s, int width) {
  // Serves as both getter and setter: called with a text it stores it without trailing blanks, and
  // either way it returns the line padded to the width. With width 14, "12345" is stored as 5
  // characters and shown as 14. Holding f keeps the form alive, and with it the line that s points
  // to.
  return eval::makeBlock([f, s, width](Args& a) {
    if (a.size() > 0 && a[0].isText()) *s = text::rtrim(a[0].text());
    return Value(padTo(*s, width));
  });
}

eval::BlockPtr moneyVar(const FormPtr& f, Money* m, int width) {
  // The same pattern for an amount: only a number is stored, by way of amountOf, and the value
  // returned has the field's width and two decimals. Holding f keeps m valid.
  return eval::makeBlock([f, m, width](Args& a) {
    if (a.size() > 0 && a[0].isNumber()) *m = amountOf(a[0].number());
    return Value(m->number(), width, 2);
  });
}

// The test runs at each call and not when the form is built, so a field opens or closes as soon as
// the check box changes.
eval::BlockPtr flagBlock(std::function<bool()> test) {
  return eval::makeBlock([test = std::move(test)](Args&) { return Value(test()); });
}

// A field that must not be left empty while it can be edited.
eval::BlockPtr required(std::function<bool()> editable) {
  return eval::makeBlock([editable = std::move(editable)](Args& a) {
    // A closed field passes unchecked; otherwise an empty field the user cannot enter would keep
    // the form from being confirmed.
    if (!editable()) return Value(true);
    auto g = a.size() > 0 ? a[0].as<console::Get>() : nullptr;
    return Value(!g || ui::NKONTRW(*g));
  });
}

// Makes the form's fields and collects them in the order of the calls, which is the order runForm
// gives them to the alert box. The look-up blocks capture this and the groups, so the Builder must
// live until the box has closed; in runForm it does, as a local of the same function.
class Builder {
 public:
  Builder(const OrderRequest& r, FormPtr f) : r_(r), f_(std::move(f)) {}

  GetPtr entry(int row, int col, eval::BlockPtr var, const std::string& name, const std::string& prompt,
               const std::string& picture = {}, eval::BlockPtr lookup = nullptr) {
    ui::BGetPtr g = ui::GETNEW(row, col, std::move(var), name, picture);
    // The look-up is optional: a null block is passed on for a field that has none.
    ui::GETCARGOPREPARE(g, {}, prompt, {}, nullptr, std::move(lookup));
    fields_.push_back(g);
    return g;
  }
  GetPtr label(int row, int col, std::function<std::string()> text, const std::string& prompt = {}) {
    ui::ButtonSpec b;
    // The caption is a block and not a fixed text, so each display asks for the text again; the
    // amount in words depends on this.
    b.caption = Value(eval::makeBlock([text = std::move(text)](Args&) { return Value(text()); }));
    b.kind = ui::BT_LABEL;
    b.row = row;
    b.col = col;
    ui::BGetPtr g = ui::BUTTONNEW(b);
    if (!prompt.empty()) ui::setExt(*g, ui::EXT_PROMPT, Value(prompt));
    fields_.push_back(g);
    return g;
  }
  GetPtr checkBox(int row, int col, const std::string& prompt, bool* flag) {
    ui::ButtonSpec b;
    FormPtr f = f_;
    b.caption = Value(eval::makeBlock([f, flag](Args&) { return Value(*flag ? "[X]" : "[ ]"); }));
    b.kind = ui::BT_CHECK;
    b.row = row;
    b.col = col;
    b.value = Value(*flag);
    // The flag in the form is what counts: the caption and the conditions of the other fields read
    // it. The new state is also copied into the button's own current value, so that the two agree.
    b.action = eval::makeBlock([f, flag](Args& a) {
      *flag = !*flag;
      if (a.size() > 0)
        if (auto g = a[0].as<console::Get>()) ui::setExt(*g, ui::EXT_CURRENT, Value(*flag));
      return Value(true);
    });
    ui::BGetPtr g = ui::BUTTONNEW(b);
    ui::setExt(*g, ui::EXT_PROMPT, Value(prompt));
    g->name = "MPP";
    fields_.push_back(g);
    return g;
  }
  void add(const GetPtr& g) { fields_.push_back(g); }

  // One side of the order: the name (and address) lines, the bank and the
  // account, the look-ups of the firm's side or of the contractor's.
  void side(int col, std::vector<std::string>& name, std::vector<std::string>& bank, bool firm, const char* tag) {
    // Both sides start in row 1, below the headings, and so line up: names in rows 1 to 4,
    // addresses in 5 and 6, bank and account in 7 to 10. Without the addresses the bank lines move
    // up to rows 5 to 8.
    int row = 1;
    std::vector<GetPtr> nameFields, bankFields;
    for (int i = 0; i < 4; ++i, ++row) {
      // Only the first name line of the contractor's side offers the list of contractors; one
      // choice there fills the whole side.
      eval::BlockPtr lookup = r_.lookups && !firm && i == 0 ? contractorLookup(name, bank) : nullptr;
      // A field with a prompt starts at the prompt's column, one without is moved right by
      // kPrompt, so the texts stand under each other. The names run from N1 to N4 after the side's
      // tag, for example PN1 for the payer.
      nameFields.push_back(entry(row, i == 0 ? col : col + kPrompt, textVar(f_, &name[std::size_t(i)], kLineWidth),
                                 std::string(tag) + "N" + std::to_string(i + 1), i == 0 ? "Nazwa: " : "", "@S30",
                                 lookup));
    }
    if (r_.addresses)
      for (int i = 4; i < 6; ++i, ++row)
        entry(row, i == 4 ? col : col + kPrompt, textVar(f_, &name[std::size_t(i)], kLineWidth),
              std::string(tag) + "A" + std::to_string(i - 3), i == 4 ? "Adres: " : "", "@S30");
    for (int i = 0; i < 4; ++i, ++row) {
      eval::BlockPtr lookup;
      // On the firm's side all four lines offer the firm's accounts; on the other side only the
      // two bank lines offer the account of the document's contractor.
      if (r_.lookups && firm) lookup = bankLookup(bank);
      else if (r_.lookups && i < 2) lookup = documentAccountLookup(bank);
      std::string prompt = i == 0 ? "Bank: " : i == 2 ? "Konto: " : "";
      // "Bank: " is one character shorter than the other prompts, so it starts one column later:
      // at col 0 the prompt stands in column 1 and the text still begins in column 7.
      int at = i == 0 ? col + kPrompt - 6 : i == 2 ? col : col + kPrompt;
      bankFields.push_back(entry(row, at, textVar(f_, &bank[std::size_t(i)], kLineWidth),
                                 std::string(tag) + (i < 2 ? "B" : "K") + std::to_string(i % 2 + 1), prompt, "@S30",
                                 lookup));
    }
    (firm ? bankGroup_ : otherBankGroup_) = bankFields;
    // Only the contractor look-up changes name lines, so only that side's name fields are kept for
    // redrawing.
    if (!firm) nameGroup_ = nameFields;
  }

  // The lowest row used so far, 0 when there are no fields. After both sides it is 10 with the
  // addresses and 8 without, and runForm goes on in the next row.
  int lastRow() const {
    int last = 0;
    for (const GetPtr& g : fields_) last = std::max(last, g->row);
    return last;
  }
  std::vector<GetPtr>& fields() { return fields_; }

 private:
  // A look-up changes lines that other fields show, so those are painted again; the field that has
  // the focus is left out.
  static void redraw(const std::vector<GetPtr>& group) {
    for (const GetPtr& g : group)
      if (!g->hasFocus()) g->display();
  }

  // "Wybierz rachunek bankowy: " over the firm's active accounts the user may
  // use; the bank name and the account number fill the lines.
  eval::BlockPtr bankLookup(std::vector<std::string>& bank) {
    // The block does not use f itself; the captured pointer keeps alive the form that bank refers
    // into. The other look-ups do the same.
    FormPtr f = f_;
    return eval::makeBlock([this, f, &bank](Args&) {
      std::optional<std::vector<BankAccount>> accounts = usableBankAccounts();
      if (!accounts || accounts->empty()) {
        ui::refuse();
        return Value(false);
      }
      std::vector<std::string> items;
      for (const BankAccount& a : *accounts)
        items.push_back(text::padRight(a.bank, 30) + " " + text::padRight(a.currency, 3) + " " + a.account);
      int chosen = ui::alertChoice("Wybierz rachunek bankowy: ", items);
      // Leaving the list changes no line. A choice counts from 1, hence the minus one below.
      if (chosen <= 0) return Value(false);
      const BankAccount& a = (*accounts)[std::size_t(chosen - 1)];
      // A long bank name or account number is spread over two lines. The elements are assigned one
      // by one and the vector is not replaced, because the fields point at these very strings.
      std::vector<std::string> name = LONG2SHORT(a.bank, kLineWidth, 2);
      std::vector<std::string> account = LONG2SHORT(a.account, kLineWidth, 2);
      bank[0] = name[0];
      bank[1] = name[1];
      bank[2] = account[0];
      bank[3] = account[1];
      redraw(bankGroup_);
      return Value(true);
    });
  }

  // "Wykaz kontrahentów": the contractor's names fill the name lines, his
  // account number the account lines.
  eval::BlockPtr contractorLookup(std::vector<std::string>& name, std::vector<std::string>& bank) {
    FormPtr f = f_;
    return eval::makeBlock([this, f, &name, &bank](Args&) {
      std::optional<Contractor> c = chooseContractor();
      if (!c) return Value(false);
      // The non-empty names are joined with single blanks and split again to the field width: "A",
      // "" and "B" become "A B", with no gap for the missing part.
      std::string all;
      for (const std::string& n : c->names)
        if (!n.empty()) all += (all.empty() ? "" : " ") + n;
      std::vector<std::string> lines = LONG2SHORT(all, kLineWidth, 4);
      std::copy(lines.begin(), lines.end(), name.begin());
      // A contractor without an account number leaves the account lines as they are, so a number
      // already typed stays.
      if (!c->account.empty()) {
        std::vector<std::string> account = LONG2SHORT(c->account, kLineWidth, 2);
        bank[2] = account[0];
        bank[3] = account[1];
      }
      redraw(nameGroup_);
      redraw(otherBankGroup_);
      return Value(true);
    });
  }

  // The bank account of the contractor of the current cash or bank document.
  eval::BlockPtr documentAccountLookup(std::vector<std::string>& bank) {
    FormPtr f = f_;
    return eval::makeBlock([this, f, &bank](Args&) {
      xbase::Area* doc = xbase::workspace().find("DOBR");
      // The look-up needs a document table in use that has a KLIENT field (position 0 means no
      // such field); otherwise it refuses and changes nothing.
      if (!doc || !doc->used() || doc->fieldPos("KLIENT") == 0) {
        ui::refuse();
        return Value(false);
      }
      const std::string chosen = DISPNRRACH(doc->get("KLIENT").text());
      if (chosen.empty()) return Value(false);
      std::vector<std::string> account = LONG2SHORT(chosen, kLineWidth, 2);
      bank[2] = account[0];
      bank[3] = account[1];
      redraw(otherBankGroup_);
      return Value(true);
    });
  }

  // Kept by reference: the request must outlive the Builder.
  const OrderRequest& r_;
  FormPtr f_;
  std::vector<GetPtr> fields_;
  // Filled by side() after the look-up blocks are made. The blocks read them through this when
  // they run, so they find the complete groups.
  std::vector<GetPtr> bankGroup_, otherBankGroup_, nameGroup_;
};

// "Treść przelewu": the eight title lines, with the stamp's place beside lines 4 to 7.
void editTitle(const FormPtr& f) {
  // Edits a copy, so that leaving the box drops the changes; the blocks share the copy and keep it
  // alive.
  auto lines = std::make_shared<std::vector<std::string>>(f->parts.title);
  std::vector<Value> gets;
  for (int i = 0; i < kTitleLines; ++i) {
    eval::BlockPtr var = eval::makeBlock([lines, i](Args& a) {
      std::string& s = (*lines)[std::size_t(i)];
      if (a.size() > 0 && a[0].isText()) s = text::rtrim(a[0].text());
      return Value(padTo(s, kTitleWidth));
    });
    ui::BGetPtr g = ui::GETNEW(i, 0, var, "TYTUL" + std::to_string(i + 1), "@S62");
    ui::GETCARGOPREPARE(g);
    gets.push_back(fieldValue(g));
  }
  const std::string box[] = {"┌──────────┐"_cp, "│miejsce na│"_cp, "│ stempel  │"_cp, "└──────────┘"_cp};
  for (int i = 0; i < 4; ++i) {
    ui::ButtonSpec b;
    // The text is captured by value, so the label does not depend on the local array.
    b.caption = Value(eval::makeBlock([s = box[i]](Args&) { return Value(s); }));
    b.kind = ui::BT_LABEL;
    b.row = 3 + i;
    b.col = kTitleWidth + 1;
    gets.push_back(fieldValue(ui::BUTTONNEW(b)));
  }
  ui::AlertRequest q;
  q.text = "Treść przelewu"_cp;
  q.options = Value::array(std::move(gets));
  // Only the result 1 takes the copy over into the form.
  if (ui::alertBox(q) == 1) f->parts.title = *lines;
}

// Builds the fields for the form's kind and shows them; true only when the box returns 1. The
// edits go straight into f, so after a cancel it may hold half-made changes, which editOrder
// drops.
bool runForm(const OrderRequest& r, const FormPtr& f) {
  Builder b(r, f);
  OrderForm& F = *f;
  b.label(0, kPrompt, [] { return "W ciężar rachunku"_cp; });
  b.label(0, kRightSide + kPrompt, [] { return "Na dobro rachunku"_cp; });
  // The two calls get opposite flags, so exactly one side has the firm's accounts to choose from
  // and the other the contractors.
  b.side(0, F.parts.payer, F.parts.payerBank, r.firmPays, "P");
  b.side(kRightSide, F.parts.payee, F.parts.payeeBank, !r.firmPays, "O");
  int row = b.lastRow() + 1;
  b.entry(row, 0, eval::makeBlock([f](Args& a) {
            // A value that is no date is ignored and the date in the form stays.
            if (a.size() > 0 && a[0].isDate()) f->parts.date = a[0].date();
            return Value(f->parts.date);
          }),
          "DATA", "Data: ");
  GetPtr amount = b.entry(row, 17, moneyVar(f, &F.parts.amount, 17), "KWOTA", "Kwota złotych: "_cp, r.picture);
  ++row;
  if (r.words) {
    auto line = [f](int i) {
      // Each label works out the words anew from the current amount and takes its own line of the
      // two. An amount of zero or below shows none, and the padding wipes what longer words left
      // on the screen.
      return [f, i] {
        std::string words = f->parts.amount.grosze() > 0 ? SLOWNIE(f->parts.amount) : std::string();
        return padTo(LONG2SHORT(words, kWordsWidth, 2)[std::size_t(i)], kWordsWidth);
      };
    };
    std::vector<GetPtr> shown{b.label(row, 0, line(0), "Słownie: "_cp), b.label(row + 1, 9, line(1))};
    // The words follow every change of the amount.
    ui::setExt(*amount, ui::EXT_BVALIDKEY, Value(eval::makeBlock([shown](Args&) {
                 for (const GetPtr& g : shown) g->display();
                 return Value(true);
               })));
    row += 2;
  }
  const Transfer& t = r.record;
  // The foreign amount is shown for information and cannot be edited, so its text is made once. It
  // needs both an amount and a currency, and is left out when the kinds of order are offered.
  if (!r.specialTypes && !t.foreignAmount.zero() && !text::trim(t.currency).empty()) {
    std::string foreign = text::trim(TRANSFDEC(t.foreignAmount, r.picture, false)) + " " + text::trim(t.currency);
    b.label(row++, 0, [foreign] { return foreign; }, "W walucie: ");
  }
  switch (F.kind) {
    case OrderKind::Document: {
      b.checkBox(row, 0, "Podzielona płatność: "_cp, &F.parts.split);
      GetPtr invoice = b.entry(row, 26, textVar(f, &F.parts.invoice, 35), "FAKTURA", "Nr faktury: ", "@S35");
      // The number can be entered only with the split payment on and no number in the incoming
      // record. The same condition opens the field and makes it required, so the two cannot
      // disagree.
      auto canInvoice = [f] { return f->parts.split && !f->invoiceGiven; };
      invoice->preBlock = flagBlock(canInvoice);
      invoice->postBlock = required(canInvoice);
      ++row;
      GetPtr vat = b.entry(row, 0, moneyVar(f, &F.parts.vat, 13), "VAT", "Kwota VAT: ", "9999999999.99");
      GetPtr nip = b.entry(row, 26, textVar(f, &F.parts.nip, 14), "NIP", "NIP: ", "@S14");
      // Unlike the invoice number, these two depend on the check box alone, even when the record
      // brought its own values.
      auto split = [f] { return f->parts.split; };
      for (const GetPtr& g : {vat, nip}) {
        g->preBlock = flagBlock(split);
        g->postBlock = required(split);
      }
      ++row;
      break;
    }
    case OrderKind::Tax: {
      // A tax transfer has no check box, so its three fields are open and required throughout.
      auto always = [] { return true; };
      GetPtr id = b.entry(row, 0, textVar(f, &F.parts.taxPayer, 14), "TI", "Identyfikator: ", "@S14");
      GetPtr period = b.entry(row, 31, textVar(f, &F.parts.taxPeriod, 7), "OKR", "Okres: ", "@S7");
      GetPtr form = b.entry(row, 47, textVar(f, &F.parts.taxForm, 6), "SFP", "Symbol płatności: "_cp, "@S6");
      for (const GetPtr& g : {id, period, form}) g->postBlock = required(always);
      ++row;
      break;
    }
    case OrderKind::Free: {
      b.checkBox(row++, 0, "Podzielona płatność: "_cp, &F.parts.split);
      GetPtr message = b.entry(row++, 0, textVar(f, &F.parts.message, 60), "KOMUNIKAT", "Treść komunikatu bankowego: "_cp,
                               "@S45");
      auto split = [f] { return f->parts.split; };
      // The bank message can be entered, and must be, only while the split payment is on.
      message->preBlock = flagBlock(split);
      message->postBlock = required(split);
      break;
    }
  }
  ui::ButtonSpec title;
  title.caption = Value("Treść przelewu"_cp);
  // The title has its own box; what is confirmed there reaches the form at once, but the caller
  // only if this form is confirmed too.
  title.action = eval::makeBlock([f](Args&) {
    editTitle(f);
    return Value(true);
  });
  title.row = row;
  title.col = 0;
  b.add(ui::BUTTONNEW(title));
  b.add(ui::BUTTONOK(nullptr, {}, row, 18));
  b.add(ui::BUTTONCANCEL(nullptr, {}, row, 24));
  std::vector<Value> gets;
  for (const GetPtr& g : b.fields()) gets.push_back(fieldValue(g));
  ui::AlertRequest q;
  q.options = Value::array(std::move(gets));
  return ui::alertBox(q) == 1;
}

}  // namespace

OrderResult editOrder(const OrderRequest& r) {
  OrderResult out;
  // Shared, because the blocks of the fields hold the form as well.
  auto f = std::make_shared<OrderForm>(startForm(r));
  if (r.specialTypes) {
    // An order that came with an invoice number is for a document, so no question is asked.
    // Without specialTypes the kind keeps its default, Document.
    if (f->invoiceGiven) {
      f->kind = OrderKind::Document;
    } else {
      int chosen = ui::alertChoice("Wybierz typ przelewu:", kindChoices(r.firmPays));
      if (chosen <= 0) return out;
      f->kind = chosen == 1 ? OrderKind::Document : chosen == 2 ? OrderKind::Free : OrderKind::Tax;
    }
  }
  bool edit = true;
  if (r.askFirst) {
    int answer = ui::alert("Czy chcesz zmienić zawartość przelewu?"_cp, {"Tak", "Nie"});
    if (answer == 0) return out;
    // "Tak" is 1 and opens the form. "Nie" skips it, yet the record is still rebuilt below from
    // the starting values; 0 ends the dialog unconfirmed.
    edit = answer == 1;
  }
  if (edit && !runForm(r, f)) return out;
  out.confirmed = true;
  out.form = *f;
  out.record = rebuildOrder(r, *f);
  return out;
}

// ---------------------------------------------------------------------------
// PPMODIFY through the evaluator.

namespace {

// The caller's array gets the form's lines; a line that differs only in
// trailing blanks keeps the caller's text.
void writeLines(const Value& target, const std::vector<std::string>& lines) {
  if (!target.isArray()) return;
  std::vector<Value>& items = target.array()->items;
  // The array is changed in place. It grows with empty texts when it is shorter than the lines and
  // is never cut: with 4 lines and 6 items the last two stay untouched.
  if (items.size() < lines.size()) items.resize(lines.size(), Value(""));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    bool same = items[i].isText() && text::rtrim(items[i].text()) == text::rtrim(lines[i]);
    if (!same) items[i] = Value(text::rtrim(lines[i]));
  }
}

// Positions count from 0. An argument of another type than expected takes a default where one is
// tested for: true for firmPays, addresses and words, an empty picture.
Value ppmodifyFn(Args& a) {
  ZUX_PROCEDURE("PPMODIFY");
  OrderRequest r;
  r.firmPays = a[0].isLogical() ? a[0].logical() : true;
  r.lines = OrderLines::fromArrays(a[1], a[2], a[3], a[4], a[6]);
  r.amount = amountOf(a[5].number());
  r.date = a[7].date();
  r.lookups = a[8].logical();
  r.askFirst = a[9].logical();
  r.addresses = a[10].isLogical() ? a[10].logical() : true;
  r.words = a[11].isLogical() ? a[11].logical() : true;
  r.picture = a[12].isText() ? a[12].text() : std::string();
  r.record = Transfer::fromArray(a[13]);
  r.specialTypes = a[14].logical();
  // Without a message argument the one in the record is used.
  r.message = a[15].isText() ? a[15].text() : r.record.bankMessage;
  OrderResult result = editOrder(r);
  // Nothing has been written to the arguments up to here, so a cancel leaves them all as they
  // came.
  if (!result.confirmed) return Value(false);
  const OrderForm& f = result.form;
  writeLines(a[1], f.parts.payer);
  writeLines(a[2], f.parts.payerBank);
  writeLines(a[3], f.parts.payee);
  writeLines(a[4], f.parts.payeeBank);
  writeLines(a[6], f.parts.title);
  a.set(5, Value(f.parts.amount.number(), 17, 2));
  a.set(7, Value(f.parts.date));
  Value record = result.record.toArray();
  if (a[13].isArray()) {
    // The caller's own array gets the new items, so other variables holding the same array see the
    // new record too; a caller that passed no array gets a new one.
    a[13].array()->items = record.array()->items;
    record = a[13];
  }
  a.set(13, record);
  // Only the free transfer's form edits the message, so for the other kinds the argument is left
  // alone.
  if (f.kind == OrderKind::Free) a.set(15, Value(f.parts.message));
  return Value(true);
}

constexpr eval::FnRow kDialogFunctions[] = {
    {"PPMODIFY", ppmodifyFn},
};

}  // namespace

void registerDialogFunctions() { eval::registerFunctions(kDialogFunctions); }

}  // namespace zux::payments
