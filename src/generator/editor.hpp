#pragma once
// The algorithm editor and the algorithm rows register: the editor (PKALG)
// with its header form (GETPAR) and the name and copy of a new algorithm
// (FA1, LISTALG); the rows of an algorithm edited in a register of the legacy
// register kernel named "PKK", whose callbacks the kernel finds by name.
#include <optional>
#include <string>

namespace zux::generator {

// PKALG: the editor (the chooser, a new algorithm, the header form, the
// header written, the rows register), until Esc at the chooser.
void PKALG();
// GETPAR: the header form over the variables R_WEJ ... (titled `title`);
// users of right level 4 edit it, others see it with OK. False on Esc.
bool GETPAR(const std::string& title);
// FA1: the name of a new algorithm, asked until it is valid (letters, digits
// and "_", at most 8), and the copy of an existing algorithm's rows under it
// (`copied`). Nothing on Esc.
std::optional<std::string> FA1(bool& copied);
// Whether a name may name an algorithm (its rows file and its list record).
bool validAlgorithmName(const std::string& name);
// LISTALG: the rows file of `from` copied under the name `to` (with its index).
bool LISTALG(const std::string& from, const std::string& to);
// PKEWID1: the rows register of an algorithm (the kernel's register "PKK").
void PKEWID1(const std::string& name);
// KONEWID: the rows of the open rows table numbered 10, 20, 30 ... in their
// order, each under its record lock; false when a row is held elsewhere.
bool KONEWID();

// DRUKPKK: the printout of the algorithm of the open rows register (AZB);
// the number of lines printed (0: none).
double DRUKPKK();

// Registers the editor's functions and the rows register's callbacks.
void registerEditorFunctions();
void registerRowsFunctions();

}  // namespace zux::generator
