#pragma once
// Creation routines of the finance tables: each builds its structure and creates
// the table in its folder. A structure refused for a zero width creates nothing.
#include <optional>
#include <string>

namespace zux::data {

// The folder of a class for the year being worked on: the archive year's folder
// while a closed year is viewed (and always for "09_FIN"), else the data set's.
std::string SETARCH(std::string_view cls);

// Current folder.
bool CREATE_RMC(bool withName);
bool CREATE_FROB();
bool CREATE_RRR();
bool CREATE_ROBFK();
// The year's "01_BA1" folder.
bool CREATE_NOWEKONT(std::optional<std::string> folder = std::nullopt);
bool CREATE_KONP();
bool CREATE_KODY();
bool CREATE_KOSZ();
bool CREATE_KSO();
bool CREATE_OM();
bool CREATE_OR();
bool CREATE_ROZL();
bool CREATE_DEFP();
bool CREATE_SLOW();
bool CREATE_FS();
bool CREATE_SS();
// The year's "01_DO1" folder.
bool CREATE_KORBO();
bool CREATE_KBODOW();
// A package folder (the current package folder when none is given).
bool CREATE_PKDOW(std::optional<std::string> folder = std::nullopt);
bool CREATE_BLPOL(std::optional<std::string> folder = std::nullopt, std::optional<std::string> name = std::nullopt);
bool CREATE_PACZ(std::optional<std::string> folder = std::nullopt);
// The report generator's files: a definition table of the name (".DBF" added
// when it has no extension) in the report-definition folder ("01_RA1"), refused
// when it exists, its formula LENWYR wide; and the page image named by NEDY, its
// lines KMAX wide. True when the file exists afterwards.
bool CREATGRAP(const std::string& name);
bool CREATRAP();
// Deletes the fault list's table and both its index files (default folder: the
// package folder).
bool DEL_BLPOL(std::optional<std::string> folder = std::nullopt, std::optional<std::string> name = std::nullopt);

// The current package folder, the global DIR_PACZ ("" while it holds no text):
// GETDIRPACZ and PUTDIRPACZ of the finance tools.
std::string packageFolder();
void setPackageFolder(const std::string& folder);

// True when n more files can be opened at once.
bool canOpen(int n);

}  // namespace zux::data
