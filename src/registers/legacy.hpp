#pragma once
// The legacy register kernel: a table of a "type" opened under the alias ALG
// and run as a callback register whose callbacks are named after the type
// ("START", "KAS", "UST", "WYSW", "ZGAS" and "IND" around it) and, for the
// booking generator's registers, the fixed names STARTPK sets. Its screen is
// laid out in absolute rows: the frame from row 3 to 23, the questions at rows
// 10 to 15, the record list at row 22 (on the program's smallest screen, 24
// rows, its bottom-row texts stand on the frame's last row).
#include <optional>
#include <string>

#include "platform/eval/value.hpp"

namespace zux::registers {

// The work area of the kernel's table: a one-off catalogue entry under ALG.
inline constexpr int kKernelArea = 503;

// What the kernel was told or asked: the type, the table file and the index
// (names without drive and folder, upper case).
struct KernelTable {
  std::string type, file, index;
};

// EWIDKER1: the register of a type allowed by `allowedTypes` (each code
// followed by a blank). `spec` is "type [file [index]]"; without it the user
// is asked (CZYTZB).
void EWIDKER1(const std::optional<std::string>& spec, const std::string& allowedTypes);
// EWIDKER2: the callback register over ALG named by the type (ZBS), then the
// generator's end hook and every work table closed.
void EWIDKER2();
// CZYTZB: the questions of the type, the file and the index; nothing on Esc.
// `missing` is set when the file named does not exist (the questions end there).
std::optional<KernelTable> CZYTZB(const std::string& allowedTypes, bool* missing = nullptr);
// The words of a table description ("type file index"): missing file the type, missing index the
// file's name; all upper case, the file without drive and folder.
KernelTable kernelTable(const std::string& spec);
// SPRZB: whether the table file exists; otherwise "Zbiór ... nie istnieje" and
// the error signal.
bool SPRZB(const std::string& file);
// IND: a missing index is built by the type's "IND" function when the user
// chooses "Indeksowanie"; false after "Rezygnacja!!!".
bool IND(const KernelTable& t);
// The callbacks and the generator's names.
void WYSWIETL();
void WYSW1();
void STR_FUN();
bool NICF();
bool SPFUN();
void NASTEPPK();
void POPRZEPK();
void PGDU_PK(const std::string& letter);
void STARTPK();
// KONTRW: a required field "r_" + cField asked again while it is empty.
bool KONTRW(const std::string& field, const std::string& clause, const std::string& flag, int row, int col);
// The picture and the VALID condition a KONTRW clause gives ("pict ... valid
// ..."); the flag "!" gives "@!".
struct FieldClause {
  std::string picture;
  std::string valid;
};
FieldClause kontrwClause(const std::string& clause, const std::string& flag);
// OKKROK: whether numbering ALG's records from nStart in steps of nStep stays
// within 999999.
bool OKKROK(double start, double step);

// Registers the kernel's functions with the evaluator.
void setupLegacyKernel();

}  // namespace zux::registers
