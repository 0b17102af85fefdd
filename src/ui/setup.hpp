#pragma once
// Start-up of the toolkit: registers its functions with the evaluator, declares
// the screen colours and puts the alert box behind the lower layers' hooks.
namespace zux::ui {

void setupUi();

}  // namespace zux::ui
