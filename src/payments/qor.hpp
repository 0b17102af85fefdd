#pragma once
// The "QoR Druk" standard: the orders handed to the suite's form-printing
// program as an INI file of one section per form, in the folder that program's
// QRPARAM.INI names.
#include <optional>
#include <span>
#include <string>

#include "payments/transfer.hpp"
#include "platform/eval/value.hpp"

namespace zux::payments {

// SETFPRZ4: sets the form format when it is one of "BPW_1", "BPW2_1", "BPW4_1";
// returns the one in force before ("BPW4_1" while none was chosen).
std::string SETFPRZ4(const std::optional<std::string>& format = std::nullopt);
// Whether a format was chosen in this run.
bool formFormatChosen();
// Forgets the chosen format (a new run; tests).
void resetFormFormat();
// READFORMPRZ: asks for the format; false when left.
bool READFORMPRZ();

// GETDTAPATH: "DirTavo" of QRPARAM.INI in data-set parameter 23's folder,
// section "PARAMS_" + parameter 1 + "_Generator formularzy"; "" when none.
std::string GETDTAPATH();
// READFILENAME: the file's name asked with the proposed one (in the DirTavo
// folder, else the bank's); false when given up.
bool READFILENAME(std::string& name, const std::string& bankKey);
// CHECKFILE: the name can be written (an existing file only after "Kasowanie").
bool CHECKFILE(const std::string& name);
// BISWRITETO: the orders (a collective order as its summary alone, then its
// attachment list printed) into the file; false when it could not be written.
bool BISWRITETO(const std::string& name, std::span<const Transfer> records, int& count, bool collective,
                const eval::Value& layout);
// QOREKSPORT: the writer of the standard.
bool QOREKSPORT(std::span<const Transfer> records, int& count, bool collective, const eval::Value& layout);

void registerQorFunctions();

}  // namespace zux::payments
