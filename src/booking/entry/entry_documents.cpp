/*
 * Works on whole documents of a package, a document being the line records that share one NRDOW
 * together with the header record of that number. Line and header lookups go through order 1;
 * documentRecords and headerRecord hand back record numbers, which the callers then visit with
 * goTo. The functions that change several lines gather what they need, take the table lock and
 * only then write, and they report a lock they did not get by false or -1. The functions for
 * posted documents walk order 2 of a postings table, and the month functions turn periods into
 * labels and PACZ_ settings.
 */
#include "booking/entry/entry_documents.hpp"

#include <map>
#include <string_view>
#include <vector>

#include "booking/entry/lines_internal.hpp"
#include "booking/packages/package.hpp"
#include "data/frontend.hpp"
#include "data/globals.hpp"
#include "data/locks.hpp"
#include "data/periods.hpp"
#include "fintools/balances.hpp"
#include "fintools/packages.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/money.hpp"
#include "ui/alert.hpp"

namespace zux::booking {

using eval::Value;
using namespace zux::literals;

using entry::docText;
using entry::fieldWidth;
using entry::Place;
using entry::Selection;
using entry::TableLock;

namespace {

// The records of the document in order 1.
std::vector<uint32_t> documentRecords(xbase::Area& lines, const std::string& nrdow) {
  // The record numbers are collected before anything is written, because changeHeader may rewrite
  // NRDOW, the very field this walk is ordered and stopped by. Writing during the walk could make
  // it skip records.
  std::vector<uint32_t> out;
  Place keep(lines);
  lines.setOrder(1);
  std::string doc = docText(lines, nrdow);
  // For a number without lines the first comparison already fails, so the list stays empty and the
  // callers' loops do nothing.
  for (lines.seek(Value(doc), true); !lines.eof() && lines.get("NRDOW").text() == doc; lines.skip())
    out.push_back(lines.recno());
  return out;
}

// The header record of the number (0 when none).
uint32_t headerRecord(xbase::Area& headers, const std::string& nrdow) {
  // The 0 can stand for "none" because record numbers start at 1. The caller gets only the number
  // and has to go to the record itself.
  Place keep(headers);
  headers.setOrder(1);
  return headers.seek(Value(docText(headers, nrdow))) ? headers.recno() : 0;
}

// NR_UZYTK is left out here: writeHeader puts it for a new record, and a header changed by
// changeHeader keeps the user it already had.
void putHeader(xbase::Area& a, const DocumentHeader& h) {
  a.put("NRDOW", Value(h.nrdow));
  a.put("DATA_K", Value(h.dataK));
  a.put("DATA_DOW", Value(h.dataDow));
  a.put("DZIENNIK", Value(h.journal));
}

}  // namespace

// With MEMLASTNR 41 and width 10 the result is "42" followed by eight blanks. Nothing is reserved
// by this; the number is claimed only when writeHeader is called with `offered`.
std::string proposedNumber(int width) {
  if (!data::globals::logical("MEMGENDOW").value_or(false)) return {};
  std::optional<double> last = data::globals::number("MEMLASTNR");
  if (!last) {
    data::alert("Numer dowodu nie jest liczbą.;Proszę go poprawnie zainicjować w administracji systemu."_cp);
    return {};
  }
  return text::padRight(text::ltrim(eval::strNumber(*last + 1, 20, 0)), width);
}

bool headerExists(xbase::Area& headers, const std::string& nrdow) { return headerRecord(headers, nrdow) != 0; }

// The caller must go on with the returned number, not the one it passed in, since the claim below
// may replace it. ADDRECALL is given no table, so the headers have to be selected before it.
std::optional<std::string> writeHeader(xbase::Area& headers, DocumentHeader h, bool offered) {
  Selection keep(headers);
  if (!data::ADDRECALL(true)) return std::nullopt;
  if (offered) {
    // The padded text is turned into a number for the claim and back into text without leading
    // blanks, so "42   " becomes 42 and, if 43 is returned, "43".
    double claimed = data::claimDocumentNumber(eval::val(text::trim(h.nrdow)).number());
    h.nrdow = text::ltrim(eval::strNumber(claimed, 20, 0));
  }
  putHeader(headers, h);
  headers.put("NR_UZYTK", Value(h.user));
  headers.commit();
  headers.unlock(headers.recno());
  // Only a number typed by the user is stored here; an offered one has already gone through
  // claimDocumentNumber.
  if (!offered) data::SETLASTNR(text::trim(h.nrdow));
  return h.nrdow;
}

bool changeHeader(xbase::Area& lines, xbase::Area& headers, const std::string& oldNr, const DocumentHeader& h) {
  // Trailing blanks are ignored, so "12" against "12   " is no renaming and cannot be refused as a
  // duplicate of itself.
  const bool renamed = text::rtrim(oldNr) != text::rtrim(h.nrdow);
  if (renamed && headerExists(headers, h.nrdow)) {
    data::alert("Nr dowodu "_cp + text::trim(h.nrdow) + " już istnieje !"_cp);
    return false;
  }
  {
    // The records are found by the old number, so this has to come before the first NRDOW is
    // rewritten. The inner block ends the table lock's life before the header record is locked.
    std::vector<uint32_t> records = documentRecords(lines, oldNr);
    Place keep(lines);
    TableLock lock(lines);
    if (!lock.held()) return false;
    data::uiCmt("Proszę czekać. Zmiana nagłówka dowodu."_cp);
    os::ScopeGuard clear([] { data::uiCmt(""); });
    for (uint32_t r : records) {
      lines.goTo(r);
      lines.put("DATA_K", Value(h.dataK));
      lines.put("DATA_DOW", Value(h.dataDow));
      lines.put("DZIENNIK", Value(h.journal));
      if (renamed) lines.put("NRDOW", Value(h.nrdow));
      lines.commit();
    }
  }
  Place place(headers);
  Selection keep(headers);
  // The header still bears the old number at this point. If there is none, the step is passed over
  // and the change still counts as done.
  uint32_t r = headerRecord(headers, oldNr);
  if (r) {
    headers.goTo(r);
    if (!data::LOCKREC(true)) return false;
    putHeader(headers, h);
    headers.commit();
    headers.unlock(r);
  }
  data::SETLASTNR(text::trim(h.nrdow));
  return true;
}

// A document without lines gives true as long as the lock is held, so deleteDocument can go on to
// remove a header that stands alone.
bool deleteDocumentLines(xbase::Area& lines, const std::string& nrdow) {
  std::vector<uint32_t> records = documentRecords(lines, nrdow);
  Place keep(lines);
  TableLock lock(lines);
  if (!lock.held()) return false;
  for (uint32_t r : records) {
    lines.goTo(r);
    data::REMOVEREC(false, false, true);
  }
  return true;
}

bool deleteDocument(xbase::Area& lines, xbase::Area& headers, const std::string& nrdow) {
  // The lines go first: when their lock is refused, the header is still there and the document can
  // be found again.
  if (!deleteDocumentLines(lines, nrdow)) return false;
  Place place(headers);
  Selection keep(headers);
  if (uint32_t r = headerRecord(headers, nrdow)) {
    headers.goTo(r);
    if (!data::REMOVEREC(true)) return false;
    headers.unlock(r);
  }
  return true;
}

DocumentSums documentSums(xbase::Area& lines, const std::string& nrdow) {
  xbase::Area* chart = xbase::workspace().find("KSO");
  // The transparent comparison std::less<> lets the map be searched with a string_view, so a
  // string is built only for an account met for the first time.
  std::map<std::string, bool, std::less<>> offBalance;
  auto isOff = [&](std::string_view account) {
    auto it = offBalance.find(account);
    if (it != offBalance.end()) return it->second;
    const std::string key(account);
    bool off = false;
    bool inChart = false;
    if (chart) {
      Place keep(*chart);
      chart->setOrder(1);
      if (chart->seek(Value(key))) {
        inChart = true;
        off = text::trim(chart->get("POZABILANS").text()) == "T";
      }
    }
    // The plan's flag is asked both when the chart is not open and when it lacks the account; a
    // chart record with any other value than "T" settles it as a balance-sheet account.
    if (!inChart) off = data::POZABILANS(key);
    offBalance.emplace(key, off);
    return off;
  };
  // One pass over the document's records by their stored bytes: the amounts in
  // grosze, the accounts compared as stored, each account looked up once.
  xbase::Money debit, credit, offDebit, offCredit;
  {
    Place keep(lines);
    lines.setOrder(1);
    const std::string doc = docText(lines, nrdow);
    const int nrdowPos = lines.fieldPos("NRDOW"), strPos = lines.fieldPos("STR"), kontoPos = lines.fieldPos("KONTO"),
              amountPos = lines.fieldPos("WARTOSC");
    xbase::Area::Scan scan(lines);
    for (lines.seek(Value(doc), true); !lines.eof() && lines.raw(nrdowPos) == doc; lines.skip()) {
      const xbase::Money amount = lines.money(amountPos);
      // Only "W" is debit, everything else counts as credit. A "W" line of 100.00 on an ordinary
      // account and one of 30.00 on an off-balance account give debit 100 and offDebit 30.
      const bool isDebit = lines.raw(strPos) == "W";
      const bool off = isOff(lines.raw(kontoPos));
      (off ? (isDebit ? offDebit : offCredit) : (isDebit ? debit : credit)) += amount;
    }
  }
  return {debit.number(), credit.number(), offDebit.number(), offCredit.number()};
}

std::vector<std::string> postedDocuments(xbase::Area& postings, const std::string& mm) {
  std::vector<std::string> out;
  Place keep(postings);
  postings.setOrder(2);
  const int mmPos = postings.fieldPos("MM"), nrdowPos = postings.fieldPos("NRDOW"),
            datePos = postings.fieldPos("DATA_DOW");
  // A document's few postings are stepped over by the buffered scan; one of
  // many postings is left by a seek past its number.
  constexpr int kSteps = 8;
  xbase::Area::Scan scan(postings);
  postings.seek(Value(mm), true);
  while (!postings.eof() && postings.raw(mmPos) == mm) {
    const std::string nrdow(postings.raw(nrdowPos));
    out.push_back(nrdow + " " + eval::dtoc(postings.get(datePos).date()));
    // A document of 3 postings is left after three skips, with no further seek. One of 20 postings
    // is still the same number after eight skips, and the seek below takes over.
    int steps = 0;
    do {
      postings.skip();
    } while (++steps < kSteps && !postings.eof() && postings.raw(mmPos) == mm && postings.raw(nrdowPos) == nrdow);
    // The "\xff" sorts behind the position digits, so the seek lands on the first posting after
    // this number. The month and number are tested again because the steps may have ended on the
    // next document or at the end.
    if (!postings.eof() && postings.raw(mmPos) == mm && postings.raw(nrdowPos) == nrdow)
      postings.seek(Value(mm + nrdow + "\xff"), true);
  }
  return out;
}

std::string monthLabel(int period) {
  data::FiscalStart start = data::fiscalStart();
  // Period 13 has no calendar month, so it is labelled with the starting year of the fiscal year,
  // as in "2020/13" for a start in 2020.
  if (period >= 13) return std::to_string(start.year) + "/13";
  int year = 0, month = 0;
  data::periodMonth(period, start, year, month);
  return std::to_string(year) + "/" + data::periodDigits(month);
}

std::vector<std::pair<int, std::string>> offeredMonths() {
  int book = data::periodOf(Value(data::memmm()));
  std::vector<std::pair<int, std::string>> out = {{book, monthLabel(book)}};
  // Book month 11 offers 11 and 12; 12 and 13 offer only themselves, so the closing period is
  // never offered as a next month.
  if (data::globals::logical("MEMMC2").value_or(false) && book < 12) out.emplace_back(book + 1, monthLabel(book + 1));
  return out;
}

bool setPackageMonth(const std::string& folder, int period, const std::optional<std::string>& id) {
  // The settings must be restored first, since PACZ_MCKS and PACZ_SUM are read from them below.
  restorePackageSettings(folder);
  std::string chosen = data::strmcfin(period);
  Value current = eval::varValue("PACZ_MCKS").value_or(Value());
  if (!id && current.isText() && !text::trim(current.text()).empty() && current.text() != chosen) {
    int inPackage = data::periodOf(current);
    // "Rezygnacja" stands preset: Enter alone keeps the package out of the month.
    int a = ui::alert("Miesiąc księgowania w paczce jest różny;od wybranego miesiąca księgowania.;Miesiąc w paczce: "_cp +
                            monthLabel(inPackage) + ";Miesiąc wybrany : "_cp + monthLabel(period) + ".",
                        {"Księgowanie"_cp, "Rezygnacja"}, 2);
    // Esc or any other answer than the first button leaves PACZ_MCKS as restored and writes no
    // file.
    if (a != 1) return false;
  }
  eval::varSet("PACZ_MCKS", Value(chosen));
  if (id) eval::varSet("PACZ_NR", Value(*id));
  if (!eval::varValue("PACZ_SUM").value_or(Value()).isNumber()) eval::varSet("PACZ_SUM", Value(0));
  return savePackageSettings(folder);
}

// The posted records are read into memory before the lock is taken, so the lock covers only the
// writing. A count below the document's size means that an append failed on the way.
long copyPostedDocument(xbase::Area& postings, xbase::Area& lines, const std::string& mm, const std::string& postedNr,
                        const DocumentHeader& target, long offset, eval::Date dataOp, eval::Date today) {
  struct Posted {
    long nrPoz;
    int kolPoz;
    Value str, faktura, tresc, konto, wartosc;
  };
  std::vector<Posted> posted;
  {
    Place keep(postings);
    // Order 2 is month + number + position + sub-position.
    postings.setOrder(2);
    // The number is padded to the field's width so that the key matches MM and NRDOW exactly;
    // without it, "12" would also be the start of "123".
    std::string key = mm + text::padRight(postedNr, fieldWidth(postings, "NRDOW"));
    for (postings.seek(Value(key), true);
         !postings.eof() && postings.get("MM").text() + postings.get("NRDOW").text() == key; postings.skip())
      posted.push_back({long(postings.get("NR_POZ").number()), int(postings.get("KOL_POZ").number()),
                        postings.get("STR"), postings.get("FAKTURA"), postings.get("TRESC"), postings.get("KONTO"),
                        postings.get("WARTOSC")});
  }
  Place keep(lines);
  TableLock lock(lines);
  if (!lock.held()) return -1;
  long n = 0;
  for (const Posted& p : posted) {
    if (!data::ADDREC(false, true)) break;
    lines.put("NRDOW", Value(target.nrdow));
    lines.put("DATA_K", Value(target.dataK));
    lines.put("DATA_DOW", Value(target.dataDow));
    lines.put("DZIENNIK", Value(target.journal));
    lines.put("STR", p.str);
    lines.put("FAKTURA", p.faktura);
    lines.put("TRESC", p.tresc);
    lines.put("KONTO", p.konto);
    lines.put("WARTOSC", p.wartosc);
    // Position 5 with offset 10 becomes 15, while 999995 with the same offset is held at 999999.
    lines.put("NR_POZ", Value(std::min(p.nrPoz + offset, 999999L)));
    lines.put("KOL_POZ", Value(p.kolPoz));
    lines.put("KOL_POZP", Value(0));
    lines.put("KONTO4", Value(""));
    lines.put("RODZ_POZ", Value(" "));
    lines.put("NR_UZYTK", Value(target.user));
    lines.put("DAT_ZMIANA", Value(today));
    lines.put("DATA_OP", Value(dataOp));
    lines.commit();
    ++n;
  }
  return n;
}

}  // namespace zux::booking
