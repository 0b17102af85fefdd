#include "startup/setup.hpp"

#include "data/functions.hpp"
#include "data/hotkeys.hpp"
#include "data/open.hpp"
#include "session/datasets.hpp"
#include "session/functions.hpp"
#include "session/login.hpp"
#include "session/session.hpp"
#include "session/settings.hpp"
#include "startup/entry.hpp"
#include "ui/setup.hpp"

namespace zux::startup {

void setUp() {
  session::registerUtilityFunctions();
  data::registerDataFunctions();
  data::installOpenService();
  ui::setupUi();
  data::INST_BAJERY();
  session::registerSettingsFunctions();
  session::registerLoginFunctions();
  session::registerSessionFunctions();
  session::registerDataSetFunctions();
  registerEntryFunctions();
}

}  // namespace zux::startup
