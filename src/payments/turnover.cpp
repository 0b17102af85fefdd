/*
 * Decides the cash-report side of a settlement document from lists of two-letter kinds, and
 * allocates, checks and rebuilds the five-byte document identifiers. The fixed lists are extended
 * by the user's kinds from DEROD, cached in one static object behind a mutex and read again when
 * the data root changes. A new identifier is stored in IDOBROT first, under record locks, and then
 * written to a new DOKOBROT record. Much of this works on the current work area and its index
 * order, so code that switches them puts them back. The wrappers at the end offer the functions to
 * the evaluator by name.
 */
#include "payments/turnover.hpp"

#include <cmath>
#include <mutex>
#include <set>

#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/eval/typed.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "data/frontend.hpp"

namespace zux::payments {

using eval::Value;
using namespace zux::literals;

// A plain substring search, so the kind must be a whole two-letter code. The empty kind is turned
// away first because find would report it at position 0 of any list.
bool kindIn(const std::string& kind, const std::string& list) {
  return !kind.empty() && list.find(kind) != std::string::npos;
}

namespace {

// The user's kinds, read from DEROD once per data root unless read again.
struct UserKinds {
  // Held during a read and while a list is copied out, so no caller gets a half-filled list.
  std::mutex lock;
  bool read = false;
  // The data root the lists were read under; when os::root() differs, cachedKinds reads them
  // again.
  std::string root;
  // Each code is followed by a point, so a list can be put straight after a fixed one that ends in
  // a point.
  std::string all, credit, debit;
};
UserKinds& userKinds() {
  static UserKinds k;
  return k;
}

// DEROD of the folder (the data set's when none) opened for the walk, or
// closed again afterwards when opened here; a missing table is not created.
void readUserKinds(UserKinds& k, const std::optional<std::string>& folder) {
  // Set before anything can fail: a missing table leaves empty lists that count as read, and the
  // getters do not look for it again under the same root. The caller holds k.lock.
  k.read = true;
  k.root = os::root();
  k.all.clear();
  k.credit.clear();
  k.debit.clear();
  xbase::Workspace& ws = xbase::workspace();
  const int caller = ws.current();
  xbase::Area* a = ws.find("DEROD");
  bool opened = false;
  if (!a || !a->used()) {
    a = nullptr;
    std::optional<data::CatalogueEntry> e = data::TAVOPREPARE(data::TAVOFILE(kCashKindsNumber));
    if (!e) return;
    const std::string where = folder ? *folder : e->folder.value_or("");
    if (!data::dataFileExists(data::DBFNAME(where, e->dbf))) return;
    if (!data::TAVOOPEN(kCashKindsNumber, "", "PA", nullptr, folder)) {
      ws.select(caller);
      return;
    }
    a = ws.find("DEROD");
    opened = a != nullptr;
  }
  if (a && a->fieldPos("RODZAJ") && a->fieldPos("STRONA")) {
    // Kept so that a table somebody else has open can be put back on its record after the walk.
    const uint32_t was = a->recno();
    for (a->goTop(); !a->eof(); a->skip()) {
      const std::string kind = a->get("RODZAJ").text();
      // With the kinds XA of side "W" and XB of side "M", all becomes "XA.XB.", credit "XA." and
      // debit "XB.". A blank side counts as debit too.
      k.all += kind + ".";
      (a->get("STRONA").text().rfind("W", 0) == 0 ? k.credit : k.debit) += kind + ".";
    }
    if (!opened) a->goTo(was);
  }
  if (opened) ws.close(a->number());
  ws.select(caller);
}

// Takes a pointer to the member wanted, so the three getters share the locking and the reload. The
// list is returned as a copy, since another thread may refill the original once the lock is
// released.
std::string cachedKinds(std::string UserKinds::*list) {
  UserKinds& k = userKinds();
  std::lock_guard<std::mutex> hold(k.lock);
  if (!k.read || k.root != os::root()) readUserKinds(k, std::nullopt);
  return k.*list;
}

// Rounds to hundredths, halves away from zero. A remainder such as -0.004 becomes negative zero,
// which compares as not below 0, so it does not turn a document to the other side.
double twoPlaces(double v) { return std::round(v * 100.0) / 100.0; }

}  // namespace

// Reads the table even when lists are cached. Lists read from a given folder are then what the
// getters return, as the cache remembers the root but not the folder.
void INITDRDLIST(const std::optional<std::string>& folder) {
  UserKinds& k = userKinds();
  std::lock_guard<std::mutex> hold(k.lock);
  readUserKinds(k, folder);
}

// Marks the lists as read, not as unread: otherwise the next getter would fill them again from
// DEROD. They stay empty until INITDRDLIST is called or the root changes.
void EMPTYDRDLIST() {
  UserKinds& k = userKinds();
  std::lock_guard<std::mutex> hold(k.lock);
  k.all.clear();
  k.credit.clear();
  k.debit.clear();
  k.read = true;
  k.root = os::root();
}

std::string GETDRDLIST() { return cachedKinds(&UserKinds::all); }
std::string GETDRDMALIST() { return cachedKinds(&UserKinds::credit); }
std::string GETDRDWNLIST() { return cachedKinds(&UserKinds::debit); }

// The closing point of the fixed part separates its last code from the first of the user's.
std::string firstSideKinds() {
  return "FU.FO.DO.KD.KP.IP.PO.NO.AM.BM.FP.RF.PD.PW.SO.VO." + GETDRDWNLIST();
}
std::string secondSideKinds() {
  return "FA.KF.KW.IW.PP.NW.AW.BW.FW.RD.PF.PM.SP.VP." + GETDRDMALIST();
}

// A negative value moves the document to the opposite side: FU with 100 gives true and with -100
// false, FA with 100 gives false and with -100 true. Zero counts as positive. The first list is
// asked first, so it decides for a kind found in both.
std::optional<bool> DO_STRONA(const std::string& kind, double value) {
  const bool positive = twoPlaces(value) >= 0;
  if (kindIn(kind, firstSideKinds())) return positive;
  if (kindIn(kind, secondSideKinds())) return !positive;
  return std::nullopt;
}

// The value plays no part here. The second list is asked first, so a kind in both lists gives
// true, the reverse of the precedence in DO_STRONA.
std::optional<bool> DO_RSTRONA(const std::string& kind, double) {
  if (kindIn(kind, secondSideKinds())) return true;
  if (kindIn(kind, firstSideKinds())) return false;
  return std::nullopt;
}

// Uses its own shorter lists: kinds such as AM, AW or PF give nothing here although DO_STRONA
// knows them. BW and BM both give true, but only with the bank flag.
std::optional<bool> DO_AKTSTRONA(const std::string& kind, double, bool bank) {
  if (kindIn(kind, "FA.KF.KW.IW.PP.NW.FW.RD." + GETDRDMALIST())) return true;
  if (kindIn(kind, "FU.FO.DO.KD.KP.IP.PO.NO.FP.RF." + GETDRDWNLIST())) return false;
  if (bank && kindIn(kind, "BW.BM")) return true;
  return std::nullopt;
}

// For two listed kinds the value signs cancel out, since a negative value flips both its side and
// its sign. FU 100 with FA 50 gives 1, FU 100 with KP 50 gives -1, and FU 100 with FU -50 also -1.
// A kind in neither list has no side, which differs from true and from false but equals another
// missing side.
int DZ_SIGN(const std::string& kind1, double value1, const std::string& kind2, double value2) {
  const bool sides = DO_STRONA(kind1, value1) != DO_STRONA(kind2, value2);
  const bool signs = (twoPlaces(value1) < 0) != (twoPlaces(value2) < 0);
  return sides != signs ? 1 : -1;
}

// "N" when one kind is a cash or bank document and the other an invoice, a user's kind or an
// interest note, in either order; "K" for the rest. KP with FU gives "N", FU with FA gives "K".
// The point is added after the invoice kinds because that constant does not end in one.
std::string UST_RODZ(const std::string& kind1, const std::string& kind2) {
  const std::string other = std::string(kInvoiceKinds) + "." + GETDRDLIST() + kInterestNoteKinds;
  auto pair = [&](const std::string& a, const std::string& b) { return kindIn(a, kCashBankKinds) && kindIn(b, other); };
  return pair(kind1, kind2) || pair(kind2, kind1) ? "N" : "K";
}

// --- identifiers ---------------------------------------------------------------

DocId DocId::fromText(const std::string& text) {
  DocId id;
  for (std::size_t i = 0; i < id.bytes.size() && i < text.size(); ++i) id.bytes[i] = uint8_t(text[i]);
  return id;
}

// Built from the byte range, so NUL bytes are kept and the text is five bytes long even for the
// empty identifier.
std::string DocId::text() const { return std::string(bytes.begin(), bytes.end()); }

bool DocId::empty() const {
  for (uint8_t b : bytes)
    if (b) return false;
  return true;
}

namespace {

// One step of the count: the last byte up by one, carrying past 127.
bool stepDocId(DocId& id) {
  // A last byte of 31 becomes 33, as 32 is skipped; a last byte of 127 becomes 0 and the byte
  // before it goes up by one.
  for (int i = int(id.bytes.size()) - 1; i >= 0; --i) {
    int b = id.bytes[i] + 1;
    // One extra step is enough, because 33, 35 and 40 are all allowed.
    if (b == 32 || b == 34 || b == 39) ++b;
    if (b <= 127) {
      id.bytes[i] = uint8_t(b);
      return true;
    }
    id.bytes[i] = 0;
  }
  return false;  // carried out of the first byte
}

// Blank, tab, carriage return and line feed only: an identifier a text test
// would take for empty.
bool blankOnly(const DocId& id) {
  for (uint8_t b : id.bytes)
    if (b != ' ' && b != '\t' && b != '\r' && b != '\n') return false;
  return true;
}

}  // namespace

// From bytes 9 9 9 9 8 the next two steps, ending in 9 and 10, consist of tabs and line feeds
// only, so the result ends in 11. Each step raises the identifier or fails, so the loop ends.
std::optional<DocId> nextDocId(const DocId& id) {
  DocId next = id;
  do {
    if (!stepDocId(next)) return std::nullopt;
  } while (blankOnly(next));
  return next;
}

std::optional<DocId> NEXTDOKID(const DocId& id) {
  xbase::Area* ids = xbase::workspace().find("IDOBR");
  if (!ids || !ids->used()) {
    data::alert("Nie udało się wygenerować identyfikatora."_cp);
    return std::nullopt;
  }
  return nextDocId(id);
}

// Reads the bytes as digits in base 128: "AB" gives 65 × 128 + 66 = 8386. Length matters, as
// trailing NULs multiply too, so pass the full five-byte text. Five bytes up to 127 stay below
// 2^35, which a double holds exactly.
double KONWERTID(const std::string& id) {
  double n = 0;
  for (unsigned char c : id) n = n * 128 + c;
  return n;
}

namespace {

// A table of the suite by alias: the one open, or opened here and closed again
// when the scope ends. The caller's work area is current again at the end.
class OpenedHere {
 public:
  // Opening a table may change the current area, so the caller's is selected again at once. area()
  // is null when the table could not be had.
  OpenedHere(int number, const char* alias) : caller_(xbase::workspace().current()) {
    xbase::Workspace& ws = xbase::workspace();
    area_ = ws.find(alias);
    if (area_ && area_->used()) return;
    area_ = nullptr;
    if (data::TAVOOPEN(number)) {
      area_ = ws.find(alias);
      opened_ = area_ != nullptr;
    }
    ws.select(caller_);
  }
  // Closes the table only when it was opened here; one the caller had open stays open.
  ~OpenedHere() {
    xbase::Workspace& ws = xbase::workspace();
    if (opened_ && area_->used()) ws.close(area_->number());
    ws.select(caller_);
  }
  OpenedHere(const OpenedHere&) = delete;
  OpenedHere& operator=(const OpenedHere&) = delete;
  xbase::Area* area() const { return area_; }

