// Feeds arbitrary bytes to the JSON decoder: nothing or a value, never a crash,
// a hang or a leak; a value read is written again and reads back the same, and
// prettifying and compacting take any text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "netclients/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto v = zux::netclients::decodeJson(text)) {
    std::string once = zux::netclients::U_TOJSON(*v);
    auto again = zux::netclients::decodeJson(once + " ");
    if (!again || zux::netclients::U_TOJSON(*again) != once) std::abort();
  }
  (void)zux::netclients::U_JSONPRETTIFY(text, 2);
  (void)zux::netclients::U_JSONMINIFY(text);
  return 0;
}
