// Line numbers at posting: every line of one document position shares one
// number; a journal met for the first time in a run continues after the last
// number found in the month's or the year's postings.
#include <algorithm>

#include "booking/numbering/numbering.hpp"
#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"

namespace zux::booking {

using eval::Value;

namespace {

// Standard orders of the posting tables used here.
constexpr int kOrderJournal = 3;      // MM+DZIENNIK+LP+STR(KOL_POZ,4)
constexpr int kOrderJournalYear = 4;  // DZIENNIK+MM+LP+STR(KOL_POZ,4), the year's postings

// Puts a table back in the order and on the record it was on.
class KeepPlace {
 public:
  explicit KeepPlace(xbase::Area& a) : a_(a), order_(a.order()), recno_(a.recno()), eof_(a.eof()) {}
  ~KeepPlace() {
    a_.setOrder(order_);
    if (eof_) a_.goTo(a_.recCount() + 1);
    else a_.goTo(recno_);
  }
  KeepPlace(const KeepPlace&) = delete;
  KeepPlace& operator=(const KeepPlace&) = delete;

 private:
  xbase::Area& a_;
  int order_;
  uint32_t recno_;
  bool eof_;
};

xbase::Area* postings(const char* alias, int order) {
  xbase::Area* a = xbase::workspace().find(alias);
  return a && a->used() && a->orderCount() >= order ? a : nullptr;
}

std::string field(xbase::Area& a, const char* name) {
  Value v = a.get(name);
  return v.isText() ? v.text() : std::string();
}

// The LP of the last posting of the period and journal in order 3, or -1.
int lastInPeriod(const char* alias, const std::string& mm, const std::string& journal) {
  xbase::Area* a = postings(alias, kOrderJournal);
  if (!a) return -1;
  KeepPlace keep(*a);
  a->setOrder(kOrderJournal);
  if (!a->seek(Value(mm + journal), false, true)) return -1;
  return lpNumber(field(*a, "LP"));
}

bool cached(const LpCache& cache, const LpLine& line) {
  return std::any_of(cache.begin(), cache.end(),
                     [&](const LpRow& r) { return r.nrdow == line.nrdow && r.nrPoz == line.nrPoz; });
}

}  // namespace

std::string lpText(int n) {
  std::string digits = std::to_string(n);
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), ' ');
  return digits;
}

int lpNumber(const std::string& text) {
  std::string t = text::trim(text);
  int n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

int POB_OSTP(const std::string& journal, const std::string& mm, bool yearly) {
  xbase::Area* a = postings("OBRROCZ", kOrderJournalYear);
  if (!a) return 0;
  KeepPlace keep(*a);
  a->setOrder(kOrderJournalYear);
  if (a->seek(Value(journal + mm), false, true)) return lpNumber(field(*a, "LP"));
  if (!yearly) return 0;
  // The key just below the period's: the journal's last line of an earlier period.
  a->seek(Value(journal + mm), true);
  if (a->eof()) a->goBottom();
  else a->skip(-1);
  if (a->bof() || a->eof() || field(*a, "DZIENNIK") != journal || field(*a, "MM") >= mm) return 0;
  return lpNumber(field(*a, "LP"));
}

std::string WEZ_LP(LpCache& cache, const LpLine& line, const std::string& mm, bool yearly) {
  auto own = std::find_if(cache.begin(), cache.end(), [&](const LpRow& r) { return r.journal == line.journal; });
  if (own != cache.end()) {
    if (!cached(cache, line)) {
      ++own->lp;
      own->nrdow = line.nrdow;
      own->nrPoz = line.nrPoz;
    }
    return lpText(own->lp);
  }
  int step = cached(cache, line) ? 0 : 1;
  int a = lastInPeriod("OBRMC", mm, line.journal);
  a = a < 0 ? 1 : a + step;
  int b = lastInPeriod("OBRROCZ", mm, line.journal);
  b = b < 0 ? POB_OSTP(line.journal, mm, yearly) + 1 : b + step;
  int n = std::max(a, b);
  cache.push_back({line.journal, line.nrdow, line.nrPoz, n});
  return lpText(n);
}

std::string WEZ_LP(LpCache& cache, const std::string& mm, bool yearly) {
  xbase::Area& w = xbase::workspace().area();
  LpLine line;
  if (w.used()) {
    line.journal = field(w, "DZIENNIK");
    Value nr = w.get("NR_POZ");
    line.nrdow = field(w, "NRDOW");
    line.nrPoz = nr.isNumber() ? int(nr.number()) : 0;
  }
  return WEZ_LP(cache, line, mm, yearly);
}

}  // namespace zux::booking
