/*
 * Reads lengths, widths and switches afresh on each call from the shared data layer, so no value
 * is held here.
 */
#include "accounts/settings.hpp"

#include <string>

#include "data/account_code.hpp"
#include "data/globals.hpp"
#include "data/widths.hpp"

namespace zux::accounts::settings {

int MEMSYNT() { return data::syntheticLength(); }

std::array<int, 5> MEMK() {
  const std::array<int, 5> fallback = data::defaultSplit(DL_K());
  std::array<int, 5> out{};
  // Each end falls back separately: if only MEMK3 is missing, only the third comes from the
  // default split.
  for (int i = 0; i < 5; ++i)
    out[std::size_t(i)] =
        int(data::globals::number("MEMK" + std::to_string(i + 1)).value_or(fallback[std::size_t(i)]));
  return out;
}

int DL_K() { return data::dlK(); }
int DL_N() { return data::dlN(); }
bool MEMKSO() { return data::globals::logical("MEMKSO").value_or(false); }

}  // namespace zux::accounts::settings
