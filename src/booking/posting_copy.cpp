/*
 * Copies the package's lines from PACZKA into the work table ROBMC, completing dates, month,
 * contra account and journal number on the way, then lists in FROB the accounts the chart KSO
 * lacks and checks them against the dictionaries. Posting calls ROB_ROBMC and then NOWEK; the
 * order matters, because the new accounts are looked for in ROBMC and NOWEK closes the package's
 * lines. SPR_KONSL goes the same way on work tables of its own, without posting. The functions
 * hand data on through tables found by alias, so the caller must have ROBMC and FROB open first.
 */
#include "booking/posting_copy.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "accounts/checks.hpp"
#include "booking/entry.hpp"
#include "booking/folders.hpp"
#include "booking/numbering.hpp"
#include "booking/package.hpp"
#include "booking/posting_internal.hpp"
#include "booking/posting_ledger.hpp"
#include "booking/posting_steps.hpp"
#include "data/areas.hpp"
#include "data/creation.hpp"
#include "data/frontend.hpp"
#include "data/open.hpp"
#include "data/openers.hpp"
#include "data/periods.hpp"
#include "data/utils.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "session/login.hpp"
#include "ui/browse.hpp"
#include "ui/frame.hpp"

namespace zux::booking {

using namespace zux::literals;
using namespace posting;
using eval::Value;

namespace {

using Key = std::tuple<std::string, int, int>;  // document, position, sub-position

std::string sixDigits(int n) { return text::padLeft(std::to_string(n), 6, '0'); }

// A list to read in a browse window: the title, the lines above the list (";"
// breaks them), one column under its heading, the footer; at most `visible`
// rows at a time (0: as many as the screen holds). Enter or Esc ends it.
void browseList(const std::string& title, const std::string& header, const std::string& heading,
                const std::vector<std::string>& rows, const std::string& footer, int visible = 0) {
  std::vector<Value> items;
  int width = int(heading.size());
  for (const std::string& r : rows) {
    items.push_back(Value::array({Value(r)}));
    width = std::max(width, int(r.size()));
  }
  Value aRows = Value::array(std::move(items));
  const Value cols = Value::array({Value::array({Value(heading), Value("1")})});
  const Value titles = Value::array({Value(title), Value(header), Value(footer)});
  Value top, left, bottom, right;
  // Only a list longer than `visible` gets a window of fixed size: with 16, a list of 20 rows does
  // and one of 10 does not. Otherwise the coordinates stay empty and the browse places itself.
  if (visible > 0 && long(rows.size()) > visible) {
    int headerLines = 0, footerLines = 0, headerWidth = 0, footerWidth = 0;
    // The header and footer are measured first, because the window must be wide enough for the
    // longest of title, header, footer and rows.
    ui::FRMHEAD(header, headerLines, headerWidth);
    ui::FRMHEAD(footer, footerLines, footerWidth);
    int t = 0, l = 0, b = 0, r = 0;
    ui::UST_WSP(std::max({width, headerWidth, footerWidth, int(title.size())}) + 4, visible, headerLines, footerLines,
                t, l, b, r);
    top = Value(t), left = Value(l), bottom = Value(b), right = Value(r);
  }
  ui::TAVOABROWSE(top, left, bottom, right, cols, Value(), titles, aRows);
}

// The calendar month (1..12) a document date must lie in: December in an archive year.
int wantedMonth(const std::string& mm) {
  if (data::fkarchiwum()) return 12;
  int year = 0, month = 0;
  // `mm` is a period of the fiscal year, which need not start in January, so it is converted
  // before being compared with document dates.
  data::periodMonth(data::periodOf(Value(mm)), data::fiscalStart(), year, month);
  return month;
}

// Failed ends the whole copy; Again means that the number of lines did not agree, and ROB_ROBMC
// then offers to reindex and repeat.
enum class Copy { Done, Failed, Again };

// Walks the package twice: in record order to count the live lines and note their accounts, then
// in index order to copy them. An index that misses lines shows up as fewer copies than
// `expected`, which is why the answer is then Again and not Failed.
Copy copyOnce(xbase::Area& p, xbase::Area& rob, xbase::Area& journals, const std::string& mm, bool yearly,
              long& expected) {
  // The accounts of each position's lines by sub-position, for the contra account.
  std::map<Key, std::string> accounts;
  long live = 0;
  // Without an index every record is met, even one the index has lost. The accounts are gathered
  // beforehand since a contra line may come later than the line pointing to it.
  p.setOrder(0);
  for (p.goTop(); !p.eof(); p.skip()) {
    if (p.deleted()) continue;
    ++live;
    accounts[{p.get("NRDOW").text(), int(p.get("NR_POZ").number()), int(p.get("KOL_POZ").number())}] =
        p.get("KONTO").text();
  }
  expected = live;
  ui::KOMENT("Proszę czekać. Kontrola kont."_cp);
  // This order also decides the sequence in which WEZ_LP is asked for journal numbers.
  p.setOrder(flag("MEMDZDAT") ? 4 : 3);
  journals.setOrder(1);
  const int month = wantedMonth(mm);
  const eval::Date lastDay = data::WEZ_DATA(Value(mm));
  const Value today(data::clockNow().date);
  const std::string user = session::USER_STR();
  const bool names = rob.fieldPos("NAZWA") > 0 && p.fieldPos("NAZWA") > 0;
  // These answers last for one copy only; a repeat after reindexing asks again.
  bool noMoreQuestions = false;
  std::set<std::string> asked, skipped;
  LpCache cache;  // afresh for every copy
  const auto toWork = sharedFields(p, rob);
  for (p.goTop(); !p.eof(); p.skip()) {
    if (p.deleted()) continue;
    std::string nrdow = p.get("NRDOW").text();
    if (skipped.count(nrdow)) {
      // The first pass counted this line. Of five live lines, two of them in a document left out
      // at its first line, three are expected.
      --expected;
      continue;
    }
    std::string journal = p.get("DZIENNIK").text();
    if (!journals.seek(Value(journal))) {
      data::alert("Brak zdefiniowanego rodz. dziennika "_cp + journal);
      return Copy::Failed;
    }
    std::string side = eval::upper(text::trim(p.get("STR").text()));
    int nrPoz = int(p.get("NR_POZ").number());
    if (side != "W" && side != "M") {
      data::alert("Błąd w zbiorze paczka !;Niewypełnione pole strona lub zły zbiór indeksowy!; dla dokumentu "_cp +
                  text::trim(nrdow) + " poz." + sixDigits(nrPoz) +
                  ";Jeśli jest to paczka z algorytmu PK-przejrzyj algorytm !"_cp);
      return Copy::Failed;
    }
    eval::Date docDate = p.get("DATA_DOW").date();
    // A document without a date raises no question, as it receives the default date below.
    if (!noMoreQuestions && !docDate.empty() && !asked.count(nrdow)) {
      int y = 0, m = 0, d = 0;
      eval::splitDate(docDate, y, m, d);
      if (m != month) {
        // Noted before the question, so the document's other lines do not raise it again.
        asked.insert(nrdow);
        std::string text = "Data dowodu nr: "_cp + text::trim(nrdow) + " jest równa: "_cp + eval::dtoc(docDate) + ";" +
                           (data::fkarchiwum() ? "dla lat archiwalnych powinna być z miesiąca 12"_cp
                                               : "i różni się od miesiąca księgowania: "_cp + mm);
        int answer = data::alert(text, {"Kontynuacja bez pytań"_cp, "Kontynuacja", "Pominięcie dowodu"_cp, "Rezygnacja"});
        if (answer == 4) return Copy::Failed;
        if (answer == 1) noMoreQuestions = true;
        // Esc (0) counts as leaving the document out, not as giving up the posting.
        if (answer == 3 || answer == 0) {
          // The whole document is left out, its lines copied before too.
          skipped.insert(nrdow);
          select(rob);
          for (rob.goTop(); !rob.eof(); rob.skip())
            if (!rob.deleted() && rob.get("NRDOW").text() == nrdow) rob.deleteRecord();
          rob.commit();
          --expected;
          continue;
        }
      }
    }
    if (!append(rob)) return Copy::Failed;
    // Must come before the single fields below, which overwrite or complete what was copied.
    copyFields(p, rob, toWork);
    eval::Date dataK = p.get("DATA_K").date();
    rob.put("DATA_K", Value(dataK.empty() ? lastDay : dataK));
    rob.put("DATA_DOW", Value(docDate.empty() ? lastDay : docDate));
    if (text::trim(p.get("NR_UZYTK").text()).empty()) rob.put("NR_UZYTK", Value(user));
    // The month chosen for posting replaces whatever month the line carried.
    rob.put("MM", Value(mm));
    rob.put("DAT_ZMIANA", today);
    // KOL_POZP names the sub-position of the contra line within the same document and position. If
    // sub-position 1 holds account 100 and 2 holds account 200, a line with KOL_POZP 2 gets KONTOP
    // 200; with no such line KONTOP is left empty.
    auto contra = accounts.find({nrdow, nrPoz, int(p.get("KOL_POZP").number())});
    rob.put("KONTOP", Value(contra != accounts.end() ? contra->second : std::string()));
    if (names) rob.put("NAZWA", p.get("NAZWA"));
    rob.put("LP", Value(WEZ_LP(cache, LpLine{journal, nrdow, nrPoz}, mm, yearly)));
    rob.put("TRANS", Value("1"));
  }
  // One commit for the whole copy: each append writes the record before (the
  // work table is the posting's own).
  rob.commit();
  // Counted from the table itself, so lines deleted with a document left out are not included.
  long copied = 0;
  for (rob.goTop(); !rob.eof(); rob.skip())
    if (!rob.deleted()) ++copied;
  return copied == expected ? Copy::Done : Copy::Again;
}

}  // namespace

// Needs PACZKA and ROBMC open. RDZN and OBRMC are opened when missing and stay open for the
// caller, while OBRROCZ is closed again if it was opened here.
bool ROB_ROBMC(const std::string& mm, bool yearly) {
  xbase::Area* p = areaOf("PACZKA");
  xbase::Area* rob = areaOf("ROBMC");
  if (!p || !rob) return false;
  if (!areaOf("RDZN") && !data::OPENRDZN("P")) return false;
  bool openedYear = !areaOf("OBRROCZ");
  if (openedYear && !data::OPENOR(std::nullopt, "P")) return false;
  os::ScopeGuard closeYear([openedYear] {
    if (xbase::Area* y = openedYear ? areaOf("OBRROCZ") : nullptr) xbase::workspace().close(y->number());
  });
  if (!areaOf("OBRMC") && !data::OPENOM(std::nullopt, "P")) return false;
  xbase::Area* journals = areaOf("RDZN");
  // The caller's order and record of the lines come back (entry keeps them open).
  int order = p->order();
  uint32_t recno = p->recno();
  // The table is looked up by alias on the way out, because the reindexing below may have reopened
  // it and the pointer `p` would then be out of date.
  os::ScopeGuard back([order, recno] {
    if (xbase::Area* lines = areaOf("PACZKA")) {
      lines->setOrder(order);
      lines->goTo(recno);
    }
  });
  for (;;) {
    long expected = 0;
    switch (copyOnce(*p, *rob, *journals, mm, yearly, expected)) {
      case Copy::Done:
        return true;
      case Copy::Failed:
        return false;
      case Copy::Again:
        break;
    }
    if (data::alert("Błąd w czasie księgowania.; Czy chcesz przeindeksować paczkę i jeszcze raz ją zaksięgować ?"_cp,
                    {"Tak", "Nie"}) != 1)
      return false;
    if (!IND_ZZB(folderText(currentFolder()))) {
      data::alert("Błąd otwarcia paczki!"_cp);
      return false;
    }
    // Taken afresh after the reindexing, for the same reason.
    p = areaOf("PACZKA");
    if (!p) return false;
    select(*rob);
    // The work table is emptied, or the repeat would add its lines to those of the copy before and
    // the counts could never agree.
    rob->zap();
  }
}

void ROB_ROB() {
  ui::KOMENT("Proszę czekać. Kontrola nowych kont w paczce."_cp);
  xbase::Area* rob = areaOf("ROBMC");
  xbase::Area* kso = areaOf("KSO");
  xbase::Area* frob = areaOf("FROB");
  if (!rob || !kso || !frob) return;
  kso->setOrder(1);
  rob->setOrder(1);
  std::string last;
  for (rob->goTop(); !rob->eof(); rob->skip()) {
    if (rob->deleted()) continue;
    std::string konto = rob->get("KONTO").text();
    // In this order the lines of an account stand together, so comparing with the previous account
    // is enough to treat each account once.
    if (konto == last) continue;
    last = konto;  // the first line of an account has its first document (order by account and document)
    if (kso->seek(Value(konto))) continue;
    if (!append(*frob)) return;
    frob->put("KONTO", Value(konto));
    frob->put("NRDOW", rob->get("NRDOW"));
    frob->commit();
  }
}

// Checks the accounts in FROB against the dictionaries and shows the missing sub-accounts in a
// list; true when there are none, or when FROB is not open. `posting` only adds the line saying
// that the posting was broken off. The dictionaries opened here are left open for the caller to
// close.
bool K_KONTSL(bool posting) {
  xbase::Area* frob = areaOf("FROB");
  if (!frob) return true;
  bool opened = false;
  for (const char* alias : {"SLOWNIKI", "SLOWDEF", "SLOWSPEC"}) opened = opened || !areaOf(alias);
  if ((!areaOf("SLOWNIKI") && !data::OPENSLOW(false, "H")) || (!areaOf("SLOWDEF") && !data::OPENSDEF(false, "H")) ||
      (!areaOf("SLOWSPEC") && !data::OPENSSPE(false, "H"))) {
    data::alert("Brak zbiorów słowniki !!! Powinny istnieć zbiory :; SLOWNIKI, SLOWDEF, SLOWSPEC !"_cp);
    return false;
  }
  accounts::DictionaryCheck check(true);
  for (frob->goTop(); !frob->eof(); frob->skip()) {
    if (frob->deleted()) continue;
    // A false answer ends the walk; whatever was collected by then still decides the result.
    if (!check.check(text::trim(frob->get("KONTO").text()), frob->get("NRDOW").text())) break;
  }
  if (check.collected().empty()) return true;
  // The batch check collects missing sub-accounts only (no too-long accounts),
  // so the request to add them always heads the list.
  std::string text = "Należy dopisać wymienione subkonta do wskazanych słowników;lub poprawić symbole kont w dokumentach !"_cp;
  if (posting) text += ";Dopisywanie paczki zostało przerwane !!!"_cp;
  browseList("", text, "NR DOW. KONTO        SUBKONTO  SŁOWNIK     "_cp, check.collected(),
             " Enter, Esc - koniec przeglądania."_cp, 16);
  return false;
}

// Gives the user the last word before new accounts enter the ledger: true when there are none or
// the user accepts them, false when a dictionary lacks a sub-account or the user declines.
bool NOWEK() {
  // Runs on every way out, refusals included, so PACZKA is closed once NOWEK returns. The table is
  // closed first so that its index files are no longer in use when they are deleted.
  os::ScopeGuard closeLines([] {
    if (xbase::Area* p = areaOf("PACZKA")) xbase::workspace().close(p->number());
    std::string folder = folderText(currentFolder());
    for (const char* ntx : {"PACZKA1.NTX", "PACZKA2.NTX", "PACZKA3.NTX"}) removePackageFile(folder, ntx);
  });
  ROB_ROB();
  xbase::Area* frob = areaOf("FROB");
  if (!frob || frob->recCount() == 0) return true;
  if (!K_KONTSL(true)) return false;
  std::vector<std::string> accounts;
  for (frob->goTop(); !frob->eof(); frob->skip())
    if (!frob->deleted()) accounts.push_back(text::trim(frob->get("KONTO").text()));
  browseList("WYKAZ NOWYCH", "KONT W SYSTEMIE", "", accounts, "ENTER lub ESC - kończy przeglądanie"_cp);
  // Only the second option goes on; Esc counts as refusal.
  return data::alert("Wybierz opcję \"Rezygnacja\" jeśli chcesz przerwać dopisywanie paczki."_cp,
                     {"Rezygnacja", "Dopisanie"}) == 2;
}

// Runs the account check of posting without touching the ledger; true when no sub-account is
// missing. As ROB_ROBMC is used in full, its questions about document dates appear here too.
bool SPR_KONSL() {
  xbase::Area* p = areaOf("PACZKA");
  bool withNames = p && p->fieldPos("NAZWA") > 0;
  // Set up before the tables are created, so a failure half way through also cleans up.
  os::ScopeGuard work([] { ZAMIKAS_ROB(); });
  if (!data::CREATE_FROB() || !data::CREATE_RMC(withNames) || !data::OPENFROB() || !data::OPENRMC()) {
    data::alert("Brak dostępu do zbiorów. Kontrola kont w  paczce niemożliwa."_cp);
    return false;
  }
  if (!ROB_ROBMC(packageMonth(), WEZ_SP_NUM())) return false;
  bool kso = !areaOf("KSO");
  if (kso && !data::OPENKSO(false, std::nullopt, "H")) return false;
  // The chart is closed only if it was opened here; one the caller already had open stays open.
  os::ScopeGuard closeChart([kso] {
    if (xbase::Area* a = kso ? areaOf("KSO") : nullptr) xbase::workspace().close(a->number());
  });
  ROB_ROB();
  return K_KONTSL(false);
}

}  // namespace zux::booking
