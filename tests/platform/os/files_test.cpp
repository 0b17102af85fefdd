#include "platform/os/files.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "support/fork_child.hpp"
#include "support/temp_dir.hpp"

using namespace zux::os;
using zux::testing::readFile;
using zux::testing::TempDir;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> namesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The step the injected fault fails, with ENOSPC.
WriteStep gFailing = WriteStep::create;
int failOneStep(WriteStep step) { return step == gFailing ? ENOSPC : 0; }

struct FaultGuard {
  explicit FaultGuard(WriteStep step) {
    gFailing = step;
    setWriteFault(&failOneStep);
  }
  ~FaultGuard() { setWriteFault(nullptr); }
};

}  // namespace

TEST(WriteFileAtomically, ReplacesTheTargetWhole) {
  TempDir dir;
  std::string path = dir.write("A.INI", std::string(5000, 'o'));
  const std::string cases[] = {"short", "", std::string(300000, 'n')};
  for (const std::string& content : cases) {
    WriteResult r = writeFileAtomically(path, content);
    EXPECT_TRUE(r) << r.error;
    EXPECT_EQ(readFile(path), content);
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"A.INI"});  // no temporary left
  }
  std::string fresh = dir.file("NEW.MEM");
  ASSERT_TRUE(writeFileAtomically(fresh, "new"));
  EXPECT_EQ(readFile(fresh), "new");
}

TEST(WriteFileAtomically, AFailedStepLeavesTheOldFileAndNoTemporary) {
  for (WriteStep step : {WriteStep::create, WriteStep::write, WriteStep::sync, WriteStep::rename}) {
    SCOPED_TRACE(int(step));
    TempDir dir;
    std::string path = dir.write("A.INI", "old contents");
    FaultGuard fault(step);
    WriteResult r = writeFileAtomically(path, "new contents");
    EXPECT_FALSE(r);
    EXPECT_EQ(r.error, ENOSPC);
    EXPECT_EQ(r.step, step);
    EXPECT_EQ(readFile(path), "old contents");
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"A.INI"});
  }
}

// A file made again from others when found damaged waits for no sync: a
// failing sync cannot fail it, and it still replaces the old file whole; the
// other steps fail it as they fail any write.
TEST(WriteFileAtomically, ARebuildableFileIsPutInPlaceWholeWithoutSyncing) {
  const WriteStep steps[] = {WriteStep::create, WriteStep::write, WriteStep::sync, WriteStep::rename,
                             WriteStep::syncFolder};
  for (WriteStep step : steps) {
    SCOPED_TRACE(int(step));
    TempDir dir;
    std::string path = dir.write("A.ORA", "old contents");
    FaultGuard fault(step);
    WriteResult r = writeFileAtomically(path, "new contents", IfExists::replace, Durability::rebuildable);
    const bool synced = step == WriteStep::sync || step == WriteStep::syncFolder;
    EXPECT_EQ(bool(r), synced) << r.error;
    EXPECT_EQ(readFile(path), synced ? "new contents" : "old contents");
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"A.ORA"});
  }
}

TEST(WriteFileAtomically, AFailedFolderSyncIsReportedWithTheNewFileInPlace) {
  TempDir dir;
  std::string path = dir.write("A.INI", "old");
  FaultGuard fault(WriteStep::syncFolder);
  WriteResult r = writeFileAtomically(path, "new");
  EXPECT_EQ(r.error, ENOSPC);
  EXPECT_EQ(r.step, WriteStep::syncFolder);
  EXPECT_EQ(readFile(path), "new");
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{"A.INI"});
}

TEST(WriteFileAtomically, AMissingFolderFailsAtTheStart) {
  TempDir dir;
  WriteResult r = writeFileAtomically(dir.file("no/such/A.INI"), "x");
  EXPECT_EQ(r.error, ENOENT);
  EXPECT_EQ(r.step, WriteStep::create);
}