 private:
  int caller_;
  xbase::Area* area_ = nullptr;
  bool opened_ = false;
};

const DocId kEmptyId{};

// The identifier record in IDOBROT stays, with the empty identifier, deleted.
void dropIdRecord(xbase::Area& ids) {
  // The caller must hold the record's lock. The five NULs go in after the blanking, and nextDocId
  // never returns that value, so the dropped record cannot clash with a live identifier.
  data::blankRecord(ids);
  ids.put("DOKID", Value(kEmptyId.text()));
  ids.deleteRecord();
  ids.commit();
}

// Steps 2 to 4 of an allocation on IDOBROT (current, order by identifier): the
// new identifier, stored in a record of its own; none when the record could not
// be added, the highest record not locked, or the identifiers are used up.
std::optional<DocId> allocateId(xbase::Area& ids) {
  // The record is added before the identifier is known, so that failing to add it uses up no
  // identifier.
  if (!data::ADDRECALL(false, true)) return std::nullopt;
  const uint32_t mine = ids.recno();
  ids.put("DOKID", Value(kEmptyId.text()));
  ids.commit();
  std::set<uint32_t> held;
  auto release = [&] {
    for (uint32_t r : held) ids.unlock(r);
    ids.unlock(mine);
  };
  std::optional<DocId> id;
  // The highest record must be locked and still be the highest when looked at again. If record 40
  // is last, it is locked and the loop looks once more: still 40, and its identifier is counted
  // up; now 41, added meanwhile, and that one is locked as well. Each pass ends the loop or locks
  // one more record.
  for (;;) {
    ids.goBottom();
    const uint32_t last = ids.recno();
    // Our own empty record sorts last, so there is no identifier to count from and the first one
    // is taken.
    if (last == mine) {
      id = nextDocId(kEmptyId);
      break;
    }
    if (held.count(last)) {
      id = nextDocId(DocId::fromText(ids.get("DOKID").text()));
      break;
    }
    if (!data::LOCKREC(false, false, true)) break;
    held.insert(last);
  }
  // The loop has moved the area to the last record; the writes below must go to our own.
  ids.goTo(mine);
  if (!id) {
    dropIdRecord(ids);
    release();
    return std::nullopt;
  }
  ids.put("DOKID", Value(id->text()));
  // Committed before the locks are released, so that whoever locks the highest record next finds
  // this identifier in the table.
  ids.commit();
  release();
  return id;
}

}  // namespace

// Needs DOBR open already, while IDOBR is opened here if necessary. The inner block ends before
// the document is added, which closes IDOBR again if it was opened here.
bool DO_NEW(bool noCommit) {
  xbase::Workspace& ws = xbase::workspace();
  const data::SavedArea caller = data::SAREA();
  xbase::Area* docs = ws.find("DOBR");
  if (!docs || !docs->used()) return false;
  const uint32_t docRec = docs->recno();
  const int docOrder = docs->order();
  std::optional<DocId> id;
  {
    OpenedHere idTable(kIdentifiersNumber, "IDOBR");
    xbase::Area* ids = idTable.area();
    if (!ids) return false;
    xbase::AreaScope in(ids->number());
    const int idOrder = ids->order();
    // allocateId takes the bottom record as the highest identifier, which holds only in identifier
    // order.
    ids->setOrder(1);
    id = allocateId(*ids);
    ids->setOrder(idOrder);
  }
  bool ok = false;
  if (id) {
    ws.select(docs->number());
    docs->setOrder(1);
    if (data::ADDRECALL(false, true)) {
      docs->put("DOKID", Value(id->text()));
      docs->put("NDOKID", Value(KONWERTID(id->text())));
      // With noCommit the caller fills in the rest of the record and commits it itself.
      if (!noCommit) docs->commit();
      ok = true;
    } else {
      docs->goTo(docRec);
    }
    // A change of order writes the new record out (and leaves the area on it):
    // only when the caller's order was another, so that a caller filling the
    // record before its commit has its keys written once.
    if (docs->order() != docOrder) docs->setOrder(docOrder);
  }
  ws.select(caller.area);
  return ok;
}

// Stores the given identifier, cut or filled with NULs to five bytes, without going through
// IDOBROT.
bool ADDIDOBR(const std::string& id) {
  xbase::Workspace& ws = xbase::workspace();
  xbase::Area* docs = ws.find("DOBR");
  if (!docs || !docs->used()) return false;
  xbase::AreaScope in(docs->number());
  if (!data::LOCKFILE(false)) return false;
  bool ok = docs->append(false);
  if (ok) {
    docs->put("DOKID", Value(DocId::fromText(id).text()));
    docs->commit();
  }
  docs->unlock();
  return ok;
}

bool DELIDOBR(const std::string& id) {
  OpenedHere idTable(kIdentifiersNumber, "IDOBR");
  xbase::Area* ids = idTable.area();
  if (!ids) return false;
  xbase::AreaScope in(ids->number());
  const int order = ids->order();
  ids->setOrder(1);
  const DocId wanted = DocId::fromText(id);
  // The empty identifier is refused because dropped records carry it. The lock is tried only after
  // seek has put the area on the record.
  bool found = !wanted.empty() && ids->seek(Value(wanted.text())) && data::LOCKREC(false);
  if (found) {
    dropIdRecord(*ids);
    ids->unlock(ids->recno());
  }
  ids->setOrder(order);
  return found;
}

bool ISARC() { return data::dataFileExists("\\RV\\INSTAL\\ARCDEF.DBF"); }

// Needs both tables open. Their orders and records are restored, the order first, before going
// back to the record.
bool OBSPRCHECKID() {
  xbase::Workspace& ws = xbase::workspace();
  xbase::Area* ids = ws.find("IDOBR");
  xbase::Area* docs = ws.find("DOBR");
  if (!ids || !ids->used() || !docs || !docs->used()) return false;
  const int idOrder = ids->order(), docOrder = docs->order();
  const uint32_t idRec = ids->recno(), docRec = docs->recno();
  ids->setOrder(1);
  docs->setOrder(1);
  bool ok = true;
  if (ISARC()) {
    for (docs->goTop(); ok && !docs->eof(); docs->skip()) ok = ids->seek(Value(docs->get("DOKID").text()));
  } else {
    // Both tables are walked side by side in identifier order, so the first missing, extra or
    // repeated identifier makes a pair differ and stops the walk.
    ids->goTop();
    for (docs->goTop(); ok && !docs->eof(); docs->skip(), ids->skip())
      ok = !ids->eof() && ids->get("DOKID").text() == docs->get("DOKID").text();
    // Identifiers left over in IDOBROT after the last document also fail the check.
    ok = ok && ids->eof();
  }
  ids->setOrder(idOrder);
  ids->goTo(idRec);
  docs->setOrder(docOrder);
  docs->goTo(docRec);
  return ok;
}

// Closes the listed tables even if the caller had them open, and leaves them closed. A result of 2
// also means that they could not be opened again for the refill.
int REBUILDID(const std::vector<int>& numbers, bool check) {
  if (ISARC()) return 1;
  xbase::Workspace& ws = xbase::workspace();
  const data::SavedArea caller = data::SAREA();
  data::TAVOCLOSEALL(numbers);
  int result = 0;
  if (data::TAVOOPENALL(numbers, "X")) {
    if (xbase::Area* ids = ws.find("IDOBR"); ids && ids->used()) ids->zap();
    data::TAVOCLOSEALL(numbers);
  }
  if (!data::TAVOOPENALL(numbers, "I")) {
    data::RAREA(caller);
    return 2;
  }
  xbase::Area* ids = ws.find("IDOBR");
  xbase::Area* docs = ws.find("DOBR");
  if (ids && docs) {
    // The documents in record order: IDOBROT is read by its index, so the
    // order of its records does not matter, and the walk needs no index.
    docs->setOrder(0);
    const int pos = docs->fieldPos("DOKID");
    const int idPos = ids->fieldPos("DOKID");
    {
      // Held exclusively: the keys go into the index in their order at the
      // end, and no record lock is kept.
      xbase::Area::AppendRun run(*ids);
      xbase::Area::Scan scan(*docs);
      for (docs->goTop(); !docs->eof(); docs->skip()) {
        ids->append(true);
        ids->copyField(idPos, *docs, pos);
      }
    }
    // Must follow the block above, whose end puts the keys into the index; OBSPRCHECKID reads by
    // that index.
    ids->commit();
    if (check && !OBSPRCHECKID()) result = 2;
  }
  data::TAVOCLOSEALL(numbers);
  data::RAREA(caller);
  return result;
}

namespace {

// Nothing becomes an empty Value, so a caller in the evaluator can tell a kind without a side from
// one whose side is false.
Value idValue(const std::optional<DocId>& id) { return id ? Value(id->text()) : Value(); }
Value sideValue(const std::optional<bool>& side) { return side ? Value(*side) : Value(); }

Value nextdokidFn(const std::string& id) { return idValue(NEXTDOKID(DocId::fromText(id))); }
double konwertidFn(const std::string& id) { return KONWERTID(id); }
bool doNewFn(std::optional<bool> noCommit) { return DO_NEW(noCommit.value_or(false)); }
bool addidobrFn(const std::string& id) { return ADDIDOBR(id); }
bool delidobrFn(const std::string& id) { return DELIDOBR(id); }
bool initdrdlistFn(std::optional<std::string> folder) {
  INITDRDLIST(folder);
  return true;
}
bool emptydrdlistFn() {
  EMPTYDRDLIST();
  return true;
}
Value doStronaFn(const std::string& kind, double value) { return sideValue(DO_STRONA(kind, value)); }
Value doRstronaFn(const std::string& kind, std::optional<double> value) {
  return sideValue(DO_RSTRONA(kind, value.value_or(0)));
}
Value doAktstronaFn(const std::string& kind, std::optional<double> value, std::optional<bool> bank) {
  return sideValue(DO_AKTSTRONA(kind, value.value_or(0), bank.value_or(false)));
}
int dzSignFn(const std::string& k1, double v1, const std::string& k2, double v2) { return DZ_SIGN(k1, v1, k2, v2); }

// The catalogue entry of REBUILDID: a number, or an array of numbers.
Value rebuildidFn(eval::Args& args) {
  // Array items that are not numbers are skipped; if no number is left, the default pair of tables
  // is used.
  std::vector<int> numbers;
  if (args.has(0) && args[0].isNumber()) numbers.push_back(int(args[0].number()));
  else if (args.has(0) && args[0].isArray())
    for (const Value& v : args[0].array()->items)
      if (v.isNumber()) numbers.push_back(int(v.number()));
  if (numbers.empty()) numbers = {kIdentifiersNumber, kTurnoverNumber};
  return Value(double(REBUILDID(numbers, args.has(1) && args[1].isLogical() && args[1].logical())), -1, 0);
}

// REBUILDID takes the raw argument list, as its first argument may be a number or an array; the
// others go through eval::typed.
constexpr eval::FnRow kTurnoverFunctions[] = {
    {"INITDRDLIST", eval::typed<&initdrdlistFn>},
    {"EMPTYDRDLIST", eval::typed<&emptydrdlistFn>},
    {"GETDRDLIST", eval::typed<&GETDRDLIST>},
    {"GETDRDMALIST", eval::typed<&GETDRDMALIST>},
    {"GETDRDWNLIST", eval::typed<&GETDRDWNLIST>},
    {"DO_STRONA", eval::typed<&doStronaFn>},
    {"DO_RSTRONA", eval::typed<&doRstronaFn>},
    {"DO_AKTSTRONA", eval::typed<&doAktstronaFn>},
    {"DZ_SIGN", eval::typed<&dzSignFn>},
    {"UST_RODZ", eval::typed<&UST_RODZ>},
    {"NEXTDOKID", eval::typed<&nextdokidFn>},
    {"KONWERTID", eval::typed<&konwertidFn>},
    {"DO_NEW", eval::typed<&doNewFn>},
    {"ADDIDOBR", eval::typed<&addidobrFn>},
    {"DELIDOBR", eval::typed<&delidobrFn>},
    {"REBUILDID", rebuildidFn},
    {"OBSPRCHECKID", eval::typed<&OBSPRCHECKID>},
    {"ISARC", eval::typed<&ISARC>},
};

}  // namespace

void registerTurnoverFunctions() { eval::registerFunctions(kTurnoverFunctions); }

}  // namespace zux::payments
