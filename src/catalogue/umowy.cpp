// The contract module's tables: contracts, offers, pro-forma invoices and
// orders, each with its lines and notes, and the packaging of orders.
#include "catalogue/providers.hpp"
#include "catalogue/rows_internal.hpp"

namespace zux::catalogue {

namespace {

// Condition of the indexes that leave finished documents out: a record whose ZREALIZ is Z or R is
// not in them, while one with a blank ZREALIZ is.
const char* const kNotDone = "FIELD->ZREALIZ<>\"Z\".and.FIELD->ZREALIZ<>\"R\"";

// The indexes of a header table: its file names and the last one's key differ.
std::vector<data::IndexDef> headerIndexes(const char* u, const char* k, const char* d, const char* r, const char* o,
                                          const char* z, const char* kd) {
  // The parameters are all plain texts, so two swapped file names would still compile and give
  // each file the other's key. In the last key descend reverses the order of the date text: within
  // one customer a document of 20240301 comes before one of 20240115.
  return {{u, "FIELD->UMOWA"},
          {k, "FIELD->KLIENT+FIELD->UMOWA"},
          {d, "DTOS(FIELD->DATAUM)+FIELD->UMOWA"},
          {r, "FIELD->UMOWA", false, kNotDone},
          {o, "FIELD->ODBIORCA+FIELD->UMOWA"},
          {z, "FIELD->KLIENT+FIELD->NRZAMOW"},
          {kd, "FIELD->KLIENT+descend(dtos(FIELD->DATAUM))"}};
}

// The third key relies on WYSTWGTYP, which the line template fills with Z where WYSTWG is not
// empty and leaves empty elsewhere.
std::vector<data::IndexDef> lineIndexes(const char* u, const char* i, const char* z) {
  return {{u, "FIELD->UMOWA+ FIELD->POZYCJA"}, {i, "FIELD->INDEKS+FIELD->UMOWA"}, {z, "FIELD->WYSTWGTYP+FIELD->WYSTWG"}};
}

// With the widths of the notes template the key is 20 characters long: 14 of DOKUMENT, 5 of
// POZYCJA and 1 of NR.
std::vector<data::IndexDef> noteIndexes(const char* n) { return {{n, "FIELD->DOKUMENT+FIELD->POZYCJA+FIELD->NR"}}; }

// Built at the first call and kept until the program ends, so the field lists are put together
// once. No row here has a completing function, which makes each entry a plain copy of its row.
const RowTable& rows() {
  // The order of the rows is free, since the look-up goes by number; the highest, 212, gives 213
  // slots for 13 rows. The orders (42, 43 and 211) carry the aliases of the contract tables (38,
  // 39 and 212) over files of their own, so tell these tables apart by number or file, not by
  // alias.
  static const RowTable r(Rows{
      {38, "UMOWY", "UMOWY.DBF", kClassFolder, "03_BA4",
       headerIndexes("UMOWYU.NTX", "UMOWYK.NTX", "UMOWYD.NTX", "UMOWYR.NTX", "UMOWYO.NTX", "UMOWYZ.NTX", "UMOWYKD.NTX"),
       POLAUMS()},
      {39, "UMOWYP", "UMOWYP.DBF", kClassFolder, "03_BA4", lineIndexes("UMOWYPU.NTX", "UMOWYPI.NTX", "UMOWYPZ.NTX"),
       POLAUPS()},
      {212, "UMOWYN", "UMOWYN.DBF", kClassFolder, "03_BA4", noteIndexes("UMOWYN.NTX"), POLAUMN()},
      {91, "OFERTY", "OFERTY.DBF", kClassFolder, "03_BA6",
       headerIndexes("OFERTYU.NTX", "OFERTYK.NTX", "OFERTYD.NTX", "OFERTYR.NTX", "OFERTYO.NTX", "OFERTYZ.NTX",
                     "OFERTYKD.NTX"),
       POLAUMS()},
      {92, "OFERTYP", "OFERTYP.DBF", kClassFolder, "03_BA6",
       lineIndexes("OFERTYPU.NTX", "OFERTYPI.NTX", "OFERTYPZ.NTX"), POLAUPS()},
      {93, "OFERTYN", "OFERTYN.DBF", kClassFolder, "03_BA6", noteIndexes("OFERTYN.NTX"), POLAUMN()},
      {94, "PROFOR", "PROFOR.DBF", kClassFolder, "03_BA4",
       headerIndexes("PROFORU.NTX", "PROFORK.NTX", "PROFORD.NTX", "PROFORR.NTX", "PROFORO.NTX", "PROFORZ.NTX",
                     "PROFROKD.NTX"),
       POLAUMS()},
      {95, "PROFORP", "PROFORP.DBF", kClassFolder, "03_BA4",
       lineIndexes("PROFORPU.NTX", "PROFORPI.NTX", "PREFORPZ.NTX"), POLAUPS()},
      {96, "PROFORN", "PROFORN.DBF", kClassFolder, "03_BA4", noteIndexes("PROFORN.NTX"), POLAUMN()},
      {42, "UMOWY", "ZAMOW.DBF", kClassFolder, "03_BA3",
       {{"ZAMOWU.NTX", "FIELD->UMOWA"},
        {"ZAMOWK.NTX", "FIELD->KLIENT+FIELD->UMOWA"},
        {"ZAMOWD.NTX", "DTOS(FIELD->DATAUM)+FIELD->UMOWA"},
        {"ZAMOWR.NTX", "FIELD->UMOWA", false, kNotDone},
        {"ZAMOWL.NTX", "FIELD->KLIENT+DESCEND(DTOS(FIELD->DATAUM))"}},
       // The receiver as wide as the contract headers' receiver.
       POLAUM() + data::FieldTemplate{L("WSK_EXP", ".F."), C("ODBIORCA", 25, "KLIENT")}},
      {43, "UMOWYP", "ZAMOWP.DBF", kClassFolder, "03_BA3", lineIndexes("ZAMOWPU.NTX", "ZAMOWPI.NTX", "ZAMOWPZ.NTX"),
       POLAUPS()},
      {211, "UMOWYN", "ZAMOWN.DBF", kClassFolder, "03_BA3", noteIndexes("ZAMOWN.NTX"), POLAUMN()},
      {14, "OPZL", "OPAKZLE.DBF", kClassFolder, "03_BA4",
       {{"OPAKZLE.NTX", "FIELD->UMOWATYP+FIELD->UMOWA+FIELD->INDEKS"}},
       {C("TYPDOKMAG", 3, kIssueKind), N("WILOSC", "ILOSC", "ILOSC")}},
  });
  return r;
}

}  // namespace

// The OPUM switch is not tested here: 91 gives OFERTY whatever its state, although the fixed
// assets have a table of that number too. Which of the two answers depends on whom the caller
// asks.
std::optional<data::CatalogueEntry> TA_UMOWY(int number, const data::LookupNames& names) {
  return rows().entry(number, names);
}

}  // namespace zux::catalogue
