#include "ui/colours.hpp"

#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/console/console.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/paths.hpp"

namespace zux::ui {

namespace {

// Per process, under gRolesMu: the roles are one for every window.
std::mutex gRolesMu;
ColourRoles gRoles = defaultColourRoles();

// The fields of a data line: trimmed texts between the commas; the text after
// the last comma is a field only when it is not empty (a line written by the
// colour dialog ends with ", ").
std::vector<std::string> fieldsOf(const std::string& line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = line.find(',', start);
    std::string field = text::trim(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) {
      if (!field.empty()) out.push_back(field);
      return out;
    }
    out.push_back(field);
    start = comma + 1;
  }
}

}  // namespace

const ColourRoles& defaultColourRoles() {
  static const ColourRoles roles = {"N+/W*", "B+/W*", "W+/N", "N/BG*", "B+/W", "B/GR*", "N/W", "B+/W"};
  return roles;
}

ColourRoles colourRoles() {
  std::lock_guard lock(gRolesMu);
  return gRoles;
}

void setColourRoles(const ColourRoles& roles) {
  std::lock_guard lock(gRolesMu);
  gRoles = roles;
}

bool readColourFile(const std::string& content, ColourRoles& roles) {
  std::vector<std::string> chosen;
  std::istringstream in(content);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = text::trim(line);
    if (line.empty() || line[0] == ';') continue;
    std::vector<std::string> fields = fieldsOf(line);
    if (fields.size() == roles.size()) chosen = std::move(fields);
  }
  if (chosen.empty()) return false;
  for (std::size_t i = 0; i < roles.size(); ++i)
    if (!chosen[i].empty()) roles[i] = chosen[i];
  if (roles[2] == "N/W" && roles[3] == "N/W") roles[2] = "W+/W";
  return true;
}

std::vector<std::pair<std::string, std::string>> colourVariables(const ColourRoles& r) {
  // Standard, enhanced and unselected role of each variable (1-based).
  static const struct {
    const char* name;
    int standard, enhanced, unselected;
  } kVars[] = {{"C_S", 1, 3, 4}, {"C_1", 2, 3, 4}, {"C_I", 4, 1, 1}, {"C_I1", 3, 1, 1},
               {"C_R", 8, 3, 4}, {"C_R1", 7, 3, 4}, {"C_K", 5, 3, 4}, {"C_H", 6, 3, 4}};
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& v : kVars)
    out.emplace_back(v.name, r[std::size_t(v.standard - 1)] + ", " + r[std::size_t(v.enhanced - 1)] + ", N/N, N/N, " +
                                 r[std::size_t(v.unselected - 1)]);
  return out;
}

std::string UST_KOLORC() {
  ColourRoles roles = colourRoles();
  if (std::optional<std::string> path = os::resolve("COLOR.CFG")) {
    std::ifstream in(*path, std::ios::binary);
    std::stringstream content;
    if (in) content << in.rdbuf();
    if (in && readColourFile(content.str(), roles)) setColourRoles(roles);
  }
  for (const auto& [name, colour] : colourVariables(roles)) eval::varSet(name, eval::Value(colour));
  return console::setColor(colourVariables(roles).front().second);
}

std::string COLORGET() {
  ColourRoles roles = colourRoles();
  return roles[3] + ", " + roles[2];
}

namespace {
constexpr eval::FnRow kColourFunctions[] = {
    {"UST_KOLORC", eval::typed<&UST_KOLORC>},
    {"COLORGET", eval::typed<&COLORGET>},
};
}  // namespace

void registerColourFunctions() { eval::registerFunctions(kColourFunctions); }

}  // namespace zux::ui
