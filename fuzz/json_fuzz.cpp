// Feeds arbitrary bytes to the JSON decoder: nothing or a value, never a crash,
// a hang or a leak; a value read is written again and reads back the same, and
// prettifying and compacting take any text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "payments/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto v = zux::payments::decodeJson(text)) {
    std::string once = zux::payments::U_TOJSON(*v);
    auto again = zux::payments::decodeJson(once + " ");
    if (!again || zux::payments::U_TOJSON(*again) != once) std::abort();
  }
  (void)zux::payments::U_JSONPRETTIFY(text, 2);
  (void)zux::payments::U_JSONMINIFY(text);
  return 0;
}
