#pragma once
// libxml2 is not linked into the programs: it and the Unicode library it pulls
// in (ICU, with its large tables) would be loaded and relocated at every start,
// though only the online shop's answers are read with it. It is loaded the first
// time an answer is read; the xml* functions (and the xmlFree pointer) the
// clients use are this layer's, passing their arguments on to libxml2's own.
#include <string>

namespace zux::netclients {

// The file asked of the dynamic loader.
extern const char* const kLibxml2Name;

// Whether libxml2 is loaded, loading it on the first call; when it could not be
// (missing, or lacking a function used here), the loader's text in `why`.
bool libxml2Loaded(std::string* why = nullptr);

}  // namespace zux::netclients
