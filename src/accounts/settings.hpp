#pragma once
// The module settings and field widths the plan of accounts is built from, read
// through typed accessors so that each name is spelled once.
#include <array>

namespace zux::accounts::settings {

// Length of the synthetic part of a code (`MEMSYNT`, default 3).
int MEMSYNT();
// The five segment ends of the default structure (`MEMK1`..`MEMK5`).
std::array<int, 5> MEMK();
// Width of an account code (`DL_K`) and of a name (`DL_N`).
int DL_K();
int DL_N();
// Whether accounts accepted in entry are checked against the chart (`MEMKSO`).
bool MEMKSO();

}  // namespace zux::accounts::settings
