/*
 * Runs the window in which an account code is typed piece by piece with the dictionary description
 * beside each piece, together with the pick lists, the add form and the functions that evaluated
 * blocks can call. WPISZ_KON calls WPISZ_SYNT, which repeats XWPISZ_KON; that builds an
 * AccountWindow, whose fields write into shared slots that compose() joins into one code. Much
 * depends on state outside the arguments: the alias of the current work area decides how a code is
 * filled and delivered, the active field receives it, and the last key tells a confirmed window
 * from one that was left.
 */
#include "accounts/window.hpp"

#include <algorithm>
#include <memory>

#include "accounts/checks.hpp"
#include "accounts/places.hpp"
#include "accounts/searches.hpp"
#include "accounts/settings.hpp"
#include "accounts/structure.hpp"
#include "data/account_code.hpp"
#include "data/frontend.hpp"
#include "fintools/forms.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "ui/browse.hpp"
#include "ui/form.hpp"
#include "ui/support.hpp"

namespace zux::accounts {

using namespace zux::literals;
using eval::Value;
using text::padRight;
using text::rtrim;
using text::trim;

namespace {

// Where the window was called from: the package lines and the cost table complete
// codes with blanks and take the code into their active field.
enum class Caller { Other, PackageLines, Cost, JournalEntry };

// Reads the alias of the current work area on each call, so the answer changes when another table
// is selected. With no table in use there it is Other.
Caller caller() {
  auto& ws = xbase::workspace();
  if (!ws.used(ws.current())) return Caller::Other;
  const std::string alias = eval::upper(ws.area().alias());
  if (alias == "PACZKA") return Caller::PackageLines;
  if (alias == "KOSZTY") return Caller::Cost;
  if (alias == "DZIENNIK") return Caller::JournalEntry;
  return Caller::Other;
}

// What the calling field takes from the window: in the package lines and the
// cost table the code as far as its structure goes, completed with blanks (their
// own checks complete it with "0"); elsewhere the code as composed.
std::string forCallingField(Caller c, const std::string& account, int length) {
  // With length 7, "20101050000" becomes "2010105" followed by blanks up to DL_K. The length is
  // clamped, so a negative one gives only blanks and one beyond the code takes the whole code.
  if (c != Caller::PackageLines && c != Caller::Cost) return account;
  return padRight(account.substr(0, std::size_t(std::clamp(length, 0, int(account.size())))), settings::DL_K());
}

// The first MEMSYNT characters, filled with "0" on the right: with MEMSYNT 3, "20105" gives "201"
// and "20" gives "200".
std::string syntheticOf(const std::string& account) {
  const std::size_t n = std::size_t(std::max(settings::MEMSYNT(), 0));
  return padRight(account.substr(0, std::min(n, account.size())), int(n), '0');
}

// The chart name of an account; nothing when it is not in the chart.
std::string chartName(const std::string& account) {
  // Without the chart table the name is empty, the same answer as for an unknown account.
  xbase::Area* chart = chartTable();
  if (!chart) return {};
  PlaceGuard guard;
  guard.keep(*chart).setOrder(1);
  const std::string code = completedCode(account);
  // The found record's code is compared as a whole, since a seek can stop on a key that only
  // begins with the one asked for.
  if (!chart->seek(Value(code)) || trim(fieldText(*chart, "KONTO")) != trim(code)) return {};
  return rtrim(fieldText(*chart, "NAZWA"));
}

// A field's variable block over a value held by the window.
eval::BlockPtr variable(std::shared_ptr<Value> v) {
  // Called with an argument the block stores it first; either way it returns the slot's value. The
  // block owns a share of the slot, so the field and the window keep seeing the same value.
  return eval::makeBlock([v = std::move(v)](eval::Args& a) {
    if (a.size() > 0) *v = a[0];
    return *v;
  });
}

// One running window: its layout, the typed codes and their descriptions.
class AccountWindow {
 public:
  // Prepares everything that depends on the synthetic account before anything is drawn. The code
  // is first cut or filled with "0" to `length`, so that the layout rows can be sliced out of it.
  AccountWindow(const std::string& account, int length, int mode, bool editable)
      : length_(length), mode_(mode), editable_(editable) {
    synthetic_ = syntheticOf(account);
    account_ = padRight(account.substr(0, std::min(account.size(), std::size_t(length))), length, '0');
    layout_ = ROB_SA(account_, length);
    segments_ = segmentsOf(synthetic_);
    for (const LayoutRow& r : layout_) {
      Entry e;
      e.row = r;
      // A row belongs to the segment that starts at the same position; if several do, the last one
      // counts. A row without a match keeps an empty Segment, whose `attached` is false, and so
      // gets no dictionary.
      for (const Segment& s : segments_)
        if (s.start == r.start) e.segment = s;
      e.code = std::make_shared<Value>(Value(piece(r)));
      if (e.segment.attached) e.description = codeDescription(e.segment.ident, segmentCode(e.code->text()));
      entries_.push_back(std::move(e));
    }
    planName_ = planName(synthetic_);
    syntheticSlot_ = std::make_shared<Value>(Value(synthetic_));
    // Taken here because the window's own fields become the active ones once its read starts;
    // PRZESKOK later writes the code into this one.
    callerField_ = ui::GETACTIVE();
  }

