#pragma once
// The character-cell console of the system: output into cells, keyboard and mouse,
// modal child windows with a tag, and top-level windows owned by threads.
//
// The device is opened once per process (openConsole / openHeadless, or on first
// use from the environment: ZUX_CONSOLE=headless|terminal, see the README). Each
// top-level window ("session") has its own screen, key queue, last key, key
// bindings, colour and cursor; a thread writes to the session it opened (the main
// session otherwise) and, within it, to the innermost modal child window. One
// session is shown at a time. With the terminal device a single thread of the
// console owns the terminal: it draws the shown session and reads the input, and
// the other threads only change cells in memory under the console's lock.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/backend.hpp"
#include "platform/console/event.hpp"
#include "platform/console/keys.hpp"
#include "platform/console/screen.hpp"
#include "platform/eval/value.hpp"

namespace zux::console {

// ---------------------------------------------------------------------------
// Opening the device.

// Opens the console on a device, replacing any console open before.
void openConsole(std::unique_ptr<Backend> backend);
// Opens a headless console of the given size and returns its device.
HeadlessBackend& openHeadless(int rows = 25, int cols = 80);
// Opens the device the environment asks for (ZUX_CONSOLE, ZUX_KEYS, ZUX_CONSOLE_SIZE,
// ZUX_SCREEN_DUMP); the terminal when nothing is set and one is available, else
// the headless device. Returns false with *error when the asked device fails.
bool openFromEnvironment(std::string* error = nullptr);
// Closes the console (restores the terminal); writes the screen dump when asked.
void closeConsole();
// Lends the terminal to another program: the reading stops and the terminal's
// own modes come back; resumeDevice takes it again and draws the whole screen.
void suspendDevice();
void resumeDevice();
bool isOpen();
// The headless device of the open console, or null.
HeadlessBackend* headless();

// What a read that would wait forever does when a headless key script has ended.
// The default writes the screen dump (ZUX_SCREEN_DUMP) and ends the process with
// code 0; tests install their own (return a key, or throw).
void setInputEndedHandler(std::function<int()> handler);
// Writes the shown screen as UTF-8 text rows to a file; false on failure.
bool writeScreenDump(const std::string& path);

// ---------------------------------------------------------------------------
// Screen size and output (into the current window of the calling thread).

int maxRow();  // last row of the current window
int maxCol();
// How often the device has changed its size since the console opened: a screen
// drawn before a change must be drawn again.
int sizeChanges();
int desktopRows();  // the device's size in cells
int desktopCols();

void setPos(int row, int col);
int row();
int col();

// The colour: a colour text ("W/N,N/W,N,N,N/W"); returns the previous text.
std::string setColor(std::string_view spec);
std::string getColor();
Attr colorAttr(int slot = CLR_STANDARD);

// Writes text at the cursor in the standard colour (or in `color`, a colour text)
// and moves the cursor after it.
void devOut(std::string_view text, std::string_view color = {});
// Writes text at a cell in the standard colour, cursor after it.
void say(int row, int col, std::string_view text, std::string_view color = {});
// Writes text at a cell with an attribute; the cursor is left where it was.
void dispOutAt(int row, int col, std::string_view text, Attr a);
// The same on the main window of the calling thread's session, under its child
// windows (a status corner kept up to date while a dialog is open).
void dispOutAtMain(int row, int col, std::string_view text, Attr a);
// Box with a frame (B_SINGLE, B_DOUBLE or 8/9 characters of code page 852).
void box(int top, int left, int bottom, int right, std::string_view frame, std::string_view color = {});
void boxSingle(int top, int left, int bottom, int right, std::string_view color = {});
void boxDouble(int top, int left, int bottom, int right, std::string_view color = {});
void scroll(int top, int left, int bottom, int right, int v = 0, int h = 0);
void clearScreen();
std::string saveScreen(int top, int left, int bottom, int right);
void restScreen(int top, int left, int bottom, int right, std::string_view image);
// Reads back the current window (code page 852 bytes and attributes).
std::string screenRow(int row);
uint8_t charAt(int row, int col);
Attr attrAt(int row, int col);

int setCursor(int shape);  // returns the previous shape
int cursorShape();

// A burst of output between dispBegin and dispEnd is shown as one repaint.
void dispBegin();
void dispEnd();
int dispCount();

void setTitle(std::string_view cp852);
std::string title();
// A tone of a frequency for a number of clock ticks (18.2 a second): the terminal
// bell where the device cannot play tones.
void tone(double hz, double ticks);

// The clipboard: text copied here is kept for pasting in the process and, on a
// terminal that accepts it (xterm's OSC 52), handed to the desktop's clipboard.
void setClipboard(std::string_view cp852);
std::string clipboard();

// The shown screen as the device gets it: rows of UTF-8 text, and one cell.
std::string shownRowUtf8(int row);
Cell shownCell(int row, int col);
// Composes and hands the shown screen to the device now (the terminal device
// also repaints by itself shortly after output).
void refresh();

// ---------------------------------------------------------------------------
// Keyboard and mouse (of the calling thread's session).

// No wait: the next event or 0.
int inkey();
// Waits up to `seconds` (0: until an event) for an event of `mask` (-1: the
// session's event mask); 0 on time-out.
int inkeyWait(double seconds, int mask = -1);
int lastKey();
KeyEvent lastEvent();
void setLastKey(int code);
// The next event without taking it; 0 when none is waiting.
int nextKey();
// Puts text (code page 852) into the queue after clearing it.
void keyboard(std::string_view cp852);
// Appends keys to the queue.
void pushKey(int code);
void pushKeys(const std::vector<int>& codes);
void clearKeys();
// Which events reading without a mask delivers; returns the previous mask.
int setEventMask(int mask);

// Whether a modifier was held with the last event (as far as the device knows).
bool shiftHeld();
bool ctrlHeld();
bool altHeld();
// The physical state of one key with the last event: a modifier (MOD_SHIFT ...),
// or a base key such as K_END (true when the last event came from that key).
bool keyHeld(int key);

// The field constructor: every entry field the platform makes is made by this
// factory, so that the system's own field class can stand in for the platform's.
// (Declared in get.hpp: setGetFactory / makeGet.)

// Key bindings: a value (usually a code block) bound to a key; the previous
// binding is returned; binding NIL removes it.
eval::Value setKey(int code, eval::Value binding);
eval::Value getKey(int code);
bool hasKey(int code);

// Runs the binding of a key when it is a code block (called with `args`); false
// when the key has no block bound.
bool callKey(int code, eval::Args& args);

// Delivers a key to the queue of a top-level window (from any thread).
bool postKey(int topWindow, int code);
// A menu of a top-level window chose item `item`: K_MENUEVENT is queued there and
// lastMenuItem() tells the item once the event is read.
bool postMenuEvent(int topWindow, int item);
int lastMenuItem();

// The last mouse event, relative to the current window.
int mouseRow();
int mouseCol();

// ---------------------------------------------------------------------------
// Modal child windows (stacked over the calling thread's session).

// Opens a child window at a cell of the device; it becomes the current window
// with its cursor at 0,0. Returns its id.
int openChild(int top, int left, int rows, int cols, std::string_view tag = {}, std::string_view title = {});
// Closes the innermost child window; what was under it shows again.
// Returns false when no child is open.
bool closeChild();
int childCount();
std::string currentTag();
// Ids of the open child windows whose tag is `tag`, innermost last.
std::vector<int> childrenWithTag(std::string_view tag);
// Position of the current window on the device.
int windowTop();
int windowLeft();

// ---------------------------------------------------------------------------
// Top-level windows owned by threads.

// Opens a new top-level window owned by the calling thread (its output and keys
// go there from now on) and returns its id; the main window is 0.
int openTopWindow(std::string_view title);
// Closes the calling thread's top-level window (not the main one); the thread
// falls back to the main window.
void closeTopWindow();
int currentTopWindow();
// Shows another top-level window (keys then go to it).
bool showTopWindow(int id);
int shownTopWindow();
std::vector<int> topWindows();
std::string topWindowTitle(int id);
// The key that shows the next top-level window (handled by the console itself,
// never delivered); 0 turns it off. Returns the previous one.
int setSwitchKey(int code);

}  // namespace zux::console
