#include "booking/posting/posting_copy.hpp"

#include <algorithm>
#include <set>
#include <cstring>

#include "accounts/checks.hpp"
#include "booking/entry/entry.hpp"
#include "booking/numbering/numbering.hpp"
#include "booking/packages/folders.hpp"
#include "booking/packages/package.hpp"
#include "booking/posting/posting_internal.hpp"
#include "booking/posting/posting_ledger.hpp"
#include "booking/posting/posting_steps.hpp"
#include "booking/values.hpp"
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
#include "platform/os/byte_hash.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "session/login.hpp"
#include "ui/browse.hpp"
#include "ui/frame.hpp"

namespace zux::booking {

using namespace zux::literals;
using namespace posting;
using eval::Value;

namespace {

// The account of every line of the package by document, position and
// sub-position, for the contra account of each line: flat keys in one buffer
// and a table of their places by hash, where a map would allocate a node per
// line and a sorted search would jump about the buffer for every line.
class LineAccounts {
 public:
  LineAccounts(std::size_t nrdowWidth, std::size_t kontoWidth) : nw_(nrdowWidth), kw_(kontoWidth) {}
  void add(std::string_view nrdow, int position, int sub, std::string_view konto) {
    std::size_t at = keys_.size();
    keys_.resize(at + keyWidth());
    key(nrdow, position, sub, &keys_[at]);
    konto = konto.substr(0, kw_);
    kontos_.append(konto);
    kontos_.append(kw_ - konto.size(), ' ');
    ++count_;
  }
  // The places by hash; of equal keys the one added last answers.
  void seal() {
    std::size_t size = 16;
    while (size < 2 * count_) size *= 2;
    slots_.assign(size, kEmpty);
    for (uint32_t i = 0; i < count_; ++i) {
      const char* k = &keys_[std::size_t(i) * keyWidth()];
      const std::size_t h = hash(k);
      for (std::size_t s = h & (size - 1);; s = (s + 1) & (size - 1)) {
        if (slots_[s] == kEmpty || (tag(slots_[s]) == tagOf(h) && equal(k, place(slots_[s])))) {
          slots_[s] = slot(h, i);
          break;
        }
      }
    }
  }
  // The account of the line; empty when the package has no such line.
  std::string_view find(std::string_view nrdow, int position, int sub) const {
    if (slots_.empty()) return {};
    char k[kMaxKey];
    std::string wide;
    char* at = k;
    if (keyWidth() > kMaxKey) {
      wide.resize(keyWidth());
      at = wide.data();
    }
    key(nrdow, position, sub, at);
    const std::size_t mask = slots_.size() - 1;
    const std::size_t h = hash(at);
    for (std::size_t s = h & mask; slots_[s] != kEmpty; s = (s + 1) & mask)
      if (tag(slots_[s]) == tagOf(h) && equal(at, place(slots_[s])))
        return std::string_view(kontos_).substr(std::size_t(place(slots_[s])) * kw_, kw_);
    return {};
  }

