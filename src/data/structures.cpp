/*
 * Lays out the records of the program's tables as ordered lists of fields with name, type, width
 * and decimals. Each function chains calls on a Builder, which appends the fields in call order,
 * and ends with done(). Widths that depend on the installation come from the Widths passed in, the
 * others are written as numbers. A caller has to check for an empty result, which means that some
 * width was 0.
 */
#include "data/structures.hpp"

#include <string>

#include "data/periods.hpp"

namespace zux::data {

namespace {

using W = Width;
using xbase::FieldDef;

// Builds a structure with the widths at hand; empty when any width is 0.
class Builder {
 public:
  // Only a reference is kept, so the widths must outlive the builder.
  explicit Builder(const Widths& w) : w_(w) {}
  Builder& c(const char* name, int width) { s_.push_back({name, 'C', width, 0}); return *this; }
  Builder& c(const char* name, W width) { return c(name, w_[width]); }
  Builder& n(const char* name, int width, int dec = 0) { s_.push_back({name, 'N', width, dec}); return *this; }
  Builder& n(const char* name, W width) { return n(name, w_[width]); }
  Builder& amount(const char* name) { return n(name, w_[W::W], w_[W::GR]); }
  Builder& d(const char* name) { s_.push_back({name, 'D', 8, 0}); return *this; }
  Builder& l(const char* name) { s_.push_back({name, 'L', 1, 0}); return *this; }
  const Widths& w() const { return w_; }
  // One zero width drops the whole structure, not just that field. Otherwise the fields are moved
  // out, so call this last and only once.
  Structure done() { return FIND_ZERO(s_) ? Structure{} : std::move(s_); }

