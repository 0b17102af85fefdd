/*
 * Defines the HPDF_* functions under libharu's own names and signatures, so the drawing code links
 * against these and the program starts without the library. Each passes its arguments through the
 * pointer of the same name in one shared Libhpdf, which find fills from the library file.
 * hpdfLoaded answers whether that worked. A newly used function needs three additions that agree:
 * the pointer, its line in find and its ZUX_PASS_ON line.
 */
#include "output/hpdf_loader.hpp"

#include <hpdf.h>

#include "platform/os/late_library.hpp"

namespace zux::output {

namespace {

// libharu's functions, found once; all of them or none.
struct Libhpdf {
  // The name carries a version, and hpdf.h, which gives the pointer types below, has to describe
  // the same one: the compiler cannot compare those types with the library found at run time.
  static constexpr const char* kSoname = "libhpdf-2.3.0.so";
  // The type is taken from the declaration in hpdf.h, so a pointer cannot drift from the header's
  // signature. The leading :: keeps the global function apart from the member of the same name.
  decltype(&::HPDF_New) HPDF_New = nullptr;
  decltype(&::HPDF_Free) HPDF_Free = nullptr;
  decltype(&::HPDF_SetCompressionMode) HPDF_SetCompressionMode = nullptr;
  decltype(&::HPDF_UseUTFEncodings) HPDF_UseUTFEncodings = nullptr;
  // libharu keeps an error in the document, and later calls on that document go on failing until
  // this clears it.
  decltype(&::HPDF_ResetError) HPDF_ResetError = nullptr;
  decltype(&::HPDF_AddPage) HPDF_AddPage = nullptr;
  decltype(&::HPDF_GetFont) HPDF_GetFont = nullptr;
  decltype(&::HPDF_LoadTTFontFromFile) HPDF_LoadTTFontFromFile = nullptr;
  decltype(&::HPDF_LoadJpegImageFromFile) HPDF_LoadJpegImageFromFile = nullptr;
  decltype(&::HPDF_LoadPngImageFromFile) HPDF_LoadPngImageFromFile = nullptr;
  // This and the next two work together: the document is written to memory, the stream is put back
  // to its start and then read in pieces into the caller's buffer.
  decltype(&::HPDF_SaveToStream) HPDF_SaveToStream = nullptr;
  decltype(&::HPDF_ResetStream) HPDF_ResetStream = nullptr;
  decltype(&::HPDF_ReadFromStream) HPDF_ReadFromStream = nullptr;
  decltype(&::HPDF_Font_GetUnicodeWidth) HPDF_Font_GetUnicodeWidth = nullptr;
  decltype(&::HPDF_Font_TextWidth) HPDF_Font_TextWidth = nullptr;
  decltype(&::HPDF_Page_SetSize) HPDF_Page_SetSize = nullptr;
  decltype(&::HPDF_Page_SetWidth) HPDF_Page_SetWidth = nullptr;
  decltype(&::HPDF_Page_SetHeight) HPDF_Page_SetHeight = nullptr;
  decltype(&::HPDF_Page_GetWidth) HPDF_Page_GetWidth = nullptr;
  decltype(&::HPDF_Page_GetHeight) HPDF_Page_GetHeight = nullptr;
  decltype(&::HPDF_Page_BeginText) HPDF_Page_BeginText = nullptr;
  decltype(&::HPDF_Page_EndText) HPDF_Page_EndText = nullptr;
  decltype(&::HPDF_Page_SetFontAndSize) HPDF_Page_SetFontAndSize = nullptr;
  decltype(&::HPDF_Page_SetTextMatrix) HPDF_Page_SetTextMatrix = nullptr;
  decltype(&::HPDF_Page_SetTextRise) HPDF_Page_SetTextRise = nullptr;
  decltype(&::HPDF_Page_ShowText) HPDF_Page_ShowText = nullptr;
  decltype(&::HPDF_Page_GetCurrentTextPos) HPDF_Page_GetCurrentTextPos = nullptr;
  decltype(&::HPDF_Page_SetRGBFill) HPDF_Page_SetRGBFill = nullptr;
  decltype(&::HPDF_Page_DrawImage) HPDF_Page_DrawImage = nullptr;

