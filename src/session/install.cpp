/*
 * The data layer's questions are answered here from the session's own functions: user, parameters,
 * class folders, warnings and frames. install() hands over one shared DataFrontend, which adds no
 * fields to its base.
 */
#include "session/install.hpp"

#include "session/datasets.hpp"
#include "session/login.hpp"
#include "session/screen.hpp"
#include "session/session.hpp"
#include "session/settings.hpp"

namespace zux::session {

std::string DataFrontend::userIdent() { return USER_IDENT(); }

std::optional<std::string> DataFrontend::parameter(const std::string& name) {
  // A value that is not text counts as absent; an empty text is still returned.
  eval::Value v = GETPARVAL(name);
  if (!v.isText()) return std::nullopt;
  return v.text();
}

void DataFrontend::storeParameter(const std::string& name, const std::string& user, const std::string& value) {
  UPDATEVALPRM(name, user, eval::Value(value));
}

std::optional<std::string> DataFrontend::classFolder(std::string_view cls) {
  const Descriptor d = currentDescriptor();
  const ClassInfo* c = d.find(cls);
  if (!c) return std::nullopt;
  return c->path;
}

void DataFrontend::warning(const std::string& text) { TB_UWAGA(text, false); }

void DataFrontend::frame(const std::string& title, const std::string& period) {
  // An empty period leaves the header line as it was instead of clearing it.
  if (!period.empty()) GCFGNSSSS(period);
  ui::DataDialogs::frame(title, period);
}

void install() {
  // Per process, for the program's life.
  static DataFrontend frontend;
  data::setFrontend(&frontend);
}

}  // namespace zux::session
