#pragma once

namespace zux::payments {

// Registers the transfer orders' functions with the evaluator under their names,
// for the suite's modules that call them by name. Called once at start-up (and
// by tests).
void registerPaymentFunctions();

}  // namespace zux::payments