  // Draws the window, reads the fields and puts the screen back. True means confirmed, or in a
  // view-only window left with a key other than Esc and PgUp; `name` is changed only by a
  // confirmed edit.
  bool run(int col, int rowOffset, const std::string& picture, std::string& name) {
    const int n = int(entries_.size());
    width_ = 59;
    // The window grows with the longest description: 50 characters give a width of 69, since 18
    // columns come before the description and one is the border. It stays between 59 and 78.
    for (const Entry& e : entries_)
      if (e.description) width_ = std::min(78, std::max(width_, int(trim(*e.description).size()) + 19));
    top_ = 8 + rowOffset;
    // Keeps the right border on the screen: at width 69 the left edge can be column 10 at most.
    left_ = std::clamp(col, 0, 79 - width_);
    // With three rows and no offset the top is 8 and the bottom 16: headings on 9, the synthetic
    // account on 10, the pieces on 11 to 13, the whole code and the name on 15.
    bottom_ = top_ + n + 5;
    const std::string saved = console::saveScreen(0, 0, 23, 79);
    // The segment line goes on the screen's last line; it is put back too.
    const std::string savedLast = console::saveScreen(console::maxRow(), 0, console::maxRow(), 79);
    console::boxDouble(top_, left_, bottom_, left_ + width_, ui::C_S());
    console::scroll(top_ + 1, left_ + 1, bottom_ - 1, left_ + width_ - 1);
    ui::put(top_ + 1, left_ + 1, "KONTO            NAZWA                                     ", ui::C_S());
    ui::put(top_ + 2, descCol(), cut(planName_), ui::C_S());
    for (int i = 0; i < n; ++i) showDescription(i);
    showAccount();
    picture_ = picture;

    std::vector<console::GetPtr> gets;
    const std::string syntheticPicture(synthetic_.size(), '9');
    auto sg = ui::GETNEW(top_ + 2, left_ + 1, variable(syntheticSlot_),
                         "cSynt", syntheticPicture);
    // The blocks capture `this` and run inside READMODAL, so the window object must outlive the
    // read.
    sg->postBlock = eval::makeBlock([this](eval::Args&) { return Value(syntheticValid()); });
    ui::GETCARGOPREPARE(sg, {}, {}, {}, nullptr, eval::makeBlock([this](eval::Args& a) {
                          return Value(syntheticList(a[0].as<console::Get>()));
                        }));
    // In a view-only window the fields are still built but never enter the read, so none of them
    // can be edited.
    if (editable_) gets.push_back(sg);
    for (int i = 0; i < n; ++i) {
      const LayoutRow& r = entries_[std::size_t(i)].row;
      // With several rows each field takes plain digits of its row's length. A single row holds
      // the whole tail, so its picture also shows the separators of the structure.
      std::string pic = n > 1 ? std::string(std::size_t(std::max(r.length, 1)), '9') : singleTailPicture();
      // Each field stands in the column its piece has in the code: a piece starting at position 4
      // is drawn at left_ + 4, directly to the right of a three-character synthetic account.
      auto g = ui::GETNEW(top_ + 3 + i, left_ + 1 + r.start - 1, variable(entries_[std::size_t(i)].code),
                          "cSub" + std::to_string(i + 1), pic);
      // The row number is captured by value, because the loop variable is gone by the time the
      // block runs.
      g->postBlock = eval::makeBlock([this, i](eval::Args& a) { return Value(SP_SUBK(i, a[0].as<console::Get>())); });
      g->preBlock = eval::makeBlock([this, i](eval::Args&) { return Value(SKOK2(i)); });
      ui::GETCARGOPREPARE(g, {}, {}, {}, nullptr, eval::makeBlock([this, i](eval::Args& a) {
                            return Value(WEZ_SPIS(i, a[0].as<console::Get>()));
                          }));
      if (editable_) gets.push_back(g);
    }
    auto nameSlot = std::make_shared<Value>(Value(padRight(name, settings::DL_N())));
    // The cost table gets no name field; showAccount() draws the chart name in its place.
    if (editable_ && caller() != Caller::Cost) {
      // The plan's name for the synthetic account is proposed only when the first piece has no
      // description and no name was passed in.
      if (!(entries_.front().description) && !planName_.empty() && trim(name).empty())
        *nameSlot = Value(padRight(planName_, settings::DL_N()));
      auto ng = ui::GETNEW(bottom_ - 1, descCol(), variable(nameSlot),
                           "cNazwa", "@S" + std::to_string(std::max(1, left_ + width_ - descCol())));
      // The entry condition fills the name just before the field would be entered, when all pieces
      // are known. It also delivers the code for the package lines and the journal, where the
      // field itself is not entered.
      ng->preBlock = eval::makeBlock([this, nameSlot](eval::Args&) { return Value(PRZESKOK(*nameSlot)); });
      gets.push_back(ng);
    }
    bool confirmed = false;
    if (editable_) {
      ui::READMODAL(gets);
      // The key must be read before anything else waits for input, since the outcome rests on it
      // alone.
      const int k = console::lastKey();
      confirmed = k != console::K_ESC && k != console::K_PGUP;
      if (confirmed) {
        // Composed again from the slots, so the result does not depend on which piece was
        // displayed last.
        account_ = compose();
        name = nameSlot->text();
      }
    } else {
      console::inkeyWait(0);
    }
    console::restScreen(0, 0, 23, 79, saved);
    console::restScreen(console::maxRow(), 0, console::maxRow(), 79, savedLast);
    return confirmed || (!editable_ && console::lastKey() != console::K_ESC && console::lastKey() != console::K_PGUP);
  }

  const std::string& account() const { return account_; }
  bool syntheticChanged() const { return syntheticChanged_; }

 private:
  // One row of the window. The code sits in a shared slot because the field's variable block
  // writes to it; `description` is empty when no dictionary is attached or when the code was not
  // found in it.
  struct Entry {
    LayoutRow row;
    Segment segment;
    std::shared_ptr<Value> code;
    std::optional<std::string> description;
  };