 private:
  // A slot holds a key's place and the upper half of its hash: a probe that
  // meets another key is mostly told apart there, without a visit to the key's
  // bytes elsewhere in memory.
  static constexpr uint64_t kEmpty = ~uint64_t(0);
  static constexpr std::size_t kMaxKey = 64;
  static uint64_t slot(std::size_t h, uint32_t i) { return uint64_t(tagOf(h)) << 32 | i; }
  static uint32_t tagOf(std::size_t h) { return uint32_t(uint64_t(h) >> 32); }
  static uint32_t tag(uint64_t slot) { return uint32_t(slot >> 32); }
  static uint32_t place(uint64_t slot) { return uint32_t(slot); }
  std::size_t keyWidth() const { return nw_ + 8; }
  bool equal(const char* k, uint32_t i) const {
    return std::memcmp(k, &keys_[std::size_t(i) * keyWidth()], keyWidth()) == 0;
  }
  std::size_t hash(const char* k) const { return std::size_t(os::hashBytes(k, keyWidth())); }
  // The document's text, then both numbers.
  void key(std::string_view nrdow, int position, int sub, char* out) const {
    std::size_t n = std::min(nw_, nrdow.size());
    std::memcpy(out, nrdow.data(), n);
    std::memset(out + n, ' ', nw_ - n);
    std::memcpy(out + nw_, &position, 4);
    std::memcpy(out + nw_ + 4, &sub, 4);
  }
  std::size_t nw_, kw_;
  uint32_t count_ = 0;
  std::vector<char> keys_;
  std::string kontos_;
  std::vector<uint64_t> slots_;
};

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
  if (visible > 0 && long(rows.size()) > visible) {
    int headerLines = 0, footerLines = 0, headerWidth = 0, footerWidth = 0;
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
  data::periodMonth(data::periodOf(Value(mm)), data::fiscalStart(), year, month);
  return month;
}

// Again: the counts disagree (the package's indexes are rebuilt first);
// Restart: a document was left out after some of its lines had been copied.
enum class Copy { Done, Failed, Again, Restart };

// The answers to the document-date questions, kept when the copy starts again
// because of a document left out: it is not asked about twice.
struct DateAnswers {
  bool noMoreQuestions = false;
  std::set<std::string> asked, skipped;
};

// Field positions of the package's lines and the work table, found once per copy.
struct CopyFields {
  int nrdow, nrPoz, kolPoz, kolPozP, konto, dziennik, str, dataDow, dataK, nrUzytk, nazwa;
  int wDataK, wDataDow, wNrUzytk, wMm, wDatZmiana, wKontop, wNazwa, wLp, wTrans;
  CopyFields(xbase::Area& p, xbase::Area& rob)
      : nrdow(needField(p, "NRDOW")), nrPoz(needField(p, "NR_POZ")), kolPoz(needField(p, "KOL_POZ")),
        kolPozP(needField(p, "KOL_POZP")), konto(needField(p, "KONTO")), dziennik(needField(p, "DZIENNIK")),
        str(needField(p, "STR")), dataDow(needField(p, "DATA_DOW")), dataK(needField(p, "DATA_K")),
        nrUzytk(needField(p, "NR_UZYTK")), nazwa(p.fieldPos("NAZWA")), wDataK(needField(rob, "DATA_K")),
        wDataDow(needField(rob, "DATA_DOW")), wNrUzytk(needField(rob, "NR_UZYTK")), wMm(needField(rob, "MM")),
        wDatZmiana(needField(rob, "DAT_ZMIANA")), wKontop(needField(rob, "KONTOP")), wNazwa(rob.fieldPos("NAZWA")),
        wLp(needField(rob, "LP")), wTrans(needField(rob, "TRANS")) {}
};

Copy copyOnce(xbase::Area& p, xbase::Area& rob, xbase::Area& journals, const std::string& mm, bool yearly,
              long& expected, DateAnswers& answers) {
  const CopyFields f(p, rob);
  // The accounts of each position's lines by sub-position, for the contra account.
  LineAccounts accounts(p.raw(f.nrdow).size(), p.raw(f.konto).size());
  long live = 0;
  p.setOrder(0);
  for (p.goTop(); !p.eof(); p.skip()) {
    if (p.deleted()) continue;
    ++live;
    accounts.add(p.raw(f.nrdow), values::rawNumber(p.raw(f.nrPoz)), values::rawNumber(p.raw(f.kolPoz)),
                 p.raw(f.konto));
  }
  accounts.seal();
  expected = live;
  ui::KOMENT("Proszę czekać. Kontrola kont."_cp);
  p.setOrder(flag("MEMDZDAT") ? 4 : 3);
  journals.setOrder(1);
  const int month = wantedMonth(mm);
  const Value lastDay(data::WEZ_DATA(Value(mm)));
  const Value today(data::clockNow().date);
  const Value user(session::USER_STR());
  const Value mmValue(mm), trans("1");
  const bool names = f.wNazwa > 0 && f.nazwa > 0;
  // The documents with lines in the work table as the copy came to them (one
  // whose lines lie apart may come twice): looked through only when a document
  // is left out.
  std::vector<std::string> withLines;
  std::string lastCopied;
  std::string journalFound;  // the journal the last seek found
  LpCache cache;             // afresh for every copy
  // The line's document, journal and number kept in place from line to line:
  // their texts take no new memory for each line.
  LpLine line;
  std::string& nrdow = line.nrdow;
  // How each field goes worked out once for the copy's many lines.
  xbase::Area::AppendBatch work(rob, kAppendBatch);
  const auto one = [&](int from, int to) { return rob.copyPlan(p, std::vector<std::pair<int, int>>{{from, to}}); };
  const xbase::Area::CopyPlan toWork = rob.copyPlan(p, sharedFields(p, rob)), dataK = one(f.dataK, f.wDataK),
                              dataDow = one(f.dataDow, f.wDataDow),
                              nazwa = names ? one(f.nazwa, f.wNazwa) : xbase::Area::CopyPlan{};
  // The values every line takes alike, their bytes worked out once.
  const xbase::Area::FieldBytes lastDayK = rob.fieldBytes(f.wDataK, lastDay),
                                lastDayDow = rob.fieldBytes(f.wDataDow, lastDay),
                                userBytes = rob.fieldBytes(f.wNrUzytk, user), mmBytes = rob.fieldBytes(f.wMm, mmValue),
                                todayBytes = rob.fieldBytes(f.wDatZmiana, today),
                                transBytes = rob.fieldBytes(f.wTrans, trans);
  for (p.goTop(); !p.eof(); p.skip()) {
    if (p.deleted()) continue;
    nrdow.assign(p.raw(f.nrdow));
    if (!answers.skipped.empty() && answers.skipped.count(nrdow)) {
      --expected;
      continue;
    }
    std::string& journal = line.journal;
    journal.assign(p.raw(f.dziennik));
    if (journal != journalFound) {
      if (!journals.seek(Value(journal))) {
        data::alert("Brak zdefiniowanego rodz. dziennika "_cp + journal);
        return Copy::Failed;
      }
      journalFound = journal;
    }
    int nrPoz = values::rawNumber(p.raw(f.nrPoz));
    if (!lineSide(p.raw(f.str))) {
      data::alert("Błąd w zbiorze paczka !;Niewypełnione pole strona lub zły zbiór indeksowy!; dla dokumentu "_cp +
                  text::trim(nrdow) + " poz." + sixDigits(nrPoz) +
                  ";Jeśli jest to paczka z algorytmu PK-przejrzyj algorytm !"_cp);
      return Copy::Failed;
    }
    eval::Date docDate = p.get(f.dataDow).date();
    if (!answers.noMoreQuestions && !docDate.empty() && !answers.asked.count(nrdow)) {
      int y = 0, m = 0, d = 0;
      eval::splitDate(docDate, y, m, d);
      if (m != month) {
        answers.asked.insert(nrdow);
        std::string text = "Data dowodu nr: "_cp + text::trim(nrdow) + " jest równa: "_cp + eval::dtoc(docDate) + ";" +
                           (data::fkarchiwum() ? "dla lat archiwalnych powinna być z miesiąca 12"_cp
                                               : "i różni się od miesiąca księgowania: "_cp + mm);
        int answer = data::alert(text, {"Kontynuacja bez pytań"_cp, "Kontynuacja", "Pominięcie dowodu"_cp, "Rezygnacja"});
        if (answer == 4) return Copy::Failed;
        if (answer == 1) answers.noMoreQuestions = true;
        if (answer == 3 || answer == 0) {
          // The whole document is left out. A document of several dates may
          // have lines copied already, with their journal numbers: the copy
          // starts again without it, so that every line of it stays out and
          // the numbers run on without a gap.
          answers.skipped.insert(nrdow);
          if (std::find(withLines.begin(), withLines.end(), nrdow) != withLines.end()) return Copy::Restart;
          --expected;
          continue;
        }
      }
    }
    char* rec = work.next();
    if (!rec) return Copy::Failed;
    if (nrdow != lastCopied) {
      withLines.push_back(nrdow);
      lastCopied = nrdow;
    }
    rob.copyFieldsInto(rec, p, toWork);
    if (p.get(f.dataK).date().empty()) lastDayK.lay(rec);
    else rob.copyFieldsInto(rec, p, dataK);
    if (docDate.empty()) lastDayDow.lay(rec);
    else rob.copyFieldsInto(rec, p, dataDow);
    if (blank(p.raw(f.nrUzytk))) userBytes.lay(rec);
    mmBytes.lay(rec);
    todayBytes.lay(rec);
    rob.putInto(rec, f.wKontop, Value(std::string(accounts.find(nrdow, nrPoz, values::rawNumber(p.raw(f.kolPozP))))));
    if (names) rob.copyFieldsInto(rec, p, nazwa);
    line.nrPoz = nrPoz;
    rob.putInto(rec, f.wLp, Value(WEZ_LP(cache, line, mm, yearly)));
    transBytes.lay(rec);
  }
  // The last lines gathered, then one commit for the whole copy (the work
  // table is the posting's own).
  if (!work.write()) return Copy::Failed;
  rob.commit();
  // Counted in stored order (the work table's indexes are set aside meanwhile).
  long copied = 0;
  for (rob.goTop(); !rob.eof(); rob.skip())
    if (!rob.deleted()) ++copied;
  return copied == expected ? Copy::Done : Copy::Again;
}

// The work table's indexes set aside while the lines are copied and built once
// from the finished table: one sort of all keys instead of a key put into the
// index per line. The work table lives in this process's own folder, so its
// indexes are scratch ones. A copy that fails leaves the table without them:
// the work files are then deleted unread.
class IndexesAfterCopy {
 public:
  explicit IndexesAfterCopy(xbase::Area& a) : a_(a) {
    for (int i = 1; i <= a.orderCount(); ++i) {
      xbase::IndexOptions io;
      io.key = xbase::compileExpression(a.orderKey(i));
      if (!text::trim(a.orderFor(i)).empty()) io.forCond = xbase::compileExpression(a.orderFor(i));
      io.scratch = os::inOwnFolder(a.orderFile(i));
      list_.emplace_back(a.orderFile(i), std::move(io));
    }
    a.clearIndexes();
  }
  // The indexes built over the records the copy left.
  void build() {
    if (!list_.empty()) a_.createIndexes(list_);
    list_.clear();
  }

