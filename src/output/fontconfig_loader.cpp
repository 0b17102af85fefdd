/*
 * Defines a set of Fc* functions with C linkage under fontconfig's own names and forwards their
 * calls to pointers looked up in the library at run time. Code that uses the ordinary fontconfig
 * header can therefore call them without the program being linked to it. The forwarders share one
 * table of pointers, reached through lib(), which also tells whether the library was loaded. Most
 * are made by a macro; those written out by hand show the test for a missing library.
 */
#include "output/fontconfig_loader.hpp"

#include <fontconfig/fontconfig.h>

#include <cstdarg>

#include "platform/os/late_library.hpp"

namespace zux::output {

namespace {

// fontconfig's functions, found once; all of them or none.
struct Libfontconfig {
  static constexpr const char* kSoname = "libfontconfig.so.1";
  // decltype takes the type from the header without calling or linking the function. The leading
  // :: is needed because the member has the same name as the global function.
  decltype(&::FcInitLoadConfigAndFonts) FcInitLoadConfigAndFonts = nullptr;
  decltype(&::FcConfigDestroy) FcConfigDestroy = nullptr;
  decltype(&::FcConfigSubstitute) FcConfigSubstitute = nullptr;
  decltype(&::FcDefaultSubstitute) FcDefaultSubstitute = nullptr;
  decltype(&::FcFontMatch) FcFontMatch = nullptr;
  decltype(&::FcFontList) FcFontList = nullptr;
  decltype(&::FcFontSetDestroy) FcFontSetDestroy = nullptr;
  decltype(&::FcPatternCreate) FcPatternCreate = nullptr;
  decltype(&::FcPatternDestroy) FcPatternDestroy = nullptr;
  decltype(&::FcPatternAddString) FcPatternAddString = nullptr;
  decltype(&::FcPatternAddInteger) FcPatternAddInteger = nullptr;
  decltype(&::FcPatternAddLangSet) FcPatternAddLangSet = nullptr;
  decltype(&::FcLangSetCreate) FcLangSetCreate = nullptr;
  decltype(&::FcLangSetAdd) FcLangSetAdd = nullptr;
  decltype(&::FcLangSetDestroy) FcLangSetDestroy = nullptr;
  decltype(&::FcObjectSetDestroy) FcObjectSetDestroy = nullptr;
  decltype(&::FcCharSetHasChar) FcCharSetHasChar = nullptr;
  decltype(&::FcPatternGetString) FcPatternGetString = nullptr;
  decltype(&::FcPatternGetCharSet) FcPatternGetCharSet = nullptr;
  // This is the va_list form: a function taking "..." cannot hand its arguments on to another such
  // function.
  decltype(&::FcObjectSetVaBuild) FcObjectSetVaBuild = nullptr;

  // The compiler does not compare the string with the member, so a wrong pair would call a
  // function through another's type. A further function needs a member above, a line here and a
  // forwarder below.
  void find(os::SymbolFinder& f) {
    f(FcInitLoadConfigAndFonts, "FcInitLoadConfigAndFonts");
    f(FcConfigDestroy, "FcConfigDestroy");
    f(FcConfigSubstitute, "FcConfigSubstitute");
    f(FcDefaultSubstitute, "FcDefaultSubstitute");
    f(FcFontMatch, "FcFontMatch");
    f(FcFontList, "FcFontList");
    f(FcFontSetDestroy, "FcFontSetDestroy");
    f(FcPatternCreate, "FcPatternCreate");
    f(FcPatternDestroy, "FcPatternDestroy");
    f(FcPatternAddString, "FcPatternAddString");
    f(FcPatternAddInteger, "FcPatternAddInteger");
    f(FcPatternAddLangSet, "FcPatternAddLangSet");
    f(FcLangSetCreate, "FcLangSetCreate");
    f(FcLangSetAdd, "FcLangSetAdd");
    f(FcLangSetDestroy, "FcLangSetDestroy");
    f(FcObjectSetDestroy, "FcObjectSetDestroy");
    f(FcCharSetHasChar, "FcCharSetHasChar");
    f(FcPatternGetString, "FcPatternGetString");
    f(FcPatternGetCharSet, "FcPatternGetCharSet");
    f(FcObjectSetVaBuild, "FcObjectSetVaBuild");
  }
};

// The pointers in `fn` start as null, so test `loaded` before calling through one.
const os::LateLibrary<Libfontconfig>& lib() { return os::lateLibrary<Libfontconfig>(); }

}  // namespace

const char* const kFontconfigName = Libfontconfig::kSoname;

bool fontconfigLoaded(std::string* why) {
  return os::lateLoaded<Libfontconfig>(why);
}

}  // namespace zux::output

