// The terminal device: ncursesw draws the cells (code page 852 shown as UTF-8),
// and the input bytes are read and decoded here, so that every terminal the key
// table names is understood the same way whatever its terminfo entry says.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/console/backend.hpp"
#include "platform/console/decoder.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/text.hpp"

// After our headers: curses defines macros named like some of their members.
#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <ncursesw/curses.h>
// From <term.h>, whose capability macros (tone, bell ...) would clash with our names.
extern "C" char* tigetstr(const char* capname);


namespace zux::console {
namespace {

// Draws the cell grid through ncursesw and turns raw terminal bytes into key events.
// makeTerminalBackend() hands the object out only once open() has set up locale, pipes, curses and
// colours. poll() then sleeps on the input, the wake pipe and the resize pipe, feeds the decoder
// and writes queued titles, clipboard texts and bells, as draw() also does after its repaint. The
// setters just queue their data and call wake(), so writing to the terminal stays with the thread
// that polls and draws.
int gWinchPipe[2] = {-1, -1};

// Few calls are allowed in a signal handler, write() among them, so it just puts a byte in the
// pipe and leaves the resizing to poll(). The pipe is shared by the whole process: one open
// backend at a time can use it.
void onWinch(int) {
  // The signal can land between a failed call and the test of its errno, as in writeAll(), so the
  // value is put back afterwards.
  int saved = errno;
  if (gWinchPipe[1] >= 0) {
    char c = 'w';
    ssize_t r = ::write(gWinchPipe[1], &c, 1);
    (void)r;
  }
  errno = saved;
}

// Glyphs of the control bytes, as the PC character set shows them (the scroll
// marks of some lists are the arrows 24 and 25).
const char32_t kControlGlyphs[32] = {
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

// A control byte must become a printable character before curses sees it: a cell holding 10 shows
// as U+25D9 instead of acting as a line feed.
wchar_t glyph(uint8_t ch) {
  if (ch < 32) return static_cast<wchar_t>(kControlGlyphs[ch]);
  if (ch == 0x7F) return static_cast<wchar_t>(U'\u2302');
  return static_cast<wchar_t>(text::toUnicode(ch));
}

// The steady clock does not jump when the system time is set; the decoder's deadlines are measured
// on this same scale.
int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Goes on after partial writes and after EINTR; any other failure drops the rest of the text
// silently.
void writeAll(int fd, const std::string& s) {
  std::size_t off = 0;
  while (off < s.size()) {
    ssize_t w = ::write(fd, s.data() + off, s.size() - off);
    if (w <= 0) {
      if (w < 0 && errno == EINTR) continue;
      return;
    }
    off += static_cast<std::size_t>(w);
  }
}

class TerminalBackend : public Backend {
 public:
  // The order of the steps matters: the resize handler stands before newterm(), the line settings
  // are read before raw(), and open_ is set last, so draw(), poll() and suspend() do nothing until
  // all has succeeded.
  bool open(std::string* error, int inFd, int outFd) {
    inFd_ = inFd;
    outFd_ = outFd;
    if (!isatty(inFd_) || !isatty(outFd_)) {
      if (error) *error = "no terminal (standard input or output is not a terminal)";
      return false;
    }
    // ncursesw encodes wide characters by LC_CTYPE, so a UTF-8 locale has to be active before
    // newterm(). The user's own is kept when it is UTF-8 already.
    if (!std::setlocale(LC_CTYPE, "") || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
      if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
    }
    if (::pipe(wakePipe_) != 0 || ::pipe(gWinchPipe) != 0) {
      if (error) *error = "cannot create pipes";
      return false;
    }
    // Without O_NONBLOCK the draining loops in poll() would hang on an emptied pipe, and the
    // signal handler or wake() could block on a full one.
    for (int fd : {wakePipe_[0], wakePipe_[1], gWinchPipe[0], gWinchPipe[1]}) ::fcntl(fd, F_SETFL, O_NONBLOCK);
    struct sigaction sa {};
    sa.sa_handler = onWinch;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    // ncurses installs its own SIGWINCH handler only where the default action is still set, so
    // this one has to come first.
    sigaction(SIGWINCH, &sa, nullptr);
    const char* term = std::getenv("TERM");
    if (inFd_ == 0 && outFd_ == 1) {
      outFile_ = stdout;
      inFile_ = stdin;
    } else {
      // Duplicates, because fclose() in shutdown() closes the descriptor under the stream and the
      // caller's own must stay open.
      outFile_ = fdopen(dup(outFd_), "w");
      inFile_ = fdopen(dup(inFd_), "r");
      ownFiles_ = true;
      if (!outFile_ || !inFile_) {
        if (error) *error = "cannot open the terminal's files";
        return false;
      }
    }
    struct termios before {};
    // Read before raw() and nonl() below change the line settings; ICRNL is the flag that turns a
    // received CR into LF.
    const bool crToLf = ::tcgetattr(inFd_, &before) == 0 && (before.c_iflag & ICRNL) != 0;
    screen_ = newterm(term && *term ? term : "xterm", outFile_, inFile_);
    if (!screen_) {
      if (error) *error = std::string("cannot open terminal type ") + (term ? term : "");
      return false;
    }
    set_term(screen_);
    // A terminal that cannot place the cursor (TERM=dumb) cannot show a screen.
    const char* cup = tigetstr("cup");
    // tigetstr() returns null for an absent capability and -1 for a name that is not a string
    // capability.
    if (cup == nullptr || cup == reinterpret_cast<const char*>(-1)) {
      endwin();
      delscreen(screen_);
      screen_ = nullptr;
      if (error) *error = std::string("terminal type ") + (term && *term ? term : "xterm") + " cannot place the cursor";
      return false;
    }
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    // Key translation by curses stays off: poll() reads the descriptor itself and InputDecoder
    // takes the escape sequences apart.
    keypad(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    // Keys typed before the console took the terminal went through its line
    // settings, which made the Enter key's CR a LF: they are read as typed.
    int pending = 0;
    if (crToLf && ::ioctl(inFd_, FIONREAD, &pending) == 0) typedAhead_ = std::max(pending, 0);
    if (has_colors()) {
      start_color();
      // The full palette takes pairs 1 to 256, one for each foreground and background, and pair 0
      // is reserved; hence 257.
      colors16_ = COLORS >= 16 && COLOR_PAIRS >= 257;
      // Attributes count blue as 1 and red as 4, curses the other way round. Bright colours add 8
      // after the mapping: foreground 9 becomes map[1] + 8 = 12.
      static const short map[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
      if (colors16_) {
        for (int bg = 0; bg < 16; ++bg)
          for (int fg = 0; fg < 16; ++fg)
            init_pair(static_cast<short>(bg * 16 + fg + 1), static_cast<short>(map[fg & 7] + (fg & 8)),
                      static_cast<short>(map[bg & 7] + (bg & 8)));
      } else {
        // Pair 0 cannot be set with init_pair(), yet attribute 0x00 maps to it here, so the
        // default colours are made black on black.
        assume_default_colors(COLOR_BLACK, COLOR_BLACK);
        for (int bg = 0; bg < 8; ++bg)
          for (int fg = 0; fg < 8; ++fg)
            if (bg * 8 + fg > 0 && bg * 8 + fg < COLOR_PAIRS) init_pair(static_cast<short>(bg * 8 + fg), map[fg], map[bg]);
      }
      colors_ = true;
    }
    updateSize();
    if (const char* d = std::getenv("ZUX_ESC_DELAY")) decoder_.setEscDelay(std::atoi(d));
    // Mouse: button and movement reports in the SGR form (1006), X10 form otherwise.
    writeAll(outFd_, "\x1b[?1003h\x1b[?1006h");
    std::string t = term ? term : "";
    // Judged by the start of TERM, so "xterm-256color" counts. On other terminals flushPending()
    // drops titles and clipboard texts, which they might print as garbage.
    titles_ = t.rfind("xterm", 0) == 0 || t.rfind("screen", 0) == 0 || t.rfind("tmux", 0) == 0 ||
              t.rfind("rxvt", 0) == 0 || t.rfind("alacritty", 0) == 0 || t.rfind("kitty", 0) == 0;
    open_ = true;
    return true;
  }

  ~TerminalBackend() override { shutdown(); }

  // open_ makes a second call harmless, so the destructor may follow an explicit shutdown. Mouse
  // reports are switched off first, or they would go on arriving at the shell as typed text.
  void shutdown() override {
    if (!open_) return;
    open_ = false;
    writeAll(outFd_, "\x1b[?1003l\x1b[?1006l");
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    if (ownFiles_) {
      std::fclose(outFile_);
      std::fclose(inFile_);
      ownFiles_ = false;
    }
    // The handler goes before the pipes are closed; otherwise a late resize could write into a
    // descriptor number already reused.
    signal(SIGWINCH, SIG_DFL);
    for (int* p : {wakePipe_, gWinchPipe})
      for (int k = 0; k < 2; ++k)
        if (p[k] >= 0) {
          ::close(p[k]);
          p[k] = -1;
        }
  }

  // Leaves curses mode but keeps the screen object, the pipes and the decoder for resume(). The
  // current terminal modes are saved before endwin() resets them.
  void suspend() override {
    if (!open_) return;
    writeAll(outFd_, "\x1b[?1003l\x1b[?1006l");
    def_prog_mode();
    endwin();
  }

  void resume() override {
    if (!open_) return;
    reset_prog_mode();
    // Other output may have overwritten the screen, so curses is told to repaint everything
    // instead of only the differences.
    clearok(curscr, TRUE);
    refresh();
    writeAll(outFd_, "\x1b[?1003h\x1b[?1006h");
  }

  void size(int& rows, int& cols) override {
    rows = rows_.load();
    cols = cols_.load();
  }

  // Copies the changed runs from the frame into curses, which sends just the differences unless
  // `full` is set. Runs are cut at the present LINES and COLS, as the frame may still have the
  // size from before a resize.
  void draw(const Frame& f, const std::vector<Run>& runs, bool full) override {
    if (!open_) return;
    if (full) clearok(curscr, TRUE);
    std::vector<cchar_t> line;
    for (const Run& r : runs) {
      if (r.row >= LINES) continue;
      int len = std::min(r.len, COLS - r.col);
      if (len <= 0) continue;
      line.resize(static_cast<std::size_t>(len) + 1);
      for (int k = 0; k < len; ++k) {
        const Cell& c = f.at(r.row, r.col + k);
        wchar_t wc[2] = {glyph(c.ch), 0};
        attr_t a = A_NORMAL;
        short pair = 0;
        if (colors_) {
          int fg = c.attr & 15, bg = (c.attr >> 4) & 15;
          if (colors16_) {
            // Attribute 0x1E has background 1 and foreground 14, giving pair 1 * 16 + 14 + 1 = 31,
            // the same formula as in open().
            pair = static_cast<short>(bg * 16 + fg + 1);
          } else {
            // With eight colours 0x1E gives pair 1 * 8 + 6 = 14, and the bright foreground bit
            // becomes bold. The bright background bit has no counterpart and is dropped.
            pair = static_cast<short>((bg & 7) * 8 + (fg & 7));
            if (fg & 8) a |= A_BOLD;
          }
        } else if (((c.attr >> 4) & 7) > (c.attr & 7)) {
          // Without colours, a background number above the foreground's is shown reversed: 0x70
          // is, 0x07 is not. The bright bits do not count.
          a |= A_REVERSE;
        }
        setcchar(&line[static_cast<std::size_t>(k)], wc, a, pair, nullptr);
      }
      mvadd_wchnstr(r.row, r.col, line.data(), len);
    }
    int shape = f.cursorShape;
    curs_set(shape == 0 ? 0 : shape == 2 ? 2 : 1);
    // Placed after the runs, since writing them moves the curses cursor too; refresh() leaves the
    // terminal's cursor at the last position set.
    if (f.curRow >= 0 && f.curRow < LINES && f.curCol >= 0 && f.curCol < COLS) move(f.curRow, f.curCol);
    refresh();
    flushPending();
  }

  // Waits for input, a wake or a resize and appends the resulting events to `out`. False means the
  // backend is closed or its input has ended; a timeout or an interrupted wait still returns true.
  bool poll(std::vector<KeyEvent>& out, int timeoutMs) override {
    if (!open_) return false;
    flushPending();
    int64_t deadline = decoder_.deadline();
    int wait = timeoutMs;
    if (deadline >= 0) {
      // A half-read escape sequence must be settled in time, so its deadline shortens the wait:
      // with 30 ms left, a timeout of 100 or an endless one (-1) becomes 30.
      int64_t left = deadline - nowMs();
      wait = static_cast<int>(std::max<int64_t>(0, left));
      if (timeoutMs >= 0) wait = std::min(wait, timeoutMs);
    }
    struct pollfd fds[3] = {{inFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}, {gWinchPipe[0], POLLIN, 0}};
    int n = ::poll(fds, 3, wait);
    bool alive = true;
    if (n > 0) {
      char buf[512];
      // Emptied completely, so that many wakes cost one turn; the bytes themselves mean nothing.
      if (fds[1].revents & POLLIN)
        while (::read(wakePipe_[0], buf, sizeof buf) > 0) {
        }
      if (fds[2].revents & POLLIN) {
        while (::read(gWinchPipe[0], buf, sizeof buf) > 0) {
        }
        // The new size is stored and handed to curses before K_RESIZE goes out, so whoever handles
        // the event already sees it in size().
        updateSize();
        resizeterm(rows_.load(), cols_.load());
        KeyEvent e;
        e.code = K_RESIZE;
        out.push_back(e);
      }
      if (fds[0].revents & POLLIN) {
        ssize_t r = ::read(inFd_, buf, sizeof buf);
        // Just the bytes counted at opening are converted. Later a LF is a key of its own, because
        // raw mode delivers Enter as CR.
        for (ssize_t i = 0; i < r && typedAhead_ > 0; ++i, --typedAhead_)
          if (buf[i] == '\n') buf[i] = '\r';
        if (r > 0) decoder_.feed(std::string_view(buf, static_cast<std::size_t>(r)), nowMs(), out);
        else if (r == 0) alive = false;
      } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
        // Reached only when nothing is left to read, so input sent just before a hangup is still
        // delivered first.
        alive = false;
      }
    }
    // Runs on every turn, also after a timeout, to let the decoder finish a sequence whose
    // deadline has passed.
    decoder_.tick(nowMs(), out);
    flushPending();
    return alive;
  }

  // If the pipe is full the byte is lost, but the unread ones already there wake poll() just as
  // well.
  void wake() override {
    if (wakePipe_[1] >= 0) {
      char c = 'x';
      ssize_t r = ::write(wakePipe_[1], &c, 1);
      (void)r;
    }
  }

  bool needsPump() const override { return true; }

  // The newest title replaces one not yet written; wake() makes a sleeping poll() return to write
  // it.
  void setTitle(const std::string& cp852) override {
    {
      std::lock_guard lk(pendingMu_);
      pendingTitle_ = text::toUtf8(cp852);
      titlePending_ = true;
    }
    wake();
  }

  void setClipboard(const std::string& cp852) override {
    static const char* b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string u = text::toUtf8(cp852), enc;
    for (std::size_t i = 0; i < u.size(); i += 3) {
      unsigned v = static_cast<unsigned char>(u[i]) << 16;
      if (i + 1 < u.size()) v |= static_cast<unsigned char>(u[i + 1]) << 8;
      if (i + 2 < u.size()) v |= static_cast<unsigned char>(u[i + 2]);
      // Three bytes become four characters of six bits each, with "=" in place of missing bytes: a
      // lone "A" (0x41) gives "QQ==".
      enc += b64[(v >> 18) & 63];
      enc += b64[(v >> 12) & 63];
      enc += i + 1 < u.size() ? b64[(v >> 6) & 63] : '=';
      enc += i + 2 < u.size() ? b64[v & 63] : '=';
    }
    {
      std::lock_guard lk(pendingMu_);
      pendingClip_ = std::move(enc);
      clipPending_ = true;
    }
    wake();
  }

  void tone(double hz, double ticks) override {
    if (hz <= 0) return;
    // Atomic, so a tone needs no lock.
    bells_++;
    wake();
  }

 private:
  // Title and bell are written by the thread that owns the terminal, between
  // repaints, so that they never split one of ncurses' sequences.
  void flushPending() {
    std::string t;
    bool title = false;
    {
      std::lock_guard lk(pendingMu_);
      if (titlePending_) {
        t = pendingTitle_;
        title = true;
        titlePending_ = false;
      }
    }
    if (title && titles_) {
      // Control characters are left out, since a BEL or ESC inside the title would end the
      // sequence early and spill the rest onto the screen.
      std::string clean;
      for (char c : t)
        if (static_cast<unsigned char>(c) >= 0x20) clean += c;
      writeAll(outFd_, "\x1b]0;" + clean + "\x07");
    }
    std::string clip;
    bool hasClip = false;
    {
      std::lock_guard lk(pendingMu_);
      if (clipPending_) {
        clip.swap(pendingClip_);
        hasClip = true;
        clipPending_ = false;
      }
    }
    if (hasClip && titles_) writeAll(outFd_, "\x1b]52;c;" + clip + "\x07");
    // Taking the counter and clearing it is one step, so no tone is lost in between. Several
    // waiting tones ring a single bell.
    int b = bells_.exchange(0);
    if (b > 0) writeAll(outFd_, "\x07");
  }

  // The kernel's window size comes first, then curses' own figures, then 25 by 80. Some terminals
  // report 0 by 0, which counts as unknown.
  void updateSize() {
    struct winsize ws {};
    int r = 25, c = 80;
    if (ioctl(outFd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      r = ws.ws_row;
      c = ws.ws_col;
    } else if (screen_) {
      r = LINES;
      c = COLS;
    }
    rows_ = r;
    cols_ = c;
  }

  SCREEN* screen_ = nullptr;
  int inFd_ = 0;
  int outFd_ = 1;
  int typedAhead_ = 0;  // bytes still to read that were typed before the console opened
  FILE* outFile_ = nullptr;
  FILE* inFile_ = nullptr;
  bool ownFiles_ = false;
  bool open_ = false;
  bool colors_ = false;
  bool colors16_ = false;
  bool titles_ = false;
  int wakePipe_[2] = {-1, -1};
  // Atomic so that size() can read them while poll() stores new values.
  std::atomic<int> rows_{25};
  std::atomic<int> cols_{80};
  InputDecoder decoder_;
  // Guards the pending title and clipboard text with their flags. It is released before anything
  // is written, so a slow terminal does not hold up the setters.
  std::mutex pendingMu_;
  std::string pendingTitle_;
  bool titlePending_ = false;
  std::string pendingClip_;
  bool clipPending_ = false;
  std::atomic<int> bells_{0};
};

}  // namespace

std::unique_ptr<Backend> makeTerminalBackend(std::string* error, int inFd, int outFd) {
  auto t = std::make_unique<TerminalBackend>();
  if (!t->open(error, inFd, outFd)) return nullptr;
  return t;
}

}  // namespace zux::console
