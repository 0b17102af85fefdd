#pragma once
// libxlsxwriter is not linked into the programs: it and the zip library it pulls
// in would be loaded and relocated at every start, though only a report sent to
// a workbook needs it. It is loaded when the first workbook is made; the
// workbook_* and worksheet_* functions the export calls are this layer's,
// passing their arguments on to libxlsxwriter's own.
#include <string>

namespace zux::output {

// The file asked of the dynamic loader.
extern const char* const kXlsxwriterName;

// Whether libxlsxwriter is loaded, loading it on the first call; when it could
// not be (missing, or lacking a function used here), the loader's text in `why`.
bool xlsxwriterLoaded(std::string* why = nullptr);

}  // namespace zux::output
