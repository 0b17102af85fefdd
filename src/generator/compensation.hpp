#pragma once
// A generated package is post-processed before it can be posted: lines alike
// in document, settlement identifier, account, side, text and class-4 account
// are summed (compensation); the lines get their final position numbers per
// document (renumbering); every cost line (RODZ_POZ "K") is followed by the
// two lines of the cost automat, which book the cost by nature:
//
//   KOL_POZ 1  "W"  account A              amount X  "K"  KONTO4 B  (the cost line)
//   KOL_POZ 2  "W"  account B              amount X  "K"
//   KOL_POZ 3  "M"  490 completed with 0   amount X  "K"
//
// The menu's compensation of an existing package first removes the automat's
// lines (reduction), so that renumbering adds them once.
#include <string>

#include "platform/xbase/area.hpp"

namespace zux::generator {

// PKKOMP: compensates `input` into `output`: one line per key in the order of
// the key's first line, its amount the key's sum in grosze, the other fields
// those of the key's first line; zero lines dropped unless MEMDEKR0. A sum that
// overflows the amount field abandons the compensation for a plain copy. With
// `append` the result goes through PKKOMP.DBF of the output's folder and is
// appended to `output`. False (the reason in `error`) on failure.
bool PKKOMP(const std::string& input, const std::string& output, std::string& error, bool append, bool batch);

// PK_PRZENUM: copies `input` into a new `output` in document-number order (a
// document's lines in their record order), each line the next position of its
// document (from 1) at sub-position 1, a cost line followed by its automat
// lines in the same position.
bool PK_PRZENUM(const std::string& input, const std::string& output, std::string& error, bool batch);

// KOSZTOWE: appends to `out` the automat lines 2 and 3 of the cost line current
// in `in`, in position `position`.
void KOSZTOWE(xbase::Area& in, xbase::Area& out, int position);

// PK_DEKOMP: copies `input` into a new `output` without the automat's added
// lines; the number of dropped lines in sub-position 2 in `removed`.
bool PK_DEKOMP(const std::string& input, const std::string& output, std::string& error, bool batch,
               long* removed = nullptr);
// PRZEP_KOSZ: whether the reduction keeps the current line of the area: any
// line not marked "K", the cost line itself (its KONTO4 filled) and a credit
// not on a "490" account.
bool PRZEP_KOSZ(xbase::Area& a);

// PK_STERKOMP: the menu's compensation "KOMPENSACJA PACZKI PK": the package
// `input` reduced, compensated and renumbered into `output` (asked for in a
// form when either is empty).
bool PK_STERKOMP(const std::string& input, const std::string& output, bool batch = false);

// CZYPUSTY: whether the file is missing ("Zbiór ... nie powstał") or empty (it
// is deleted after "Zbiór ... powstał pusty;i zostanie skasowany"). True when
// the package is missing or empty. `shownAs`: the name the messages give the
// file (a work file that becomes that output).
bool CZYPUSTY(const std::string& file, bool batch, std::string* error = nullptr, const std::string& shownAs = {});

// PKKOP: copies `input` to `output` byte for byte, beside the output and
// renamed over it when whole, after the output's package settings (TWMEM).
// Without both names the copy form of the menu (copyForm).
bool PKKOP(const std::string& input, const std::string& output, bool batch = false, std::string* error = nullptr);

// TWMEM: the package settings file of the output `file` ("...PACZKA" names
// only): unless appending, an existing file is to be replaced (batch) or asked
// about; it stays until the caller puts the new file over it, and must not be
// in use. The package's index and header files are deleted and a new settings
// file written with the identifier `id` and a control sum of 0. False when the
// run must end; `file` may be changed to a new name the user gave.
bool TWMEM(std::string& file, bool append, const std::string& id, bool batch, std::string& error);

}  // namespace zux::generator
