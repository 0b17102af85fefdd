#pragma once
// Print files: choosing the file a report is written to, and the file-name form
// that stands in for the desktop's save dialog.
#include <memory>
#include <optional>
#include <string>

#include "platform/eval/value.hpp"

namespace zux::output {

// "Wybór pliku": a form with the file name (`filterName` and `mask` shown above
// it, `defaultName` proposed); "" when cancelled or left empty.
std::string chooseFile(const std::string& title, const std::string& filterName, const std::string& mask,
                       const std::string& defaultName);

// One text field in an alert box: `text` above it, `prompt` before it, the
// field `width` wide with the picture; the trimmed answer, nothing after Esc.
std::optional<std::string> askText(const std::string& text, const std::string& initial, int width,
                                   const std::string& picture, const std::string& prompt = {});

// Why the file cannot be written (nothing when it can); a file that was not
// there is not left behind by the probe.
std::optional<std::string> cannotWrite(const std::string& path);

// The name a print file gets: ".PRN" added when there is no extension of at most
// three characters.
std::string printFileName(const std::string& entered);
// PRNSETOUTFILE: asks the print-file name and makes it the target; true on success.
bool PRNSETOUTFILE();

// A block over a shared value, as an entry field's get/set block.
eval::BlockPtr valueBlock(std::shared_ptr<eval::Value> v);

}  // namespace zux::output
