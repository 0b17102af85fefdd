/*
 * Prints a computed report by merging two sources: the lines of the page image and the values of
 * the definition rows, which Positions yields in print order. GR_PRINT walks the image once and
 * takes the values that belong to the current line; a value passed over or left over ends the
 * print as Failed. Printer and screen share that body: printBody runs it between STARTPRINTDOC and
 * ENDPRINTDOC, and previewInWorkFile runs it into a temporary file that viewPrintFile then shows.
 * The output device is shared state, so both wrappers set it back to the screen before their
 * closing messages.
 */
#include "repgen/printing.hpp"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "data/frontend.hpp"
#include "output/dispatcher.hpp"
#include "output/files.hpp"
#include "output/preview.hpp"
#include "output/printers.hpp"
#include "output/sink.hpp"
#include "output/textout.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "repgen/definition.hpp"
#include "repgen/internal.hpp"
#include "repgen/language.hpp"
#include "repgen/list.hpp"
#include "ui/alert.hpp"

namespace zux::repgen {

using namespace zux::literals;
using eval::Value;

namespace {

constexpr const char* kDefaultPicture = "999,999,999,999.99";
// Rows placed on page 999 or later are not printed; as they sort last, the first of them ends the
// walk.
constexpr int kLastPage = 999;

// A value placed on the page image.
struct Placed {
  int page = 0, line = 0, column = 0;
  std::string value;
  std::size_t width = 0;  // the placeholder's width
};

// The formula begins with one of the text functions.
bool textFunctionFirst(const std::string& stored) {
  // Only the outermost function counts: the first item of the parsed formula must itself be an
  // array headed by a function name. A formula that does not parse, or is empty, is not a text
  // one.
  std::optional<Value> parsed = fromStoredForm(stored);
  if (!parsed || parsed->array()->items.empty()) return false;
  const Value& first = parsed->array()->items[0];
  return first.isArray() && !first.array()->items.empty() && first.array()->items[0].isText() &&
         isTextFunction(first.array()->items[0].text());
}

// The definition's rows in print-position order from page 1, line 1, column 1
// up to the header's page, comments left out.
class Positions {
 public:
  explicit Positions(xbase::Area& d) : d_(d) {
    if (d_.orderCount() >= 3) d_.setOrder(3);
    d_.seek(Value(1001001.0), true);
    advance();
  }
  const std::optional<Placed>& current() const { return current_; }
  void advance() {
    current_.reset();
    for (; !d_.eof(); d_.skip(1)) {
      Placed p;
      p.page = static_cast<int>(d_.get("STRONA").number());
      if (p.page >= kLastPage) return;
      std::string kind = text::trim(d_.get("TYP").text());
      if (!kind.empty() && kind[0] == 'K') continue;
      p.line = static_cast<int>(d_.get("WIERSZ").number());
      p.column = static_cast<int>(d_.get("KOLUMNA").number());
      if (!kind.empty() && kind[0] == 'T') {
        p.value = text::trim(d_.get("WYRAZENIE").text());
        p.width = p.value.size();
      } else {
        std::string picture = text::trim(d_.get("ATRYBUTY").text());
        if (picture.empty()) picture = kDefaultPicture;
        p.value = POD_OBRAZ(d_.get("POPR").logical(), d_.get("WYRAZENIE").text(), d_.get("KWOTA").text(), picture);
        // The width comes from the picture and not from the value, so the whole placeholder is
        // replaced even when the value is shorter.
        p.width = picture.size();
      }
      // The area moves on before returning, so the next call to advance starts at the following
      // row.
      d_.skip(1);
      current_ = std::move(p);
      return;
    }
  }

