#pragma once
// The additional parameters of the suite (DODPAR.MEM in the current folder: every
// variable whose name begins "DOD"), their dialog "Podaj parametry dodatkowe", the
// mouse parameters, and the company-register service key, which is kept apart in
// a file of the user's own (never in DODPAR.MEM).
#include <optional>
#include <string>

namespace zux::output {

inline const char* const kDodparFile = "DODPAR.MEM";

// Reads DODPAR.MEM into the global variables (defaults first).
bool CZYT_DOD_PAR();
// Writes them back.
bool SAVEDODPAR();
// The dialog; confirmed values go to the global variables and DODPAR.MEM.
bool SETUPN();
bool SETMOUSEPAR();

// The service key of the company register: read from and written to the user's
// secret file (mode 0600, in the user's configuration folder).
std::string serviceKeyFile();
std::optional<std::string> readServiceKey();
bool writeServiceKey(const std::string& key);

}  // namespace zux::output