TEST(WriteFileAtomically, KeepCreatesOnceAndNeverReplaces) {
  TempDir dir;
  std::string path = dir.file("UZSALT.CFG");
  ASSERT_TRUE(writeFileAtomically(path, "first", IfExists::keep));
  WriteResult r = writeFileAtomically(path, "second", IfExists::keep);
  EXPECT_EQ(r.error, EEXIST);
  EXPECT_EQ(r.step, WriteStep::rename);
  EXPECT_EQ(readFile(path), "first");
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{"UZSALT.CFG"});
}

// Two writers of one file, and a reader meanwhile: every read and the end state
// are one writer's whole contents.
TEST(WriteFileAtomically, TwoThreadsLeaveOneWholeVersion) {
  TempDir dir;
  std::string path = dir.write("A.INI", std::string(100000, 'o'));
  const std::string a(100000, 'a'), b(70000, 'b');
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, failed{0};
  auto writer = [&](const std::string& content) {
    for (int i = 0; i < 150; ++i)
      if (!writeFileAtomically(path, content)) ++failed;
  };
  std::thread reader([&] {
    while (!done) {
      std::string s = readFile(path);
      if (s != a && s != b && s != std::string(100000, 'o')) ++torn;
    }
  });
  std::thread t1(writer, a), t2(writer, b);
  t1.join();
  t2.join();
  done = true;
  reader.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(torn, 0);
  std::string end = readFile(path);
  EXPECT_TRUE(end == a || end == b);
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{"A.INI"});
}

TEST(WriteFileAtomically, TwoProcessesLeaveOneWholeVersion) {
  TempDir dir;
  std::string path = dir.write("A.INI", "old");
  const std::string a(100000, 'a'), b(70000, 'b');
  auto writeMany = [&path](const std::string& content) {
    bool ok = true;
    for (int i = 0; i < 150; ++i) ok = bool(writeFileAtomically(path, content)) && ok;
    return ok;
  };
  zux::testing::Child child({[&] { return writeMany(b); }});
  bool childOk = false;
  std::thread other([&] { childOk = child.step(); });
  bool parentOk = writeMany(a);
  other.join();
  EXPECT_TRUE(parentOk);
  EXPECT_TRUE(childOk);
  std::string end = readFile(path);
  EXPECT_TRUE(end == a || end == b);
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{"A.INI"});
}

// A kept package must never be overwritten by the next one of the same name.
TEST(RenameNoReplace, RenamesOnlyOntoAFreeName) {
  TempDir dir;
  std::string first = dir.write("PACZKA.DBF", "first");
  std::string target = dir.file("ABC.DBF");
  EXPECT_EQ(renameNoReplace(first, target), 0);
  EXPECT_EQ(readFile(target), "first");
  std::string second = dir.write("PACZKA.DBF", "second");
  EXPECT_EQ(renameNoReplace(second, target), EEXIST);
  EXPECT_EQ(readFile(target), "first");
  EXPECT_EQ(readFile(second), "second");
  EXPECT_EQ(renameNoReplace(dir.file("NONE.DBF"), dir.file("X.DBF")), ENOENT);
}

TEST(CopyFileAtomically, CopiesWholeOverTheTargetAndFailsWithoutTouchingIt) {
  TempDir dir;
  std::string big(300000, 'b');
  big[12345] = 'x';
  std::string from = dir.write("KSO.DBF", big);
  std::string to = dir.write("COPY.DBF", "old");
  EXPECT_EQ(copyFileAtomically(from, to), 0);
  EXPECT_EQ(readFile(to), big);
  EXPECT_EQ(copyFileAtomically(dir.file("NONE.DBF"), to), ENOENT);
  EXPECT_EQ(readFile(to), big);
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"COPY.DBF", "KSO.DBF"}));  // no temporary left
}

