// The re-booking of turnover into a package. The tables the dialog opens are
// closed again on every way out; a package left without a line leaves no file
// behind, and the document headers made for the run always go. The pairs of a
// document are counted before any is written, so a document that cannot take
// them all receives none (writing a part would move that part twice when the
// user re-books again under another number).
#include "ledger/rebooking.hpp"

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
#include "booking/entry.hpp"
#include "booking/entry_headers.hpp"
#include "booking/entry_positions.hpp"
#include "booking/package.hpp"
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

std::string completed(const std::string& account) { return text::padRight(text::trim(account), data::dlK(), '0'); }

// The source records of the account (of the month, for postings), in order.
std::vector<uint32_t> sourceRecords(xbase::Area& source, char kind, const std::string& account, const std::string& month) {
  std::vector<uint32_t> out;
  accounts::PlaceGuard place;
  place.keep(source).setOrder(1);
  const std::string konto = text::padRight(account, fieldText(source, "KONTO").size());
  const bool byMonth = kind != 'F' && !text::trim(month).empty();
  source.seek(Value(byMonth ? konto + month : konto), true);
  for (; !source.eof() && fieldText(source, "KONTO") == konto; source.skip()) {
    if (byMonth && fieldText(source, "MM") != month) break;
    out.push_back(source.recno());
  }
  return out;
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
  auto src = std::make_shared<Value>(Value(text::padRight(source, width)));
  auto tgt = std::make_shared<Value>(Value(text::padRight(target, width)));
  const std::string picture(std::size_t(width), '9');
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
  ui::BGetPtr s = ui::GETNEW(8, 26, over(src), "cKontoZ", picture);
  ui::BGetPtr t = ui::GETNEW(9, 26, over(tgt), "cKontoD", picture);
  listKey(s);
  listKey(t);
  const char code = kind.code;
  s->postBlock = eval::makeBlock([src, code](Args&) {
    const std::string account = text::trim(src->text());
    if (code == 'F' && !XSPR_KR(account)) return Value(false);
    if (!EXISTK(std::string(1, code), completed(account))) {
      data::alert("Brak dokumentów na koncie źródłowym "_cp + account + ";w zbiorze " + tableText(code));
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
  console::say(8, 26, source);
  console::say(9, 26, target);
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
  return source && !sourceRecords(*source, k->code, completed(account), "").empty();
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
  if (sourceRecords(source, kind, account, "").empty()) return false;
  accounts::TableFileLock sourceLock(source);
  if (!sourceLock.held()) return false;
  const std::vector<uint32_t> records = sourceRecords(source, kind, account, month);
  if (records.empty()) return false;
  accounts::TableFileLock linesLock(lines);
  if (!linesLock.held()) return false;
  const long last = booking::lastPositionNumber(lines, h.nrdow);
  if (last + long(records.size()) > 999999) {
    data::alert("Uwaga. W tej paczce dla dokumentu "_cp + text::trim(h.nrdow) +
                ";istnieje już pozycja nr 999999 !; Należy księgować pod innym numerem dokumentu !"_cp);
    return false;
  }
  const std::string user = session::currentUser().number;
  const eval::Date today = session::today();
  const bool hasSide = source.fieldPos("STR") > 0;
  accounts::PlaceGuard place;
  place.keep(source);
  place.keep(lines);
  xbase::AreaScope in(lines.number());
  // The package is held whole: its lines' keys go into the indexes in key order
  // at the end.
  xbase::Area::AppendRun run(lines);
  long position = last;
  for (uint32_t r : records) {
    source.goTo(r);
    ++position;
    const double amount = source.get("WARTOSC").number();
    for (int line = 1; line <= 2; ++line) {
      if (!data::ADDREC(false, true)) {
        lines.commit();
        return position > last + 1;
      }
      lines.put("NRDOW", Value(h.nrdow));
      lines.put("NR_POZ", Value(double(position), 6, 0));
      lines.put("KOL_POZ", Value(double(line), 4, 0));
      lines.put("KOL_POZP", Value(0));
      lines.put("KONTO", Value(line == 1 ? account : target));
      lines.put("STR", hasSide ? source.get("STR") : Value("W"));
      lines.put("WARTOSC", Value(line == 1 ? -amount : amount, -1, 2));
      lines.put("FAKTURA", source.get("FAKTURA"));
      lines.put("TRESC", source.get("TRESC"));
      lines.put("DATA_OP", source.get("DATA_OP"));
      lines.put("DATA_K", Value(h.dataK));
      lines.put("DATA_DOW", Value(h.dataDow));
      lines.put("DZIENNIK", Value(h.journal));
      lines.put("NR_UZYTK", Value(user));
      lines.put("DAT_ZMIANA", Value(today));
      lines.put("KONTO4", Value(""));
      lines.put("RODZ_POZ", Value(" "));
    }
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
