// A yearly renumbering killed half-way: the standard indexes it deleted before
// its first write are built again by the next open, and every order of the
// posting tables holds each line once.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "booking/numbering/numbering.hpp"
#include "booking_fixture.hpp"
#include "data/openers.hpp"

namespace zux::booking::test {
namespace {

using JournalKill = BookingTest;

TEST_F(JournalKill, TheNextOpenRebuildsTheIndexes) {
  std::vector<testing::Posting> year, month;
  for (int i = 0; i < 3000; ++i) {
    testing::Posting p{i % 2 ? "01" : "02", i % 3 ? "DZ " : "KP ", 0, "D" + std::to_string(i / 2), 1, 1 + i % 2};
    p.dataK = p.dataDow = day(1 + i % 28, i % 2 ? 1 : 2);
    year.push_back(p);
  }
  for (int i = 0; i < 500; ++i) month.push_back({"03", "DZ ", 0, "M" + std::to_string(i), 1, 1});
  ledger.postings(true, year);
  ledger.postings(false, month);
  const std::string index = testing::LedgerYear::file(ledger.dataFolder(), "OBRROCZ.NTX");
  ASSERT_TRUE(os::exists(index));

  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    bool ok = PRZEN_DZ("", true, 0);
    ::_exit(ok ? 0 : 1);
  }
  // Killed once the run has begun to write (its standard indexes are gone).
  bool killed = false;
  int status = -1;
  for (int i = 0; i < 20000; ++i) {
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      pid = -1;
      break;
    }
    if (!os::exists(index)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (pid > 0) {
    int st = 0;
    ::waitpid(pid, &st, 0);
  }
  EXPECT_TRUE(killed) << "the run ended before it could be killed, status " << status;

  for (bool yearTable : {true, false}) {
    SCOPED_TRACE(yearTable ? "OBRROCZ" : "OBRMC");
    ASSERT_TRUE(yearTable ? data::OPENOR() : data::OPENOM());
    xbase::Area& a = *xbase::workspace().find(yearTable ? "OBRROCZ" : "OBRMC");
    uint32_t count = a.recCount();
    EXPECT_EQ(count, yearTable ? 3000u : 500u);
    ASSERT_EQ(a.orderCount(), yearTable ? 4 : 3);
    for (int order = 1; order <= a.orderCount(); ++order) {
      a.setOrder(order);
      std::vector<uint32_t> seen;
      for (a.goTop(); !a.eof(); a.skip()) seen.push_back(a.recno());
      std::sort(seen.begin(), seen.end());
      std::vector<uint32_t> all(count);
      for (uint32_t r = 0; r < count; ++r) all[r] = r + 1;
      EXPECT_EQ(seen, all) << "order " << order;
    }
    xbase::workspace().close(a.number());
  }
}

}  // namespace
}  // namespace zux::booking::test