TEST(StagedFile, PiecesArePutInPlaceWholeOnlyOnCommit) {
  TempDir dir;
  std::string path = dir.write("A.XML", "old");
  {
    StagedFile f(path);
    ASSERT_EQ(f.open(), 0);
    EXPECT_EQ(f.write("new "), 0);
    EXPECT_EQ(f.write("contents"), 0);
    // Until the commit the old file is the one under the name.
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(namesIn(dir).size(), 2u);
    EXPECT_TRUE(f.commit());
  }
  EXPECT_EQ(readFile(path), "new contents");
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{"A.XML"});
  // Never committed: nothing of it stays.
  {
    StagedFile f(dir.file("B.XML"));
    ASSERT_EQ(f.open(), 0);
    EXPECT_EQ(f.write("half"), 0);
  }
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{"A.XML"});
}

TEST(StagedFile, AFailedStepLeavesTheOldFileAndNoTemporary) {
  for (WriteStep step : {WriteStep::create, WriteStep::write, WriteStep::sync, WriteStep::rename}) {
    SCOPED_TRACE(int(step));
    TempDir dir;
    std::string path = dir.write("A.XML", "old");
    FaultGuard fault(step);
    StagedFile f(path);
    int e = f.open();
    if (step == WriteStep::create) {
      EXPECT_EQ(e, ENOSPC);
    } else {
      ASSERT_EQ(e, 0);
      e = f.write("new");
      // A failed piece fails every later one and the commit.
      if (step == WriteStep::write) {
        EXPECT_EQ(e, ENOSPC);
        setWriteFault(nullptr);
        EXPECT_EQ(f.write("more"), ENOSPC);
      }
    }
    WriteResult r = f.commit();
    EXPECT_EQ(r.error, ENOSPC);
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(namesIn(dir), std::vector<std::string>{"A.XML"});
  }
}

// A file staged by a writer that was killed half way is left under its
// temporary name; the next whole-file write of the same file removes it before
// it stages its own, but not other files' temporaries; the next file made for
// the user in the folder removes those of any name. The temporary a live writer
// (another process, here or on another station) is still writing stays until a
// sweep of the folder finds its writer gone.
TEST(Temporaries, AKilledWritersFileGoesAndALiveWritersStays) {
  TempDir dir;
  const std::string path = dir.write("DEMO.XML", "old");
  const std::string other = dir.file("INNY.XML");
  auto temporaries = [&](const std::string& of) {
    std::vector<std::string> out;
    for (const std::string& n : namesIn(dir))
      if (n.rfind(of + ".tmp-", 0) == 0) out.push_back(n);
    return out;
  };
  zux::testing::Child live({[&] {
    static StagedFile f(path);
    return f.open() == 0 && f.write("live") == 0;
  }});
  ASSERT_TRUE(live.step());
  for (const std::string& target : {path, other}) {
    zux::testing::Child killed({[&] {
      std::string tmp;
      int fd = -1;
      return createBeside(target, tmp, fd) == 0 && ::write(fd, "half", 4) == 4;
    }});
    ASSERT_TRUE(killed.step());
    killed.kill();
  }
  // What the temporaries of a file hold (processes forked alike may pick the same names).
  auto contents = [&](const std::string& of) {
    std::vector<std::string> out;
    for (const std::string& n : temporaries(of)) out.push_back(readFile(dir.file(n)));
    std::sort(out.begin(), out.end());
    return out;
  };
  ASSERT_EQ(contents("DEMO.XML"), (std::vector<std::string>{"half", "live"}));
  ASSERT_EQ(contents("INNY.XML"), (std::vector<std::string>{"half"}));

  // The killed writer's is gone, the live one's is there, the other file's too.
  ASSERT_TRUE(writeFileAtomically(path, "new"));
  EXPECT_EQ(readFile(path), "new");
  EXPECT_EQ(contents("DEMO.XML"), (std::vector<std::string>{"live"}));
  EXPECT_EQ(temporaries("INNY.XML").size(), 1u);

  // A file for the user under a third name takes the other file's.
  StagedFile next(dir.file("TRZECI.XML"));
  ASSERT_EQ(next.open(), 0);
  ASSERT_EQ(next.write("made"), 0);
  EXPECT_TRUE(temporaries("INNY.XML").empty());
  EXPECT_EQ(contents("DEMO.XML"), (std::vector<std::string>{"live"}));
  EXPECT_EQ(contents("TRZECI.XML"), (std::vector<std::string>{"made"}));
  EXPECT_TRUE(next.commit());

  // The live writer's stays until it ends; the sweep of the folder takes it then.
  EXPECT_EQ(removeAbandonedTemporaries(dir.path().string()), 0);
  EXPECT_EQ(temporaries("DEMO.XML").size(), 1u);
  live.kill();
  EXPECT_EQ(removeAbandonedTemporaries(dir.path().string()), 1);
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"DEMO.XML", "TRZECI.XML"}));
}

