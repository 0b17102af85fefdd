#pragma once
// Start-up of the toolkit: registers all its functions with the evaluator
// (registerMenuFormBrowseFunctions included), declares the screen colours and
// puts the alert box behind the lower layers' hooks.
namespace zux::ui {

void setupUi();

}  // namespace zux::ui
