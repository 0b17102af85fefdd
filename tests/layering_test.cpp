// The layering of src/: each folder is one library, and a folder includes only
// the headers of folders its target links (its CMakeLists.txt `LINKS`, followed
// through the linked targets). The platform knows nothing above it, and its own
// folders cross only where the table below allows. A subsystem may keep its
// sources in sub-folders without a CMakeLists.txt of their own: they are part of
// its library. Headers named `internal.hpp` or `*_internal.hpp` are private to
// their library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

enum class Kind {
  Program,    // the program's entry: may include whatever it links
  Subsystem,  // the system's own libraries: may include whatever they link
  Platform,   // includes only itself and the platform folders of its row
};

struct Rule {
  std::string folder;  // relative to src/; "" is src/ itself
  Kind kind;
  std::vector<std::string> platformUses;  // Platform rows: the platform folders it may use
};

// Every folder under src/ has a row. A new subsystem (output, registers,
// accounts, booking, reports, fintools ...) adds `{"name", Kind::Subsystem}`
// and names what it links in its CMakeLists.txt; a new platform folder also
// names the platform folders it may use. os is the platform's bottom.
const std::vector<Rule> kRules = {
    {"", Kind::Program},
    {"startup", Kind::Subsystem},
    {"accounts", Kind::Subsystem},
    {"reports", Kind::Subsystem},
    {"registers", Kind::Subsystem},
    {"booking", Kind::Subsystem},
    {"statutory", Kind::Subsystem},
    {"repgen", Kind::Subsystem},
    {"generator", Kind::Subsystem},
    {"ledger", Kind::Subsystem},
    {"output", Kind::Subsystem},
    {"fintools", Kind::Subsystem},
    {"payments", Kind::Subsystem},
    {"netclients", Kind::Subsystem},  // below payments: payments uses them, they know nothing of payments
    {"catalogue", Kind::Subsystem},
    {"session", Kind::Subsystem},
    {"ui", Kind::Subsystem},
    {"data", Kind::Subsystem},
    {"platform", Kind::Platform},
    {"platform/console", Kind::Platform, {"platform/eval", "platform/os"}},
    {"platform/xbase", Kind::Platform, {"platform/eval", "platform/os"}},
    {"platform/eval", Kind::Platform, {"platform/os"}},
    {"platform/os", Kind::Platform},
};

// A source tree as the check sees it: per folder its CMakeLists.txt (absent:
// no such file) and its source files by name.
struct Folder {
  std::optional<std::string> cmake;
  std::map<std::string, std::string> files;
};
using Tree = std::map<std::string, Folder>;

bool isSource(const fs::path& p) {
  auto ext = p.extension().string();
  return ext == ".cpp" || ext == ".hpp" || ext == ".h" || ext == ".cc";
}

Tree loadTree(const fs::path& root) {
  Tree t;
  t[""];
  for (auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_directory()) t[fs::relative(e.path(), root).generic_string()];
  }
  for (auto& [name, folder] : t) {
    fs::path dir = name.empty() ? root : root / name;
    if (fs::exists(dir / "CMakeLists.txt")) folder.cmake = zux::testing::readFile(dir / "CMakeLists.txt");
    for (auto& e : fs::directory_iterator(dir)) {
      if (e.is_regular_file() && isSource(e.path())) folder.files[e.path().filename().string()] = zux::testing::readFile(e.path());
    }
  }
  return t;
}

// ---------------------------------------------------------------------------
// CMake: the target a folder's CMakeLists.txt defines and the targets it links.

struct Target {
  std::string name;
  std::vector<std::string> links;
};

std::string withoutComments(const std::string& text) {
  std::string out;
  bool comment = false;
  for (char c : text) {
    if (c == '#') comment = true;
    if (c == '\n') comment = false;
    if (!comment) out += c;
  }
  return out;
}

// The words of the first call `command(...)` whose first word is `first`
// (any first word when empty); empty when there is none.
std::vector<std::string> callWords(const std::string& text, const std::string& command, const std::string& first = "") {
  std::size_t at = 0;
  while ((at = text.find(command + "(", at)) != std::string::npos) {
    bool start = at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_');
    std::size_t open = at + command.size() + 1;
    std::size_t close = text.find(')', open);
    at = open;
    if (!start || close == std::string::npos) continue;
    std::istringstream in(text.substr(open, close - open));
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (!words.empty() && (first.empty() || words[0] == first)) return words;
  }
  return {};
}

