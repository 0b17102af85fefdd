#pragma once
// The file operations of the generator's menu: the copy form and its name
// checks, and the deletion of a file.
#include <string>

namespace zux::generator {

// NIE_TESAME: whether the two names name different files ("Zbiór wejściowy
// powinien być inny niż wyjściowy." when not).
bool NIE_TESAME(const std::string& input, const std::string& output);
// DL_NAZ: whether the file part of a name (after the last "\" or "/") has at
// most eight characters before its extension.
bool DL_NAZ(const std::string& name);
// NAZWA_OK: DL_NAZ and no extension or "DBF" ("Błędna nazwa zbioru." when not).
bool NAZWA_OK(const std::string& name);
// The copy form "KOPIOWANIE ZBIORÓW": both names asked and checked, then PKKOP.
bool copyForm();
// PKDEL: the deletion form "KASOWANIE ZBIORÓW", repeated until Esc: a name of
// the copy's kind, an existing file, the question, the file erased unless
// another program holds it.
void PKDEL();

}  // namespace zux::generator