// The writer's sign of life is on the temporary from its creation to its
// rename: a sweep while a whole-file write or copy runs in another process never
// takes its file, and the write ends with the new contents in place.
TEST(Temporaries, ASweepNeverTakesAFileBeingWritten) {
  TempDir dir;
  const std::string path = dir.write("A.MEM", "old");
  const std::string big(1 << 16, 'x');
  std::atomic<bool> stop{false};
  std::thread sweeper([&] {
    while (!stop) removeAbandonedTemporaries(dir.path().string());
  });
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(writeFileAtomically(path, big + std::to_string(i))) << i;
    ASSERT_EQ(copyFileAtomically(path, dir.file("B.MEM")), 0) << i;
  }
  stop = true;
  sweeper.join();
  EXPECT_EQ(readFile(path), big + "99");
  EXPECT_EQ(readFile(dir.file("B.MEM")), big + "99");
  EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"A.MEM", "B.MEM"}));
}

// A file that goes on after what another holds (the target itself, for a file
// appended to): its bytes first, then the pieces; an append onto a descriptor
// of the temporary opened for appending works as well.
TEST(StagedFile, StartsWithAnotherFilesBytes) {
  TempDir dir;
  std::string path = dir.write("A.PRN", std::string(200000, 's'));
  StagedFile f(path);
  ASSERT_EQ(f.open(), 0);
  EXPECT_EQ(f.writeFrom(path), 0);
  EXPECT_EQ(f.write("nowy"), 0);
  ASSERT_TRUE(f.commit());
  EXPECT_EQ(readFile(path), std::string(200000, 's') + "nowy");
  StagedFile g(dir.file("B.PRN"));
  ASSERT_EQ(g.open(), 0);
  EXPECT_EQ(g.writeFrom(dir.file("NONE.PRN")), ENOENT);
  EXPECT_EQ(g.commit().error, ENOENT);
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{"A.PRN"});
}

// SIGKILL at the writer's named points: after its first piece, and whole but
// not yet renamed. The old file stays whole under the name, or none is there.
TEST(StagedFile, AKillHalfWayLeavesTheOldFileOrNone) {
  for (const char* point : {"staged_file.first_piece", "staged_file.before_rename"}) {
    for (bool old : {true, false}) {
      SCOPED_TRACE(std::string(point) + (old ? " old" : " none"));
      TempDir dir;
      std::string path = dir.file("A.XML");
      if (old) dir.write("A.XML", "<a>stary</a>");
      pid_t pid = ::fork();
      if (pid == 0) {
        ::setenv("ZUX_CRASH_POINT", point, 1);
        StagedFile f(path);
        f.open();
        f.write("<a>");
        f.write(std::string(100000, 'n'));
        f.write("</a>");
        f.commit();
        ::_exit(0);
      }
      int status = 0;
      ::waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
      if (old) EXPECT_EQ(readFile(path), "<a>stary</a>");
      else EXPECT_FALSE(fs::exists(path));
    }
  }
}
