// The version strings of the program, kept in a note section that the launcher's
// version list reads from the file (Windows-1250 texts, "Name" NUL "value" NUL).
#include <cstdint>

namespace {

constexpr char kStrings[] =
    "FileDescription\0ZUX - finanse i ksi\xEAgowo\x9C\xE6\0"
    "CompanyName\0ZUX\0"
    "LegalCopyright\0ZUX\0"
    "FileVersion\0" "1,0,0,0\0"
    "ProductVersion\0" "1,0,0,0";

struct VersionNote {
  std::uint32_t nameSize = 4;
  std::uint32_t descSize = sizeof kStrings;
  std::uint32_t type = 1;
  char name[4] = {'Z', 'U', 'X', '\0'};
  char desc[(sizeof kStrings + 3) / 4 * 4] = {};
};

constexpr VersionNote makeNote() {
  VersionNote n;
  for (unsigned i = 0; i < sizeof kStrings; ++i) n.desc[i] = kStrings[i];
  return n;
}

[[gnu::section(".note.zux.version"), gnu::used, gnu::aligned(4)]] const VersionNote kVersionNote = makeNote();

}  // namespace