  // The row's part of account_, with the 1-based start turned into an offset. Missing characters
  // become "0": start 6 and length 2 on "201015" give "50".
  std::string piece(const LayoutRow& r) const {
    const std::size_t from = std::size_t(std::max(r.start - 1, 0));
    std::string p = from < account_.size() ? account_.substr(from, std::size_t(std::max(r.length, 0))) : "";
    return padRight(p, std::max(r.length, 0), '0');
  }
  // The whole code is shown padded to 17 characters from left_ + 1, so descriptions begin right
  // after it.
  int descCol() const { return left_ + 18; }
  // Cuts or fills to the room before the right border, 41 characters at width 59. The filling
  // wipes what a longer earlier text left behind.
  std::string cut(const std::string& s) const { return padRight(s.substr(0, std::size_t(std::max(0, left_ + width_ - descCol()))), std::max(0, left_ + width_ - descCol())); }
  // The picture of the single free tail: the structure after the synthetic part.
  std::string singleTailPicture() const {
    // For "###-##-##", a three-character synthetic account and a tail at 4 of length 4, the digits
    // 4 to 7 are taken and the result is "@R 99-99". The first "-" is dropped because it comes
    // before any digit of the tail.
    const LayoutRow& r = entries_.front().row;
    std::string structure = ROB_STRUKT(synthetic_);
    std::string pic;
    int digits = 0;
    for (char c : structure) {
      if (c == '#') {
        ++digits;
        if (digits > int(synthetic_.size()) && digits < r.start + r.length) pic += '9';
      } else if (digits > int(synthetic_.size()) && !pic.empty()) {
        pic += c;
      }
    }
    // A structure with no digits after the synthetic part still needs an editable field, so the
    // row's length in "9" is used, at least one.
    if (pic.empty()) return std::string(std::size_t(std::max(r.length, 1)), '9');
    while (!pic.empty() && pic.back() != '9') pic.pop_back();
    // With "@R" the separators are only displayed and do not enter the stored value. Those left at
    // the end were removed above, as no digit follows them.
    return "@R " + pic;
  }

  std::string compose() const {
    // Starts from the typed synthetic account, not from synthetic_, which keeps the one the window
    // was built for.
    std::string out = syntheticSlot_->text();
    for (const Entry& e : entries_) {
      std::string code = segmentCode(e.code->text());
      const std::size_t from = std::size_t(std::max(e.row.start - 1, 0));
      // Keeps every piece at its own position even when the one before it is short: "201" with "1"
      // at 4 and "5" at 6 becomes "2011", then "20110", then "201105". The rows must therefore
      // come in start order.
      if (out.size() < from) out = padRight(out, int(from), '0');
      out = out.substr(0, from) + code;
    }
    return data::AccountCode::stored(out).ledger();
  }

  void showDescription(int i) {
    const Entry& e = entries_[std::size_t(i)];
    // Three cases: a description found; a dictionary attached but the code unknown, which shows
    // blanks; and no dictionary, which shows a fixed notice.
    std::string text = e.description ? *e.description
                       : e.segment.attached ? std::string()
                                            : "Słownik niepodłączony."_cp;
    ui::put(top_ + 3 + i, descCol(), cut(text), ui::C_S());
  }
  void showAccount() {
    // Besides drawing, this refreshes account_ from the slots, so it has to follow each change of
    // a piece. Here the code is cut to the window's length.
    account_ = compose().substr(0, std::size_t(length_));
    ui::put(bottom_ - 1, left_ + 1, padRight(data::AccountCode::stored(account_).shown(), 17), ui::C_S());
    // Drawn only when there is no name field, which would otherwise stand in the same place.
    if (!editable_ || caller() == Caller::Cost) ui::put(bottom_ - 1, descCol(), cut(chartName(account_)), ui::C_S());
  }

  bool syntheticValid() {
    if (syntheticSlot_->text() != synthetic_) {
      // Another synthetic account: the window is built again for it.
      syntheticChanged_ = true;
      // run() looks at the last key after the read; PgUp there keeps the window from counting as
      // confirmed.
      console::setLastKey(console::K_PGUP);
      ui::READEXIT(true);
      ui::READKILL();
    }
    return true;
  }
  bool syntheticList(const std::shared_ptr<console::Get>& g) {
    // The package lines get no list of synthetic accounts here.
    if (!g || caller() == Caller::PackageLines) return false;
    std::string chosen = SZUKKSYNT(nullptr);
    if (chosen.empty()) return false;
    // The choice is fitted to the width of the synthetic account, and varPut writes it through the
    // field's block into syntheticSlot_.
    g->varPut(Value(padRight(chosen.substr(0, std::min(chosen.size(), synthetic_.size())), int(synthetic_.size()), '0')));
    g->reset();
    g->display();
    // Makes the read go on as if Enter had been pressed in the field.
    g->exitState = console::GE_ENTER;
    return true;
  }


