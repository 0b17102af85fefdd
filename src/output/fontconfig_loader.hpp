#pragma once
// fontconfig is not linked into the programs: it and what it pulls in (FreeType,
// expat, PNG, brotli) would be loaded and relocated at every start, though only
// a print drawn as pages and the printer set-up's list of fonts look for font
// files. It is loaded at the first look-up; the Fc* functions the look-ups call
// are this layer's, passing their arguments on to fontconfig's own.
#include <string>

namespace zux::output {

// The file asked of the dynamic loader.
extern const char* const kFontconfigName;

// Whether fontconfig is loaded, loading it on the first call; when it could not
// be (missing, or lacking a function used here), the loader's text in `why`.
bool fontconfigLoaded(std::string* why = nullptr);

}  // namespace zux::output