using zux::output::lib;

// Without fontconfig FcInitLoadConfigAndFonts gives no configuration, and the
// look-ups stop there: the functions that take a pattern, a set or a
// configuration are not reached with anything to act on.
extern "C" {

// The arguments are the return type, the name, the typed parameters and the names passed on. The
// types must agree with the header, which already declares these functions.
ZUX_PASS_ON(FcConfig*, FcInitLoadConfigAndFonts, (), ())
ZUX_PASS_ON(void, FcConfigDestroy, (FcConfig *config), (config))
ZUX_PASS_ON(FcBool, FcConfigSubstitute, (FcConfig *config, FcPattern *p, FcMatchKind kind), (config, p, kind))
ZUX_PASS_ON(void, FcDefaultSubstitute, (FcPattern *pattern), (pattern))
ZUX_PASS_ON(FcPattern*, FcFontMatch, (FcConfig *config, FcPattern *p, FcResult *result), (config, p, result))
ZUX_PASS_ON(FcFontSet*, FcFontList, (FcConfig *config, FcPattern *p, FcObjectSet *os), (config, p, os))
ZUX_PASS_ON(void, FcFontSetDestroy, (FcFontSet *s), (s))
ZUX_PASS_ON(FcPattern*, FcPatternCreate, (), ())
ZUX_PASS_ON(void, FcPatternDestroy, (FcPattern *p), (p))
ZUX_PASS_ON(FcBool, FcPatternAddString, (FcPattern *p, const char *object, const FcChar8 *s), (p, object, s))
ZUX_PASS_ON(FcBool, FcPatternAddInteger, (FcPattern *p, const char *object, int i), (p, object, i))
ZUX_PASS_ON(FcBool, FcPatternAddLangSet, (FcPattern *p, const char *object, const FcLangSet *ls), (p, object, ls))
ZUX_PASS_ON(FcLangSet*, FcLangSetCreate, (), ())
ZUX_PASS_ON(FcBool, FcLangSetAdd, (FcLangSet *ls, const FcChar8 *lang), (ls, lang))
ZUX_PASS_ON(void, FcLangSetDestroy, (FcLangSet *ls), (ls))
ZUX_PASS_ON(void, FcObjectSetDestroy, (FcObjectSet *os), (os))
ZUX_PASS_ON(FcBool, FcCharSetHasChar, (const FcCharSet *fcs, FcChar32 ucs4), (fcs, ucs4))

FcResult FcPatternGetString(const FcPattern* p, const char* object, int n, FcChar8** s) {
  // FcResultMatch is the enum's zero, so a zero result here would send the caller to read a string
  // that was never set.
  return lib().loaded ? lib().fn.FcPatternGetString(p, object, n, s) : FcResultNoMatch;
}

FcResult FcPatternGetCharSet(const FcPattern* p, const char* object, int n, FcCharSet** c) {
  // Without the library `*c` is left untouched, so the result must be checked before the set is
  // used.
  return lib().loaded ? lib().fn.FcPatternGetCharSet(p, object, n, c) : FcResultNoMatch;
}

// The object names up to the null one, handed on as they came.
FcObjectSet* FcObjectSetBuild(const char* first, ...) {
  // Returning before va_start leaves no va_end owed. For ("file", "index", nullptr), `first` is
  // "file" and `va` yields "index" and then the null that ends the list.
  if (!lib().loaded) return nullptr;
  va_list va;
  va_start(va, first);
  FcObjectSet* set = lib().fn.FcObjectSetVaBuild(first, va);
  va_end(va);
  return set;
}

}  // extern "C"
