#pragma once
// libharu is not linked into the programs: it and the PNG library it pulls in
// would be loaded and relocated at every start, though only a print drawn as
// pages (the PDF emulator, a page printer) needs it. It is loaded when the first
// document is made; the HPDF_* functions the drawing calls are this layer's,
// passing their arguments on to libharu's own.
#include <string>

namespace zux::output {

// The file asked of the dynamic loader.
extern const char* const kHpdfName;

// Whether libharu is loaded, loading it on the first call; when it could not be
// (missing, or lacking a function used here), the loader's text in `why`.
bool hpdfLoaded(std::string* why = nullptr);

}  // namespace zux::output
