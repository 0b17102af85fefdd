#pragma once
// The report writers' tests: a dot-matrix definition printing to a print file in
// the test's folder, and the file read back as pages of lines.
#include <string>
#include <vector>

#include "output/printers.hpp"
#include "output/sink.hpp"
#include "output_fixture.hpp"
#include "support/print_file.hpp"

namespace outtest {

class WriterTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    usePrinter(20, 136);
  }
  void TearDown() override {
    zux::output::setPrintFile("");
    OutputTest::TearDown();
  }
  // The definition and the print file the writers write to.
  void usePrinter(int pageLength, int pageWidth, bool autoFeed = true) {
    zux::testing::usePrintFile(printFile(), pageLength, pageWidth, autoFeed);
  }
  std::string printFile() const { return dir.file("WYDRUK.PRN"); }
  std::string output() const { return zux::testing::readFile(printFile()); }

  // The print file as pages (split at the form feeds) of lines (each ended by CR LF).
  std::vector<std::vector<std::string>> pages() const {
    std::vector<std::vector<std::string>> out;
    std::string all = output();
    std::size_t start = 0;
    for (;;) {
      std::size_t ff = all.find("\x0C\r", start);
      std::string page = all.substr(start, ff == std::string::npos ? std::string::npos : ff - start);
      if (!(out.empty() && page.empty() && ff == 0)) {
        std::vector<std::string> lines;
        std::size_t p = 0;
        for (std::size_t nl; (nl = page.find("\r\n", p)) != std::string::npos; p = nl + 2)
          lines.push_back(page.substr(p, nl - p));
        if (p < page.size()) lines.push_back(page.substr(p));
        out.push_back(std::move(lines));
      }
      if (ff == std::string::npos) break;
      start = ff + 2;
    }
    return out;
  }
};

}  // namespace outtest