  // Ties each pointer to the name looked up for it. The compiler cannot check the pairing:
  // HPDF_Page_GetWidth and HPDF_Page_GetHeight have the same type, so swapping their names would
  // build and then return the wrong side of the page. A pointer left out here stays null.
  void find(os::SymbolFinder& f) {
    f(HPDF_New, "HPDF_New");
    f(HPDF_Free, "HPDF_Free");
    f(HPDF_SetCompressionMode, "HPDF_SetCompressionMode");
    f(HPDF_UseUTFEncodings, "HPDF_UseUTFEncodings");
    f(HPDF_ResetError, "HPDF_ResetError");
    f(HPDF_AddPage, "HPDF_AddPage");
    f(HPDF_GetFont, "HPDF_GetFont");
    f(HPDF_LoadTTFontFromFile, "HPDF_LoadTTFontFromFile");
    f(HPDF_LoadJpegImageFromFile, "HPDF_LoadJpegImageFromFile");
    f(HPDF_LoadPngImageFromFile, "HPDF_LoadPngImageFromFile");
    f(HPDF_SaveToStream, "HPDF_SaveToStream");
    f(HPDF_ResetStream, "HPDF_ResetStream");
    f(HPDF_ReadFromStream, "HPDF_ReadFromStream");
    f(HPDF_Font_GetUnicodeWidth, "HPDF_Font_GetUnicodeWidth");
    f(HPDF_Font_TextWidth, "HPDF_Font_TextWidth");
    f(HPDF_Page_SetSize, "HPDF_Page_SetSize");
    f(HPDF_Page_SetWidth, "HPDF_Page_SetWidth");
    f(HPDF_Page_SetHeight, "HPDF_Page_SetHeight");
    f(HPDF_Page_GetWidth, "HPDF_Page_GetWidth");
    f(HPDF_Page_GetHeight, "HPDF_Page_GetHeight");
    f(HPDF_Page_BeginText, "HPDF_Page_BeginText");
    f(HPDF_Page_EndText, "HPDF_Page_EndText");
    f(HPDF_Page_SetFontAndSize, "HPDF_Page_SetFontAndSize");
    f(HPDF_Page_SetTextMatrix, "HPDF_Page_SetTextMatrix");
    f(HPDF_Page_SetTextRise, "HPDF_Page_SetTextRise");
    f(HPDF_Page_ShowText, "HPDF_Page_ShowText");
    f(HPDF_Page_GetCurrentTextPos, "HPDF_Page_GetCurrentTextPos");
    f(HPDF_Page_SetRGBFill, "HPDF_Page_SetRGBFill");
    f(HPDF_Page_DrawImage, "HPDF_Page_DrawImage");
  }
};

// The using declaration after the namespace brings this name to the pass-on functions at file
// level.
const os::LateLibrary<Libhpdf>& lib() { return os::lateLibrary<Libhpdf>(); }

}  // namespace

// The header's extern declaration gives this constant external linkage; without it a const would
// be private to this file. Its value is a constant expression, so it is set before any start-up
// code runs.
const char* const kHpdfName = Libhpdf::kSoname;

// Asks for the same Libhpdf type as lib(), so a caller can learn the reason for a failure before
// trying to make a document.
bool hpdfLoaded(std::string* why) {
  return os::lateLoaded<Libhpdf>(why);
}

}  // namespace zux::output

using zux::output::lib;

