// Two register windows at once, each in a thread of its own with its own work
// areas: both open one shared table in the same work area through the open
// service, append to it with the lock functions, browse it, and one keeps a
// record from the other, while the lock registry the main thread opened names
// the holder. Built and run under ThreadSanitizer too (label "threads").
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/catalogue.hpp"
#include "data/functions.hpp"
#include "data/lockreg.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "support/frontend.hpp"
#include "support/signal.hpp"
#include "support/temp_dir.hpp"
#include "ui/browse.hpp"
#include "ui/setup.hpp"

namespace zux::data {
namespace {

using eval::Value;
using zux::testing::Signal;

constexpr int kShared = 30;  // the shared table's work area in every thread
constexpr int kOwn = 31;     // each thread's own table, in the same area number
constexpr int kAppends = 40;

// What one window saw.
struct Window {
  char tag = 0;
  std::string ownFile;
  std::string markBefore;  // ERRRETFILE of the shared table's area before its open
  std::string sharedMark, ownMark;
  bool opened = false;
  int appended = 0;
  long first = 0, last = 0;  // records chosen in the browse
  bool held = false, refused = false, takenAfter = false;
  std::string conflict;
  long rowsWhileHolding = 0;  // registry rows while both hold all their records
};

class Threads : public ::testing::Test {
 protected:
  void SetUp() override {
    os::setRoot(dir.str());
    std::filesystem::create_directories(dir.path() / "DANE");
    std::filesystem::create_directories(dir.path() / "RV" / "INSTAL");
    eval::clearVariables();
    console::openHeadless(25, 80);
    installOpenService();
    registerDataFunctions();
    ui::setupUi();
    GETOPENMODE(false);
    SELDICTINIT();
    ERASECHECKED();
    eval::varSet("PRNTR", Value(5));
    eval::varSet("PRNTF", Value(5));
    setKeyWait([](double) { return 0; });
    frontend.onLockPause = [] {};
    frontend.onAlert = [this](const std::string& text, const std::vector<std::string>&) {
      std::lock_guard lock(alertMutex);
      alerts.push_back(text);
      return 0;
    };
    setFrontend(&frontend);
    // The registry and the shared table exist, as after the installation; the
    // main thread checked the shared table in its own work area.
    ASSERT_TRUE(TAVOOPEN(500, {}, "AP"));
    TAVOCLOSE(500);
    CatalogueEntry t = shared();
    ASSERT_TRUE(DBFOPEN(&t, "AP"));
    xbase::workspace().close(kShared);
    setLockUserOverride("JAN");
    ASSERT_TRUE(OPENLOCKS());
  }
  void TearDown() override {
    CLOSELOCKS();
    xbase::workspace().closeAll();
    xbase::setDefaultDriver("DBFNTX");
    setLockUserOverride(std::nullopt);
    setKeyWait(nullptr);
    setFrontend(nullptr);
    console::closeConsole();
    os::setRoot("");
  }

  static CatalogueEntry entry(int number, const std::string& alias, const std::string& dbf, FieldTemplate fields,
                              std::vector<IndexDef> indexes = {}) {
    CatalogueEntry e;
    e.number = number;
    e.alias = alias;
    e.folder = "\\DANE\\";
    e.dbf = dbf;
    e.fields = std::move(fields);
    e.indexes = std::move(indexes);
    return e;
  }
  static CatalogueEntry shared() {
    return entry(kShared, "T", "T.DBF", {{"K", 'C', 3, 0}, {"N", 'N', 6, 0}}, {{"T.NTX", "FIELD->K"}});
  }
  static std::string key(char tag, int i) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%c%02d", tag, i);
    return buf;
  }

  // The browse of the thread's current area: the record chosen after the keys.
  static long browse(std::initializer_list<int> keys) {
    for (int k : keys) console::postKey(console::currentTopWindow(), k);
    Value cols = Value::array({Value::array({Value("Klucz"), Value("K")})});
    Value seek = Value::array({Value(""), Value(""), Value(1)});
    return ui::TAVOBROWSE(Value(2), Value(5), Value(15), Value(40), cols, seek, Value("Rejestr"));
  }

