/*
 * Ties the width codes to their variables and template fields, reads widths out of a table
 * structure and builds the template's structure back from them. The reading goes through one name
 * table, while the builder spells out its fields itself. The remaining functions check the five
 * end positions of an account split and word the warning.
 */
#include "data/widths.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace zux::data {

namespace {

struct WidthName {
  const char* variable;
  const char* field;
};
// The enum value is the row index, so the rows must keep the order of Width. WARTOSC serves two
// rows, one for its width and one for its decimals.
constexpr WidthName kNames[kWidthCount] = {
    {"DL_D", "NRDOW"},   {"DL_F", "FAKTURA"}, {"DL_DOST", "DOSTAWA"}, {"DL_K", "KONTO"},
    {"DL_K4", "KONTO4"}, {"DL_K5", "KONTO5"}, {"DL_KD", "NRKODU"},    {"DL_N", "NAZWA"},
    {"DL_T", "TRESC"},   {"DL_WBO", "BOWN"},  {"DL_DA", "DANE"},      {"DL_W", "WARTOSC"},
    {"DL_GR", "WARTOSC"}, {"DL_NR", "NRPK"},  {"DL_ST", "STR"},       {"DL_RM", "RRMM"},
    {"DL_MM", "MM"},     {"DL_TS", "TRANS"},  {"DL_ZB", "ZBIOR"},     {"DL_RO", "ROZ"},
};

}  // namespace

std::string_view widthVariable(Width w) { return kNames[static_cast<int>(w)].variable; }
std::string_view widthField(Width w) { return kNames[static_cast<int>(w)].field; }

Widths widthsFromStructure(const xbase::Structure& s) {
  Widths out;
  for (int i = 0; i < kWidthCount; ++i) {
    Width w = static_cast<Width>(i);
    auto it = std::find_if(s.begin(), s.end(), [&](const xbase::FieldDef& f) { return f.name == widthField(w); });
    // The entry keeps its initial 0, and a field later built with that width is what FIND_ZERO
    // reports.
    if (it == s.end()) continue;
    out[w] = w == Width::GR ? it->decimals : it->width;
  }
  return out;
}

xbase::Structure fkwzorStructure(const Widths& w) {
  using W = Width;
  auto amount = [&](const char* name) { return xbase::FieldDef{name, 'N', w[W::W], w[W::GR]}; };
  auto text = [&](const char* name, W width) { return xbase::FieldDef{name, 'C', w[width], 0}; };
  auto number = [&](const char* name, W width) { return xbase::FieldDef{name, 'N', w[width], 0}; };
  return {amount("BOMA"),          amount("BOWN"),          text("DANE", W::DA),   text("FAKTURA", W::F),
          text("KONTO", W::K),     text("KONTO1", W::K),    text("KONTO4", W::K4), text("KONTO5", W::K5),
          amount("MIESMA"),        amount("MIESWN"),        text("MM", W::MM),     amount("NARMA"),
          amount("NARWN"),         text("NAZWA", W::N),     text("NRDOW", W::D),   text("NRKODU", W::KD),
          number("NRPK", W::NR),   text("ROZ", W::RO),      text("RRMM", W::RM),   text("STR", W::ST),
          text("TRANS", W::TS),    text("TRESC", W::T),     amount("WARTOSC"),     amount("WARTOSCMA"),
          amount("WARTOSCWN"),     text("ZBIOR", W::ZB)};
}

bool FIND_ZERO(const xbase::Structure& s) {
  return std::any_of(s.begin(), s.end(), [](const xbase::FieldDef& f) { return f.width == 0; });
}

// Width 10 gives 3, 5, 8, 10, 10; width 6 gives 3, 5, 6, 6, 6.
std::array<int, 5> defaultSplit(int dlK) { return {3, 5, std::min(dlK, 8), dlK, dlK}; }

AccountSplit checkSplit(const std::array<std::optional<double>, 5>& memk, int dlK) {
  AccountSplit out;
  for (const auto& m : memk) {
    // One missing setting brings in the whole default, without marking the split as wrong.
    if (!m) {
      out.ends = defaultSplit(dlK);
      return out;
    }
  }
  for (int i = 0; i < 5; ++i) out.ends[i] = static_cast<int>(std::lround(*memk[i]));
  for (int i = 0; i < 4; ++i) {
    // An end must lie below the next one unless it already equals dlK. With dlK 10, 3 5 8 10 10
    // passes, but 3 5 5 10 10 fails at the second end.
    if (*memk[i] != dlK && *memk[i] >= *memk[i + 1]) {
      out.ends = defaultSplit(dlK);
      out.wrong = true;
      return out;
    }
  }
  return out;
}

std::string splitWarning(const std::array<std::optional<double>, 5>& memk) {
  std::string out = "Bledny podzial konta ";
  for (int i = 0; i < 5; ++i) {
    if (i) out += ' ';
    long n = memk[i] ? std::lround(*memk[i]) : 0;
    std::string s = std::to_string(n);
    // Longer numbers become asterisks, which also keeps the padding length below from wrapping
    // under zero.
    if (s.size() > 2) s = "**";
    out += std::string(2 - s.size(), ' ') + s;
  }
  return out;
}

}  // namespace zux::data
