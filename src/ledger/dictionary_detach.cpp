// The detach of a dictionary from the synthetic accounts that use it: the
// accounts are shown, and on the user's word every segment row of its symbol
// loses its dictionary, under the segment table's file lock. The check flag
// goes with the dictionary: a row left checking against a dictionary that is
// gone would refuse every account of its synthetic account.
#include <algorithm>

#include "accounts/places.hpp"
#include "accounts/plan_changes.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "ledger/dictionaries.hpp"
#include "ledger/dictionary_internal.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "ui/browse.hpp"
#include "ui/colours.hpp"
#include "ui/support.hpp"
#include "ui/frame.hpp"

namespace zux::ledger {

using namespace zux::literals;
using namespace dictionaries;
using accounts::fieldText;
using eval::Value;

// Goes through the rows of the symbol in order 2 and takes those with JESTS set. An account with
// several such segments appears once: rows for 201, 201 and 401 give 201 and 401. A segment table
// that cannot be opened gives an empty list.
std::vector<std::string> ROB_OD(const std::string& symbol) {
  std::vector<std::string> accounts;
  xbase::Area* s = accounts::segmentTable();
  if (!s) return accounts;
  accounts::PlaceGuard place;
  place.keep(*s).setOrder(2);
  const std::string k = key(symbol, 8);
  for (s->seek(Value(k), true); !s->eof() && key(fieldText(*s, "SLOWNIK"), 8) == k; s->skip()) {
    if (!s->get("JESTS").logical()) continue;
    const std::string synt = text::rtrim(fieldText(*s, "SYNT"));
    if (std::find(accounts.begin(), accounts.end(), synt) == accounts.end()) accounts.push_back(synt);
  }
  return accounts;
}

// Builds the whole list to answer, so its notion of attached is the same as ROB_OD's.
bool PUSC_LIST(const std::string& symbol) { return !ROB_OD(symbol).empty(); }

bool SPEC_ODLSLOW(bool current) {
  const std::string screen = console::saveScreen(0, 0, console::maxRow(), console::maxCol());
  os::ScopeGuard restore([screen] { console::restScreen(0, 0, console::maxRow(), console::maxCol(), screen); });
  ui::RAMA(Value("ODŁĄCZANIE SŁOWNIKÓW"_cp), Value());
  xbase::Area* s = accounts::segmentTable();
  if (!s) return false;
  xbase::Area* d = definitions();
  // Without a current definition there is no symbol to look for, so the detach stops here with a
  // message.
  if (!current || !d || d->eof()) {
    data::alert("Brak definicji słownika !!!;Nie można odłączyć definicji słowników,; które nie istnieją !"_cp);
    return false;
  }
  const std::string symbol = text::rtrim(fieldText(*d, "SLOWNIK"));
  const std::vector<std::string> used = ROB_OD(symbol);
  if (used.empty()) {
    data::alert("Brak kont do których słownik "_cp + symbol + " jest dołączony !"_cp);
    // Nothing to detach counts as success, because mayDelete goes on with the deletion on true.
    return true;
  }
  std::vector<Value> rows;
  for (const std::string& a : used) rows.push_back(Value::array({Value(a)}));
  Value aRows = Value::array(std::move(rows));
  // The window grows with the list up to 14 rows: 3 accounts put its bottom at 6 + 3 + 4 = 13, and
  // 14 or more put it at 24.
  const int height = std::min(int(used.size()), 14);
  const Value cols = Value::array({Value::array({Value("Konto"), Value("1")})});
  const Value titles = Value::array({Value(), Value("KONTA SYNTETYCZNE DO KTÓRYCH DOŁĄCZONY ;JEST SŁOWNIK "_cp + symbol +
                                                     " .     ESC-powrót."_cp),
                                     Value()});
  {
    const std::string before = console::setColor(ui::C_1());
    os::ScopeGuard colour([before] { console::setColor(before); });
    // The list is only for reading; its result is not used, and the decision comes from the
    // question after it.
    ui::TAVOABROWSE(Value(6), Value(15), Value(6 + height + 4), Value(64), cols, Value(), titles, aRows);
  }
  if (data::alert("Czy odłączyć słownik "_cp + symbol + " ?", {"NIE", "TAK"}) != 2) return false;
  // Taken only after the user's answer, so a station left at the question blocks nobody. If the
  // lock is refused, no row has been changed and false is returned.
  accounts::TableFileLock lock(*s);
  if (!lock.held()) return false;
  {
    accounts::PlaceGuard place;
    place.keep(*s).setOrder(2);
    const std::string k = key(symbol, 8);
    // Unlike ROB_OD this takes every row that names the symbol, also those with JESTS already
    // cleared, so no KONTROLA flag is left set. SLOWNIK itself is not changed: rows already
    // handled still meet the loop's condition and skip() moves on through the same run.
    for (s->seek(Value(k), true); !s->eof() && key(fieldText(*s, "SLOWNIK"), 8) == k; s->skip()) {
      s->put("JESTS", Value(false));
      s->put("KONTROLA", Value(false));
      s->commit();
    }
  }
  data::alert("Słownik "_cp + symbol + " został odłączony ."_cp);
  return true;
}

}  // namespace zux::ledger
