#pragma once
// User-defined forms: a table of text lines ("{" + name + ".dbf", work area 10 as
// FORM_IN), a .mem file of variables that place fields on those lines, and an
// optional table of pictures ("[" + name + ".dbf"). W_FORM prints a form on the
// current printer, GETDEFHEADER gives its filled lines as texts, READFORM lets the
// user choose one.
#include <optional>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::output {

// W_FORM: `form` is the folder and the name without its "{"; the caller's
// current table answers the field expressions. `key` is sought in the form's
// own first table (P_USE). Unless `keepPrinter`, the default printer is current
// afterwards.
void W_FORM(const std::string& form, const eval::Value& key = {}, bool keepPrinter = false,
            const std::string& reportName = {});
// The form's lines, fields filled, trimmed, without control codes (they are
// printed as text); empty when the form cannot be read.
std::vector<std::string> GETDEFHEADER(const std::string& form);
// The form chosen among the files of `folder` matching `mask` (letter case
// ignored): the file name without extension and its first character, at most
// eight characters; "" when none was chosen.
std::string READFORM(const std::string& folder, const std::string& mask);
// The document name of form print jobs; a given name replaces it ("" gives
// "Formularze"). Returns the previous one.
std::string NAMEFOR(const std::optional<std::string>& name = std::nullopt);
void ZERF_ZM();
// Opens a line table shared in work area 10 under `alias`; asks whether to try
// again while it cannot.
bool KORZDBF(const std::string& file, const std::string& alias);

void registerFormFunctions();

}  // namespace zux::output
