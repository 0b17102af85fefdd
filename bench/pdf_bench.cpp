// The PDF writer against a bare libharu loop writing the same pages with the same
// embedded faces: 20,000 pages of 66 lines of 136 characters through SetPrc and
// TextOut, a bold span and a box frame on each page; each run in a child process
// of its own, so that its peak memory is its own. Then 5,000 letter heads of a
// 24-line, 10-field form through GETDEFHEADER.
//   bench_pdf [pages]
#include <hpdf.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../tests/output/form_fixture.hpp"
#include "output/forms.hpp"
#include "output/pagedraw.hpp"
#include "output/pdf.hpp"
#include "output/printers.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"

namespace fs = std::filesystem;
using namespace zux::output;
using zux::eval::Value;

namespace {

// At 10 points a line, 66 lines take 660 of an A4 page's 842 points; 136 characters at 17 to the
// inch take 576 of its 595, so nothing runs off the sheet.
constexpr int kLines = 66, kWidth = 136;

std::string lineText(int page, int line) {
  std::string s = "Strona " + std::to_string(page) + " wiersz " + std::to_string(line) + " ";
  while (s.size() < kWidth) s += static_cast<char>('a' + s.size() % 26);
  s.resize(kWidth);
  return s;
}

// The frame of a page in code page 852, and its UTF-8 form for the bare loop.
const std::string kFrame852 = "\xDA" + std::string(20, '\xC4') + "\xBF";
// Each box character takes three bytes here against one in code page 852, so the same 22 glyphs
// make 66 bytes.
const std::string kFrameUtf8 = [] {
  std::string s = "\xE2\x94\x8C";
  for (int i = 0; i < 20; ++i) s += "\xE2\x94\x80";
  return s + "\xE2\x94\x90";
}();

void writer(const std::string& file, int pages) {
  PrinterDef d;
  d.name = kPdfEmulator;
  d.device = std::string(kPdfEmulator) + "-B";
  d.type = PRN_PDF;
  d.fontSize = 10;
  d.font = "Courier";
  d.boldFont = "Courier-Bold";
  d.italicFont = "Courier-Oblique";
  setDefinitions({d});
  PRNSGETDEFAULT();
  // Runs inside the child, so a failed start shows as exit 2 in the line measure prints.
  if (!STARTTOPDF(file)) std::exit(2);
  PrinterPtr p = currentPrinter();
  p->SetFont({}, std::nullopt, 17.0);
  for (int page = 1; page <= pages; ++page) {
    if (page > 1) p->NewPage();
    for (int line = 0; line < kLines; ++line) {
      p->SetPrc(line, 0);
      if (line == 0) {
        p->Bold(true);
        p->TextOut("POGRUBIONY NAGLOWEK");
        p->Bold(false);
        // The heading has 19 characters; the space puts the frame at column 20, where the bare
        // loop places it.
        p->TextOut(" " + kFrame852);
      } else {
        p->TextOut(lineText(page, line));
      }
    }
  }
  ENDTOPDF();
}

void bare(const std::string& file, int pages) {
  HPDF_Doc pdf = HPDF_New(nullptr, nullptr);
  HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
  // Must come before the font is asked for with "UTF-8", an encoding libharu does not know until
  // it is enabled.
  HPDF_UseUTFEncodings(pdf);
  HPDF_Font normal = HPDF_GetFont(pdf, HPDF_LoadTTFontFromFile(pdf, fontFace("Courier")->file.c_str(), HPDF_TRUE), "CP1250");
  HPDF_Font bold =
      HPDF_GetFont(pdf, HPDF_LoadTTFontFromFile(pdf, fontFace("Courier-Bold")->file.c_str(), HPDF_TRUE), "CP1250");
  // No text uses this face; it is loaded so that the bare file carries the same three Courier
  // faces the writer is given.
  HPDF_GetFont(pdf, HPDF_LoadTTFontFromFile(pdf, fontFace("Courier-Oblique")->file.c_str(), HPDF_TRUE), "CP1250");
  HPDF_Font box = HPDF_GetFont(pdf, HPDF_LoadTTFontFromFile(pdf, boxFontFile().c_str(), HPDF_TRUE), "UTF-8");
  // A Courier character is 6 points wide at size 10. Narrowed by 72 / 17 / 6, about 0.706, it
  // takes 4.24 points, which is 17 to the inch.
  const float scale = 72.0f / 17 / 6;
  for (int page = 1; page <= pages; ++page) {
    HPDF_Page pg = HPDF_AddPage(pdf);
    HPDF_Page_SetSize(pg, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT);
    float h = HPDF_Page_GetHeight(pg);
    HPDF_Page_BeginText(pg);
    for (int line = 0; line < kLines; ++line) {
      float y = h - (line + 1) * 10;
      if (line == 0) {
        HPDF_Page_SetFontAndSize(pg, bold, 10);
        HPDF_Page_SetTextMatrix(pg, scale, 0, 0, 1, 0, y);
        HPDF_Page_ShowText(pg, "POGRUBIONY NAGLOWEK");
        HPDF_Page_SetFontAndSize(pg, box, 10);
        HPDF_Page_SetTextMatrix(pg, scale, 0, 0, 1, 20 * 6 * scale, y);
        HPDF_Page_ShowText(pg, kFrameUtf8.c_str());
        HPDF_Page_SetFontAndSize(pg, normal, 10);
      } else {
        HPDF_Page_SetTextMatrix(pg, scale, 0, 0, 1, 0, y);
        HPDF_Page_ShowText(pg, lineText(page, line).c_str());
      }
    }
    HPDF_Page_EndText(pg);
  }
  HPDF_SaveToFile(pdf, file.c_str());
  HPDF_Free(pdf);
}

// Runs `fn` in a child: seconds, peak RSS in MB, file size in MB.
template <class Fn>
void measure(const char* name, const std::string& file, Fn fn) {
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = ::fork();
  if (pid == 0) {
    // The child leaves through _exit, so output the parent had buffered before the fork is not
    // written a second time.
    fn();
    ::_exit(0);
  }
  int status = 0;
  // Filled by wait4 for this one child, so the first run's peak does not carry into the second's.
  rusage ru{};
  ::wait4(pid, &status, 0, &ru);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::error_code ec;
  double size = static_cast<double>(fs::file_size(file, ec)) / 1e6;
  // Linux gives ru_maxrss in kilobytes, hence the 1024. An exit of -1 means the child did not end
  // normally, for instance by a signal.
  std::printf("%-14s %7.2f s  peak RSS %7.1f MB  file %6.1f MB  exit %d\n", name, s, ru.ru_maxrss / 1024.0, size,
              WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

}  // namespace

int main(int argc, char** argv) {
  int pages = argc > 1 ? std::atoi(argv[1]) : 20000;
  fs::path dir = fs::temp_directory_path() / ("zux-pdf-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::current_path(dir);
  // Set before the forks, so both children inherit the root and the evaluator binding; the form
  // written below lies under the same root.
  zux::os::setRoot(dir.string());
  zux::xbase::bindEvaluator();
  measure("bare libharu", (dir / "bare.pdf").string(), [&] { bare((dir / "bare.pdf").string(), pages); });
  measure("TPDFDrvr", (dir / "writer.pdf").string(), [&] { writer((dir / "writer.pdf").string(), pages); });

  // The letter head.
  std::vector<formtest::Line> lines;
  std::vector<formtest::Field> fields;
  for (int i = 1; i <= 24; ++i) lines.push_back({"Wiersz " + std::to_string(i) + std::string(60, ' '), ""});
  for (int i = 0; i < 10; ++i) fields.push_back({"'pole " + std::to_string(i) + "'", "@!", 2 * i + 1, 20});
  formtest::writeForm(dir / "FORMY", "NAGL", 70, lines, fields);
  auto t0 = std::chrono::steady_clock::now();
  // Adding up the line counts uses every result, and the printed total shows whether the calls
  // returned anything.
  std::size_t total = 0;
  for (int i = 0; i < 5000; ++i) total += GETDEFHEADER("\\FORMY\\NAGL").size();
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("GETDEFHEADER   %7.2f s  for 5000 calls (%zu lines)\n", s, total);
  // Steps out of the working folder before it is deleted.
  fs::current_path("/");
  fs::remove_all(dir);
  return 0;
}
