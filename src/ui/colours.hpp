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

// The colour set-up dialog: the roles in the dialog's order, each opened in the
// picker; a change shows at once and is written to COLOR.CFG on "Tak".
void KOLOR();
// The picker for one item of the dialog ("1".."8", dialog order), then the save
// question once when the colour changed (Esc counts as "Nie").
void RUNCOLORS(const std::string& cItem);
// Writes the roles to COLOR.CFG of the current folder (one line: each colour
// followed by ", ", CR LF), aside and renamed; false when it cannot be written.
bool writeColourFile(const ColourRoles& roles);
// The grid picker at a cell: the 16 foregrounds by the backgrounds (16, or 8
// with blinking on, a terminal does not blink); returns the chosen colour, or
// the given one upper-cased on Esc.
std::string MYCOLOR(int nTop, int nLeft, const std::string& cColour, const std::string& cTitle,
                    bool blinking = false);

// Set the current colour to one of the colour variables; return the previous.
std::string KOLORS();
std::string KOLOR1();
std::string KOLORI();
std::string KOLORR();
std::string KOLORR1();
std::string KOLORUW();
std::string KOLORPODP();
std::string COLSTANDARD();
std::string COLENHANCED();
std::string COLGETINACTIVE();
std::string COLGETACTIVE();
std::string COLMENUINACTIVE();
std::string COLMENUACTIVE();
std::string COLCOMMENT();
std::string COLHELP();

// Registers the functions above with the evaluator.
void registerColourFunctions();

}  // namespace zux::ui
