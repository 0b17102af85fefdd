/*
 * Drives the folder browser with scripted answers in place of a screen: mask matching, the listing
 * of a folder, the step to a parent folder, and whole walks through SZPERACZ. Picker installs
 * itself as the frontend, and each list the browser shows takes the next name from its answers.
 * The walks depend on their order, because the folder reached in the first is kept in
 * browserLastFolder() and the second starts there.
 */
#include "session/browser.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/frontend.hpp"
#include "support/temp_dir.hpp"

using namespace zux::session;
using zux::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Answers the pick list by the names to choose, one per list shown; records the titles.
struct Picker {
  std::vector<std::string> answers, titles;
  std::size_t next = 0;
  zux::testing::TestFrontend<> frontend;
  Picker() {
    frontend.onChoose = [this](const std::string& title, const std::vector<std::string>& items, int) {
      titles.push_back(title);
      // Running out of answers returns 0, which is Escape, so a walk with too few names ends
      // instead of asking for ever.
      if (next >= answers.size()) return 0;
      auto it = std::find(items.begin(), items.end(), answers[next++]);
      // Choices count from 1, hence the added one; a name that is not listed also comes out as 0.
      return it == items.end() ? 0 : int(it - items.begin()) + 1;
    };
    zux::data::setFrontend(&frontend);
  }
  ~Picker() { zux::data::setFrontend(nullptr); }
};

}  // namespace

TEST(Browser, MaskMatching) {
  struct Case {
    std::string mask, name;
    bool match;
  };
  // Case is ignored, an empty mask takes everything, and ? needs one character, so A?C.* takes
  // abc.dbf but not ac.dbf.
  const std::vector<Case> cases = {
      {"", "x.txt", true},         {"*.*", "x", true},         {"*.TXT", "a.txt", true},
      {"*.TXT", "a.txt.bak", false}, {"A?C.*", "abc.dbf", true}, {"A?C.*", "ac.dbf", false},
      {"*", "", true},
  };
  for (const auto& c : cases) EXPECT_EQ(maskMatches(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

TEST(Browser, EntriesAndParents) {
  TempDir dir;
  fs::create_directory(dir.path() / "sub");
  dir.write("b.txt", "");
  dir.write("a.dbf", "");
  // The mask drops a.dbf but not the folder sub, which has to stay reachable.
  auto entries = browserEntries(dir.str() + "/", "*.TXT");
  EXPECT_EQ(entries, (std::vector<std::string>{"..", "b.txt", "sub"}));
  auto root = browserEntries("/", "");
  EXPECT_EQ(std::count(root.begin(), root.end(), ".."), 0);
  EXPECT_EQ(parentFolder("/a/b/"), "/a/");
  EXPECT_EQ(parentFolder("/a/"), "/");
  EXPECT_EQ(parentFolder("/"), "/");
}

TEST(Browser, WalksIntoFoldersAndRemembersTheLastOne) {
  TempDir dir;
  fs::create_directories(dir.path() / "x" / "y");
  dir.write("x/y/f.txt", "");
  dir.write("top.txt", "");
  const std::string start = dir.str();
  {
    Picker p;
    p.answers = {"x", "..", "x", "y", "f.txt"};
    EXPECT_EQ(SZPERACZ("", start, false), start + "/x/y/f.txt");
    EXPECT_EQ(p.titles.front(), "Katalog : " + start + "/");
    EXPECT_EQ(p.titles.back(), "Katalog : " + start + "/x/y/");
  }
  EXPECT_EQ(browserLastFolder(), start + "/x/y/");
  {
    Picker p;
    p.answers = {"f.txt"};
    EXPECT_EQ(SZPERACZ("", start, true), start + "/x/y/f.txt");  // starts in the last folder
  }
  {
    Picker p;  // Escape
    EXPECT_EQ(SZPERACZ("", start, false), "");
  }
  EXPECT_EQ(SZPERACZ("", start + "/missing", false), start + "/missing/");
  // The last folder outlives a call, so it is emptied for later tests.
  browserLastFolder().clear();
}