 private:
  xbase::Area& a_;
  std::vector<std::pair<std::string, xbase::IndexOptions>> list_;
};

}  // namespace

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
  os::ScopeGuard back([order, recno] {
    if (xbase::Area* lines = areaOf("PACZKA")) {
      lines->setOrder(order);
      lines->goTo(recno);
    }
  });
  DateAnswers answers;
  IndexesAfterCopy indexes(*rob);
  for (;;) {
    long expected = 0;
    switch (copyOnce(*p, *rob, *journals, mm, yearly, expected, answers)) {
      case Copy::Done:
        indexes.build();
        return true;
      case Copy::Failed:
        return false;
      case Copy::Restart:
        select(*rob);
        rob->zap();
        continue;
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
    p = areaOf("PACZKA");
    if (!p) return false;
    select(*rob);
    rob->zap();
    answers = {};  // a copy of the rebuilt package asks afresh
  }
}

namespace {

// The first document, in the package's account order (its order 2), that uses
// the account on a line of the work table (a document left out is not there);
// the work table's first document of the account when the package's lines are
// not open. The work table's record and both tables' orders come back.
Value firstDocument(xbase::Area& rob, const std::string& konto) {
  Value first = rob.get("NRDOW");
  xbase::Area* lines = areaOf("PACZKA");
  if (!lines || lines->orderCount() < 2) return first;
  const uint32_t robRec = rob.recno(), lineRec = lines->recno();
  const int lineOrder = lines->order();
  const int width = int(rob.raw(rob.fieldPos("NRDOW")).size());
  const std::string wanted = text::rtrim(konto);
  lines->setOrder(2);
  for (bool at = lines->seek(Value(konto)); at && !lines->eof() && text::rtrim(lines->get("KONTO").text()) == wanted;
       lines->skip()) {
    if (lines->deleted()) continue;
    Value nrdow = lines->get("NRDOW");
    if (rob.seek(Value(konto + text::padRight(text::rtrim(nrdow.text()), width)))) {
      first = nrdow;
      break;
    }
  }
  lines->setOrder(lineOrder);
  lines->goTo(lineRec);
  rob.goTo(robRec);
  return first;
}

}  // namespace

void ROB_ROB() {
  ui::KOMENT("Proszę czekać. Kontrola nowych kont w paczce."_cp);
  xbase::Area* rob = areaOf("ROBMC");
  xbase::Area* kso = areaOf("KSO");
  xbase::Area* frob = areaOf("FROB");
  if (!rob || !kso || !frob) return;
  kso->setOrder(1);
  rob->setOrder(1);
  for (rob->goTop(); !rob->eof(); nextAccount(*rob)) {
    while (!rob->eof() && rob->deleted()) rob->skip();  // when deleted lines are shown
    if (rob->eof()) break;
    std::string konto = rob->get("KONTO").text();
    if (kso->seek(Value(konto))) continue;
    Value nrdow = firstDocument(*rob, konto);
    if (!append(*frob)) return;
    frob->put("KONTO", Value(konto));
    frob->put("NRDOW", nrdow);
    frob->commit();
  }
}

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

bool NOWEK() {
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
  return data::alert("Wybierz opcję \"Rezygnacja\" jeśli chcesz przerwać dopisywanie paczki."_cp,
                     {"Rezygnacja", "Dopisanie"}) == 2;
}

bool SPR_KONSL() {
  xbase::Area* p = areaOf("PACZKA");
  bool withNames = p && p->fieldPos("NAZWA") > 0;
  os::ScopeGuard work([] { ZAMIKAS_ROB(); });
  if (!data::CREATE_FROB() || !data::CREATE_RMC(withNames) || !data::OPENFROB() || !data::OPENRMC()) {
    data::alert("Brak dostępu do zbiorów. Kontrola kont w  paczce niemożliwa."_cp);
    return false;
  }
  if (!ROB_ROBMC(packageMonth(), WEZ_SP_NUM())) return false;
  bool kso = !areaOf("KSO");
  if (kso && !data::OPENKSO(false, std::nullopt, "H")) return false;
  os::ScopeGuard closeChart([kso] {
    if (xbase::Area* a = kso ? areaOf("KSO") : nullptr) xbase::workspace().close(a->number());
  });
  ROB_ROB();
  return K_KONTSL(false);
}

}  // namespace zux::booking
