#pragma once
// The report dispatcher of the ledger reports: a report named by a short code
// gets its tables opened from the year's folder or the data folder (the trial
// posting's copies with the trial flag), declares the report contract with its
// print and preview bodies and goes to the output dispatcher; every table is
// closed afterwards, whatever happened.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "data/by_name.hpp"

namespace zux::reports {

// Where a report's table is read: the year's folder ("01_BA1" of the chosen
// year) or the data folder (the year's folder, or its "PROBA\" sub-folder when
// the report runs on the trial posting).
enum class Folder { Year, Data };
struct ReportTable {
  int number;  // catalogue number
  Folder folder;
};
// How the body is called: (trial flag, preview flag), (preview flag) alone, or
// (report code, trial flag, preview flag).
enum class BodyArgs { TrialPreview, PreviewOnly, CodeFirst };

// A body of this program, called with the report code, the trial flag and the
// preview flag.
using CodeBody = double (*)(const std::string& code, bool trial, bool preview);
// The print and preview body: this program's own, or one of a part not in it,
// called by its name.
struct ReportBody {
  consteval ReportBody(const char* name) : pending(data::PendingName(name)) {}
  constexpr ReportBody(CodeBody fn) : direct(fn) {}
  std::optional<data::PendingName> pending;
  CodeBody direct = nullptr;
};
struct ReportCode {
  std::string_view code;
  std::span<const ReportTable> tables;
  ReportBody body;
  BodyArgs args;
};
// The row of a code (upper case, trimmed); null for a code without one.
const ReportCode* reportCode(std::string_view code);

// The year's folder and the data folder of a report.
std::string yearFolder();
std::string dataFolder(bool trial);

// With the trial flag: whether the trial posting's folder holds its copies
// (else "Brak katalogu  " + folder + " !!!"); true without it.
bool trialFolderReady(bool trial);

// FKW_KER (trial flag, report code): "KODY" says the printout is not ready; any
// code without a row does nothing. True when the tables opened and the output
// dispatcher ran.
bool FKW_KER(bool trial, const std::string& code);

// "Wydruk jeszcze nie gotowy".
void BRAKWYDR();

// Runs a call given as text with the printer configuration saved, then puts the
// configuration back and points the print target at the configured printer.
void UST_DRUK(const std::string& call);

void registerKernelFunctions();

}  // namespace zux::reports
