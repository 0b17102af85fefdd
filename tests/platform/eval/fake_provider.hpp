#pragma once
// A record provider for tests: named areas, each with fields and one current record.
#include <map>
#include <string>
#include <vector>

#include "platform/eval/eval.hpp"
#include "platform/eval/record_plan.hpp"

namespace zux::eval::testing {

class FakeProvider : public DataProvider {
 public:
  struct Area {
    std::string alias;
    std::vector<std::string> names;
    std::vector<Value> values;
    uint64_t stamp = 1;
  };

  // Adds an area (numbered from 1) and returns its number.
  int add(std::string alias, std::vector<std::pair<std::string, Value>> fields) {
    Area a;
    a.alias = std::move(alias);
    for (auto& [n, v] : fields) {
      a.names.push_back(n);
      a.values.push_back(v);
    }
    a.stamp = ++stamps_;
    areas_.push_back(std::move(a));
    if (current_ == 0) current_ = static_cast<int>(areas_.size());
    return static_cast<int>(areas_.size());
  }
  Area& area(int n) { return areas_[static_cast<std::size_t>(n - 1)]; }
  // Another table in the area: new layout, new stamp.
  void reopen(int n, std::vector<std::pair<std::string, Value>> fields) {
    Area& a = area(n);
    a.names.clear();
    a.values.clear();
    for (auto& [k, v] : fields) {
      a.names.push_back(k);
      a.values.push_back(v);
    }
    a.stamp = ++stamps_;
  }
  int fieldLookups = 0;

  int currentArea() override { return current_; }
  void selectArea(int area) override { current_ = area; }
  int areaOf(std::string_view alias) override {
    for (std::size_t i = 0; i < areas_.size(); ++i)
      if (areas_[i].alias == alias) return static_cast<int>(i + 1);
    return 0;
  }
  int fieldPos(int area, std::string_view name) override {
    ++fieldLookups;
    if (area < 1 || area > static_cast<int>(areas_.size())) return 0;
    auto& a = areas_[static_cast<std::size_t>(area - 1)];
    for (std::size_t i = 0; i < a.names.size(); ++i)
      if (a.names[i] == name) return static_cast<int>(i + 1);
    return 0;
  }
  Value fieldGet(int area, int pos) override { return areas_[static_cast<std::size_t>(area - 1)].values[static_cast<std::size_t>(pos - 1)]; }
  // The values it holds shown where they are (texts, numbers, dates, logicals);
  // with `views` off it shows none and every field goes through fieldGet.
  bool views = true;
  bool fieldView(int area, int pos, FieldView& out) override {
    return views && out.show(areas_[static_cast<std::size_t>(area - 1)].values[static_cast<std::size_t>(pos - 1)]);
  }
  void fieldPut(int area, int pos, const Value& v) override {
    areas_[static_cast<std::size_t>(area - 1)].values[static_cast<std::size_t>(pos - 1)] = v;
  }
  // The current record shown whole as bytes with these fields, when a test sets
  // them (as a table engine keeps its records); keys are then written from them.
  std::string bytes;
  std::vector<RecordField> layout;
  bool recordAtHand(RecordAtHand& out) override {
    if (bytes.empty() || current_ == 0) return false;
    out.bytes = bytes.data();
    out.fields = &layout;
    out.area = current_;
    out.stamp = layoutStamp(current_);
    return true;
  }
  uint64_t layoutStamp(int area) override {
    return area >= 1 && area <= static_cast<int>(areas_.size()) ? areas_[static_cast<std::size_t>(area - 1)].stamp : 0;
  }

 private:
  std::vector<Area> areas_;
  int current_ = 0;
  uint64_t stamps_ = 0;
};

}  // namespace zux::eval::testing