  // The segment's validation.
  bool SP_SUBK(int i, const std::shared_ptr<console::Get>& g) {
    Entry& e = entries_[std::size_t(i)];
    // Without a field the piece is taken from its slot, so the check can also run on the stored
    // value.
    std::string code = segmentCode(g ? g->buffer() : e.code->text());
    // The buffer is used when there are several rows or a dictionary. The single free tail is read
    // from its variable instead, because its buffer can contain the "-" of the "@R" picture, which
    // do not belong to the code.
    if (layout_.size() > 1 || e.segment.attached) code = code.substr(0, std::size_t(std::max(e.row.length, 0)));
    else code = segmentCode(g ? std::string(console::transform(g->varGet(), "")) : code);
    const bool dictionaries = std::any_of(entries_.begin(), entries_.end(), [](const Entry& x) { return x.segment.attached; });
    if (dictionaries && e.segment.attached) {
      // An unknown code opens a question; a known one passes straight to the update below.
      std::optional<std::string> d = codeDescription(e.segment.ident, code);
      if (!d) {
        std::vector<std::string> buttons = {"Dopisać subkonto do słownika"_cp, "Wybrać subkonto z listy"_cp};
        std::string text = "UWAGA. Brak subkonta w słowniku "_cp + trim(e.segment.ident) + " !";
        // Where the code must exist in the dictionary there is no third button, so answer 3, which
        // keeps the unknown code, cannot be given.
        if (e.segment.check) text += ";Wymagane jest subkonto ze słownika !"_cp;
        else buttons.push_back("Rezygnacja");
        const int answer = data::alert(text, buttons);
        if (answer == 1) {
          std::string added = DOP_SUB(e.segment.ident, code, e.row.length);
          // An abandoned form or a failed append returns an empty code; the validation then fails
          // and the piece stays as it was.
          if (added.empty()) return false;
          code = added.substr(0, std::size_t(e.row.length));
        } else if (answer == 2) {
          std::string picked = WYB_SUBKONTO(e.segment.ident, e.row.length);
          if (picked.empty()) return false;
          code = picked;
        } else if (answer != 3) {
          // Closing the question without choosing a button also refuses the code.
          return false;
        }
        // The code may have been replaced by the added or picked one, so its description is looked
        // up again. After answer 3 it stays empty.
        d = codeDescription(e.segment.ident, code);
      }
      e.description = d;
    }
    *e.code = Value(code);
    // The slot was written behind the field's back; reset() makes the buffer follow it before it
    // is drawn.
    if (g) {
      g->reset();
      g->display();
    }
    showDescription(i);
    showAccount();
    return true;
  }

  // The segment's entry condition: every segment shown on the bottom line, the
  // focused one marked.
  bool SKOK2(int i) {
    const int row = console::maxRow();
    console::scroll(row, 0, row, 79);
    int col = 1;
    for (std::size_t j = 0; j < entries_.size(); ++j) {
      const std::string code = segmentCode(entries_[j].code->text());
      ui::put(row, col, code, int(j) == i ? ui::C_I() : ui::C_S());
      // One blank separates the pieces: "01" and "0005" start in columns 1 and 4.
      col += int(code.size()) + 1;
    }
    return true;
  }

  // The segment's list key.
  bool WEZ_SPIS(int i, const std::shared_ptr<console::Get>& g) {
    if (!g) return false;
    Entry& e = entries_[std::size_t(i)];
    std::string chosen;
    // A dictionary offers its own entries. A single tail without one offers the tails already in
    // the chart under this synthetic account; several rows without a dictionary have no list.
    if (e.segment.attached) chosen = WYB_SUBKONTO(e.segment.ident, e.row.length);
    else if (entries_.size() == 1) chosen = PBEZ_SLOW(synthetic_);
    if (chosen.empty()) return false;
    g->varPut(Value(chosen.substr(0, std::size_t(std::max(e.row.length, 0)))));
    g->reset();
    // Works from the slot, so it must come after varPut, which stored the chosen code there.
    if (e.segment.attached) e.description = codeDescription(e.segment.ident, segmentCode(e.code->text()));
    showDescription(i);
    showAccount();
    g->display();
    g->exitState = console::GE_ENTER;
    return true;
  }

  // The name field's entry condition.
  bool PRZESKOK(Value& name) {
    // In mode 1 the name is built from the dictionaries if any are attached, otherwise the name
    // already in the slot stays. In other modes the plan's name for the synthetic account replaces
    // it.
    const bool dictionaries = std::any_of(entries_.begin(), entries_.end(), [](const Entry& x) { return x.segment.attached; });
    account_ = compose();
    if (mode_ == 1 && dictionaries) name = Value(DOD_NAZWA(account_, true));
    else if (mode_ != 1) name = Value(padRight(planName_, settings::DL_N()));
    const Caller c = caller();
    if (c == Caller::PackageLines || c == Caller::JournalEntry) {
      // The code goes straight into the calling field (completed with blanks in
      // the package lines) and is checked against the chart there.
      if (callerField_) {
        // The field remembered by the constructor is used, because the active one now belongs to
        // this window.
        callerField_->varPut(Value(forCallingField(c, account_, length_)));
        callerField_->reset();
        callerField_->display();
      }
      // The account is checked after the code is in the calling field; the outcome of the check
      // does not change what this block returns.
      SPR_KSO(account_, name.text(), accountNameQuestion());
      // Refusing entry skips the name field, because the question passed to SPR_KSO asks for a
      // name itself.
      return false;
    }
    return console::lastKey() != console::K_ESC;
  }

