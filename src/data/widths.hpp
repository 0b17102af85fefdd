#pragma once
// Widths of the finance module's key fields. Each installation keeps them in its
// width template table (FKWZOR.DBF); the structures of the module take them from
// the global width variables loaded from that table.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/xbase/structure.hpp"

namespace zux::data {

enum class Width {
  D, F, DOST, K, K4, K5, KD, N, T, WBO, DA, W, GR, NR, ST, RM, MM, TS, ZB, RO,
};
inline constexpr int kWidthCount = 20;

// The variable name ("DL_K") and the template field it comes from ("KONTO").
std::string_view widthVariable(Width w);
std::string_view widthField(Width w);

// A set of widths, as the structure builders take them.
class Widths {
 public:
  int operator[](Width w) const { return v_[static_cast<int>(w)]; }
  int& operator[](Width w) { return v_[static_cast<int>(w)]; }
  friend bool operator==(const Widths&, const Widths&) = default;

 private:
  std::array<int, kWidthCount> v_{};
};

// The widths read from the width template's structure: each the width of the
// field of the same name, 0 when the field is absent; DL_GR the decimals of WARTOSC.
Widths widthsFromStructure(const xbase::Structure& s);

// The width template's structure as the template rebuild writes it.
xbase::Structure fkwzorStructure(const Widths& w);

// FIND_ZERO: true when any field has width 0.
bool FIND_ZERO(const xbase::Structure& s);

// ---------------------------------------------------------------------------
// The global width variables (evaluator's variable table).
void declareWidthVariables();          // the twenty as public numbers (kept when present)
Widths currentWidths();                // 0 for a variable not defined
void setWidthVariables(const Widths& w);
int width(Width w);

inline int dlD() { return width(Width::D); }
inline int dlF() { return width(Width::F); }
inline int dlDost() { return width(Width::DOST); }
inline int dlK() { return width(Width::K); }
inline int dlK4() { return width(Width::K4); }
inline int dlK5() { return width(Width::K5); }
inline int dlKd() { return width(Width::KD); }
inline int dlN() { return width(Width::N); }
inline int dlT() { return width(Width::T); }
inline int dlWbo() { return width(Width::WBO); }
inline int dlDa() { return width(Width::DA); }
inline int dlW() { return width(Width::W); }
inline int dlGr() { return width(Width::GR); }
inline int dlNr() { return width(Width::NR); }
inline int dlSt() { return width(Width::ST); }
inline int dlRm() { return width(Width::RM); }
inline int dlMm() { return width(Width::MM); }
inline int dlTs() { return width(Width::TS); }
inline int dlZb() { return width(Width::ZB); }
inline int dlRo() { return width(Width::RO); }

// LOAD_DL_X: declares the width variables (unless declare is false), opens the
// width template (catalogue 125; in the given folder, else its class folder) and
// sets every width variable from its structure. False when it cannot be opened.
// The template stays open; the callers close it after PODZ_K.
bool LOAD_DL_X(bool declare = true, std::optional<std::string> folder = std::nullopt);

// ---------------------------------------------------------------------------
// The account split: end positions of the synthetic account and the analytic
// levels within an account code of width DL_K.
struct AccountSplit {
  std::array<int, 5> ends{};
  bool wrong = false;  // the given split was wrong and the default replaced it
};
// The default split for an account width.
std::array<int, 5> defaultSplit(int dlK);
// Checks a split (nullopt where a setting is not a number).
AccountSplit checkSplit(const std::array<std::optional<double>, 5>& memk, int dlK);
// The warning shown for a wrong split.
std::string splitWarning(const std::array<std::optional<double>, 5>& memk);

// PODZ_K: checks MEMK1..MEMK5 against DL_K (warning and default on a wrong split)
// and sets FORMKON to DL_K nines. Returns true.
bool PODZ_K();

}  // namespace zux::data
