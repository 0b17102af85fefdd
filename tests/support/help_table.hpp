#pragma once
// The help table TAVOHELP of an installation under the data root, made by the
// table open service (catalogue entry 1) and filled with the given records; the
// table is closed again, as a program finds it before its first look-up.
// HelpInstallation gives a test without a data root of its own one with such a
// table, help switched on and an empty help dictionary.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "data/functions.hpp"
#include "data/open.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "support/temp_dir.hpp"
#include "ui/help.hpp"

namespace zux::testing {

struct HelpRecord {
  std::string name;
  int module = 0;
  std::string summary;
  std::string text;
};

// False when the table could not be made.
inline bool makeHelpTable(const std::vector<HelpRecord>& records) {
  xbase::Workspace& ws = xbase::workspace();
  const int caller = ws.current();
  if (!data::TAVOOPEN(1, {}, "AP")) return false;
  xbase::Area& a = ws.area(1);
  for (const HelpRecord& r : records) {
    a.append();
    a.put("POLE", eval::Value(r.name));
    a.put("SYSTEM", eval::Value(r.module));
    a.put("LINIA", eval::Value(r.summary));
    a.put("TEKST", eval::Value(r.text));
  }
  a.commit();
  ws.close(1);
  ws.select(caller);
  return true;
}

class HelpInstallation {
 public:
  explicit HelpInstallation(const std::vector<HelpRecord>& records) : root_(os::root()) {
    std::filesystem::create_directories(dir_.path() / "RV" / "INSTAL");
    os::setRoot(dir_.str());
    data::installOpenService();
    data::registerDataFunctions();
    ui::SETHELPING(true);
    ui::HLPINIT();
    made_ = makeHelpTable(records);
  }
  ~HelpInstallation() {
    if (xbase::workspace().used(1)) xbase::workspace().close(1);
    ui::HLPINIT();
    os::setRoot(root_);
  }
  HelpInstallation(const HelpInstallation&) = delete;
  HelpInstallation& operator=(const HelpInstallation&) = delete;
  bool made() const { return made_; }

 private:
  std::string root_;
  TempDir dir_;
  bool made_ = false;
};

// Keys given one at a time whenever the key script has run out, each after a
// look at the screen (the help window keeps every function key, a snapshot key
// included, to itself); after the last one the handler `ended` takes over.
inline void keysAfterLooks(std::vector<int> keys, std::function<void()> look, std::function<int()> ended) {
  auto next = std::make_shared<std::size_t>(0);
  console::setInputEndedHandler([keys = std::move(keys), look, ended, next]() -> int {
    look();
    if (*next >= keys.size()) return ended();
    return keys[(*next)++];
  });
}

}  // namespace zux::testing
