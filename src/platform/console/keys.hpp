#pragma once
// Key and mouse event codes as the xBase inkey codes: the numbers every screen
// of the system compares with. Several keys share one code (Ctrl+X and Down are
// both 24); the keyboard state of the last event tells them apart where the
// terminal does (see Console::ctrlHeld and friends).
namespace zux::console {

enum Key : int {
  K_NONE = 0,

  // Cursor and editing keys.
  K_UP = 5,
  K_DOWN = 24,
  K_LEFT = 19,
  K_RIGHT = 4,
  K_HOME = 1,
  K_END = 6,
  K_PGUP = 18,
  K_PGDN = 3,
  K_INS = 22,
  K_DEL = 7,
  K_BS = 8,
  K_TAB = 9,
  K_SH_TAB = 271,
  K_ENTER = 13,
  K_RETURN = 13,
  K_ESC = 27,
  K_SPACE = 32,

  K_CTRL_UP = 397,
  K_CTRL_DOWN = 401,
  K_CTRL_LEFT = 26,
  K_CTRL_RIGHT = 2,
  K_CTRL_HOME = 29,
  K_CTRL_END = 23,
  K_CTRL_PGUP = 31,
  K_CTRL_PGDN = 30,
  K_CTRL_INS = 402,
  K_CTRL_DEL = 403,
  K_CTRL_TAB = 404,
  K_CTRL_BS = 127,
  K_CTRL_ENTER = 10,
  K_CTRL_RET = 10,

  K_ALT_UP = 408,
  K_ALT_DOWN = 416,
  K_ALT_LEFT = 411,
  K_ALT_RIGHT = 413,
  K_ALT_HOME = 407,
  K_ALT_END = 415,
  K_ALT_PGUP = 409,
  K_ALT_PGDN = 417,
  K_ALT_INS = 418,
  K_ALT_DEL = 419,
  K_ALT_BS = 270,
  K_ALT_ENTER = 284,
  K_ALT_ESC = 257,
  K_ALT_TAB = 421,

  // Ctrl+letter: the control character (Ctrl+A = 1 ... Ctrl+Z = 26).
  K_CTRL_A = 1, K_CTRL_B = 2, K_CTRL_C = 3, K_CTRL_D = 4, K_CTRL_E = 5, K_CTRL_F = 6,
  K_CTRL_G = 7, K_CTRL_H = 8, K_CTRL_I = 9, K_CTRL_J = 10, K_CTRL_K = 11, K_CTRL_L = 12,
  K_CTRL_M = 13, K_CTRL_N = 14, K_CTRL_O = 15, K_CTRL_P = 16, K_CTRL_Q = 17, K_CTRL_R = 18,
  K_CTRL_S = 19, K_CTRL_T = 20, K_CTRL_U = 21, K_CTRL_V = 22, K_CTRL_W = 23, K_CTRL_X = 24,
  K_CTRL_Y = 25, K_CTRL_Z = 26,

  // Alt+letter: the scan-code based codes.
  K_ALT_Q = 272, K_ALT_W = 273, K_ALT_E = 274, K_ALT_R = 275, K_ALT_T = 276, K_ALT_Y = 277,
  K_ALT_U = 278, K_ALT_I = 279, K_ALT_O = 280, K_ALT_P = 281,
  K_ALT_A = 286, K_ALT_S = 287, K_ALT_D = 288, K_ALT_F = 289, K_ALT_G = 290, K_ALT_H = 291,
  K_ALT_J = 292, K_ALT_K = 293, K_ALT_L = 294,
  K_ALT_Z = 300, K_ALT_X = 301, K_ALT_C = 302, K_ALT_V = 303, K_ALT_B = 304, K_ALT_N = 305,
  K_ALT_M = 306,
  K_ALT_1 = 376, K_ALT_2 = 377, K_ALT_3 = 378, K_ALT_4 = 379, K_ALT_5 = 380,
  K_ALT_6 = 381, K_ALT_7 = 382, K_ALT_8 = 383, K_ALT_9 = 384, K_ALT_0 = 385,

