#pragma once

namespace zux::data {

// Registers every finance tool with the evaluator under its name. Called once at
// start-up (and by tests).
void registerFintoolsFunctions();

}  // namespace zux::data
