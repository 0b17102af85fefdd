// The terminal input decoder: what each terminal sends and what key it becomes.
#include <gtest/gtest.h>

#include "platform/console/decoder.hpp"
#include "platform/console/keys.hpp"

using namespace zux::console;

namespace {

// Runs the bytes through a new decoder at time 0 and returns just the key codes. The flush is a
// tick far in the future, which releases an Esc still waiting for a following key.
std::vector<int> decode(const std::string& bytes, bool flush = true) {
  InputDecoder d;
  std::vector<KeyEvent> ev;
  d.feed(bytes, 0, ev);
  if (flush) d.tick(100000, ev);
  std::vector<int> codes;
  for (auto& e : ev) codes.push_back(e.code);
  return codes;
}

TEST(Decoder, SequencesOfTheTerminals) {
  struct Case {
    const char* what;
    // A literal is split where the next character is a hex digit, as in "\xc4" "a", because a hex
    // escape would otherwise swallow it. Bytes that include a zero need an explicit length, or the
    // string would end at the zero.
    std::string bytes;
    // In the modified sequences the second parameter is 2 for Shift, 3 for Alt and 5 for Ctrl, so
    // "1;5D" is Ctrl+Left. Shift with a cursor key gives the plain key, as "1;2A" shows. Letters
    // come out as code page 852 codes: the bytes C4 85 become 0xA5.
    std::vector<int> codes;
  } cases[] = {
      {"xterm cursor keys", "\x1b[A\x1b[B\x1b[C\x1b[D", {K_UP, K_DOWN, K_RIGHT, K_LEFT}},
      {"application cursor keys", "\x1bOA\x1bOH\x1bOF", {K_UP, K_HOME, K_END}},
      {"editing keys", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~\x1b[1~\x1b[4~\x1b[H\x1b[F",
       {K_INS, K_DEL, K_PGUP, K_PGDN, K_HOME, K_END, K_HOME, K_END}},
      {"xterm F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {K_F1, K_F2, K_F3, K_F4}},
      {"F5-F12", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
       {K_F5, K_F6, K_F7, K_F8, K_F9, K_F10, K_F11, K_F12}},
      {"Linux console F1-F5", "\x1b[[A\x1b[[E", {K_F1, K_F5}},
      {"vt220 F1-F4", "\x1b[11~\x1b[14~", {K_F1, K_F4}},
      {"modified cursor keys", "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[1;3B\x1b[1;2A",
       {K_CTRL_LEFT, K_CTRL_RIGHT, K_CTRL_HOME, K_CTRL_END, K_ALT_DOWN, K_UP}},
      {"modified editing keys", "\x1b[5;5~\x1b[6;5~\x1b[3;5~\x1b[2;5~", {K_CTRL_PGUP, K_CTRL_PGDN, K_CTRL_DEL, K_CTRL_INS}},
      {"modified function keys", "\x1b[1;2P\x1b[15;5~\x1b[24;3~\x1b[23;2~", {K_SH_F1, K_CTRL_F5, K_ALT_F12, K_SH_F11}},
      {"Linux console Shift+F1", "\x1b[25~", {K_SH_F1}},
      {"Shift+Tab", "\x1b[Z", {K_SH_TAB}},
      {"control characters", std::string("\r\t\x7f\x08\x01\x18\x17\x19", 8), {K_ENTER, K_TAB, K_BS, K_BS, K_CTRL_A, 24, 23, 25}},
      {"Polish letters in UTF-8", "\xc4\x85\xc5\x81\xc5\xbc", {0xA5, 0x9D, 0xBE}},
      {"Alt by Esc prefix", "\x1bx\x1bW\x1b" "1\x1b\r", {K_ALT_X, K_ALT_W, K_ALT_1, K_ALT_ENTER}},
      {"Alt with a sequence", "\x1b\x1b[A\x1b\x1bOP", {K_ALT_UP, K_ALT_F1}},
      {"lone Esc after the wait", "\x1b", {K_ESC}},
      {"Esc Esc is two Escapes", "\x1b\x1b", {K_ESC, K_ESC}},
      {"Esc, then Esc with a key", "\x1b\x1bx", {K_ESC, K_ALT_X}},
      {"unknown sequences dropped", "\x1b[99~\x1b[?1;2c\x1b[I\x1b[200~a\x1b[201~", {'a'}},
      {"broken UTF-8 dropped", "\xc4" "a\xff\xe2\x82" "b", {'a', 'b'}},
      {"letters without code page 852 form dropped", "\xe2\x82\xac" "c", {'c'}},
      {"F1 code is never made from a control byte", std::string("\x1c\x1d\x00", 3), {}},
  };
  for (auto& c : cases) EXPECT_EQ(decode(c.bytes), c.codes) << c.what;
}

TEST(Decoder, CtrlLettersAreToldFromCursorKeys) {
  InputDecoder d;
  std::vector<KeyEvent> ev;
  // Two pairs share a code: Ctrl+X and Down are both 24, Ctrl+W and Ctrl+End both 23. Code that
  // must tell them apart has to look at mods or phys, so the decoder must fill these in.
  d.feed("\x18\x1b[B\x1b[1;5F\x17", 0, ev);
  ASSERT_EQ(ev.size(), 4u);
  EXPECT_EQ(ev[0].code, 24);
  EXPECT_TRUE(ev[0].mods & MOD_CTRL);  // Ctrl+X
  EXPECT_EQ(ev[1].code, 24);
  EXPECT_FALSE(ev[1].mods & MOD_CTRL);  // Down
  EXPECT_EQ(ev[2].code, 23);
  EXPECT_EQ(ev[2].phys, K_END);  // Ctrl+End
  EXPECT_EQ(ev[3].code, 23);
  EXPECT_EQ(ev[3].phys, 'W');  // Ctrl+W
}

TEST(Decoder, EscWaitsForTheNextKeyOnlyAShortTime) {
  InputDecoder d;
  // An Esc fed at 1000 is held until 1300, and the key at 1250 joins it as Alt+K. A tick at
  // exactly the deadline, 2300 for the second Esc, already counts as too late.
  d.setEscDelay(300);
  std::vector<KeyEvent> ev;
  d.feed("\x1b", 1000, ev);
  EXPECT_TRUE(ev.empty());
  EXPECT_EQ(d.deadline(), 1300);
  d.tick(1200, ev);
  EXPECT_TRUE(ev.empty());
  d.feed("k", 1250, ev);  // in time: Alt+K
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].code, K_ALT_K);
  ev.clear();
  d.feed("\x1b", 2000, ev);
  d.tick(2300, ev);  // too late: Esc, then the key itself
  d.feed("k", 2400, ev);
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].code, K_ESC);
  EXPECT_EQ(ev[1].code, 'k');
  // A deadline of -1 means nothing is waiting, so no tick is needed.
  EXPECT_EQ(d.deadline(), -1);
}

TEST(Decoder, SequencesSplitAcrossReads) {
  InputDecoder d;
  std::vector<KeyEvent> ev;
  std::string all = "\x1b[15;5~\xc5\x82\x1b[<0;10;5M";
  // One byte per call forces the decoder to keep half-read escape sequences and half-read UTF-8
  // letters between calls. No event may come out before its last byte.
  for (std::size_t i = 0; i < all.size(); ++i) d.feed(all.substr(i, 1), static_cast<int64_t>(i), ev);
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_EQ(ev[0].code, K_CTRL_F5);
  EXPECT_EQ(ev[1].code, 0x88);  // ł
  EXPECT_EQ(ev[2].code, K_LBUTTONDOWN);
}

TEST(Decoder, MouseReports) {
  InputDecoder d;
  std::vector<KeyEvent> ev;
  // Reports count columns and rows from 1 and events from 0, so 5;3 becomes row 2, col 4. A final
  // M is a press and a final m a release.
  d.feed("\x1b[<2;5;3M", 0, ev);       // right button down at column 5, row 3
  d.feed("\x1b[<2;5;3m", 10, ev);      // and up
  // 32 added to the button number marks movement with the button held.
  d.feed("\x1b[<0;1;1M\x1b[<32;2;1M\x1b[<0;2;1m", 20, ev);  // press, drag, release
  // The second press at the same cell and time comes out as the double click in place of a
  // button-down, and its release is still reported.
  d.feed("\x1b[<0;7;7M\x1b[<0;7;7m\x1b[<0;7;7M\x1b[<0;7;7m", 1000, ev);  // double click
  d.feed("\x1b[<64;1;1M\x1b[<65;1;1M\x1b[<35;4;4M", 5000, ev);
  // In this older form each value is a byte offset by 32: the space is button 0 and each "!" is 1.
  d.feed("\x1b[M !!", 6000, ev);       // X10 report: left button at 1,1
  std::vector<int> codes;
  for (auto& e : ev) codes.push_back(e.code);
  EXPECT_EQ(codes, (std::vector<int>{K_RBUTTONDOWN, K_RBUTTONUP, K_LBUTTONDOWN, K_MMLEFTDOWN, K_LBUTTONUP,
                                     K_LBUTTONDOWN, K_LBUTTONUP, K_LDBLCLK, K_LBUTTONUP, K_MWFORWARD, K_MWBACKWARD,
                                     K_MOUSEMOVE, K_LBUTTONDOWN}));
  EXPECT_EQ(ev[0].row, 2);
  EXPECT_EQ(ev[0].col, 4);
  EXPECT_EQ(ev.back().row, 0);
}

TEST(Decoder, GarbageNeverGrowsOrStalls) {
  InputDecoder d;
  std::vector<KeyEvent> ev;
  // The sequence has no final byte. The decoder must give it up before "q" arrives, or "q" would
  // be taken as its end and lost.
  std::string junk = "\x1b[";
  junk += std::string(500, '1');
  d.feed(junk, 0, ev);
  d.feed("q", 1, ev);
  d.tick(100000, ev);
  ASSERT_FALSE(ev.empty());
  EXPECT_EQ(ev.back().code, 'q');
  EXPECT_EQ(d.deadline(), -1);
}

TEST(Decoder, KeyCodesOfFunctionKeys) {
  // F1 is left out because the formula would give 0, the value inkey returns for no key.
  for (int n = 2; n <= 10; ++n) EXPECT_EQ(fKey(n), 1 - n);
  EXPECT_EQ(fKey(11), -40);
  EXPECT_EQ(fKey(12), -41);
  EXPECT_EQ(keyWithMods(fKey(1), MOD_SHIFT), K_SH_F1);
  EXPECT_EQ(keyWithMods(fKey(10), MOD_ALT), K_ALT_F10);
  EXPECT_EQ(keyWithMods(fKey(12), MOD_CTRL), K_CTRL_F12);
}

}  // namespace
