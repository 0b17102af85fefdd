#include "session/printing.hpp"

namespace zux::session {

Printing& printing() {
  // Per process: installed at start-up before any other thread runs; only read afterwards.
  static Printing p;
  return p;
}

}  // namespace zux::session
