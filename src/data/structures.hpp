#pragma once
// Structures the finance module creates its tables with. Widths come from the
// width variables; a structure that would hold a field of width 0 is returned
// empty, so that nothing is created with it.
#include "data/widths.hpp"
#include "platform/xbase/structure.hpp"

namespace zux::data {

using xbase::Structure;

Structure STRUC_RMC(bool withName, const Widths& w = currentWidths());
Structure STRUC_FROB(const Widths& w = currentWidths());
Structure STRUC_NOWEKONT(const Widths& w = currentWidths());
Structure STRUC_RRR(const Widths& w = currentWidths());
Structure STRUC_PKDOW(const Widths& w = currentWidths());
Structure STRUC_KBODOW(const Widths& w = currentWidths());
Structure STRUC_KONP(const Widths& w = currentWidths());
Structure STRUC_KODY(const Widths& w = currentWidths());
Structure STRUC_BLPOL(const Widths& w = currentWidths());
Structure STRUC_ROBFK(const Widths& w = currentWidths());
Structure STRUC_PACZ(bool withName, const Widths& w = currentWidths());
Structure STRUC_KORBO(bool withName, const Widths& w = currentWidths());
Structure STRUC_KOSZ(const Widths& w = currentWidths());
Structure STRUC_KSO(const Widths& w = currentWidths());
Structure STRUC_OM(const Widths& w = currentWidths());
Structure STRUC_OR(const Widths& w = currentWidths());
Structure STRUC_ROB(const Widths& w = currentWidths());
Structure STRUC_ROZL(const Widths& w = currentWidths());
Structure STRUC_DEFP(const Widths& w = currentWidths());
Structure STRUC_SLOW(const Widths& w = currentWidths());
Structure STRUC_SDEF(const Widths& w = currentWidths());
Structure STRUC_SSPE(const Widths& w = currentWidths());
Structure STRUC_GKSO(const Widths& w = currentWidths());
Structure STRUC_GROZ(const Widths& w = currentWidths());
// The report generator's definition rows, the formula `formulaWidth` wide
// (LENWYR), and its page image, the line `lineWidth` wide (KMAX).
Structure STRUC_GRAP(int formulaWidth = 128);
Structure STRUC_RAP(int lineWidth = 140);

}  // namespace zux::data