 private:
  const Widths& w_;
  Structure s_;
};

}  // namespace

// NAZWA goes last, so the other fields keep their places with or without it, and W::N matters only
// when it is asked for. WARTOSC is fixed at 17 with 2 decimals here and does not follow the widths
// as amount() fields do.
Structure STRUC_RMC(bool withName, const Widths& w) {
  Builder b(w);
  b.c("FAKTURA", W::F).c("DOSTAWA", W::DOST).c("KONTO", W::K).c("KONTO4", W::K4).c("MM", W::MM)
      .c("NRDOW", W::D).c("STR", W::ST).c("TRANS", W::TS).c("TRESC", W::T).n("WARTOSC", 17, 2)
      .d("DATA_K").c("NR_UZYTK", 2).n("NR_POZ", 6).n("KOL_POZ", 4).d("DATA_DOW").c("DZIENNIK", 3)
      .c("LP", 6).d("DATA_OP").c("RODZ_POZ", 1).n("KOL_POZP", 4).c("KONTOP", W::K).d("DAT_ZMIANA");
  if (withName) b.c("NAZWA", W::N);
  return b.done();
}

Structure STRUC_FROB(const Widths& w) { return Builder(w).c("KONTO", W::K).c("NRDOW", W::D).done(); }

Structure STRUC_NOWEKONT(const Widths& w) { return Builder(w).c("KONTO", W::K).done(); }

Structure STRUC_RRR(const Widths& w) { return Builder(w).c("KONTO", W::K).c("FAKTURA", W::F).done(); }

Structure STRUC_PKDOW(const Widths& w) {
  return Builder(w).c("NRDOW", W::D).d("DATA_K").c("NR_UZYTK", 2).c("DZIENNIK", 3).d("DATA_DOW").done();
}

// These are the first three fields of STRUC_PKDOW, in the same order and with the same widths.
Structure STRUC_KBODOW(const Widths& w) { return Builder(w).c("NRDOW", W::D).d("DATA_K").c("NR_UZYTK", 2).done(); }

Structure STRUC_KONP(const Widths& w) { return Builder(w).c("KONTO", W::K).c("KONTO1", W::K).done(); }

Structure STRUC_KODY(const Widths& w) { return Builder(w).c("NRKODU", W::KD).c("DANE", W::DA).done(); }

Structure STRUC_BLPOL(const Widths& w) {
  return Builder(w).c("NRDOW", W::D).amount("WARTOSCWN").amount("WARTOSCMA").c("KONTO", W::K)
      .c("DZIENNIK", 3).n("NR_POZ", 6).c("DATA_DD", 1).c("POZOS", 1).c("PATH", 40).c("ID_PACZ", 12)
      .done();
}

Structure STRUC_ROBFK(const Widths& w) {
  return Builder(w).c("KONTO", W::K).amount("WARTOSCWN").amount("WARTOSCMA").done();
}

// KONTO4 takes the account width W::K here, while STRUC_RMC and STRUC_KOSZ give it W::K4, so the
// same name does not promise the same width.
Structure STRUC_PACZ(bool withName, const Widths& w) {
  Builder b(w);
  b.c("NRDOW", W::D).c("KONTO", W::K).c("STR", W::ST).amount("WARTOSC").c("FAKTURA", W::F)
      .c("TRESC", W::T).d("DATA_K").c("NR_UZYTK", 2).d("DATA_DOW").c("DZIENNIK", 3).d("DATA_OP")
      .c("KONTO4", W::K).n("NR_POZ", 6).n("KOL_POZ", 4).c("RODZ_POZ", 1).n("KOL_POZP", 4)
      .c("DOSTAWA", W::DOST).d("DAT_ZMIANA");
  if (withName) b.c("NAZWA", W::N);
  return b.done();
}

Structure STRUC_KORBO(bool withName, const Widths& w) {
  Builder b(w);
  b.c("NRDOW", W::D).c("KONTO", W::K).c("STR", W::ST).amount("WARTOSC").c("FAKTURA", W::F)
      .c("DOSTAWA", W::DOST).c("TRESC", W::T).d("DATA_K").c("NR_UZYTK", 2);
  if (withName) b.c("NAZWA", W::N);
  return b.done();
}

Structure STRUC_KOSZ(const Widths& w) {
  return Builder(w).c("KONTO4", W::K4).c("KONTO5", W::K5).amount("WARTOSC").c("MM", W::MM).c("DZIENNIK", 3)
      .done();
}

Structure STRUC_KSO(const Widths& w) {
  Builder b(w);
  b.c("KONTO", W::K).c("NAZWA", W::N).amount("BOWN").amount("BOMA");
  // Two amounts for each period, 13 being the closing one: WN01, MA01, WN02 and so on to MA13.
  // periodDigits supplies the leading zero, without which the first name would be WN1.
  for (int i = 1; i <= 13; ++i) {
    b.amount(("WN" + periodDigits(i)).c_str()).amount(("MA" + periodDigits(i)).c_str());
  }
  b.c("NAZWA1", 35).c("NAZWA2", 35).c("NAZWA3", 35).c("KOD_POCZ", 10).c("MIASTO", 20).c("ULICA", 50)
      .c("POZABILANS", 1);
  return b.done();
}

namespace {
// The flag only swaps the seventh and eighth fields, TRANS and TRESC. Access by name does not
// notice, but anything that relies on field positions or record offsets does.
Structure postings(const Widths& w, bool descriptionFirst) {
  Builder b(w);
  b.c("FAKTURA", W::F).c("DOSTAWA", W::DOST).c("KONTO", W::K).c("MM", W::MM).c("NRDOW", W::D).c("STR", W::ST);
  if (descriptionFirst) b.c("TRESC", W::T).c("TRANS", W::TS);
  else b.c("TRANS", W::TS).c("TRESC", W::T);
  b.amount("WARTOSC").d("DATA_K").c("NR_UZYTK", 2).n("NR_POZ", 6).n("KOL_POZ", 4).d("DATA_DOW")
      .c("DZIENNIK", 3).c("LP", 6).d("DATA_OP").c("KONTOP", W::K);
  return b.done();
}
}  // namespace

Structure STRUC_OM(const Widths& w) { return postings(w, false); }
Structure STRUC_OR(const Widths& w) { return postings(w, true); }

Structure STRUC_ROB(const Widths& w) {
  return Builder(w).c("FAKTURA", W::F).c("DOSTAWA", W::DOST).c("KONTO", W::K).c("MM", W::MM).c("NRDOW", W::D)
      .c("STR", W::ST).c("TRESC", W::T).c("TRANS", W::TS).amount("WARTOSC").d("DATA_K").d("DATA_DOW")
      .c("NR_UZYTK", 2).n("NR_POZ", 6).done();
}

Structure STRUC_ROZL(const Widths& w) {
  return Builder(w).c("FAKTURA", W::F).c("DOSTAWA", W::DOST).c("KONTO", W::K).c("NRDOW", W::D).c("RRMM", W::RM)
      .c("STR", W::ST).c("TRESC", W::T).amount("WARTOSC").d("DATA_K").c("NR_UZYTK", 2).c("DZIENNIK", 3)
      .c("LP", 6).d("DATA_OP").d("DATA_DOW").done();
}

Structure STRUC_DEFP(const Widths& w) {
  Builder b(w);
  // STRUKT is four wider than the account, 16 for an account width of 12. A missing account width
  // is passed on as 0, because 0 + 4 would look like a real width.
  b.c("KONTO", W::K).c("NAZWA", W::N).c("SKROT", 8);
  // The structure picture holds the account code and its level separators.
  if (w[W::K] == 0) b.c("STRUKT", 0);
  else b.c("STRUKT", w[W::K] + 4);
  return b.done();
}

// The widths are all fixed, so no setting can make this structure empty.
Structure STRUC_SLOW(const Widths& w) {
  return Builder(w).c("IDENT", 10).c("SUBKONTO", 10).c("OPIS1", 30).c("OPIS2", 30).c("OPIS3", 30).c("OPIS4", 30)
      .c("OPIS5", 30).done();
}

Structure STRUC_SDEF(const Widths& w) {
  Builder b(w);
  b.c("IDENT", 10).c("SLOWNIK", 8).c("NAZWAS", W::N).n("DLUG", 2).c("NAZSUB", 30);
  for (int i = 1; i <= 5; ++i) {
    b.c(("POLE" + std::to_string(i)).c_str(), 30).c(("NAGL" + std::to_string(i)).c_str(), 15);
  }
  return b.done();
}

Structure STRUC_SSPE(const Widths& w) {
  return Builder(w).c("SYNT", 4).c("SLOWNIK", 8).n("POZPOCZ", 2).n("DLUG", 2).l("JESTS").l("KONTROLA").done();
}

// The amounts take their width from W::W but fix two decimals, so W::GR has no say here or in
// STRUC_GROZ.
Structure STRUC_GKSO(const Widths& w) {
  return Builder(w).c("KONTO", W::K).c("NAZWA", W::N).n("STBOWN", w[W::W], 2).n("STBOMA", w[W::W], 2)
      .n("BOWN", w[W::W], 2).n("BOMA", w[W::W], 2).done();
}

Structure STRUC_GROZ(const Widths& w) {
  return Builder(w).c("FAKTURA", W::F).c("KONTO", W::K).c("NRDOW", W::D).c("RRMM", W::RM).c("STR", W::ST)
      .c("TRESC", W::T).n("STWARTOSC", w[W::W], 2).n("WARTOSC", w[W::W], 2).done();
}

// No width is looked up here; the empty Widths only gives the builder something to refer to and is
// declared first so that it outlives it. A formulaWidth of 0 gives an empty structure.
Structure STRUC_GRAP(int formulaWidth) {
  const Widths none{};
  Builder b(none);
  b.n("LP", 4).c("MNEMONIK", 8).c("WYRAZENIE", formulaWidth).c("KWOTA", 18).c("TYP", 2).n("STRONA", 3)
      .n("WIERSZ", 3).n("KOLUMNA", 3).c("ATRYBUTY", 20).c("KOMENT", 60).l("POPR");
  return b.done();
}

// lineWidth is the one width left to the caller, and 0 gives an empty structure.
Structure STRUC_RAP(int lineWidth) {
  const Widths none{};
  return Builder(none).l("ZPS").n("NR", 3).c("LINIA", lineWidth).done();
}

}  // namespace zux::data
