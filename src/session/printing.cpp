#include "session/printing.hpp"

namespace zux::session {

Printing& printing() {
  static Printing p;
  return p;
}

}  // namespace zux::session
