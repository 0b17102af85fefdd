#pragma once
// One call for start-up: registers with the evaluator every function of the
// menus, the entry forms and the browse windows, so that stored texts and menu
// call texts reach them by name.
namespace zux::ui {
void registerMenuFormBrowseFunctions();
}  // namespace zux::ui