  int length_;
  // 1 lets the dictionaries supply the name; other values take it from the plan.
  int mode_;
  bool editable_;
  // The synthetic account the layout, the pictures and the dictionaries were chosen for. Comparing
  // it with syntheticSlot_ shows whether another one was typed.
  std::string synthetic_;
  std::string account_;
  std::string planName_;
  std::string picture_;
  std::vector<LayoutRow> layout_;
  std::vector<Segment> segments_;
  // One entry per layout row, in the same order. The field blocks address entries by index, so the
  // vector must not change once the fields exist.
  std::vector<Entry> entries_;
  std::shared_ptr<Value> syntheticSlot_;
  console::GetPtr callerField_;  // the account field the window was called from
  bool syntheticChanged_ = false;
  int top_ = 8, left_ = 0, bottom_ = 14, width_ = 59;
};

// The dictionary tables the window needs; false (the open service has said why)
// when one cannot be opened.
bool dictionaryTablesOpen() { return segmentTable() && dictionaryDefs() && dictionaryTable(); }

}  // namespace

// Runs the window once for a given code and length, without repeating it; WPISZ_SYNT adds the
// loop. Both strings are passed in and handed back.
bool XWPISZ_KON(int col, int rowOffset, const std::string& picture, bool editable, int length, int mode,
                std::string& account, std::string& name) {
  if (!dictionaryTablesOpen()) return false;
  AccountWindow w(account, length, mode, editable);
  const bool ok = w.run(col, rowOffset, picture, name);
  // An empty composed code never replaces the caller's account.
  if (ok || w.syntheticChanged()) account = w.account().empty() ? account : w.account();
  return ok;
}

// Repeats the window until a code is accepted or the window is left. Confirmed codes go through
// the request's test, a refused one opens the window again with that code, PgUp starts another
// round, and any other way out returns false.
bool WPISZ_SYNT(std::string& account, std::string& name, const WindowRequest& request) {
  const Caller c = caller();
  // Blanks mark the part not yet typed in the package lines and the cost table; elsewhere the code
  // is completed with "0".
  const char fill = c == Caller::PackageLines || c == Caller::Cost ? ' ' : '0';
  for (;;) {
    const std::string synthetic = syntheticOf(account);
    std::string picture = request.picture;
    int length = settings::DL_K();
    // With dictionaries the mask and length come from the plan and are looked up anew each round,
    // since they belong to the synthetic account. A length of 0 falls back to DL_K.
    if (request.dictionaries) {
      AccountMask m = PIS_PICT(synthetic);
      picture = m.mask;
      length = m.length > 0 ? m.length : length;
    }
    // Rebuilds the code at exactly `length` characters: synthetic "201", length 7 and account
    // "20112" give "2011200", or "20112" and two blanks for the package lines and the cost table.
    account = padRight(synthetic + account.substr(std::min(account.size(), synthetic.size())).substr(0, std::size_t(std::max(0, length - int(synthetic.size())))), length, fill);
    // Only the buffer of the calling field is set here, kept at its width; its variable is not
    // written until a code is accepted.
    if (console::GetPtr active = ui::GETACTIVE()) {
      active->setBuffer(padRight(account, int(active->buffer().size())));
      active->display();
    }
    if (!dictionaryTablesOpen()) return false;
    std::string composed = account;
    const bool confirmed = XWPISZ_KON(request.col, 0, picture, true, length, request.mode, composed, name);
    if (confirmed) {
      account = forCallingField(c, composed, length);
      // In the package lines the request's test is not called; the code was already checked in
      // PRZESKOK.
      if (c == Caller::PackageLines || !request.test || request.test(account)) return true;
      account = account.substr(0, std::size_t(length));
      continue;
    }
    if (console::lastKey() == console::K_PGUP) {
      account = composed;
      continue;
    }
    return false;
  }
}

// Unless `silent`, the result is false even for an accepted code. Callers must look at `account`
// or pass a test in the request to learn what was chosen.
bool WPISZ_KON(std::string& account, std::string& name, const WindowRequest& request, bool silent) {
  if (silent) return true;
  const bool accepted = WPISZ_SYNT(account, name, request);
  const Caller c = caller();
  // These two callers take the code into their active field; for others the code is handed back in
  // `account` only.
  if (accepted && (c == Caller::PackageLines || c == Caller::Cost))
    if (console::GetPtr active = ui::GETACTIVE()) {
      active->varPut(Value(account));
      active->reset();
      active->display();
    }
  return false;
}

bool POD_KWN(console::Get& field, int row, int col) {
  const std::string typed = rtrim(field.buffer());
  // Tab asks for the account search instead of the window, starting from what was typed.
  if (console::lastKey() == console::K_TAB) return SZUKKONTO(&field, typed);
  std::string account = typed, name;
  std::optional<std::string> taken;
  WindowRequest request;
  request.row = row;
  request.col = col;
  // The test accepts every code and notes it, because the result of WPISZ_KON does not tell
  // whether one was chosen. `taken` is captured by reference, so the request must not be used
  // after this call.
  request.test = [&taken](const std::string& code) {
    taken = code;
    return true;
  };
  WPISZ_KON(account, name, request);
  if (!taken) return false;
  // Filled to the width of the field's present text, so that putting in a shorter code does not
  // narrow the variable.
  field.varPut(Value(padRight(*taken, int(field.varGet().isText() ? field.varGet().text().size() : taken->size()))));
  field.reset();
  field.display();
  return true;
}

// Finds the account the user is looking at, trying in turn the active field, the AKT_KONTO
// variable for certain tables, and the account field of the current record. Empty when none
// applies.
std::string WEZ_KONTO() {
  auto& ws = xbase::workspace();
  const Caller c = caller();
  if (console::GetPtr active = ui::GETACTIVE()) {
    const Value mode = eval::varExists("R_TRYB") ? eval::varGet("R_TRYB") : Value();
    // After Up in the package lines, or with R_TRYB 1 or 2, the text being typed wins over the
    // stored record.
    if (c == Caller::PackageLines && console::lastKey() == console::K_UP) return active->buffer();
    if (mode.isNumber() && (mode.number() == 1 || mode.number() == 2)) return active->buffer();
  }
  if (!ws.used(ws.current())) return {};
  xbase::Area& a = ws.area();
  const std::string alias = eval::upper(a.alias());
  // For these tables a text in AKT_KONTO goes before their own field; if it is missing or not
  // text, the search goes on below.
  if (alias == "ROZRACH" || alias == "OBRMC" || alias == "OBRR") {
    if (eval::varExists("AKT_KONTO") && eval::varGet("AKT_KONTO").isText()) return eval::varGet("AKT_KONTO").text();
  }
  // The cost table uses KONTO4 if it has that field, otherwise KONTO like the others.
  if (c == Caller::Cost && a.fieldPos("KONTO4")) return fieldText(a, "KONTO4");
  return a.fieldPos("KONTO") ? fieldText(a, "KONTO") : std::string();
}

void WYS_KON() {
  std::string account;
  xbase::Area* chart = openTable("KSO");
  // The chart's record is used only when the chart is also the current table and stands on a
  // record; otherwise the account comes from WEZ_KONTO.
  if (chart && !chart->eof() && xbase::workspace().used(xbase::workspace().current()) &&
      eval::upper(xbase::workspace().area().alias()) == "KSO")
    account = fieldText(*chart, "KONTO");
  else
    account = WEZ_KONTO();
  const AccountMask m = PIS_PICT(syntheticOf(account));
  std::string name = chartName(account);
  // View only, so the strings are local and the result is not needed.
  XWPISZ_KON(10, 0, m.mask, false, m.length > 0 ? m.length : settings::DL_K(), 2, account, name);
}

// Gives a description for each layout row, then the plan's name and the chart's name. With up to
// five rows these two are at indexes 5 and 6, because the list is filled to five first. Without
// the chart table the list is empty.
std::vector<std::string> TWORZ_INF(const std::string& account, int length) {
  std::vector<std::string> out;
  if (!chartTable()) return out;
  for (const LayoutRow& r : ROB_SA(account, length)) {
    std::string description;
    for (const Segment& s : segmentsOf(syntheticOf(account)))
      if (s.start == r.start && s.attached) {
        const std::size_t from = std::size_t(std::max(r.start - 1, 0));
        // A row beyond the end of a short account looks up an empty code instead of reading past
        // the text.
        const std::string code = from < account.size() ? segmentCode(account.substr(from, std::size_t(r.length))) : "";
        description = codeDescription(s.ident, code).value_or("");
      }
    out.push_back(description);
  }
  while (out.size() < 5) out.emplace_back();
  out.push_back(planName(syntheticOf(account)));
  out.push_back(chartName(account));
  return out;
}

// Pairs each row's description with the code in which everything but that row is dotted: "2010105"
// with a row at 4 of length 2 gives "...01..".
std::vector<std::pair<std::string, std::string>> TWORZ_TKON(const std::string& account, int length) {
  std::vector<std::pair<std::string, std::string>> out;
  const std::vector<std::string> info = TWORZ_INF(account, length);
  const std::vector<LayoutRow> layout = ROB_SA(account, length);
  for (std::size_t i = 0; i < layout.size(); ++i) {
    std::string dotted(std::size_t(std::max(length, 0)), '.');
    for (int p = layout[i].start - 1; p < layout[i].start - 1 + layout[i].length && p < int(account.size()) && p < length; ++p)
      dotted[std::size_t(p)] = account[std::size_t(p)];
    // The descriptions may be missing altogether when the chart could not be opened, so the index
    // is checked.
    out.push_back({dotted, i < info.size() ? info[i] : std::string()});
  }
  return out;
}

// `focused` counts from 0; outside the rows both strings are empty.
std::pair<std::string, std::string> WYM_TKON(const std::string& account, int length, int focused) {
  const std::vector<std::pair<std::string, std::string>> rows = TWORZ_TKON(account, length);
  if (focused < 0 || std::size_t(focused) >= rows.size()) return {};
  return rows[std::size_t(focused)];
}

// Writes the code over the buffer from the cursor on, never lengthening it. With "201" and four
// blanks, "0105" at position 4 gives "2010105"; at position 6 only "01" fits. False when there is
// no field, no code or no room.
bool POD_SLOW(console::Get* field, const std::string& code) {
  if (!field || code.empty()) return false;
  std::string buffer = field->buffer();
  const std::size_t at = std::size_t(std::max(field->pos(), 1) - 1);
  if (at >= buffer.size()) return false;
  buffer.replace(at, std::min(code.size(), buffer.size() - at), code.substr(0, buffer.size() - at));
  field->setBuffer(buffer);
  // assign() carries the changed buffer into the field's variable; without it only the display
  // would change.
  field->assign();
  field->display();
  return true;
}

std::vector<std::string> POD_SLOW(const std::string& account, int length) { return TWORZ_INF(account, length); }

// Asks for a code and one text per description column the dictionary uses, then appends the entry.
// Returns the trimmed code, which may differ from the proposed one, or nothing when the form was
// left, the code was blank or the entry was not added.
std::string DOP_SUB(const std::string& ident, const std::string& code, int length) {
  const DictionaryColumns cols = dictionaryColumns(ident);
  using namespace data;
  forms::Slot codeSlot = forms::slot(Value(padRight(code, std::max(length, 1))));
  std::vector<forms::Slot> texts;
  std::vector<forms::Field> fields = {forms::entry(0, codeSlot, "cKod", "Kod: ", std::string(std::size_t(std::max(length, 1)), 'X'))};
  int row = 1;
  for (std::size_t i = 0; i < cols.used.size(); ++i) {
    texts.push_back(forms::slot(Value(std::string(40, ' '))));
    fields.push_back(forms::entry(row++, texts.back(), "cOpis" + std::to_string(cols.used[i]), cols.headings[i] + ": ", "@S40"));
  }
  if (forms::ask("Słownik "_cp + trim(ident), fields) == 0) return {};
  const std::string typed = trim(codeSlot->text());
  if (typed.empty()) return {};
  std::array<std::string, 5> descriptions;
  // The used columns are numbered from 1 and may have gaps: with columns 1 and 3, the texts go to
  // indexes 0 and 2 and the others stay empty.
  for (std::size_t i = 0; i < cols.used.size(); ++i) descriptions[std::size_t(cols.used[i] - 1)] = rtrim(texts[i]->text());
  return addDictionaryEntry(ident, typed, descriptions) == AddResult::Added ? typed : std::string();
}

std::string WYB_SUBKONTO(const std::string& ident, int length) {
  DictionaryList list = TWORZ_SUB(ident, length);
  if (list.entries.empty()) {
    data::alert("Słownik jest pusty !"_cp);
    return {};
  }
  std::vector<Value> rows;
  for (const auto& [code, description] : list.entries) rows.push_back(Value::array({Value(code), Value(description)}));
  Value aRows = Value::array(std::move(rows));
  const Value cols = Value::array({Value::array({Value("Subkonto"), Value("1")}),
                                   Value::array({Value(list.heading), Value("2")})});
  const long r = ui::TAVOABROWSE(Value(5), Value(1), Value(23), Value(79), cols, Value(), Value(), aRows);
  // The browse answers with a row number from 1; anything outside the list means no choice and
  // gives an empty code.
  if (r <= 0 || std::size_t(r) > list.entries.size()) return {};
  return list.entries[std::size_t(r - 1)].first;
}

std::string PBEZ_SLOW(const std::string& synthetic) {
  xbase::Area* chart = chartTable();
  if (!chart) return {};
  std::vector<std::pair<std::string, std::string>> tails;
  {
    // The guard's block ends before the browse opens, so the chart is not held in the changed
    // order while the user chooses.
    PlaceGuard guard;
    guard.keep(*chart).setOrder(1);
    const std::size_t n = std::size_t(std::max(settings::MEMSYNT(), 0));
    // The soft seek stops at the first code not below the synthetic account, and the walk ends at
    // the first code that does not begin with it. This relies on order 1 keeping such codes
    // together.
    for (chart->seek(Value(synthetic), true); !chart->eof() && beginsWith(fieldText(*chart, "KONTO"), synthetic); chart->skip()) {
      const std::string code = fieldText(*chart, "KONTO");
      // The list shows what follows the synthetic part; a code that ends there gives an empty
      // tail.
      tails.push_back({rtrim(code.substr(std::min(n, code.size()))), rtrim(fieldText(*chart, "NAZWA"))});
    }
  }
  if (tails.empty()) return {};
  std::vector<Value> rows;
  for (const auto& [tail, name] : tails) rows.push_back(Value::array({Value(tail), Value(name)}));
  Value aRows = Value::array(std::move(rows));
  const Value cols = Value::array({Value::array({Value("Subkonto"), Value("1")}), Value::array({Value("Nazwa"), Value("2")})});
  const long r = ui::TAVOABROWSE(Value(), Value(), Value(), Value(), cols, Value(),
                                 Value("SUBKONTA ANALITYCZNE Z KSO DLA SYNT:" + synthetic), aRows);
  if (r <= 0 || std::size_t(r) > tails.size()) return {};
  return tails[std::size_t(r - 1)].first;
}

}  // namespace zux::accounts

