#pragma once
// The output dispatcher and the report contract: a report declares its request
// (print body CZYM_DRUK, screen body CZYM_PRZEG, report code NT or ZBS) in
// variables visible to called functions and calls WYDRUK, which asks where the
// output goes, prepares that destination, runs the body once for it, cleans up and
// asks again. Without a body of its own a report is printed by the default record
// loop, which calls the report's line callbacks (WGLO, WNAG, WLIN, WKON + code) by
// name.
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::output {

// Destination codes.
enum Destination : int {
  DEST_SCREEN = 1,
  DEST_PRINTER = 2,
  DEST_FILE = 3,
  DEST_MANAGER = 5,
  DEST_EXPORT = 7,
  DEST_PRINTERS = 8,
  DEST_EXCEL = 9,
  DEST_XML = 10,
  DEST_ADJUST = 11,
  DEST_CSV = 12,
  DEST_PDF = 14,
};

// The menu of destinations as the request's hiding variables leave it.
struct MenuEntry {
  int code;
  std::string text;
};
std::vector<MenuEntry> destinationMenu(bool withExport, const std::string& exportLabel);

// The report key under which a printer is remembered: the identifier followed by
// the chain of callers ("NAME-line-" each, the last hyphen dropped).
std::string reportKey(const std::string& ident, const std::source_location& where);

// WYDRUK: false only when the very first menu was left with Esc. `memory` is the
// destination memory {code, printer} when the caller passes one.
bool WYDRUK(const eval::Value& exportBlock, const std::string& exportLabel, const eval::Value& ident,
            eval::Value* memory = nullptr, const std::source_location& where = std::source_location::current());
void WYDRUK0(const eval::Value& ident);
// The default record loop; `scope` is a key prefix of the current index ("" all
// records from the current one).
void WYDRUKUJ(const std::string& scope, const std::string& document);
bool SPR_STRONY(int extra, std::optional<int> next = std::nullopt);
void N_POCZ(int width, const std::string& t1, const std::string& t2, const std::string& t3);
// One line of a report body: written at line LW, which moves on by one.
void reportLine(const std::string& text);
void KONDR(const eval::Value& completed);
bool POCZDR();
bool PAPIER();
void KOMESC();
eval::Value SETCARGODR(const eval::Value* value);
// The screen cargo of the preview.
eval::Value& screenCargo();
eval::Value& printCargo();

// KTOREIND: remembers the current area's order and index files as the pending
// state; with restore, puts a pending state back and erases the temporary index.
void KTOREIND(bool restore);
// The temporary index a report may build while a state is pending: a name of its
// own in this process's private folder.
std::string temporaryIndexFile();
// The work folder of this process (private to the user, unique to the process):
// temporary indexes, strip files and other work files live there.
std::string workFolder();
// A path in it that no other run of this or another process uses: the prefix,
// the seconds since midnight, the process and a counter, then the extension.
std::string workFileName(const std::string& prefix, const std::string& extension);

// The page stamp of the report writers: "DATA " and the date, the module's title
// centred, and " Str. " with the page number, in the width (a prefix before it).
std::string stampLine(int width, int page);
// A line of the title box: the title centred in the width less 38, the firm line
// centred in 35, between bars.
std::string titleBoxLine(const std::string& title, const std::string& firm, int width);
// The text centred in the width (cut when longer); "" for a width not above 0.
std::string centred(const std::string& text, int width);

// The filter-description lines of the page header (JAKIFILTR): an array sets a
// copy, a logical clears them; returns the previous lines (NIL when none).
eval::Value JAKIFILTR(const eval::Value& lines);
std::vector<std::string> filterLines();

// The report's variables of one output.
namespace vars {
int LW();
void setLW(int v);
int LS();
void setLS(int v);
int LP();
void setLP(int v);
std::string NZ();
}  // namespace vars

// Calls a report callback (WGLO, WNAG ... + code) when it exists.
eval::Value callback(const std::string& name, eval::Args& args);
// Calls a hook (STARTWYDR, ENDWYDR ...) by its name; nothing when the report defines none.
void callHook(const char* name);
// The report code of the request: ZBS when it is text, else NT, else empty.
std::string reportCode();
// The start of one output: the first record, then STARTWYDR; false when the hook
// cancelled it (TWYB "R" or Esc, which is left at "R").
bool startOutput();
// Runs the body the request names in `variable`: a function called by its name
// without arguments, or a block evaluated with `args`; false when it is neither.
bool runBody(const char* variable, eval::Args args);

}  // namespace zux::output
