/*
 * Reads the account area once into a vector and answers later sums from that copy, without going
 * back to the area. ChartSnapshot::read fills it in index order, sum picks its first account by
 * binary search and so depends on that order, and accountAmount turns one account into the amount
 * of one function.
 */
#include "repgen/chart.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/eval/text.hpp"
#include "platform/xbase/area.hpp"
#include "repgen/internal.hpp"

namespace zux::repgen {

using xbase::Money;

// With s = 4, month 4 gives 1, month 12 gives 9 and month 3 gives 3 + 12 - 4 + 1 = 12.
int MCNUMFIN(int month, int s) { return month >= s ? month - s + 1 : month + 12 - s + 1; }

bool ChartSnapshot::read(xbase::Area& kso, const std::function<bool()>& stop) {
  accounts_.clear();
  // The code order: the chart's first index, KONTO.
  KeptPlace kept(kso, 1);
  const int konto = kso.fieldPos("KONTO");
  if (konto == 0) return false;
  const int bown = kso.fieldPos("BOWN"), boma = kso.fieldPos("BOMA");
  std::array<int, kPeriods> wn{}, ma{};
  for (int p = 1; p <= kPeriods; ++p) {
    char name[8];
    std::snprintf(name, sizeof name, "WN%02d", p);
    wn[std::size_t(p - 1)] = kso.fieldPos(name);
    std::snprintf(name, sizeof name, "MA%02d", p);
    ma[std::size_t(p - 1)] = kso.fieldPos(name);
  }
  // Only KONTO is required; a balance or turnover column the area lacks has position 0 and counts
  // as zero.
  auto money = [&](int pos) { return pos > 0 ? kso.money(pos) : Money(); };
  xbase::Area::Scan scan(kso);
  long n = 0;
  for (kso.goTop(); !kso.eof(); kso.skip(1)) {
    // The mask lets stop be asked once in 1024 records, which keeps a long read cheap.
    if (stop && (++n & 1023) == 0 && stop()) return false;
    Account a;
    a.code = text::rtrim(kso.raw(konto));
    a.bown = money(bown);
    a.boma = money(boma);
    for (std::size_t i = 0; i < std::size_t(kPeriods); ++i) {
      a.wn[i] = money(wn[i]);
      a.ma[i] = money(ma[i]);
    }
    accounts_.push_back(std::move(a));
  }
  return true;
}

void ChartSnapshot::add(Account a) { accounts_.push_back(std::move(a)); }

Money accountAmount(const ChartSnapshot::Account& a, AccountFunction f, int period) {
  // Periods outside the range are pulled in, 0 to 1 and 14 to 13, so the array indexes below stay
  // valid.
  const std::size_t p = std::size_t(std::clamp(period, 1, kPeriods));
  auto balance = [&] {
    Money b = a.bown - a.boma;
    for (std::size_t k = 0; k < p; ++k) b += a.wn[k] - a.ma[k];
    return b;
  };
  Money sum;
  switch (f) {
    case AccountFunction::BOWN: return a.bown;
    case AccountFunction::BOMA: return a.boma;
    case AccountFunction::MIESWN: return a.wn[p - 1];
    case AccountFunction::MIESMA: return a.ma[p - 1];
    case AccountFunction::NARWN:
      // The current period is left out: period 3 adds periods 1 and 2, period 1 gives zero.
      for (std::size_t k = 0; k + 1 < p; ++k) sum += a.wn[k];
      return sum;
    case AccountFunction::NARMA:
      for (std::size_t k = 0; k + 1 < p; ++k) sum += a.ma[k];
      return sum;
    case AccountFunction::SALDO: return balance();
    case AccountFunction::SAL2WN: {
      Money b = balance();
      return b > Money() ? b : Money();
    }
    case AccountFunction::SAL2MA: {
      // Credit balances come out positive.
      Money b = balance();
      return b < Money() ? -b : Money();
    }
  }
  return sum;
}

Money ChartSnapshot::sum(AccountFunction f, std::string_view from, std::string_view to, int period) const {
  // The positioning seek: the first account not below the first code, whether
  // or not any account begins with it.
  auto it = std::lower_bound(accounts_.begin(), accounts_.end(), from,
                             [](const Account& a, std::string_view code) { return a.code < code; });
  Money total;
  for (; it != accounts_.end(); ++it) {
    // With to = "402", account "402-01" is cut to "402" and still counted, while "403" ends the
    // sum. Stopping here is right only because the codes ascend.
    if (std::string_view(it->code).substr(0, to.size()) > to) break;
    total += accountAmount(*it, f, period);
  }
  return total;
}

}  // namespace zux::repgen
