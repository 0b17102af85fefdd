// Source rules: text handling stays in one place (a string literal holding
// bytes beyond ASCII must go through the code page helper, the _cp suffix, since
// the program's text is code page 852 and the source is UTF-8), and no source
// file grows past what a reader holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Returns "file:line: literal" for every non-ASCII literal not followed by _cp.
std::vector<std::string> offendingLiterals(const std::string& src, const std::string& name) {
  std::vector<std::string> out;
  std::size_t i = 0, n = src.size();
  int line = 1;
  auto isIdent = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  while (i < n) {
    char c = src[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (c == '/' && i + 1 < n && src[i + 1] == '/') {
      while (i < n && src[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
      i += 2;
      while (i + 1 < n && !(src[i] == '*' && src[i + 1] == '/')) {
        if (src[i] == '\n') ++line;
        ++i;
      }
      i += 2;
    } else if (c == '"' || c == '\'') {
      int startLine = line;
      bool raw = c == '"' && i > 0 && src[i - 1] == 'R' && (i < 2 || !isIdent(src[i - 2]) || src[i - 2] == 'u' || src[i - 2] == '8' || src[i - 2] == 'L' || src[i - 2] == 'U');
      std::size_t start = i;
      bool nonAscii = false;
      if (raw) {
        std::size_t paren = src.find('(', i);
        std::string delim = ")" + src.substr(i + 1, paren - i - 1) + "\"";
        std::size_t end = src.find(delim, paren);
        if (end == std::string::npos) end = n - delim.size();
        for (std::size_t k = i; k < end; ++k) {
          if (static_cast<unsigned char>(src[k]) >= 0x80) nonAscii = true;
          if (src[k] == '\n') ++line;
        }
        i = end + delim.size();
      } else {
        ++i;
        while (i < n && src[i] != c) {
          if (src[i] == '\\') ++i;
          else if (static_cast<unsigned char>(src[i]) >= 0x80) nonAscii = true;
          if (i < n && src[i] == '\n') ++line;
          ++i;
        }
        ++i;
      }
      if (nonAscii && !(c == '"' && src.compare(i, 3, "_cp") == 0 && (i + 3 >= n || !isIdent(src[i + 3])))) {
        out.push_back(name + ":" + std::to_string(startLine) + ": " + src.substr(start, std::min<std::size_t>(i - start, 60)));
      }
    } else {
      ++i;
    }
  }
  return out;
}

TEST(SourceRules, CheckerFindsUnwrappedLiterals) {
  std::string sample = "auto a = \"za\xC5\x82\"_cp; auto b = \"za\xC5\x82\"; // \xC5\x82\nauto c = \"ok\";";
  auto found = offendingLiterals(sample, "x");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NE(found[0].find("x:1"), std::string::npos);
}

// Every source file of the program, its tests, benchmarks, fuzz targets and
// tools, by its path relative to the source tree, with its bytes.
template <class Visit>
void forEachSource(Visit visit) {
  for (const char* dir : {"src", "tests", "bench", "fuzz", "tools"}) {
    fs::path root = fs::path(ZUX_SOURCE_DIR) / dir;
    if (!fs::exists(root)) continue;
    for (auto& e : fs::recursive_directory_iterator(root)) {
      auto ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".h" && ext != ".cc")) continue;
      std::ifstream f(e.path(), std::ios::binary);
      std::stringstream ss;
      ss << f.rdbuf();
      visit(fs::relative(e.path(), ZUX_SOURCE_DIR).generic_string(), ss.str());
    }
  }
}

TEST(SourceRules, NoRawNonAsciiLiteralsOutsideTheHelper) {
  std::vector<std::string> bad;
  forEachSource([&](const std::string& name, const std::string& text) {
    auto found = offendingLiterals(text, name);
    bad.insert(bad.end(), found.begin(), found.end());
  });
  std::string all;
  for (auto& b : bad) all += b + "\n";
  EXPECT_TRUE(bad.empty()) << "literals with raw non-ASCII bytes need the _cp suffix:\n" << all;
}

// A reader holds a file of at most this many lines; a longer one is split by
// what a reader looks for in it.
constexpr std::size_t kMostLines = 1500;

std::size_t lineCount(const std::string& text) {
  std::size_t n = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  return n + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

TEST(SourceRules, LineCountCountsALastLineWithoutItsBreak) {
  EXPECT_EQ(lineCount(""), 0u);
  EXPECT_EQ(lineCount("a\n"), 1u);
  EXPECT_EQ(lineCount("a\nb"), 2u);
  EXPECT_EQ(lineCount(std::string(kMostLines, '\n')), kMostLines);
}

TEST(SourceRules, NoSourceFileOverFifteenHundredLines) {
  std::string longOnes;
  forEachSource([&](const std::string& name, const std::string& text) {
    std::size_t lines = lineCount(text);
    if (lines > kMostLines) longOnes += name + ": " + std::to_string(lines) + " lines\n";
  });
  EXPECT_TRUE(longOnes.empty()) << "source files over " << kMostLines << " lines:\n" << longOnes;
}

// A test kept switched off measures or guards nothing; a measurement belongs
// with the benchmarks.
TEST(SourceRules, NoSwitchedOffTests) {
  const std::string mark = std::string("DISABLED") + "_";
  std::string found;
  forEachSource([&](const std::string& name, const std::string& text) {
    if (name.rfind("tests/", 0) == 0 && text.find(mark) != std::string::npos) found += name + "\n";
  });
  EXPECT_TRUE(found.empty()) << "tests switched off by their name:\n" << found;
}

}  // namespace
