/*
 * Turns a row-template text into the working rows of one amount section. readTemplate finds the
 * file the kind names for the section, reads it whole and passes the bytes through templateText
 * before they are cut into lines. templateRows first filters the lines into a list with their
 * depths and then builds rows in one of two ways: in the tax section items are folded together
 * under keys made from paths, elsewhere each kept line gives one indented row under its key
 * column. Nothing is kept between calls.
 */
#include "statutory/statement_templates.hpp"

#include <algorithm>

#include "platform/eval/text.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"

namespace zux::statutory {

namespace {

// Whether the bytes are UTF-8 holding at least one letter beyond ASCII: code
// page 852 texts almost never are.
bool utf8Letters(std::string_view s) {
  bool beyond = false;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The lead byte's high bits give the sequence's length; a stray continuation byte gives 0 and,
    // like a sequence cut off by the end, rules UTF-8 out for the whole text.
    const std::size_t n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    beyond = true;
    i += n;
  }
  return beyond;
}

std::vector<std::string> split(std::string_view s, char by) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    const std::size_t at = s.find(by, from);
    // Empty pieces are kept, so "a;;b" gives three and an empty text gives one; the column
    // positions in templateRows depend on it.
    out.emplace_back(s.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) return out;
    from = at + 1;
  }
}

int depthOf(const std::string& path) {
  int n = 0;
  for (const std::string& name : split(path, '/'))
    if (!text::trim(name).empty()) ++n;
  return n;
}

// The path without its first name: "/P_ID_1" of "Informacja.../P_ID_1".
std::string withoutFirstName(const std::string& path) {
  const std::size_t at = path.find('/');
  return at == std::string::npos ? std::string() : path.substr(at);
}

// A tax row's key names its RB part: "/RB" is added unless it is there.
std::string rbKey(std::string key) {
  // Whole names are compared: "/P_ID_1" becomes "/P_ID_1/RB", while "/P_ID_2/Kwota/RB/KwotaA"
  // stays as it is.
  const std::vector<std::string> names = split(key, '/');
  if (std::find(names.begin(), names.end(), "RB") == names.end()) key += "/RB";
  return key;
}

bool startsWith(const std::string& s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

std::string templateText(std::string_view bytes) {
  return utf8Letters(bytes) ? text::fromUtf8(bytes) : std::string(bytes);
}

std::vector<SectionRow> templateRows(std::string_view text, const StatementKind& kind, int section) {
  struct Line {
    std::string path, key, description;
    int depth;
  };
  std::vector<Line> lines;
  for (std::string raw : split(text, '\n')) {
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (text::trim(raw).empty() || raw[0] == ';') continue;
    std::vector<std::string> f = split(raw, ';');
    // Short lines get empty fields, so f[1] and f[2] exist even for a line without semicolons.
    f.resize(std::max<std::size_t>(f.size(), 3));
    Line l{text::trim(f[0]), text::trim(f[1]), text::trim(f[2]), 0};
    if (startsWith(l.key, "Kwota")) continue;
    if (section == 3 && !startsWith(l.key, "Aktywa")) continue;
    if (section == 4 && !startsWith(l.key, "Pasywa")) continue;
    if (section == 5 && kind.twoProfitVariants() && l.path.find("RZiSKalk") == std::string::npos) continue;
    l.depth = depthOf(l.path);
    lines.push_back(std::move(l));
  }
  std::vector<SectionRow> rows;
  if (section == kind.taxSection) {
    // Each item is one row of its own, however deep its amount lies.
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const Line& l = lines[i];
      // The comparison is with the line before, not with the row's first line: depths 2, 3, 4 fold
      // into one row keyed by the third path, while in 2, 3, 3 the last line starts a new row.
      if (i > 0 && !rows.empty() && l.depth == lines[i - 1].depth + 1) {
        rows.back().description += " " + l.description;
        rows.back().key = rbKey(withoutFirstName(l.path));
        continue;
      }
      rows.push_back({l.description, {}, {}, rbKey(withoutFirstName(l.path))});
    }
    return rows;
  }
  // Indentation counts from the first kept line, so a section that starts deep in the tree still
  // begins at the left edge; a shallower line later gets no blanks.
  const int base = lines.empty() ? 0 : lines.front().depth;
  for (const Line& l : lines)
    rows.push_back({std::string(std::size_t(std::max(0, l.depth - base)), ' ') + l.description, {}, {}, l.key});
  return rows;
}

std::string templatePath(const StatementKind& kind, int section) {
  return std::string(kTemplateFolder) + kind.templateFile(section);
}

std::optional<std::string> readTemplate(const StatementKind& kind, int section) {
  if (kind.templateFile(section).empty()) return std::nullopt;
  std::optional<std::string> path = os::resolve(templatePath(kind, section));
  if (!path || !os::exists(*path)) return std::nullopt;
  std::optional<std::string> bytes = os::readWholeFile(*path);
  if (!bytes) return std::nullopt;
  return templateText(*bytes);
}

std::string previousYearKey(const std::string& key) {
  std::vector<std::string> names = split(key, '/');
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += '/';
    // Only a name that is exactly RB changes: "/P_ID_2/Kwota/RB/KwotaA" gives
    // "/P_ID_2/Kwota/RP/KwotaA".
    out += names[i] == "RB" ? std::string("RP") : names[i];
  }
  return out;
}

}  // namespace zux::statutory
