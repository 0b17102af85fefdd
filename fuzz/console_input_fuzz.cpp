// Feeds arbitrary terminal bytes, in arbitrary pieces and at arbitrary times, to
// the input decoder: it must never crash, hang or keep growing, and every event
// it gives must be one the console knows how to deliver.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/console/decoder.hpp"
#include "platform/console/keys.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace zux::console;
  InputDecoder d;
  std::vector<KeyEvent> out;
  int64_t now = 0;
  std::size_t i = 0;
  while (i < size) {
    // The first byte of each piece chooses its length and the time that passed.
    uint8_t ctl = data[i++];
    std::size_t len = 1 + (ctl & 15);
    if (len > size - i) len = size - i;
    now += (ctl >> 4) * 50;
    d.feed(std::string_view(reinterpret_cast<const char*>(data + i), len), now, out);
    d.tick(now, out);
    i += len;
    if (d.deadline() >= 0 && d.deadline() < now - 100000) std::abort();
  }
  d.flush(out);
  if (d.deadline() != -1) std::abort();
  for (const KeyEvent& e : out) {
    bool mouse = isMouseEvent(e.code);
    if (e.code == 0) std::abort();
    if (!mouse && (e.code < -47 || e.code > 421)) std::abort();
    if (mouse && (e.row < 0 || e.col < 0)) std::abort();
    if (e.code == K_F1 && e.phys != fKey(1)) std::abort();  // F1's code is never a stray byte
  }
  return 0;
}
