#pragma once
// Services the finance screens share: the current package folder and the
// package's booking period, the choice of periods to browse, the journals open
// to the user, amount pictures, the last generated document number, short
// unique file names, folder write tests with their error texts.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::data {

// The current package folder of the run ("" at start).
std::string GETDIRPACZ();
std::string PUTDIRPACZ(const std::string& folder);
// Lets the user choose a package folder until one passes the folder test; the
// chosen folder becomes current. nullopt on Esc.
std::optional<std::string> SETDIRPACZ();

// What the package-folder register above lends SETDIRPACZ: its choice list (the
// chosen folder, or NIL on Esc) and the test of a chosen folder. The booking
// package installs it; without it SETDIRPACZ says the function is not there.
struct PackageChooser {
  std::function<eval::Value(const std::string& current)> choose;
  std::function<bool(const std::string& folder)> check;
};
void setPackageChooser(PackageChooser chooser);
bool packageChooserInstalled();

void WEZMMNRP(std::string& period, std::string& packageId);
// The package's booking period from PACZKA.MEM of the folder (default the current
// package folder), read without touching any variable; the booking period when the
// file is missing, damaged or does not set it.
std::string WEZ_MC(std::optional<std::string> folder = std::nullopt);

// Which periods to browse: 1 the booking period, 2 the next one, 3 both, 0 Esc.
int CZYT_MC(const eval::Value& preselection = {}, std::optional<std::string> prompt = std::nullopt);
// The same decision without the screen: the two boxes' starting states.
struct PeriodChoice {
  bool ask = false;  // false: answer 1 without asking
  bool current = false;
  bool next = false;
};
PeriodChoice periodChoice(const eval::Value& preselection);

// {{"code name", ...}, {code, ...}} of the journals (RDZN open) whose user list
// holds the user's number (a journal without users is nobody's).
eval::Value GETUSERDZ();

// The amount picture of the settings (MEMWAR, "@E " and the picture).
std::string amountPicture();
std::string N2SFK(double n);
std::string FKSUM1(double n);
std::string FKSUMGR(double n);
// The 15-character European picture derived from the amount picture.
std::string n2sfkkPicture(const std::string& memwar);
std::string N2SFKK(double n);

// Remembers a generated document number: the larger of this and the settings
// file's number is written into the file's MEMLASTNR, nothing else of it changes.
void SETLASTNR(const std::string& number);
// Takes a number the numerator offered for a new document: the offered number,
// or the one after the settings file's when another station took it meanwhile;
// that number is written into the file's MEMLASTNR and returned.
double claimDocumentNumber(double offered);
// The settings file SETLASTNR keeps the number in (local path).
std::string lastNumberFile();

// A moment of the clock GENFILENAME reads; tests install their own.
struct Moment {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
using ClockFn = std::function<Moment()>;
void setClock(ClockFn fn);
std::string genFileName(const Moment& m);
std::string GENFILENAME();
// The moment of that clock now (the file names of the bank exports too).
Moment clockMoment();

bool KILL_FILE(const std::string& file);
void KILL_PRN();

// 0 when a test file can be made in the folder, else the DOS error code.
int XPATHEXIST(const std::string& folder);
bool PATH_BLAD(const std::string& folder, const std::string& file, eval::Value& code);
std::string OPISZ_BLAD(int code);
// The text of the folder error box.
std::string pathErrorText(const std::string& folder, const std::string& file, int code);

void registerPackageFunctions();

}  // namespace zux::data
