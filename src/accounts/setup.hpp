#pragma once
// The plan of accounts' functions registered with the evaluator by name.
namespace zux::accounts {

void registerAccountFunctions();

}  // namespace zux::accounts
