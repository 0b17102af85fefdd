#pragma once
// What the function table can tell about a name beyond calling it.
#include <string_view>

namespace zux::eval {

// True while the name calls the function first registered under it (for the
// built-ins and the engine's own, what they are documented to do): code that
// works such a call out itself checks this first.
bool firstRegistered(std::string_view name);

}  // namespace zux::eval
