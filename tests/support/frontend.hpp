#pragma once
// A data-layer frontend for tests (data/frontend.hpp): each answer a test wants
// to give or watch is a function it sets; the rest are the base's (the frontend
// without screen and session, or a real one such as the session's). Installed
// for the life of a scope with FrontendScope.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/frontend.hpp"

namespace zux::testing {

template <class Base = data::Frontend>
struct TestFrontend : Base {
  std::function<int(const std::string& text, const std::vector<std::string>& buttons)> onAlert;
  std::function<int(const std::string& title, const std::vector<std::string>& items, int highlighted)> onChoose;
  std::function<void(const std::string& text)> onComment;
  std::function<void(const std::string& text)> onBottomRow;
  std::function<bool(data::FieldAccess& out)> onActiveField;
  std::function<void(const std::string& text)> onWarning;
  std::function<void(const std::string& title, const std::string& period)> onFrame;
  std::function<std::optional<bool>(bool current)> onLockTracking;
  std::function<std::string()> onUserIdent;
  std::function<std::optional<std::string>(const std::string& name)> onParameter;
  std::function<void(const std::string& name, const std::string& user, const std::string& value)> onStoreParameter;
  std::function<std::optional<std::string>(std::string_view cls)> onClassFolder;
  std::function<void()> onLockPause;

  int alert(const std::string& text, const std::vector<std::string>& buttons) override {
    return onAlert ? onAlert(text, buttons) : Base::alert(text, buttons);
  }
  int choose(const std::string& title, const std::vector<std::string>& items, int highlighted) override {
    return onChoose ? onChoose(title, items, highlighted) : Base::choose(title, items, highlighted);
  }
  // A test that answers the single choices answers the pop-up menus too.
  int menu(const std::string& title, const std::vector<std::string>& items) override {
    return onChoose ? onChoose(title, items, 1) : Base::menu(title, items);
  }
  void comment(const std::string& text) override { onComment ? onComment(text) : Base::comment(text); }
  void bottomRow(const std::string& text) override { onBottomRow ? onBottomRow(text) : Base::bottomRow(text); }
  bool activeField(data::FieldAccess& out) override {
    return onActiveField ? onActiveField(out) : Base::activeField(out);
  }
  void warning(const std::string& text) override { onWarning ? onWarning(text) : Base::warning(text); }
  void frame(const std::string& title, const std::string& period) override {
    onFrame ? onFrame(title, period) : Base::frame(title, period);
  }
  std::optional<bool> lockTracking(bool current) override {
    return onLockTracking ? onLockTracking(current) : Base::lockTracking(current);
  }
  std::string userIdent() override { return onUserIdent ? onUserIdent() : Base::userIdent(); }
  std::optional<std::string> parameter(const std::string& name) override {
    return onParameter ? onParameter(name) : Base::parameter(name);
  }
  void storeParameter(const std::string& name, const std::string& user, const std::string& value) override {
    onStoreParameter ? onStoreParameter(name, user, value) : Base::storeParameter(name, user, value);
  }
  std::optional<std::string> classFolder(std::string_view cls) override {
    return onClassFolder ? onClassFolder(cls) : Base::classFolder(cls);
  }
  void lockPause() override { onLockPause ? onLockPause() : Base::lockPause(); }
};

// Installs a frontend while the scope lives.
class FrontendScope {
 public:
  explicit FrontendScope(data::Frontend& f) { data::setFrontend(&f); }
  ~FrontendScope() { data::setFrontend(nullptr); }
  FrontendScope(const FrontendScope&) = delete;
  FrontendScope& operator=(const FrontendScope&) = delete;
};

}  // namespace zux::testing
