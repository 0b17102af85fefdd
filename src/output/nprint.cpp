/*
 * Prints a list report item by item. A walk over a table (DBEXECUTE) or an array (AREXECUTE) runs
 * PROLOGUE, gives items to COLLECT and ends in finishWalk. The callback puts lines into pending_
 * with ADDLINE; collectItem moves them to buffer_, first writing the buffer as a page when they no
 * longer fit. Pages go to an export, a printer object or the print file. A report wider than the
 * paper can be cut into strips: the first is written at once, the others wait in work files that
 * EPILOGUE appends. CONTINUE turning false stops the run, and closeRun restores the print target.
 */
#include "output/nodata.hpp"
#include "output/nprint.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "output/dispatcher.hpp"
#include "output/files.hpp"
#include "output/printers.hpp"
#include "output/services.hpp"
#include "output/sink.hpp"
#include "output/textout.hpp"
#include "platform/console/console.hpp"
#include "platform/eval/error.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/finish.hpp"
#include "session/utils.hpp"
#include "ui/alert.hpp"
#include "ui/frame.hpp"

namespace zux::output {

using namespace zux::literals;
using eval::Value;
namespace con = zux::console;

// ---------------------------------------------------------------------------
// Pending lines.

void SegmentedLines::add(Value line) {
  if (lines_.size() >= limit_)
    eval::raise(eval::EG_LIMIT, "Zbyt wiele linii jednej pozycji wydruku"_cp, "ADDLINE");
  lines_.push_back(std::move(line));
}

void SegmentedLines::ACOPY2ARRAY(std::vector<Value>& target, std::size_t from, std::size_t count) const {
  // A start past the end copies nothing. The count is cut to what is left before it is added, so a
  // huge one cannot overflow. The lines stay here until the caller clears them.
  if (from >= lines_.size()) return;
  std::size_t n = std::min(count, lines_.size() - from);
  target.insert(target.end(), lines_.begin() + static_cast<std::ptrdiff_t>(from),
                lines_.begin() + static_cast<std::ptrdiff_t>(from + n));
}

// ---------------------------------------------------------------------------
// State of one run that is not the report's business.

struct NPRINT::Run {
  PrintTarget target;
  std::string pageFileName;
  bool started = false;  // the printer object's document
};

namespace {

const std::string kProgress = "Trwa wydruk - klawisz Esc przerywa drukowanie";

// Rows of cells count as width 0 and so do not widen the report.
std::size_t lineWidth(const Value& v) { return v.isText() ? v.text().size() : 0; }

int widest(const std::vector<Value>& lines) {
  std::size_t w = 0;
  for (const Value& l : lines) w = std::max(w, lineWidth(l));
  return static_cast<int>(w);
}

void message(const std::string& text) {
  if (con::isOpen()) ui::KOMENT(text);
}

}  // namespace

NPRINT::NPRINT(LineCallback callback) : callback_(std::move(callback)) {}

NPRINT::~NPRINT() {
  // A run left by an error removes its work files.
  for (std::size_t i = 0; i < stripFiles_.size(); ++i) {
    stripFiles_[i]->ERASE();
    session::forgetOnFinish(stripPaths_[i]);
  }
}

NPrintPtr NPRINTNEW(NPRINT::LineCallback callback) { return std::make_shared<NPRINT>(std::move(callback)); }

// ---------------------------------------------------------------------------
// Setup.

NPRINT& NPRINT::ADDLINE(const Value& line) {
  pgWidth_ = std::max(pgWidth_, static_cast<int>(lineWidth(line)));
  pending_.add(line);
  return *this;
}

NPRINT& NPRINT::RHEADER(const std::string& text, int n) {
  if (exportPresent()) return *this;
  if (n < 1 || n > 3) n = 1;
  titles_[std::size_t(n - 1)] = text;
  return *this;
}

NPRINT& NPRINT::ADDPHEADER(const std::string& text) {
  if (!exportPresent()) pageHeader_.emplace_back(text);
  return *this;
}
NPRINT& NPRINT::ADDPFOOTER(const std::string& text) {
  pageFooter_.emplace_back(text);
  return *this;
}
NPRINT& NPRINT::ADDRFOOTER(const std::string& text) {
  reportFooter_.emplace_back(text);
  return *this;
}
NPRINT& NPRINT::CLRPHEADER() {
  pageHeader_.clear();
  return *this;
}
NPRINT& NPRINT::CLRPFOOTER() {
  pageFooter_.clear();
  return *this;
}
NPRINT& NPRINT::RESERVE(int n) {
  if (n >= 0 && n < pgLength_) reserve_ = n;
  return *this;
}
NPRINT& NPRINT::ADDDIVIDER(int column) {
  // Columns that do not rise are dropped, because decideStrips reads the list as ascending.
  if (column > 0 && (divider_.empty() || column > divider_.back())) divider_.push_back(column);
  return *this;
}
NPRINT& NPRINT::CLRDIVIDER() {
  divider_.clear();
  return *this;
}
NPRINT& NPRINT::PAGEBEFORE() {
  // Only a request: collectItem acts on it after the callback returns. PROLOGUE clears it, so it
  // has to be made during the run.
  pageBefore_ = true;
  return *this;
}
NPRINT& NPRINT::PAGEAFTER() {
  pageAfter_ = true;
  return *this;
}
NPRINT& NPRINT::STAYON() {
  // The walk then offers the same item once more instead of moving on.
  stayOn_ = true;
  return *this;
}

// ---------------------------------------------------------------------------
// Lines free.

int NPRINT::standardHeaderLines() const { return ISHEAD == 1 ? 2 + (page_ == 1 ? 4 : 0) : 0; }

// Page 1 of 66 lines with the standard header, 20 lines buffered and a footer of 2 leaves 66 - 6 -
// 20 - 2 = 38. The result can fall below 0.
int NPRINT::PAGELEFT() const {
  int left = pgLength_ - standardHeaderLines() - static_cast<int>(pageHeader_.size()) -
             static_cast<int>(buffer_.size()) - static_cast<int>(currentFooter_.size()) - reserve_;
  // Room for the blank line and the end line that pageTail can add on the last page.
  if (beforeLastPage_) left -= 2;
  if (lastPage_) left -= static_cast<int>(reportFooter_.size());
  return left;
}

// ---------------------------------------------------------------------------
// The run.

bool NPRINT::PROLOGUE() {
  count_ = recCount_ = 0;
  page_ = line_ = 1;
  lastPage_ = beforeLastPage_ = false;
  reserve_ = 0;
  CONTINUE = true;
  pageBefore_ = pageAfter_ = stayOn_ = false;
  buffer_.clear();
  pending_.clear();
  strips_.clear();
  shownPage_ = -1;
  run_ = std::make_unique<Run>();
  PrinterDef d = currentDefinition();
  pgLength_ = d.pageLength;
  autoFeed_ = d.autoFeed;
  newPage_ = PRNPARGET(6);
  newLine_ = PRNPARGET(5);
  pgWidMax_ = PRNWIDMAX();
  printer_ = currentPrinter();
  throughObject_ = printer_ && d.printing;
  // Saved before the device is changed, and running_ is set before the file is opened, so closeRun
  // can undo the change even when PROLOGUE fails.
  run_->target = printTarget();
  setDevice(Device::Screen);
  running_ = true;
  resetRun();
  if (!exportPresent() && !throughObject_ && !openPageFile()) {
    CONTINUE = false;
    return false;
  }
  message(kProgress);
  if (throughObject_) {
    run_->started = printer_->StartDoc(NAME);
    printer_->SetPrc(1, 0);
  }
  return true;
}

bool NPRINT::openPageFile() {
  file_ = session::FILENEW();
  bool emptied = true;
  std::string path = claimPrintFile(&emptied);
  if (path.empty()) {
    // No print file: the printer's name made a file name, in the current folder.
    path = session::CHKGENFNAME(text::trim(valueText(PRNCONFGET(1, Value(), false))));
    if (path.empty()) path = "PRN";
  }
  run_->pageFileName = path;
  // A print file that could not be emptied is refused rather than appended to.
  if (emptied && file_->APPEND(path)) return true;
  ui::alert("Nie można otworzyć zbioru wydruku:;"_cp + path + ";(błąd "_cp + std::to_string(file_->ERROR()) + ")");
  return false;
}

void NPRINT::showProgress() {
  // The message changes with the page; the count is shown every 256 items.
  if (!con::isOpen() || (page_ == shownPage_ && (count_ & 255) != 0)) return;
  shownPage_ = page_;
  ui::KOMENT(kProgress + ",  strona: " + std::to_string(page_) + " (" + std::to_string(count_) + ")");
}

// EPILOGUE also comes here once with NIL when the walk is over, so a callback has to expect it and
// can add closing lines then. Without a callback that call adds nothing.
void NPRINT::callLine(const Value& item) {
  if (callback_) callback_(*this, item);
  else if (!item.isNil()) ADDLINE(Value("Linia " + valueText(item)));
}

void NPRINT::checkEsc() {
  if (!con::isOpen() || con::nextKey() != con::K_ESC) return;
  con::inkey();
  if (ui::alert(NAME + ". Wciśnięto klawisz ESC.;Przerwać wydruk ?"_cp, {"Nie", "Tak"}) == 2) CONTINUE = false;
}

void NPRINT::COLLECT(const Value& item) { collectItem(item, true); }

void NPRINT::collectItem(const Value& item, bool /*withItem*/) {
  // Taken before the callback runs: the buffered lines belong to earlier items, so a footer
  // changed by this item must not reach their page. When the item itself asks for a page end, the
  // footer is taken again below.
  currentFooter_ = pageFooter_;
  if (!lastPage_) callLine(item);
  checkEsc();
  // If 3 lines are left and the item has 5, the buffer goes out as a page and the 5 begin the next
  // one, which keeps an item together. The last page is written even with an empty buffer, as it
  // carries the report footer.
  if (pageBefore_ || lastPage_ || PAGELEFT() < static_cast<int>(pending_.LEN2ARRAY())) {
    pageBefore_ = pageAfter_ = false;
    if (!buffer_.empty() || lastPage_) writeBufferAsPages();
  }
  pending_.ACOPY2ARRAY(buffer_);
  pending_.clear();
  if (pageAfter_) {
    pageBefore_ = pageAfter_ = false;
    currentFooter_ = pageFooter_;
    writeBufferAsPages();
  }
}

void NPRINT::writeBufferAsPages() {
  if (!CONTINUE) return;
  std::vector<Value> lines = std::move(buffer_);
  // Emptied first, because PAGELEFT subtracts the buffered lines and is asked below for the room
  // of a page without them.
  buffer_.clear();
  if (!DIVIDEBLOCK) {
    writePage(std::move(lines));
    return;
  }
  std::size_t from = 0;
  do {
    // Every page takes at least one line, so a page too full for any still ends.
    std::size_t fit = static_cast<std::size_t>(std::max(1, PAGELEFT()));
    // The room is asked anew each round, since page_ moves on: of 66 lines with nothing but the
    // standard header, page 1 takes 60 and page 2 takes 64.
    std::size_t n = std::min(fit, lines.size() - from);
    std::vector<Value> chunk(lines.begin() + static_cast<std::ptrdiff_t>(from),
                             lines.begin() + static_cast<std::ptrdiff_t>(from + n));
    from += n;
    if (!writePage(std::move(chunk))) return;
  } while (from < lines.size());
}

std::vector<Value> NPRINT::pageHeader() const { return pageHeader_; }

std::string NPRINT::endLine() const {
  Stamp stamp = now();
  return "KONIEC WYDRUKU, DATA " + eval::dtoc(stamp.date) + " GODZ:" + stamp.time + "  WYKONAŁ: "_cp +
         text::trim(userName());
}

std::vector<Value> NPRINT::pageTail() {
  std::vector<Value> tail;
  if (lastPage_) tail = reportFooter_;
  tail.insert(tail.end(), currentFooter_.begin(), currentFooter_.end());
  if (lastPage_ && ISHEAD == 1) {
    tail.emplace_back("");
    tail.emplace_back(endLine());
  }
  return tail;
}

bool NPRINT::decideStrips() {
  strips_.clear();
  if (pgWidth_ <= pgWidMax_ || pgWidMax_ <= 0) return true;
  if (divider_.empty()) {
    if (ui::alert("Długość linii wydruku jest większa od szerokości papieru!;Podzielić wydruk?"_cp, {"Tak", "Nie"}) != 1)
      return true;
    // Each entry is the column where a further strip begins: 200 columns on paper of 80 give 81
    // and 161.
    for (int covered = pgWidMax_; pgWidth_ > covered; covered += pgWidMax_) strips_.push_back(1 + covered);
  } else {
    int limit = pgWidMax_;
    for (std::size_t i = 0; i < divider_.size(); ++i) {
      int b = divider_[i];
      if (b > pgWidth_) break;
      bool nextBeyond = i + 1 == divider_.size() || divider_[i + 1] > limit;
      // Takes the last divider that still fits. For paper of 80, a width of 200 and dividers 30,
      // 70, 120 and 140: 30 is passed over because 70 fits too, 70 is taken and moves the limit to
      // 150, then 140 is taken. The strips start at columns 1, 70 and 140.
      if (b <= limit && nextBeyond) {
        strips_.push_back(b);
        limit = b + pgWidMax_;
      }
    }
  }
  for (std::size_t i = 0; i < strips_.size(); ++i) {
    char ext[24];
    std::snprintf(ext, sizeof ext, ".%03zu", i + 1);
    std::string path = workFileName("$", ext);
    auto f = session::FILENEW();
    if (!f->CREATE(path)) {
      // All strip files or none: those already made are erased, and the lists are emptied so that
      // closeRun does not handle them again.
      for (auto& made : stripFiles_) made->ERASE();
      for (const std::string& p : stripPaths_) session::forgetOnFinish(p);
      stripFiles_.clear();
      stripPaths_.clear();
      ui::alert("Nie można utworzyć zbioru roboczego wydruku:;"_cp + path);
      return false;
    }
    // Removed also when the program ends in the middle of the report.
    session::removeOnFinish(path);
    stripFiles_.push_back(std::move(f));
    stripPaths_.push_back(path);
  }
  return true;
}

namespace {

// The "-" line under the stamp, with the page marks on the strip boundaries.
std::string ruleLine(int width, const std::vector<int>& strips, int page) {
  std::string line(std::size_t(std::max(0, width)), '-');
  std::string mark = "<" + std::to_string(page) + ">";
  mark += mark;
  for (int b : strips) {
    // The doubled mark is centred on the cut. For a strip from column 81 on page 3, "<3><3>"
    // starts at index 77, so one "<3>" ends the left sheet at column 80 and the other opens the
    // right one.
    long start = long(b - 1) - long(mark.size() / 2);
    for (std::size_t k = 0; k < mark.size(); ++k) {
      long at = start + long(k);
      if (at >= 0 && at < long(line.size())) line[std::size_t(at)] = mark[k];
    }
  }
  return line;
}

}  // namespace

bool NPRINT::writePage(std::vector<Value> body) {
  struct After {
    NPRINT& w;
    // In a destructor, so afterPage is called on each return from writePage, also when the page
    // was refused.
    ~After() { w.afterPage(); }
  } after{*this};
  if (!CONTINUE) return false;
  if (!autoFeed_ && ui::alert(NAME + "Proszę założyć papier na drukarkę."_cp, {"Kontynuacja", "Przerwanie"}) != 1) {
    CONTINUE = false;
    return false;
  }
  std::vector<Value> header = pageHeader();
  std::vector<Value> tail = pageTail();
  if (page_ == 1) {
    // The width is settled on page 1, because the width code and the strips chosen from it serve
    // the rest of the run.
    pgWidth_ = std::max({pgWidth_, widest(header), widest(body), widest(currentFooter_)});
    widthPrefix_ = PRNWIDTH(pgWidth_);
    if (!decideStrips()) {
      CONTINUE = false;
      return false;
    }
  }
  std::vector<Value> page;
  page.reserve(std::size_t(pgLength_) + body.size());
  if (ISHEAD == 1) {
    page.emplace_back(stampLine(pgWidth_, page_));
    page.emplace_back(ruleLine(pgWidth_, strips_, page_));
    if (page_ == 1) {
      std::vector<std::string> t = titles();
      t.resize(3);
      for (int i = 0; i < 3; ++i)
        page.emplace_back(titleBoxLine(t[std::size_t(i)], text::trim(firmLine(i + 1)), pgWidth_));
      page.emplace_back(std::string(std::size_t(pgWidth_), '-'));
    }
  }
  page.insert(page.end(), header.begin(), header.end());
  // The body never loses a line: an over-long page stays over-long.
  std::size_t fill = page.size() + body.size() + tail.size();
  for (Value& l : body) page.push_back(std::move(l));
  // Blank lines push the tail to the foot of the page: a header of 6, a body of 20 and a tail of 4
  // on 66 lines take 36.
  for (; fill < std::size_t(std::max(0, pgLength_)); ++fill) page.emplace_back("");
  page.insert(page.end(), tail.begin(), tail.end());

  // One image per strip.
  std::vector<std::string> images(strips_.size() + 1);
  for (std::size_t s = 0; s < images.size(); ++s) {
    // Columns count from 1 and indexes from 0: a strip from column 81 starts at index 80, which is
    // also where the strip before it stops.
    std::size_t from = s == 0 ? 0 : std::size_t(strips_[s - 1] - 1);
    std::size_t to = s < strips_.size() ? std::size_t(strips_[s] - 1) : std::string::npos;
    std::string& img = images[s];
    if (page_ > 1) img += newPage_;
    img += widthPrefix_;
    for (const Value& l : page) {
      // A line too short for this strip still gets its line end, so the sheets match line for line
      // side by side.
      if (l.isText() && from < l.text().size()) img.append(l.text(), from, to == std::string::npos ? to : to - from);
      img += newLine_;
    }
  }
  if (exportPresent()) {
    Device back = setDevice(Device::Printer);
    // An export takes just the rows of cells; stamp, titles and blank lines are left out.
    for (const Value& l : page)
      if (l.isArray()) EXCELDEVOUT(l);
    setDevice(back);
  } else if (throughObject_) {
    Device back = setDevice(Device::Printer);
    os::ScopeGuard screen([back] { setDevice(back); });
    WINDEVOUT(Value(images[0]));
  } else if (!writeImage(images[0])) {
    return false;
  }
  for (std::size_t s = 1; s < images.size() && CONTINUE; ++s)
    if (!stripFiles_[s - 1]->WRITE(images[s])) {
      ui::alert("Błąd zapisu zbioru roboczego wydruku:;"_cp + stripPaths_[s - 1]);
      CONTINUE = false;
    }
  ++page_;
  line_ = 1;
  return CONTINUE;
}

bool NPRINT::writeImage(const std::string& image) {
  for (;;) {
    long long start = file_->POSITION();
    // The page reaches the file now, so that a refusal is this page's.
    if (file_->WRITE(image) && file_->SEEK(0, 1)) return true;
    // An answer other than 2 or 3 reaches the seek at the end of the loop, so a half-written page
    // is overwritten and not doubled.
    int k = ui::alert("BŁĄD WYDRUKU !;; sprawdź drukarkę (papier, włączenie)"_cp,
                      {"Powtórzyć"_cp, "Do zbioru", "Wyjście z modułu"_cp});
    if (k == 3) session::finishProgram(0);
    if (k == 2) {
      // The pages so far go with the erased file; this one starts the chosen one.
      // (A device named as the print file is closed, never removed.)
      if (std::filesystem::is_regular_file(run_->pageFileName)) file_->ERASE();
      else file_->CLOSE();
      file_ = session::FILENEW();
      if (PRNSETOUTFILE()) {
        bool emptied = true;
        run_->pageFileName = claimPrintFile(&emptied);
        if (!emptied) run_->pageFileName.clear();
      }
      // A file that cannot be opened fails the next write, which asks again.
      if (!run_->pageFileName.empty()) file_->APPEND(run_->pageFileName);
      continue;
    }
    // Again from where the page began.
    file_->SEEK(start, 0);
  }
}

void NPRINT::EPILOGUE() {
  if (CONTINUE) {
    recCount_ = count_;
    count_ = 0;
    // The first pass gives the callback its NIL call. The second, with lastPage_ set, skips the
    // callback and writes what is buffered together with the report footer.
    beforeLastPage_ = true;
    collectItem(Value(), false);
    if (CONTINUE) {
      lastPage_ = true;
      collectItem(Value(), false);
    }
  }
  // Called after a stop as well; it then only erases the work files.
  copyStrips();
  closeRun();
}

void NPRINT::copyStrips() {
  for (std::size_t i = 0; i < stripFiles_.size(); ++i) {
    auto& f = stripFiles_[i];
    if (CONTINUE) {
      f->CLOSE();
      message("Trwa wydruk - przetwarzanie zbiorów roboczych. ("_cp + std::to_string(i + 1) + ")");
      if (f->OPEN(stripPaths_[i])) {
        bool first = true;
        while (CONTINUE) {
          f->READ(2048);
          if (f->COUNT() == 0) break;
          // A strip file begins without a page feed, because its page 1 was written without one.
          // Here it follows another strip and needs it.
          std::string block = (first ? newPage_ : std::string()) + f->BUFFER();
          first = false;
          if (exportPresent()) continue;
          if (throughObject_) {
            Device back = setDevice(Device::Printer);
            os::ScopeGuard screen([back] { setDevice(back); });
            WINDEVOUT(Value(block));
          } else if (!writeImage(block)) {
            break;
          }
          if (f->COUNT() < 2048) break;
        }
      }
    }
    f->ERASE();
    session::forgetOnFinish(stripPaths_[i]);
  }
  stripFiles_.clear();
  stripPaths_.clear();
}

void NPRINT::closeRun() {
  // Works once per run, so error paths may call it without knowing how far the run got.
  if (!running_) return;
  running_ = false;
  for (std::size_t i = 0; i < stripFiles_.size(); ++i) {
    stripFiles_[i]->ERASE();
    session::forgetOnFinish(stripPaths_[i]);
  }
  stripFiles_.clear();
  stripPaths_.clear();
  if (file_ && file_->HANDLE() >= 0) file_->CLOSE();
  message("");
  if (throughObject_ && run_ && run_->started) printer_->EndDoc();
  if (run_) restorePrintTarget(run_->target);
}

// ---------------------------------------------------------------------------
// Walks.

void NPRINT::finishWalk() {
  if (count_ == 0 && CONTINUE) {
    // ISEMPTY decides on an empty walk: 0 prints nothing, other values print a page without items,
    // and above 127 the message follows.
    if (ISEMPTY == 0) {
      closeRun();
      return;
    }
    EPILOGUE();
    if (ISEMPTY > 127) tellNoData("Brak danych do wydruku.");
    return;
  }
  EPILOGUE();
}

void NPRINT::DBEXECUTE(const std::optional<std::string>& prefix, const std::function<bool()>& forCondition) {
  if (!PROLOGUE()) {
    closeRun();
    return;
  }
  try {
    xbase::Workspace& ws = xbase::workspace();
    xbase::Area* area = ws.used(ws.current()) ? &ws.area() : nullptr;
    if (area) {
      uint32_t start = area->recno();
      eval::ExprPtr key;
      // A prefix counts only while the table has an active order; otherwise the whole table is
      // walked from the top.
      if (prefix && area->order() > 0) {
        area->seek(Value(*prefix), true);
        key = eval::compile(area->orderKey());
      } else {
        area->goTop();
      }
      auto inScope = [&] {
        if (!key) return true;
        Value k = key->eval();
        // With prefix AB the key ABC is in scope and AC ends the walk; the order keeps matching
        // keys together.
        return k.isText() && k.text().compare(0, prefix->size(), *prefix) == 0;
      };
      while (CONTINUE && !area->eof() && inScope()) {
        showProgress();
        if (!forCondition || forCondition()) {
          ++count_;
          COLLECT(Value(static_cast<double>(area->recno()), -1, 0));
        }
        if (stayOn_) {
          stayOn_ = false;
          // Takes back the count made above, since the item will be counted again when it is
          // offered again.
          --count_;
        } else {
          area->skip(1);
        }
      }
      // The caller's record is current again before finishWalk makes the NIL call.
      area->goTo(start);
    }
    finishWalk();
  } catch (...) {
    // Erases the work files and restores the print target before the error goes on.
    closeRun();
    throw;
  }
}

void NPRINT::AREXECUTE(const std::vector<Value>& items, int start, int count) {
  if (!PROLOGUE()) {
    closeRun();
    return;
  }
  try {
    // start counts from 1: start 3 with count 2 takes indexes 2 and 3. A negative count takes all
    // the rest.
    std::size_t from = static_cast<std::size_t>(std::max(1, start) - 1);
    std::size_t end = count < 0 ? items.size() : std::min(items.size(), from + std::size_t(count));
    for (std::size_t i = from; i < end && CONTINUE;) {
      showProgress();
      ++count_;
      COLLECT(items[i]);
      if (stayOn_) {
        stayOn_ = false;
        --count_;
      } else {
        ++i;
      }
    }
    finishWalk();
  } catch (...) {
    closeRun();
    throw;
  }
}

}  // namespace zux::output
