#pragma once
// What the register engine answers the toolkit (ui::Application): the bar row
// of the toolkit's screens is MW_LINIA, a select click of a bar menu over an
// older register's record list moves that register, and a click on the "Esc"
// hint of a register's edit leaves the edit. The program's application takes
// these answers from here (startup::install); the engine's tests install this
// one alone.
#include "ui/application.hpp"

namespace zux::registers {

class RegisterApplication : public ui::Application {
 public:
  int setBarRow(int row) override;
  bool registerListClick(const int area[4], int row, int col) override;
  bool registerEscArea(int row, int col) override;
};

}  // namespace zux::registers
