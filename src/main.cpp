// zux: the finance and general-ledger module.
//
// The command words go to the module's entry (startup/entry.hpp).
#include "startup/program_main.hpp"
#include "session/finish.hpp"
#include "startup/entry.hpp"

int main(int argc, char** argv) {
  return zux::runProgram(argc, argv, "zux", [](const zux::eval::Value& first, const zux::eval::Value& second) {
    zux::session::finishProgram(zux::startup::FK(first, second));
  });
}
