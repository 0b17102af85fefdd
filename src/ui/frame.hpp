#pragma once
// The main screen's frame and what happens on its bottom row: the two header
// rows with the corner indicator, messages, pauses, the beep and the error
// signal, progress windows, saved screen areas and saved key bindings.
#include <optional>
#include <string>

#include "platform/eval/value.hpp"

namespace zux::ui {

// The frame of the work area (rows 3 to the row above the last) and the headers;
// RAMA0 and RAMA1 set the register bar row to 2 and return the previous one.
int RAMA(const eval::Value& cTitle, const eval::Value& cName2);
int RAMA0(const eval::Value& cTitle, const eval::Value& cName2);
int RAMA1(const eval::Value& cTitle);
// The maker's line on row 1.
void SUKS();
// Redraws the top-right corner indicator; the cursor stays.
void DISPMEMO();
// The corner indicator: the maker's name, or the free memory ("1234k").
std::string cornerIndicator();

// A message on a row (default the last, centred); with a wait it waits for a key
// (0: until one) and then blanks the row.
void KOMENT(const std::string& cText, std::optional<double> nWait = std::nullopt, bool lBell = false,
            std::optional<int> nRow = std::nullopt, std::optional<int> nCol = std::nullopt);
// The message followed by "Naciśnij dowolny klawisz..." and a wait for a key.
void CZEKAJ(const std::string& cText, bool lBell = false);
// The column that centres the text on the screen.
int NCENTER(const std::string& cText);
// A warning with the beep and the pause (lBell true, the default), or a question
// answered "T" or "N" on the bottom row; returns the answer.
std::string UWAGA(const std::string& cText, std::optional<bool> lBell, std::string& cAnswer);
// A boxed warning of several lines over the rows from nRow (default the last).
void KOMUWAGA(const eval::Value& nRow, const eval::Value& cText, const eval::Value& nWait);
void BELL();
void PRZERWA();
void BLAD();

// Screen areas: {top, left, bottom, right, image}.
eval::Value SSCREEN(std::optional<int> nTop, std::optional<int> nLeft, std::optional<int> nBottom,
                    std::optional<int> nRight);
bool RSCREEN(const eval::Value& saved);
// Saves the rectangle, blanks it in C_S, frames it; returns the saved image.
std::string WINDOW(int nTop, int nLeft, int nBottom, int nRight, const eval::Value& xFrame,
                   const std::optional<std::string>& cColor);
void SHADOW(const eval::Value& nTop, const eval::Value& nLeft, const eval::Value& nBottom, const eval::Value& nRight);
int CURSOR(std::optional<int> nShape);

// Key bindings: binds the keys to the block (NIL removes them) and returns what
// they were bound to, as {{key, binding}, ...}; RESTSETKEY puts that back.
eval::Value SAVESETKEY(const eval::Value& aKeys, const eval::Value& bBlock);
void RESTSETKEY(const eval::Value& saved);

// Progress windows in the middle of the screen, and a progress line on a row.
void ODOMETER0(const std::string& cText);
void ODOMETER1(const std::string& cText, const std::string& cLine2, double nTotal, double nDone,
               const eval::Value& xSpin);
void ODOMETER2(const std::string& cText, const std::string& cLine2, double nTotal1, double nDone1,
               const std::string& cLine3, double nTotal2, double nDone2, const eval::Value& xSpin);
void ODOMETERYY(int nRow, double nTotal, double nDone, const std::optional<std::string>& cText);
void SMIGLO(int nRow, int nCol);
// The bar text of a progress bar of width w ("░░26%░░"), and how many of its
// characters are drawn as done.
std::string progressBar(int width, double total, double done, int* filled = nullptr);

void registerFrameFunctions();

}  // namespace zux::ui