  // The body of one register window. `first` keeps record A01 from the other.
  void run(Window& w, bool first) {
    console::openTopWindow(std::string("Rejestr ") + w.tag);
    w.markBefore = ERRRETFILE(kShared);
    CatalogueEntry t = shared();
    CatalogueEntry own = entry(kOwn, "P", w.ownFile, {{"X", 'C', 4, 0}});
    w.opened = DBFOPEN(&t, "H") && DBFOPEN(&own, "AP");
    w.sharedMark = ERRRETFILE(kShared);
    w.ownMark = ERRRETFILE(kOwn);
    if (w.opened) {
      xbase::workspace().select(kShared);
      xbase::Area& a = xbase::workspace().area();
      for (int i = 1; i <= kAppends; ++i) {
        if (!ADDREC(false)) break;
        a.put("K", Value(key(w.tag, i)));
        a.put("N", Value(i));
        a.commit();
        a.unlock();
        ++w.appended;
      }
      meet(appended, first);
      w.first = browse({console::K_ENTER});
      w.last = browse({console::K_CTRL_PGDN, console::K_ENTER});
      a.seek(Value(key('A', 1)));
      if (first) {
        w.held = LOCKREC(false);
        held.set();
        tried.wait();
        a.unlock();
        released.set();
        taken.wait();
      } else {
        held.wait();
        w.refused = !LOCKREC(false);
        w.conflict = GETLOCKMESSAGE();
        tried.set();
        released.wait();
        w.takenAfter = LOCKREC(false);
        a.unlock();
        taken.set();
      }
      // Every record of its own at once, straight through the table engine's
      // locks: each is a row of the registry, whichever thread holds it.
      for (a.goTop(); !a.eof(); a.skip())
        if (a.get("K").text()[0] == w.tag) a.lockRecord(a.recno(), true);
      meet(lockedAll, first);
      w.rowsWhileHolding = registryRows();
      meet(counted, first);
      a.unlock();
    } else {
      for (Signal* s : {&appended[0], &appended[1], &held, &tried, &released, &taken, &lockedAll[0], &lockedAll[1],
                        &counted[0], &counted[1]})
        s->set();
    }
    xbase::workspace().closeAll();
    console::closeTopWindow();
  }

  // Tells the other window this one got here and waits until it got there too.
  static void meet(Signal (&at)[2], bool first) {
    at[first ? 0 : 1].set();
    at[first ? 1 : 0].wait();
  }

  // The rows of LOCKS.DBF, read as another program would.
  long registryRows() {
    xbase::Workspace w;
    auto& a = w.use(dir.file("RV/INSTAL/LOCKS.DBF"),
                    {.alias = "PEEK", .share = xbase::Share::Shared, .readOnly = true, .driver = "DBFNTX"});
    long n = 0;
    for (a.goTop(); !a.eof(); a.skip()) ++n;
    return n;
  }

  testing::TempDir dir;
  zux::testing::TestFrontend<> frontend;
  std::mutex alertMutex;
  std::vector<std::string> alerts;
  Signal appended[2], held, tried, released, taken, lockedAll[2], counted[2];
};

TEST_F(Threads, TwoWindowsOpenAppendBrowseAndLockOneTableAtOnce) {
  Window a{.tag = 'A', .ownFile = "A.DBF"};
  Window b{.tag = 'B', .ownFile = "B.DBF"};
  std::thread ta([&] { run(a, true); });
  std::thread tb([&] { run(b, false); });
  ta.join();
  tb.join();

  const std::string tName = DBFNAME("\\DANE\\", "T.DBF");
  for (const Window* w : {&a, &b}) {
    SCOPED_TRACE(w->tag);
    // The same area number in three threads: each sees only its own marks.
    EXPECT_EQ(w->markBefore, "");
    EXPECT_EQ(w->sharedMark, tName);
    EXPECT_EQ(w->ownMark, DBFNAME("\\DANE\\", w->ownFile));
    ASSERT_TRUE(w->opened);
    EXPECT_EQ(w->appended, kAppends);
  }
  EXPECT_EQ(ERRRETFILE(kShared), tName);
  EXPECT_EQ(ERRRETFILE(kOwn), "");

  // Every append of both windows is there once, in the index as in the table.
  CatalogueEntry t = shared();
  ASSERT_TRUE(DBFOPEN(&t, "H"));
  xbase::Area& table = xbase::workspace().area(kShared);
  EXPECT_TRUE(table.checkIndex().ok) << table.checkIndex().problem;
  std::vector<std::string> keys, want;
  for (table.goTop(); !table.eof(); table.skip()) keys.push_back(table.get("K").text());
  for (char tag : {'A', 'B'})
    for (int i = 1; i <= kAppends; ++i) want.push_back(key(tag, i));
  EXPECT_EQ(keys, want);

  // Both browses went over all of it, from the first key to the last.
  table.seek(Value(key('A', 1)));
  const long a01 = long(table.recno());
  table.seek(Value(key('B', kAppends)));
  const long bLast = long(table.recno());
  for (const Window* w : {&a, &b}) {
    EXPECT_EQ(w->first, a01) << w->tag;
    EXPECT_EQ(w->last, bLast) << w->tag;
  }

  // A record one window holds is refused to the other, and the registry the main
  // thread opened names the holder; let go, the other window takes it.
  EXPECT_TRUE(a.held);
  EXPECT_TRUE(b.refused);
  EXPECT_EQ(b.conflict, "Rekord " + std::to_string(a01) + " w tabeli " + registryPath(table.path()) +
                            ";jest blokowany przez JAN");
  EXPECT_TRUE(b.takenAfter);
  EXPECT_EQ(a.rowsWhileHolding, 2 * kAppends);
  EXPECT_EQ(b.rowsWhileHolding, 2 * kAppends);
  EXPECT_EQ(registryRows(), 0);
  EXPECT_TRUE(alerts.empty()) << alerts.front();
}

}  // namespace
}  // namespace zux::data
