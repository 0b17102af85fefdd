#pragma once
// The colour roles the screens' colour variables are built from: normal text,
// highlighted text, the current entry field, other entry fields, messages,
// hints, the active menu and the inactive menu, in the order of the colour file
// COLOR.CFG of the current folder. Start-up loads the file over the defaults and
// builds the variables C_S ... C_H from the roles (UST_KOLORC).
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace zux::ui {

using ColourRoles = std::array<std::string, 8>;

// The roles of a new installation.
const ColourRoles& defaultColourRoles();
// The process's roles: the defaults until a colour file is loaded.
ColourRoles colourRoles();
void setColourRoles(const ColourRoles& roles);

// Takes the roles from the text of a colour file: the last data line of exactly
// eight comma-separated fields (";" starts a comment line); an empty field keeps
// that role. The current field stays visible: when roles 3 and 4 are both "N/W",
// role 3 becomes "W+/W". False (roles unchanged) when no line has eight fields.
bool readColourFile(const std::string& content, ColourRoles& roles);

// The colour variables C_S, C_1, C_I, C_I1, C_R, C_R1, C_K and C_H built from
// the roles: each the standard, enhanced, border, background and unselected
// colour, joined by ", ".
std::vector<std::pair<std::string, std::string>> colourVariables(const ColourRoles& roles);

// Loads COLOR.CFG of the current folder over the roles (a missing or unreadable
// file changes nothing), builds the colour variables and makes C_S the current
// colour; returns the colour that was current.
std::string UST_KOLORC();
// The colour pair of entry fields: role 4 and role 3.
std::string COLORGET();

// Registers UST_KOLORC and COLORGET with the evaluator.
void registerColourFunctions();

}  // namespace zux::ui