  // Function keys. F1 is 28; F2..F10 are 1 - n; F11, F12 are 1 - n - 30.
  K_F1 = 28, K_F2 = -1, K_F3 = -2, K_F4 = -3, K_F5 = -4, K_F6 = -5, K_F7 = -6,
  K_F8 = -7, K_F9 = -8, K_F10 = -9, K_F11 = -40, K_F12 = -41,
  K_SH_F1 = -10, K_SH_F2 = -11, K_SH_F3 = -12, K_SH_F4 = -13, K_SH_F5 = -14,
  K_SH_F6 = -15, K_SH_F7 = -16, K_SH_F8 = -17, K_SH_F9 = -18, K_SH_F10 = -19,
  K_SH_F11 = -42, K_SH_F12 = -43,
  K_CTRL_F1 = -20, K_CTRL_F2 = -21, K_CTRL_F3 = -22, K_CTRL_F4 = -23, K_CTRL_F5 = -24,
  K_CTRL_F6 = -25, K_CTRL_F7 = -26, K_CTRL_F8 = -27, K_CTRL_F9 = -28, K_CTRL_F10 = -29,
  K_CTRL_F11 = -44, K_CTRL_F12 = -45,
  K_ALT_F1 = -30, K_ALT_F2 = -31, K_ALT_F3 = -32, K_ALT_F4 = -33, K_ALT_F5 = -34,
  K_ALT_F6 = -35, K_ALT_F7 = -36, K_ALT_F8 = -37, K_ALT_F9 = -38, K_ALT_F10 = -39,
  K_ALT_F11 = -46, K_ALT_F12 = -47,

  // Mouse events.
  K_MOUSEMOVE = 1001,
  K_LBUTTONDOWN = 1002,
  K_LBUTTONUP = 1003,
  K_RBUTTONDOWN = 1004,
  K_RBUTTONUP = 1005,
  K_LDBLCLK = 1006,
  K_RDBLCLK = 1007,
  K_MBUTTONDOWN = 1008,
  K_MBUTTONUP = 1009,
  K_MDBLCLK = 1010,
  K_MMLEFTDOWN = 1011,   // movement with the left button held (dragging)
  K_MMRIGHTDOWN = 1012,
  K_MMMIDDLEDOWN = 1013,
  K_MWFORWARD = 1014,    // wheel turned away from the user
  K_MWBACKWARD = 1015,   // wheel turned towards the user

  // Events of the console itself.
  K_RESIZE = 1101,       // the terminal changed its size
  K_MENUEVENT = 1102,    // a window menu item was chosen (see postMenuEvent)
};

// Function key n (1..12) as its code.
constexpr int fKey(int n) { return n == 1 ? K_F1 : n <= 10 ? 1 - n : 1 - n - 30; }

// Event classes for reading with a mask.
enum EventMask : int {
  INKEY_MOVE = 1,
  INKEY_LDOWN = 2,
  INKEY_LUP = 4,
  INKEY_RDOWN = 8,
  INKEY_RUP = 16,
  INKEY_MMIDDLE = 32,
  INKEY_MWHEEL = 64,
  INKEY_KEYBOARD = 128,
  INKEY_ALL = 255,
  // The screen changed its size (K_RESIZE): read only by a loop that redraws.
  INKEY_RESIZE = 256,
};

// The mask bit an event belongs to.
int eventClass(int key);
inline bool isMouseEvent(int key) { return key >= K_MOUSEMOVE && key <= K_MWBACKWARD; }

// Cursor shapes.
enum CursorShape : int {
  SC_NONE = 0,
  SC_NORMAL = 1,
  SC_INSERT = 2,
  SC_SPECIAL1 = 3,
  SC_SPECIAL2 = 4,
};

}  // namespace zux::console