 private:
  xbase::Area& d_;
  std::optional<Placed> current_;
};

// A line of the image with its values: the text up to each value's column, the
// value, and the text again after the placeholder.
std::string placeValues(const std::string& text, const std::vector<Placed>& values) {
  std::string out;
  std::size_t pos = 0;
  auto copyTo = [&](std::size_t at) {
    while (out.size() < at) {
      out += pos < text.size() ? text[pos] : ' ';
      ++pos;
    }
  };
  for (const Placed& v : values) {
    // Columns count from 1. For a value of 5 characters at column 6 with width 8, the first 5
    // characters of the text are copied, the value is padded from 10 to 13 characters, and the
    // text goes on from index 13.
    std::size_t at = std::size_t(std::max(v.column, 1) - 1);
    // A value whose column lies under the previous one starts right after it: the line only grows
    // and no earlier value is overwritten.
    copyTo(std::max(at, out.size()));
    out += v.value;
    std::size_t resume = std::max(out.size(), at + v.width);
    out.resize(resume, ' ');
    pos = resume;
  }
  if (pos < text.size()) out += text.substr(pos);
  return text::rtrim(out);
}

bool printerObject() { return output::device() == output::Device::Printer && output::currentPrinter() != nullptr; }

}  // namespace

std::string reviewDefinition() {
  return "Proszę wejść do funkcji Definicja raportu i przejrzeć raport,; ze względu na zmianę sposobu definiowania - "_cp +
         "zmianę wersji programu."_cp;
}

std::string POD_OBRAZ(bool parsed, const std::string& formula, const std::string& kwota, const std::string& picture) {
  // The order of the tests matters: an unparsed row has no result to show, a text function's
  // result is taken as it is, and a blank one prints nothing, so only numeric results go on to the
  // picture.
  if (!parsed) return "?";
  if (textFunctionFirst(formula)) return text::rtrim(kwota);
  if (text::trim(kwota).empty()) return {};
  std::string pic = text::trim(picture).empty() ? std::string(kDefaultPicture) : text::trim(picture);
  // A result the field could not hold was stored as asterisks: so it is printed.
  if (kwota.find('*') != std::string::npos) return std::string(pic.size(), '*');
  // In xBase pictures @E swaps the comma and the period, so 1234.5 under 999,999.99 reads
  // 1.234,50. Only the right side is trimmed, because the leading blanks keep figures aligned on
  // their right edge.
  return text::rtrim(eval::transform(eval::val(text::trim(kwota)), "@E " + pic));
}

PrintEnd GR_PRINT() {
  xbase::Area* d = definitionArea();
  if (!d) return PrintEnd::Failed;
  KeptPlace kept(*d, d->order());
  Header h = readHeader(*d);
  if (!h.present) {
    data::alert("Brak nagłówka raportu. Należy zdefiniować go w Definicji raportu."_cp);
    return PrintEnd::Failed;
  }
  if (h.olderForm()) {
    data::alert(reviewDefinition());
    return PrintEnd::Failed;
  }
  // A stored width under 80 counts as 140 and so gets both KONDENS and ELITE, like any width above
  // 132. From 97 to 132 it is KONDENS alone, from 81 to 96 ELITE alone, and 80 leaves the type as
  // it is.
  const int width = h.width < 80 ? 140 : h.width;
  if (width > 132) {
    output::KONDENS();
    output::ELITE();
  } else if (width > 96) {
    output::KONDENS();
  } else if (width > 80) {
    output::ELITE();
  }
  auto definitionError = [] {
    data::alert(" Błąd w zbiorach definicji !; "_cp + reviewDefinition());
    return PrintEnd::Failed;
  };
  Positions values(*d);
  xbase::Area* image = pageImageArea();
  int page = 1, firstOfPage = 1, row = 0;
  bool first = true;
  if (image) {
    if (image->orderCount() > 0) image->setOrder(1);
    for (image->goTop(); !image->eof(); image->skip(1)) {
      if (escPressed()) return PrintEnd::Interrupted;
      const int nr = static_cast<int>(image->get("NR").number());
      // A new-page mark on the very first image line is ignored; otherwise the report would begin
      // as page 2 and the values of page 1 would never be met.
      if (image->get("ZPS").logical() && !first) {
        ++page;
        firstOfPage = nr;
        row = 0;  // a lower row: the printer layer begins a new page
      }
      const int line = nr - firstOfPage + 1;
      const std::optional<Placed>& v = values.current();
      // The image went past a value's line without reaching it.
      if (v && (v->page < page || (v->page == page && v->line < line))) return definitionError();
      std::vector<Placed> here;
      // Several values may share a line. They arrive in column order, which placeValues relies on.
      while (values.current() && values.current()->page == page && values.current()->line == line) {
        here.push_back(*values.current());
        values.advance();
      }
      output::WINDEVPOS(row, 0);
      output::WINDEVOUT(Value(placeValues(text::rtrim(image->get("LINIA").text()), here)));
      ++row;
      first = false;
    }
  }
  // A value still waiting lies below the last image line, or there is no page image at all.
  if (values.current()) return definitionError();
  if (printerObject()) output::WINDEVOUT(Value("~~NL    "));
  return PrintEnd::Done;
}

namespace {

// The body for the printer and the print file.
void printBody() {
  if (!output::POCZDR()) return;
  if (!output::STARTPRINTDOC("Raporty Finansowe")) {
    output::setDevice(output::Device::Screen);
    data::alert("Błąd podczas próby przygotowania do wydruku drukarki:;"_cp + output::currentPrinterName());
    return;
  }
  PrintEnd end = PrintEnd::Failed;
  {
    // The guard closes the document and returns the device to the screen on each way out of the
    // block, before the closing alerts. Failed gets no message at this level.
    os::ScopeGuard close([] {
      output::ENDPRINTDOC();
      output::setDevice(output::Device::Screen);
      output::flushPrintFile();
    });
    end = GR_PRINT();
  }
  if (end == PrintEnd::Done) data::alert("Wydruk został wykonany."_cp);
  else if (end == PrintEnd::Interrupted) data::alert("Wydruk został przerwany."_cp);
}

}  // namespace

void previewInWorkFile(const std::function<PrintEnd()>& body) {
  const std::string file = output::workFileName("temp0001_", ".prn");
  auto remove = [file] {
    std::error_code ec;
    std::filesystem::remove(file, ec);
  };
  remove();
  // Runs when the function returns, after the viewer has finished with the file. The removal just
  // before keeps an older text out of the new report.
  os::ScopeGuard removeAfter(remove);
  PrintEnd end = PrintEnd::Failed;
  {
    // The lock covers the whole swap of the shared printer settings. The guard back is declared
    // after it and so is destroyed first, which restores the settings while the lock is still
    // held.
    output::OutputLock lock(output::outputMutex());
    const output::PrinterDef definition = output::currentDefinition();
    const output::PrintTarget target = output::printTarget();
    os::ScopeGuard back([&] {
      output::setDevice(output::Device::Screen);
      output::setCurrentDefinition(definition);
      output::restorePrintTarget(target);
    });
    output::restorePrintTarget(output::PrintTarget{file, ""});
    output::PRNCONFGET(1, Value(file), true);
    // A page break on the screen asks for no paper.
    output::PrinterDef screen = output::currentDefinition();
    screen.autoFeed = true;
    output::setCurrentDefinition(screen);
    output::setDevice(output::Device::Printer);
    output::WINSETPRC(0, 0);
    end = body();
  }
  if (end == PrintEnd::Interrupted) data::alert("Wydruk został przerwany."_cp);
  if (end == PrintEnd::Done) viewPrintFile(file, "temp0001");
}

namespace {

// The body for the screen.
void previewBody() { previewInWorkFile(GR_PRINT); }

}  // namespace

void GR_WYDRUK(const Loaded&) {
  eval::PrivateScope contract;
  // The dispatcher finds the two bodies through these variables, which live only as long as the
  // private scope of this call.
  contract.declare("CZYM_DRUK", Value(eval::makeBlock([](eval::Args&) {
                     printBody();
                     return Value();
                   })));
  contract.declare("CZYM_PRZEG", Value(eval::makeBlock([](eval::Args&) {
                     previewBody();
                     return Value();
                   })));
  contract.declare("NT", Value("GR"));
  contract.declare("ZBS", Value("GR"));
  // Neither the spreadsheet nor the XML destination.
  contract.declare("czy_xml", Value(true));
  contract.declare("czy_excel", Value(true));
  output::WYDRUK(Value(), {}, Value());
}

// ---------------------------------------------------------------------------
// The viewer.

void viewPrintFile(const std::string& path, const std::string& shown) {
  namespace con = zux::console;
  const int maxR = con::maxRow(), maxC = con::maxCol();
  std::string saved = con::saveScreen(0, 0, maxR, maxC);
  os::ScopeGuard back([&] { con::restScreen(0, 0, maxR, maxC, saved); });
  // The frame ends at column 101 even on a wider screen, and the text takes the cells just inside
  // it.
  const int right = std::min(maxC, 101);
  con::boxSingle(0, 0, maxR - 1, right);
  std::string title = "[ Przeglądanie zbioru  \""_cp + shown + "\" ]";
  con::say(0, std::max(1, (right + 1 - static_cast<int>(title.size())) / 2), title);
  std::string bottom = "Strzałki poruszają oglądany tekst. (Esc - koniec)"_cp;
  con::say(maxR - 1, std::max(1, (right + 1 - static_cast<int>(bottom.size())) / 2), bottom);
  output::VIEWTXT(path, 1, 1, maxR - 2, right - 1);
}

void TEXTVIEWER(const std::string& given) {
  std::string name = text::trim(given);
  if (name.empty()) {
    // Tab offers the list of print files; the one chosen goes into the field.
    Value before = console::setKey(console::K_TAB, Value(eval::makeBlock([](eval::Args&) {
                                     const std::string chosen = WYBLIST();
                                     data::FieldAccess field;
                                     if (!chosen.empty() && data::uiActiveField(field)) {
                                       field.set(Value(text::padRight(chosen, field.width)));
                                       if (field.display) field.display();
                                     }
                                     return Value();
                                   })));
    // Puts the former Tab handler back, also when the prompt is left without a name.
    os::ScopeGuard keyBack([before] { console::setKey(console::K_TAB, before); });
    std::optional<std::string> typed = output::askText("", "", 8, "@!", "Podaj nazwę zbioru  : "_cp);
    if (!typed || typed->empty()) return;
    name = *typed;
  }
  // Only the print files of the print-file folder: no folder in the name.
  bool confined = name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
                  name.find("..") == std::string::npos && name.find(':') == std::string::npos;
  // A name that is not confined yields no path and so gets the same message as a file that does
  // not exist.
  std::optional<std::string> path = confined ? os::resolve(name + ".PRN") : std::nullopt;
  if (!path || !os::exists(*path) || os::isDirectory(*path)) {
    data::alert("Zbiór o nazwie \""_cp + name + "\" nie istnieje.");
    return;
  }
  viewPrintFile(*path, name);
}

}  // namespace zux::repgen