// Without libharu HPDF_New makes no document, so the other functions, each of
// which takes a document or something of one, are not reached.
extern "C" {

// The arguments are return type, name, typed parameters and the bare parameters again. The last
// list has to repeat the order of the one before: swapping x and y of HPDF_Page_DrawImage there
// would still compile. A signature that differs from hpdf.h is refused, because both declare the
// same C function.
ZUX_PASS_ON(HPDF_Doc, HPDF_New, (HPDF_Error_Handler user_error_fn, void *user_data), (user_error_fn, user_data))
ZUX_PASS_ON(void, HPDF_Free, (HPDF_Doc pdf), (pdf))
ZUX_PASS_ON(HPDF_STATUS, HPDF_SetCompressionMode, (HPDF_Doc pdf, HPDF_UINT mode), (pdf, mode))
ZUX_PASS_ON(HPDF_STATUS, HPDF_UseUTFEncodings, (HPDF_Doc pdf), (pdf))
ZUX_PASS_ON(void, HPDF_ResetError, (HPDF_Doc pdf), (pdf))
ZUX_PASS_ON(HPDF_Page, HPDF_AddPage, (HPDF_Doc pdf), (pdf))
ZUX_PASS_ON(HPDF_Font, HPDF_GetFont, (HPDF_Doc pdf, const char *font_name, const char *encoding_name), (pdf, font_name, encoding_name))
ZUX_PASS_ON(const char*, HPDF_LoadTTFontFromFile, (HPDF_Doc pdf, const char *file_name, HPDF_BOOL embedding), (pdf, file_name, embedding))
ZUX_PASS_ON(HPDF_Image, HPDF_LoadJpegImageFromFile, (HPDF_Doc pdf, const char *filename), (pdf, filename))
ZUX_PASS_ON(HPDF_Image, HPDF_LoadPngImageFromFile, (HPDF_Doc pdf, const char *filename), (pdf, filename))
ZUX_PASS_ON(HPDF_STATUS, HPDF_SaveToStream, (HPDF_Doc pdf), (pdf))
ZUX_PASS_ON(HPDF_STATUS, HPDF_ResetStream, (HPDF_Doc pdf), (pdf))
ZUX_PASS_ON(HPDF_STATUS, HPDF_ReadFromStream, (HPDF_Doc pdf, HPDF_BYTE *buf, HPDF_UINT32 *size), (pdf, buf, size))
ZUX_PASS_ON(HPDF_INT, HPDF_Font_GetUnicodeWidth, (HPDF_Font font, HPDF_UNICODE code), (font, code))
ZUX_PASS_ON(HPDF_TextWidth, HPDF_Font_TextWidth, (HPDF_Font font, const HPDF_BYTE *text, HPDF_UINT len), (font, text, len))
ZUX_PASS_ON(HPDF_STATUS, HPDF_Page_SetSize, (HPDF_Page page, HPDF_PageSizes size, HPDF_PageDirection direction), (page, size, direction))
ZUX_PASS_ON(HPDF_STATUS, HPDF_Page_SetWidth, (HPDF_Page page, HPDF_REAL value), (page, value))
ZUX_PASS_ON(HPDF_STATUS, HPDF_Page_SetHeight, (HPDF_Page page, HPDF_REAL value), (page, value))
ZUX_PASS_ON(HPDF_REAL, HPDF_Page_GetWidth, (HPDF_Page page), (page))
ZUX_PASS_ON(HPDF_REAL, HPDF_Page_GetHeight, (HPDF_Page page), (page))
ZUX_PASS_ON(HPDF_STATUS, HPDF_Page_BeginText, (HPDF_Page page), (page))
ZUX_PASS_ON(HPDF_STATUS, HPDF_Page_EndText, (HPDF_Page page), (page))
ZUX_PASS_ON(HPDF_STATUS, HPDF_Page_SetFontAndSize, (HPDF_Page page, HPDF_Font font, HPDF_REAL size), (page, font, size))
ZUX_PASS_ON(HPDF_STATUS, HPDF_Page_SetTextMatrix, (HPDF_Page page, HPDF_REAL a, HPDF_REAL b, HPDF_REAL c, HPDF_REAL d, HPDF_REAL x, HPDF_REAL y), (page, a, b, c, d, x, y))
ZUX_PASS_ON(HPDF_STATUS, HPDF_Page_SetTextRise, (HPDF_Page page, HPDF_REAL value), (page, value))
ZUX_PASS_ON(HPDF_STATUS, HPDF_Page_ShowText, (HPDF_Page page, const char *text), (page, text))
ZUX_PASS_ON(HPDF_Point, HPDF_Page_GetCurrentTextPos, (HPDF_Page page), (page))
ZUX_PASS_ON(HPDF_STATUS, HPDF_Page_SetRGBFill, (HPDF_Page page, HPDF_REAL r, HPDF_REAL g, HPDF_REAL b), (page, r, g, b))
ZUX_PASS_ON(HPDF_STATUS, HPDF_Page_DrawImage, (HPDF_Page page, HPDF_Image image, HPDF_REAL x, HPDF_REAL y, HPDF_REAL width, HPDF_REAL height), (page, image, x, y, width, height))

}  // extern "C"
