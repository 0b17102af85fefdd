// The re-booking of turnover into a package. The tables the dialog opens are
// closed again on every way out; a package left without a line leaves no file
// behind, and the document headers made for the run always go. The pairs of a
// document are counted before any is written, so a document that cannot take
// them all receives none (writing a part would move that part twice when the
// user re-books again under another number).
#include "ledger/rebooking.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "accounts/checks.hpp"
#include "accounts/month_choice.hpp"
#include "accounts/places.hpp"
#include "accounts/plan_changes.hpp"
#include "accounts/searches.hpp"
#include "accounts/structure.hpp"
#include "accounts/window.hpp"
#include "booking/entry/entry.hpp"
#include "booking/entry/entry_headers.hpp"
#include "booking/entry/entry_positions.hpp"
#include "booking/packages/package.hpp"
#include "data/account_code.hpp"
#include "data/areas.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/widths.hpp"
#include "fintools/packages.hpp"
#include "ledger/chart_rules.hpp"
#include "platform/console/console.hpp"
#include "platform/console/get.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/login.hpp"
#include "session/module.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"
#include "ui/support.hpp"

namespace zux::ledger {

using namespace zux::literals;
using accounts::fieldText;
using eval::Args;
using eval::Value;

namespace {

struct Kind {
  char code;
  const char* alias;
  bool (*open)();
};
const Kind kKinds[] = {
    {'M', "OBRMC", [] { return data::OPENOM(); }},
    {'R', "OBRROCZ", [] { return data::OPENOR(); }},
    {'F', "ROZLICZ", [] { return data::OPENROZL(); }},
};
// The source table in the message of an account without records.
std::string tableText(char code) {
  switch (code) {
    case 'M': return "obrotów miesięcznych."_cp;
    case 'R': return "obrotów rocznych."_cp;
    default: return "rozrachunków."_cp;
  }
}
const Kind* kindOf(const std::string& kind) {
  for (const Kind& k : kKinds)
    if (!kind.empty() && std::toupper(static_cast<unsigned char>(kind[0])) == k.code) return &k;
  return nullptr;
}

// An account as typed or passed, as the ledger stores it; a text that is no
// code stays as it is, so that no record holds it.
std::string completed(const std::string& account) {
  const std::optional<data::AccountCode> code = data::AccountCode::typed(account);
  return code ? code->ledger() : text::trim(account);
}
std::string shown(const std::string& account) {
  const std::optional<data::AccountCode> code = data::AccountCode::typed(account);
  return code ? code->shown() : text::trim(account);
}

// Walks the source records of the account (of the month, for postings) in
// order: `each` on each, until it returns false. The records of a walk are read
// in batches.
void eachSourceRecord(xbase::Area& source, char kind, const std::string& account, const std::string& month,
                      const std::function<bool()>& each) {
  accounts::PlaceGuard place;
  place.keep(source).setOrder(1);
  const int kontoPos = source.fieldPos("KONTO"), mmPos = source.fieldPos("MM");
  const std::string konto = text::padRight(account, source.raw(kontoPos).size());
  const bool byMonth = kind != 'F' && !text::trim(month).empty();
  xbase::Area::Scan scan(source);
  source.seek(Value(byMonth ? konto + month : konto), true);
  for (; !source.eof() && source.raw(kontoPos) == konto; source.skip()) {
    if (byMonth && source.raw(mmPos) != month) break;
    if (!each()) break;
  }
}

std::size_t sourceCount(xbase::Area& source, char kind, const std::string& account, const std::string& month,
                        std::size_t most = SIZE_MAX) {
  std::size_t n = 0;
  eachSourceRecord(source, kind, account, month, [&] { return ++n < most; });
  return n;
}

// A get/set block over a value of the dialog.
eval::BlockPtr over(std::shared_ptr<Value> v) {
  return eval::makeBlock([v](Args& a) {
    if (a.size() > 0) *v = a[0];
    return *v;
  });
}

// The account box: source and target, each with the chart's list key and its
// check; false on Esc.
bool askAccounts(const Kind& kind, std::string& source, std::string& target) {
  const int width = data::dlK();
  // The accounts given before stand as the books show them.
  auto src = std::make_shared<Value>(Value(text::padRight(shown(source), width)));
  auto tgt = std::make_shared<Value>(Value(text::padRight(shown(target), width)));
  console::boxDouble(7, 9, 10, 70, ui::C_1());
  console::say(8, 10, "Konto źródłowe:"_cp);
  console::say(9, 10, "Konto docelowe:");
  auto listKey = [](const ui::BGetPtr& g) {
    ui::setExt(*g, ui::EXT_VALUE, Value(eval::makeBlock([](Args& a) {
                 auto f = std::dynamic_pointer_cast<console::Get>(a[0].object());
                 if (f && !(a.size() > 1 && a[1].isLogical() && a[1].logical())) {
                   const Value now = f->varGet();
                   accounts::SZUKKONTO(f.get(), now.isText() ? text::trim(now.text()) : std::string());
                 }
                 return Value();
               })));
  };
  // Free of a picture: an account is typed with its structure's separators too.
  ui::BGetPtr s = ui::GETNEW(8, 26, over(src), "cKontoZ");
  ui::BGetPtr t = ui::GETNEW(9, 26, over(tgt), "cKontoD");
  listKey(s);
  listKey(t);
  const char code = kind.code;
  s->postBlock = eval::makeBlock([src, code](Args&) {
    const std::string account = text::trim(src->text());
    if (code == 'F' && !XSPR_KR(account)) return Value(false);
    if (!EXISTK(std::string(1, code), completed(account))) {
      data::alert("Brak dokumentów na koncie źródłowym "_cp + shown(account) + ";w zbiorze " + tableText(code));
      return Value(false);
    }
    return Value(true);
  });
  t->postBlock = eval::makeBlock([src, tgt, code](Args&) {
    std::string account = tgt->text();
    if (!KTR_K(std::string(1, code), src->text(), account)) return Value(false);
    return Value(true);
  });
  ui::READMODAL({s, t});
  if (console::lastKey() == console::K_ESC) return false;
  source = completed(src->text());
  target = completed(tgt->text());
  console::say(8, 26, text::padRight(shown(source), width));
  console::say(9, 26, text::padRight(shown(target), width));
  return true;
}

// The package's lines have no live record.
bool emptyPackage(xbase::Area& lines) {
  accounts::PlaceGuard place;
  place.keep(lines).setOrder(0);
  lines.goTop();
  return lines.eof();
}

}  // namespace

bool EXISTK(const std::string& kind, const std::string& account) {
  const Kind* k = kindOf(kind);
  xbase::Area* source = k ? accounts::openTable(k->alias) : nullptr;
  return source && sourceCount(*source, k->code, completed(account), "", 1) > 0;
}

bool XSPR_KR(const std::string& account) {
  if (accounts::SPR_KR(0, completed(account))) return true;
  data::alert("Nie jest to konto rozrachunkowe !");
  return false;
}

bool KTR_K(const std::string& kind, const std::string& source, std::string& target) {
  if (completed(target) == completed(source)) {
    data::alert("Konto docelowe musi być różne od konta początkowego !"_cp);
    return false;
  }
  target = completed(target);
  if (eval::varValue("MEMKSO").value_or(Value(false)).logical())
    accounts::SPR_KSO(target, "", accounts::accountNameQuestion());
  return kind.empty() || std::toupper(static_cast<unsigned char>(kind[0])) != 'F' || XSPR_KR(target);
}

bool TWORZPACZ(xbase::Area& source, xbase::Area& lines, const std::string& account, const std::string& target,
               const std::string& month, const booking::DocumentHeader& h) {
  const Kind* k = nullptr;
  for (const Kind& kk : kKinds)
    if (source.alias() == kk.alias) k = &kk;
  const char kind = k ? k->code : 'F';
  if (sourceCount(source, kind, account, "", 1) == 0) return false;
  accounts::TableFileLock sourceLock(source);
  if (!sourceLock.held()) return false;
  const std::size_t records = sourceCount(source, kind, account, month);
  if (records == 0) return false;
  accounts::TableFileLock linesLock(lines);
  if (!linesLock.held()) return false;
  const long last = booking::lastPositionNumber(lines, h.nrdow);
  if (last + long(records) > 999999) {
    data::alert("Uwaga. W tej paczce dla dokumentu "_cp + text::trim(h.nrdow) +
                ";istnieje już pozycja nr 999999 !; Należy księgować pod innym numerem dokumentu !"_cp);
    return false;
  }
  const bool hasSide = source.fieldPos("STR") > 0;
  accounts::PlaceGuard place;
  place.keep(source);
  place.keep(lines);
  xbase::AreaScope in(lines.number());
  // What every line of the document holds alike, worked out once.
  struct Fixed {
    int pos;
    Value value;
  };
  const std::vector<Fixed> fixed = {{lines.fieldPos("NRDOW"), Value(h.nrdow)},
                                    {lines.fieldPos("KOL_POZP"), Value(0)},
                                    {lines.fieldPos("DATA_K"), Value(h.dataK)},
                                    {lines.fieldPos("DATA_DOW"), Value(h.dataDow)},
                                    {lines.fieldPos("DZIENNIK"), Value(h.journal)},
                                    {lines.fieldPos("NR_UZYTK"), Value(session::currentUser().number)},
                                    {lines.fieldPos("DAT_ZMIANA"), Value(session::today())},
                                    {lines.fieldPos("KONTO4"), Value("")},
                                    {lines.fieldPos("RODZ_POZ"), Value(" ")}};
  const Value sideW("W");
  const Value accounts[2] = {Value(account), Value(target)};
  const int posNr = lines.fieldPos("NR_POZ"), posLine = lines.fieldPos("KOL_POZ"), posAccount = lines.fieldPos("KONTO"),
            posSide = lines.fieldPos("STR"), posAmount = lines.fieldPos("WARTOSC");
  // Copied from the source record as they stand.
  const std::pair<int, int> copied[] = {{lines.fieldPos("FAKTURA"), source.fieldPos("FAKTURA")},
                                         {lines.fieldPos("TRESC"), source.fieldPos("TRESC")},
                                         {lines.fieldPos("DATA_OP"), source.fieldPos("DATA_OP")}};
  const int srcSide = source.fieldPos("STR"), srcAmount = source.fieldPos("WARTOSC");
  // The package is held whole: its lines go to the file together and their keys
  // into the indexes in key order at the end.
  xbase::Area::AppendRun run(lines);
  long position = last;
  bool appended = true;
  // The source is held whole: the walk meets the records counted above.
  eachSourceRecord(source, kind, account, month, [&] {
    ++position;
    const double amount = source.get(srcAmount).number();
    for (int line = 1; line <= 2; ++line) {
      if (!data::ADDREC(false, true)) {
        appended = false;
        return false;
      }
      for (const Fixed& f : fixed) lines.put(f.pos, f.value);
      lines.put(posNr, Value(double(position), 6, 0));
      lines.put(posLine, Value(double(line), 4, 0));
      lines.put(posAccount, accounts[line - 1]);
      if (hasSide) lines.copyField(posSide, source, srcSide);
      else lines.put(posSide, sideW);
      lines.put(posAmount, Value(line == 1 ? -amount : amount, -1, 2));
      for (const auto& [to, from] : copied) lines.copyField(to, source, from);
    }
    return position - last < long(records);
  });
  if (!appended) {
    lines.commit();
    return position > last + 1;
  }
  lines.commit();
  return true;
}

bool PRZEKS(const std::string& kindText, const std::string& account, const std::string& monthGiven) {
  const Kind* kind = kindOf(kindText);
  if (!kind) return false;
  xbase::Area* source = accounts::openTable(kind->alias);
  if (!source) return false;
  std::string month = monthGiven;
  if (kind->code == 'M') {
    const std::optional<std::string> chosen =
        accounts::ZM_MC("Wybierz miesiąc, z którego przeksięgować obroty:"_cp, monthGiven);
    if (chosen) month = *chosen;
    // Two open months, none given and the choice given up: no month to take the postings of.
    else if (text::trim(monthGiven).empty()) return false;
  }
  const std::string screen = console::saveScreen(0, 0, console::maxRow(), console::maxCol());
  const int selected = xbase::workspace().current();
  os::ScopeGuard restore([screen, selected] {
    console::restScreen(0, 0, console::maxRow(), console::maxCol(), screen);
    xbase::workspace().select(selected);
  });
  const Borrowed chart("KSO", [] { return data::OPENKSO(); });
  const Borrowed plan("DEFPLK", [] { return data::OPENDEFP(); });
  const Borrowed journals("RDZN", [] { return data::OPENRDZN(); });
  if (!chart.get() || !plan.get() || !journals.get()) return false;
  // The chosen folder becomes the current one.
  if (!data::SETDIRPACZ()) return false;
  const std::string folder = booking::folderText(data::GETDIRPACZ());
  if (!data::OPENPACZ(false, std::nullopt, "", folder)) return false;
  xbase::Area* lines = xbase::workspace().find("PACZKA");
  // The package's end: its files gone when it holds no line; the run's headers always.
  os::ScopeGuard end([folder] {
    xbase::Area* l = xbase::workspace().find("PACZKA");
    const bool empty = l && emptyPackage(*l);
    if (l) data::TAVOCLOSE("PACZKA");
    if (xbase::workspace().find("DOWOD")) data::TAVOCLOSE("DOWOD");
    if (empty) {
      booking::removePackageFile(folder, booking::kLines);
      for (const char* ntx : booking::kLineIndexes) booking::removePackageFile(folder, ntx);
      booking::removePackageFile(folder, booking::kSettings);
    }
    booking::removePackageFile(folder, booking::kHeaders);
    booking::removePackageFile(folder, booking::kHeaderIndex);
  });
  if (!lines) return false;
  booking::restorePackageSettings(folder);
  if (!booking::OTW_DOW(folder)) return false;
  ui::RAMA(Value("PRZEKSIĘGOWANIA"_cp), Value());
  booking::HeaderContext ctx;
  ctx.folder = folder;
  ctx.headers = xbase::workspace().find("DOWOD");
  const Value packageMonth = eval::varValue("PACZ_MCKS").value_or(Value());
  ctx.month = data::periodOf(packageMonth.isText() && !text::trim(packageMonth.text()).empty() ? packageMonth
                                                                                                : Value(data::memmm()));
  std::string from = account, to;
  for (;;) {
    console::scroll(1, 0, console::maxRow() - 1, console::maxCol());
    booking::drawHeaderBox(ctx.month);
    booking::DocumentHeader h;
    h.user = session::currentUser().number;
    if (!ctx.headers || !booking::READ_NAGL(ctx, h, booking::HeaderMode::New)) break;
    if (!askAccounts(*kind, from, to)) break;
    TWORZPACZ(*source, *lines, from, to, month, h);
  }
  return true;
}

bool OPENPRZEKS(const std::string& kindText) {
  const Kind* kind = kindOf(kindText);
  if (!kind) return false;
  const Borrowed source(kind->alias, kind->open);
  if (!source.get()) return false;
  while (PRZEKS(kindText) && console::lastKey() != console::K_ESC) {
  }
  return true;
}

}  // namespace zux::ledger