std::optional<Target> targetOf(const std::string& cmake) {
  std::string text = withoutComments(cmake);
  if (auto w = callWords(text, "zux_library"); !w.empty()) {
    Target t{w[0], {}};
    auto links = std::find(w.begin(), w.end(), "LINKS");
    if (links != w.end()) t.links.assign(links + 1, w.end());
    return t;
  }
  if (auto w = callWords(text, "add_executable"); !w.empty()) {
    Target t{w[0], {}};
    auto l = callWords(text, "target_link_libraries", w[0]);
    for (std::size_t i = 1; i < l.size(); ++i) {
      if (l[i] != "PRIVATE" && l[i] != "PUBLIC" && l[i] != "INTERFACE") t.links.push_back(l[i]);
    }
    return t;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------

std::vector<std::pair<int, std::string>> includes(const std::string& text) {
  std::vector<std::pair<int, std::string>> out;
  std::istringstream in(text);
  int line = 0;
  for (std::string s; std::getline(in, s);) {
    ++line;
    std::size_t i = s.find_first_not_of(" \t");
    if (i == std::string::npos || s[i] != '#') continue;
    i = s.find_first_not_of(" \t", i + 1);
    if (i == std::string::npos || s.compare(i, 7, "include") != 0) continue;
    std::size_t q = s.find('"', i + 7);
    std::size_t e = q == std::string::npos ? q : s.find('"', q + 1);
    if (e != std::string::npos) out.emplace_back(line, s.substr(q + 1, e - q - 1));
  }
  return out;
}

bool isPrivateHeader(const std::string& file) {
  std::string name = fs::path(file).filename().string();
  const std::string suffix = "_internal.hpp";
  return name == "internal.hpp" ||
         (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0);
}

std::string shown(const std::string& folder) { return folder.empty() ? "src/" : "src/" + folder + "/"; }

// The folder of the subsystem whose library a folder without a row and without
// a CMakeLists.txt of its own belongs to (its nearest ancestor with a row, when
// that row is a subsystem's); the folder itself otherwise.
std::string libraryFolder(const Tree& tree, const std::map<std::string, const Rule*>& ruleOf, const std::string& name) {
  if (ruleOf.count(name)) return name;
  auto own = tree.find(name);
  if (own != tree.end() && own->second.cmake) return name;
  for (fs::path up = fs::path(name).parent_path(); !up.empty(); up = up.parent_path()) {
    auto r = ruleOf.find(up.generic_string());
    if (r == ruleOf.end()) continue;
    return r->second->kind == Kind::Subsystem ? r->first : name;
  }
  return name;
}

std::vector<std::string> layeringFaults(const Tree& tree, const std::vector<Rule>& rules) {
  std::vector<std::string> faults;
  std::map<std::string, const Rule*> ruleOf;
  for (const auto& r : rules) ruleOf[r.folder] = &r;
  auto library = [&](const std::string& name) { return libraryFolder(tree, ruleOf, name); };

  // Folders, their rows and their targets.
  std::map<std::string, Target> targets;      // folder -> target
  std::map<std::string, std::string> folderOf;  // target -> folder
  for (const auto& [name, folder] : tree) {
    if (library(name) != name) continue;  // a subsystem's sub-folder
    if (!ruleOf.count(name)) faults.push_back(shown(name) + ": a folder without a row in the layering table");
    if (!folder.cmake) {
      faults.push_back(shown(name) + ": a folder without a CMakeLists.txt");
      continue;
    }
    auto t = targetOf(*folder.cmake);
    if (!t) {
      if (!folder.files.empty()) faults.push_back(shown(name) + "CMakeLists.txt: sources but no target");
      continue;
    }
    targets[name] = *t;
    folderOf[t->name] = name;
  }
  for (const auto& r : rules) {
    if (!tree.count(r.folder)) faults.push_back(shown(r.folder) + ": a row of the layering table without its folder");
  }

  // What each folder reaches through its links.
  std::map<std::string, std::set<std::string>> reach;
  for (const auto& [name, target] : targets) {
    std::set<std::string>& seen = reach[name];
    std::vector<std::string> todo = target.links;
    while (!todo.empty()) {
      std::string link = todo.back();
      todo.pop_back();
      auto f = folderOf.find(link);
      if (f == folderOf.end() || !seen.insert(f->second).second) continue;
      for (const auto& l : targets[f->second].links) todo.push_back(l);
    }
    if (seen.count(name)) faults.push_back(shown(name) + "CMakeLists.txt: " + target.name + " links itself through its links");
  }

  auto platformMayUse = [&](const std::string& from, const std::string& to) {
    const Rule* r = ruleOf.count(from) ? ruleOf[from] : nullptr;
    if (!r || r->kind != Kind::Platform || from == to) return true;
    return std::find(r->platformUses.begin(), r->platformUses.end(), to) != r->platformUses.end();
  };

  // The links of a platform folder stay inside what its row allows.
  for (const auto& [name, target] : targets) {
    for (const auto& link : target.links) {
      auto f = folderOf.find(link);
      if (f != folderOf.end() && !platformMayUse(name, f->second)) {
        faults.push_back(shown(name) + "CMakeLists.txt: " + target.name + " links " + link +
                         ", which the platform's layering does not allow");
      }
    }
  }

  for (const auto& [folderName, folder] : tree) {
    const std::string name = library(folderName);
    for (const auto& [file, text] : folder.files) {
      for (const auto& [line, inc] : includes(text)) {
        std::string where = shown(folderName) + file + ":" + std::to_string(line) + ": \"" + inc + "\" ";
        std::string headerFolder = fs::path(inc).parent_path().generic_string();
        std::string owner = library(headerFolder);
        if (!tree.count(headerFolder) || !targets.count(owner) || owner.empty()) {
          faults.push_back(where + "does not name its header by a library folder under src/");
          continue;
        }
        if (owner == name) continue;
        if (isPrivateHeader(inc)) faults.push_back(where + "is private to " + shown(owner));
        if (!platformMayUse(name, owner)) {
          faults.push_back(where + "crosses the platform's layering (" + shown(name) + " may not use " + shown(owner) + ")");
        } else if (!reach[name].count(owner)) {
          std::string target = targets.count(name) ? targets[name].name : "no target";
          faults.push_back(where + "belongs to " + targets[owner].name + ", which " + target + " does not link");
        }
      }
    }
  }
  return faults;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  return all;
}

// ---------------------------------------------------------------------------

// Each case breaks one rule in a copy of the tree; the checker names its fault.
struct BrokenRule {
  const char* what;
  void (*breakIt)(Tree&);
  const char* fault;
};

void expectEachFound(const Tree& tree, const std::vector<Rule>& rules, const std::vector<BrokenRule>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Tree t = tree;
    c.breakIt(t);
    auto faults = layeringFaults(t, rules);
    bool found = std::any_of(faults.begin(), faults.end(),
                             [&](const std::string& f) { return f.find(c.fault) != std::string::npos; });
    EXPECT_TRUE(found) << "expected: " << c.fault << "\nfound:\n" << joined(faults);
  }
}

TEST(Layering, SourceFoldersIncludeOnlyWhatTheyLink) {
  Tree tree = loadTree(fs::path(ZUX_SOURCE_DIR) / "src");
  auto faults = layeringFaults(tree, kRules);
  EXPECT_TRUE(faults.empty()) << joined(faults);
}

// The network clients sit below payments: the real tree with one of them
// reaching back up, by an include or by a link, is refused.
TEST(Layering, NetworkClientsStayBelowPayments) {
  const Tree real = loadTree(fs::path(ZUX_SOURCE_DIR) / "src");
  ASSERT_TRUE(real.count("netclients") && real.at("netclients").files.count("mail.cpp"));
  expectEachFound(real, kRules, {
      {"an include of payments",
       [](Tree& t) { t["netclients"].files["mail.cpp"] += "#include \"payments/desks.hpp\"\n"; },
       "\"payments/desks.hpp\" belongs to zux_payments, which zux_netclients does not link"},
      {"a link to payments",
       [](Tree& t) {
         std::string& cmake = *t["netclients"].cmake;
         cmake.insert(cmake.find("LINKS") + 5, " zux_payments");
       },
       "zux_netclients links itself through its links"},
  });
}

// A small tree in the shape of the real one, each case breaking one rule.
Tree sampleTree() {
  Tree t;
  t[""] = {"add_executable(prog main.cpp)\ntarget_link_libraries(prog PRIVATE z_top)\n",
           {{"main.cpp", "#include \"top/top.hpp\"\n#include \"low/low.hpp\"\n"}}};
  t["top"] = {"# The top.\nzux_library(z_top SOURCES top.cpp\n  LINKS z_low z_eval OpenSSL::Crypto)\n",
              {{"top.hpp", "#pragma once\n"},
               {"top.cpp", "#include \"top/top.hpp\"\n#include \"platform/os/os.hpp\"\n#include <string>\n"}}};
  t["low"] = {"zux_library(z_low SOURCES low.cpp LINKS z_eval)\n",
              {{"low.hpp", "#pragma once\n"}, {"low_internal.hpp", "#pragma once\n"},
               {"low.cpp", "#include \"low/low_internal.hpp\"\n  #  include \"platform/eval/eval.hpp\"\n"}}};
  // A sub-folder of a subsystem: part of its library, its private headers shared
  // with the rest of it.
  t["low/part"] = {std::nullopt,
                   {{"part.hpp", "#pragma once\n"}, {"part_internal.hpp", "#include \"low/low_internal.hpp\"\n"},
                    {"part.cpp", "#include \"low/part/part_internal.hpp\"\n#include \"low/low.hpp\"\n"}}};
  t["platform"] = {"add_subdirectory(eval)\nadd_subdirectory(os)\n", {}};
  t["platform/eval"] = {"zux_library(z_eval SOURCES eval.cpp LINKS z_os)\n",
                        {{"eval.hpp", "#include \"platform/os/os.hpp\"\n"}}};
  t["platform/os"] = {"zux_library(z_os SOURCES os.cpp)\n", {{"os.hpp", "#pragma once\n"}}};
  return t;
}

const std::vector<Rule> kSampleRules = {
    {"", Kind::Program},        {"top", Kind::Subsystem},
    {"low", Kind::Subsystem},   {"platform", Kind::Platform},
    {"platform/eval", Kind::Platform, {"platform/os"}},
    {"platform/os", Kind::Platform},
};

TEST(Layering, CheckerFindsEachBrokenRule) {
  ASSERT_TRUE(layeringFaults(sampleTree(), kSampleRules).empty()) << joined(layeringFaults(sampleTree(), kSampleRules));
  expectEachFound(sampleTree(), kSampleRules, {
      {"a header of a folder not linked",
       [](Tree& t) { t["low"].files["low.cpp"] += "#include \"top/top.hpp\"\n"; },
       "src/low/low.cpp:3: \"top/top.hpp\" belongs to z_top, which z_low does not link"},
      {"the platform including a subsystem",
       [](Tree& t) { t["platform/os"].files["os.hpp"] += "#include \"low/low.hpp\"\n"; },
       "src/platform/os/os.hpp:2: \"low/low.hpp\" crosses the platform's layering"},
      {"the platform's bottom using a layer above it",
       [](Tree& t) {
         t["platform/os"].cmake = "zux_library(z_os SOURCES os.cpp LINKS z_eval)\n";
         t["platform/os"].files["os.hpp"] += "#include \"platform/eval/eval.hpp\"\n";
       },
       "src/platform/os/CMakeLists.txt: z_os links z_eval, which the platform's layering does not allow"},
      {"a link cycle", [](Tree& t) { t["platform/os"].cmake = "zux_library(z_os SOURCES os.cpp LINKS z_eval)\n"; },
       "z_os links itself through its links"},
      {"a private header used from outside",
       [](Tree& t) { t["top"].files["top.cpp"] += "#include \"low/low_internal.hpp\"\n"; },
       "src/top/top.cpp:4: \"low/low_internal.hpp\" is private to src/low/"},
      {"a new folder without a CMakeLists.txt", [](Tree& t) { t["reports"].files["r.cpp"] = ""; },
       "src/reports/: a folder without a CMakeLists.txt"},
      {"a new folder without a row", [](Tree& t) { t["reports"].cmake = "zux_library(z_rep SOURCES r.cpp)\n"; },
       "src/reports/: a folder without a row in the layering table"},
      {"a header not named by its folder", [](Tree& t) { t["top"].files["top.cpp"] += "#include \"top.hpp\"\n"; },
       "src/top/top.cpp:4: \"top.hpp\" does not name its header by a library folder under src/"},
      {"a sub-folder's header used by a folder that does not link its subsystem",
       [](Tree& t) { t["platform/eval"].files["eval.hpp"] += "#include \"low/part/part.hpp\"\n"; },
       "src/platform/eval/eval.hpp:2: \"low/part/part.hpp\" crosses the platform's layering"},
      {"a sub-folder's private header used from outside its subsystem",
       [](Tree& t) { t["top"].files["top.cpp"] += "#include \"low/part/part_internal.hpp\"\n"; },
       "src/top/top.cpp:4: \"low/part/part_internal.hpp\" is private to src/low/"},
      {"a sub-folder including what its subsystem does not link",
       [](Tree& t) { t["low/part"].files["part.cpp"] += "#include \"top/top.hpp\"\n"; },
       "src/low/part/part.cpp:3: \"top/top.hpp\" belongs to z_top, which z_low does not link"},
      {"a header named by a sub-folder that is not there",
       [](Tree& t) { t["top"].files["top.cpp"] += "#include \"low/gone/gone.hpp\"\n"; },
       "src/top/top.cpp:4: \"low/gone/gone.hpp\" does not name its header by a library folder under src/"},
      {"a sub-folder of the platform without a row",
       [](Tree& t) { t["platform/os/deep"].files["d.cpp"] = ""; },
       "src/platform/os/deep/: a folder without a row in the layering table"},
      {"the program including what it does not link",
       [](Tree& t) {
         t[""].cmake = "add_executable(prog main.cpp)\ntarget_link_libraries(prog PRIVATE z_low)\n";
       },
       "src/main.cpp:1: \"top/top.hpp\" belongs to z_top, which prog does not link"},
  });
}

}  // namespace
