/*
 * Shows the change audit trail sorted in one of five ways and displays the lists of watched tables
 * in message boxes. POKAZZMIA asks for an order and hands its number to an AuditBrowse, whose
 * lifetime frames the whole browse: its constructor opens the table and builds a temporary index,
 * its destructor closes the one and deletes the other. The same number then decides how some
 * columns are written. The watched-list boxes need no table and take their text straight from the
 * audit settings.
 */
#include "session/auditview.hpp"

#include "data/audit.hpp"
#include "data/open.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/process.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "session/finish.hpp"
#include "session/program.hpp"
#include "ui/alert.hpp"
#include "ui/browse.hpp"

namespace zux::session {

using namespace zux::literals;
using eval::Value;

namespace {

// Indexed by order - 1, so the sequence must match the labels offered in POKAZZMIA. dtos() turns a
// date into year-month-day text, which sorts by time: "20240102" comes before "20240201".
const char* const kOrderKeys[] = {"nazwazb", "UZYTKC", "dtos(data_zm)", "POLE", "symbol"};

// The six positions are fixed: heading, expression, an empty text, false, nil and width. Moving
// one shifts the meaning of the rest.
Value column(const char* heading, const std::string& expr, int width) {
  return Value::array({Value(heading), Value(expr), Value(""), Value(false), Value(), Value(width)});
}

}  // namespace

AuditBrowse::AuditBrowse(int order) {
  xbase::Workspace& ws = xbase::workspace();
  // Stored before the first early return, because the destructor selects this area again even for
  // an object that never opened the table.
  previous_ = ws.current();
  if (order < 1 || order > 5) return;
  area_ = data::openAuditTable();
  if (!area_) {
    ws.select(previous_);
    return;
  }
  try {
    // Each browsing process has an index of its own: in the user's private
    // folder when there is one, under a name created exclusively.
    std::string dir = os::runtimeDir();
    int err = 0;
    std::optional<std::string> base = data::reserveTemp(dir.empty() ? std::string("./") : dir + "/", ".ntx", &err);
    if (!base) {
      ws.close(area_);
      area_ = 0;
      ws.select(previous_);
      return;
    }
    base_ = *base;
    index_ = base_ + ".ntx";
    // Registered before the index is built, so a program that ends during the build already has
    // the file on its removal list.
    removeOnFinish(index_);
    xbase::Area& a = ws.area(area_);
    xbase::IndexOptions io;
    io.key = xbase::compileExpression(kOrderKeys[order - 1]);
    a.createIndex(index_, io);
    a.goTop();
  } catch (...) {
    this->~AuditBrowse();
    throw;
  }
}

AuditBrowse::~AuditBrowse() {
  xbase::Workspace& ws = xbase::workspace();
  // The table is closed before its index file is removed. A runtime error from the close is
  // swallowed so that the removal and the reselection below still happen.
  if (area_) {
    try {
      ws.close(area_);
    } catch (const eval::RuntimeError&) {
    }
    area_ = 0;
  }
  if (!base_.empty()) {
    data::removeTempFiles(base_);
    forgetOnFinish(index_);
    base_.clear();
  }
  ws.select(previous_);
}

void POKAZZMIA() {
  program().registerKeysOff();
  // The guard turns the keys back on at each return below. It is declared before the browse
  // object, so the table is closed first and the keys return last.
  os::ScopeGuard keysBack([] { program().registerKeysOn(); });
  if (!data::auditTableExists()) return;
  int order = ui::alertChoice("", {"wg kartoteki", "wg użytkownika"_cp, "wg daty", "wg pola", "wg symbolu"});
  if (order < 1) return;
  AuditBrowse browse(order);
  if (!browse.ok()) return;
  bool bySymbol = order == 5, byField = order == 4, byDate = order == 3;
  Value cols = Value::array({
      column("Zb", bySymbol ? "PADR(NAZWAZB,20)" : "NAZWAZB", bySymbol ? 20 : 8),
      column("Uz", "UZYTKC", 2),
      column("Symbol", "SYMBOL", 20),
      column("Mag.", "MAG", 4),
      column("Poz.", "POZYCJA", 5),
      column("Pole", byField ? "UPPER(POLE)" : "POLE", 20),
      column("Data", byField || byDate ? "DTOS(DATA_ZM)" : "DATA_ZM", 8),
      column("Godz", "GODZ_ZM", 8),
      column("Przed", "PRZED", 40),
      column("Po", "PO", 40),
      column("Info", "INFO", 40),
  });
  ui::TAVOBROWSE(Value(), Value(), Value(), Value(), cols);
}

// A kind other than 'D' or 'K' gets the update heading. An empty list means that all tables are
// watched.
std::string watchedListText(char kind) {
  const char* head = kind == 'D'   ? "Zbiory monitorowane podczas dopisywania;;"
                     : kind == 'K' ? "Zbiory monitorowane podczas kasowania;;"
                                   : "Zbiory monitorowane podczas aktualizacji;;";
  std::string list = data::auditList(kind);
  if (list.empty()) return std::string(head) + "WSZYSTKIE";
  // Line ends inside a hand-written list would break the box's lines.
  for (char& c : list)
    if (c == '\r' || c == '\n') c = ' ';
  std::string text = head;
  // Semicolons start new lines in the box. The list is cut into at most three lines of 60
  // characters: 130 characters give 60, 60 and 10, and nothing past the 180th is shown.
  for (std::size_t i = 0; i < 3 && i * 60 < list.size(); ++i) text += (i ? ";" : "") + list.substr(i * 60, 60);
  return text;
}

void LZBA() { ui::alert(watchedListText('A')); }
void LZBD() { ui::alert(watchedListText('D')); }
void LZBK() { ui::alert(watchedListText('K')); }

constexpr eval::FnRow kAuditViewFunctions[] = {
    {"POKAZZMIA", eval::typed<&POKAZZMIA>},
    {"LZBA", eval::typed<&LZBA>},
    {"LZBD", eval::typed<&LZBD>},
    {"LZBK", eval::typed<&LZBK>},
};

void registerAuditViewFunctions() { eval::registerFunctions(kAuditViewFunctions); }

}  // namespace zux::session
