// A generation run killed with SIGKILL at each step where it stands between
// its package and its booking-month marks: afterwards, as another program
// reads the tables, no record is marked whose lines are not in a package in
// place; and the next run of the algorithm marks the records of a package that
// was put in place, so that every record is booked once and marked.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "generator_fixture.hpp"
#include "platform/os/crash.hpp"

namespace zux::generator::test {
namespace {

using KilledGeneratorRuns = GeneratorTest;

TEST_F(KilledGeneratorRuns, MarksAndPackageAgreeAfterAKill) {
  const std::string input = (root.path() / "RV" / "SOT" / "FAKTURY.DBF").string();
  const std::string package = file("\\PACZKI\\GEN\\", "PACZKA.DBF");
  const std::string intent = host(algFolder() + "NOWE.ZNK");
  invoiceData();
  if (!python(input, {"numer"})) GTEST_SKIP() << "python3 with the dbf module (Debian python3-dbf) is not installed";
  AlgHeader h = invoiceHeader();
  h.onlyNew = "T";
  algorithm("NOWE", h, {row("W", "\"1000000000000\"", "NETTO"), row("M", "\"7000000000000\"", "NETTO")});
  const std::string unmarked = "FV/1|\nFV/2|\n", marked = "FV/1|2601\nFV/2|2601\n";
  const std::string lines = "FV/1\nFV/1\nFV/2\nFV/2\n";
  struct Case {
    const char* point;
    bool inPlace;        // the package was put in place before the kill
    const char* marks;   // the input's marks as the kill left them
  } cases[] = {
      {"generator.walk", false, unmarked.c_str()},
      {"generator.before_rename", false, unmarked.c_str()},
      {"generator.before_marks", true, unmarked.c_str()},
      {"generator.after_marks", true, marked.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    fs::remove(input);
    invoiceData();
    fs::remove_all(root.path() / "PACZKI" / "GEN");
    fs::create_directories(root.path() / "PACZKI" / "GEN");
    xbase::workspace().closeAll();
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::setenv(os::kCrashPointVariable, c.point, 1);
      std::string error;
      batch("NOWE", error, day(1), day(31));
      ::_exit(0);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    ASSERT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << "the run was not killed: " << st;
    EXPECT_EQ(python(input, {"numer", "ksieg"}).value_or("?"), c.marks);
    if (c.inPlace) {
      EXPECT_EQ(python(package, {"nrdow"}).value_or("?"), lines);
    }
    // The next run: a package in place is kept ("Dopisanie") and gets no line twice.
    std::string error;
    if (c.inPlace) {
      answers = {2};
      console::headless()->script(console::parseKeyScript("{Enter}"));
      EXPECT_TRUE(PKTWORZ("NOWE", false, error)) << text::toUtf8(error);
    } else {
      EXPECT_TRUE(batch("NOWE", error, day(1), day(31))) << text::toUtf8(error);
    }
    EXPECT_EQ(python(input, {"numer", "ksieg"}).value_or("?"), marked);
    EXPECT_EQ(python(package, {"nrdow"}).value_or("?"), lines);
    EXPECT_FALSE(fs::exists(intent));
  }
}

}  // namespace
}  // namespace zux::generator::test