namespace zux::accounts {

// Returns a function that asks for an account's name. The position is copied into it, so it can be
// used after this call has ended. Given a row and a column it edits in place, otherwise it opens a
// form.
NameQuestion accountNameQuestion(std::optional<int> row, std::optional<int> col) {
  return [row, col](const std::string& account, const std::string& proposal) -> std::optional<std::string> {
    // At least as wide as the 58 characters shown, even when DL_N is smaller.
    const int width = std::max(58, settings::DL_N());
    if (row && col) {
      const Value v = VALEDIT(*row, *col, Value(padRight(proposal, width)), "@S58");
      // No value means the question was abandoned; in this branch an empty text is a valid answer.
      if (console::lastKey() == console::K_ESC) return std::nullopt;
      return rtrim(v.text());
    }
    data::forms::Slot name = data::forms::slot(Value(padRight(proposal, width)));
    // The form comes back until a name that is not blank is given or the form is left.
    for (;;) {
      const std::string prompt = "Podaj nazwę konta: "_cp + data::AccountCode::stored(account).shown();
      if (data::forms::ask(prompt, {data::forms::entry(0, name, "cNazwa", "", "@S58")}) == 0) return std::nullopt;
      if (!trim(name->text()).empty()) return rtrim(name->text());
    }
  };
}

namespace {

using eval::Args;

// Like the helpers below, treats a missing argument and one of the wrong type alike, so a block
// can leave arguments out.
std::string textArg(Args& a, std::size_t i) { return a.size() > i && a[i].isText() ? a[i].text() : std::string(); }
int numberArg(Args& a, std::size_t i, int otherwise = 0) {
  return a.size() > i && a[i].isNumber() ? int(a[i].number()) : otherwise;
}
bool logicalArg(Args& a, std::size_t i, bool otherwise) {
  return a.size() > i && a[i].isLogical() ? a[i].logical() : otherwise;
}
// The pointer is borrowed from the argument, so it must not be kept after the function returns.
console::Get* fieldArg(Args& a, std::size_t i) {
  return a.size() > i ? a[i].as<console::Get>().get() : nullptr;
}

Value pairs(const std::vector<std::pair<std::string, std::string>>& rows) {
  std::vector<Value> out;
  for (const auto& [a, b] : rows) out.push_back(Value::array({Value(a), Value(b)}));
  return Value::array(std::move(out));
}

// Turns the block's arguments into a WindowRequest and hands the account and the name back through
// the first and seventh, if they were passed by reference.
Value wpiszKon(Args& a) {
  std::string account = textArg(a, 0), name = textArg(a, 6);
  WindowRequest r;
  r.row = numberArg(a, 1);
  r.col = numberArg(a, 2);
  if (a.size() > 3 && a[3].isBlock()) {
    const Value test = a[3];
    // Holds its own copy of the block and calls it with the code; its logical result decides
    // whether the window accepts it.
    r.test = [test](const std::string& code) { return eval::evalValue(test, Args{Value(code)}).logical(); };
  }
  r.picture = textArg(a, 4);
  r.mode = numberArg(a, 5, 1);
  const bool result = WPISZ_KON(account, name, r, logicalArg(a, 7, false));
  if (a.byRef(0)) a.set(0, Value(account));
  if (a.byRef(6)) a.set(6, Value(name));
  return Value(result);
}

Value xwpiszKon(Args& a) {
  std::string account = textArg(a, 6), name = textArg(a, 7);
  // Left-out arguments mean an editable window, the full code length DL_K and mode 1.
  const bool ok = XWPISZ_KON(numberArg(a, 0), numberArg(a, 1), textArg(a, 2), logicalArg(a, 3, true),
                             numberArg(a, 4, settings::DL_K()), numberArg(a, 5, 1), account, name);
  if (a.byRef(6)) a.set(6, Value(account));
  if (a.byRef(7)) a.set(7, Value(name));
  return Value(ok);
}

Value sprKso(Args& a) {
  std::optional<int> row, col;
  // The position counts only when both numbers are given; one alone leads to the form instead of
  // editing in place.
  if (a.size() > 3 && a[2].isNumber() && a[3].isNumber()) {
    row = int(a[2].number());
    col = int(a[3].number());
  }
  return Value(SPR_KSO(textArg(a, 0), textArg(a, 4), accountNameQuestion(row, col)));
}

// The names under which blocks reach the functions above; the small lambdas unpack arguments and
// turn results into values and arrays.
const eval::FnRow kWindowFunctions[] = {
    {"WPISZ_KON", wpiszKon},
    {"XWPISZ_KON", xwpiszKon},
    {"WYS_KON", [](Args&) {
       WYS_KON();
       return Value();
     }},
    {"WEZ_KONTO", [](Args&) { return Value(WEZ_KONTO()); }},
    {"POD_KWN", [](Args& a) {
       console::Get* g = fieldArg(a, 0);
       return Value(g && POD_KWN(*g, numberArg(a, 1), numberArg(a, 2)));
     }},
    {"ROB_SA", [](Args& a) {
       std::vector<Value> rows;
       for (const LayoutRow& r : ROB_SA(textArg(a, 0), numberArg(a, 1, settings::DL_K())))
         rows.push_back(Value::array({Value(r.start), Value(r.length), Value(r.attached)}));
       return Value::array(std::move(rows));
     }},
    {"TWORZ_INF", [](Args& a) {
       std::vector<Value> rows;
       for (const std::string& s : TWORZ_INF(textArg(a, 0), numberArg(a, 1, settings::DL_K()))) rows.push_back(Value(s));
       return Value::array(std::move(rows));
     }},
    {"TWORZ_TKON", [](Args& a) { return pairs(TWORZ_TKON(textArg(a, 0), numberArg(a, 1, settings::DL_K()))); }},
    {"WYM_TKON", [](Args& a) {
       // Blocks count the rows from 1 while WYM_TKON counts from 0; without the argument the first
       // row is taken.
       const auto [code, description] = WYM_TKON(textArg(a, 0), numberArg(a, 1, settings::DL_K()), numberArg(a, 2, 1) - 1);
       return Value::array({Value(code), Value(description)});
     }},
    {"POD_SLOW", [](Args& a) {
       // The first argument selects the meaning: a field gets the code pasted in, a text is an
       // account whose descriptions are returned.
       if (console::Get* g = fieldArg(a, 0)) return Value(POD_SLOW(g, textArg(a, 1)));
       std::vector<Value> rows;
       for (const std::string& s : POD_SLOW(textArg(a, 0), numberArg(a, 1, settings::DL_K()))) rows.push_back(Value(s));
       return Value::array(std::move(rows));
     }},
    {"TWORZ_SUB", [](Args& a) { return pairs(TWORZ_SUB(textArg(a, 0), numberArg(a, 1)).entries); }},
    {"UST_SZER", [](Args& a) { return Value(UST_SZER(numberArg(a, 0), numberArg(a, 1)).width); }},
    {"DOD_NAZWA", [](Args& a) { return Value(DOD_NAZWA(textArg(a, 0), logicalArg(a, 1, true))); }},
    {"DOP_SUB", [](Args& a) { return Value(DOP_SUB(textArg(a, 0), textArg(a, 1), numberArg(a, 2))); }},
    {"WYB_SUBKONTO", [](Args& a) { return Value(WYB_SUBKONTO(textArg(a, 0), numberArg(a, 1))); }},
    {"PBEZ_SLOW", [](Args& a) {
       // The synthetic account is the second argument. The first may be a field that takes the
       // chosen tail; without one the result only says whether a tail was chosen.
       const std::string tail = PBEZ_SLOW(textArg(a, 1));
       if (console::Get* g = fieldArg(a, 0); g && !tail.empty()) {
         g->varPut(Value(tail));
         g->reset();
         g->display();
       }
       return Value(!tail.empty());
     }},
    {"SPR_KSO", sprKso},
    {"SZUKKONTO", [](Args& a) { return Value(SZUKKONTO(fieldArg(a, 0), textArg(a, 1))); }},
    {"SZUKNKONTO", [](Args& a) { return Value(SZUKNKONTO(fieldArg(a, 0), textArg(a, 1))); }},
    {"SZUKKSYNT", [](Args& a) { return Value(SZUKKSYNT(fieldArg(a, 0), numberArg(a, 1), logicalArg(a, 2, false))); }},
    {"SZUKNSYNT", [](Args& a) { return Value(SZUKNSYNT(fieldArg(a, 0), numberArg(a, 1), logicalArg(a, 2, false))); }},
    {"VALEDIT", [](Args& a) {
       return VALEDIT(numberArg(a, 0), numberArg(a, 1), a.size() > 2 ? a[2] : Value(), textArg(a, 3), textArg(a, 4));
     }},
};

}  // namespace

// Has to run before a block calls any of these functions by name.
void registerWindowFunctions() { eval::registerFunctions(kWindowFunctions); }

}  // namespace zux::accounts
