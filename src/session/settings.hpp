#pragma once
// Settings kept outside the tables: saving and restoring global variables by mask,
// the named parameters of the suite (definitions in WPARDEF.INI, values in WPARVAL.INI
// and, for the printers, the per-user registry), the printer chosen per report.
#include <optional>
#include <string>
#include <string_view>

#include "platform/eval/value.hpp"

namespace zux::session {

// The host path of a file of the install folder "\RV\INSTAL\" on the data drive (its
// root: platform/os/paths). setSettingsRoot points the data drive elsewhere (tests).
void setSettingsRoot(std::string root);
std::string installFile(std::string_view name);

// Global variables by mask. VARSAVE asks "Powtórz"/"Zaniechaj" when the save fails.
bool VARSAVE(const std::string& file, const std::string& mask);
// Module settings: MEMWAR is kept in memory with "@E " in front and saved without it.
bool FKVARSAVE(const std::string& file, const std::string& mask);
bool FKVARLOAD(const std::string& file);

// Named parameters.
bool INITDEFPRMS();
bool INITVALPRMS(const std::string& ident);
void READVALPRMS(const std::string& ident, std::optional<int> set);
bool WRITEVALPRMS(const std::string& ident);
eval::Value GETPARVAL(const std::string& name);
double GETPARRIGHT(const std::string& name);
std::string GETPARLEVEL(const std::string& name);
bool SETPARVAL(const std::string& name, const eval::Value& value);
bool UPDATEVALPRM(const std::string& name, const std::string& ident, const eval::Value& value);
// Forgets every definition and value (a new process; tests).
void clearParams();

// The printer chosen per report.
bool WRITEPRNTORAP(const std::string& report, const eval::Value& printer);
bool READPRNTORAP(const std::string& report, eval::Value& printer);
bool CLEARPRNTORAP(const std::string& report);

// Registers the functions above with the evaluator by name.
void registerSettingsFunctions();

}  // namespace zux::session
