#pragma once
// The analytic dictionaries: their definitions (SLOWDEF, one record per
// dictionary: name, symbol = identifier, code heading and length, up to five
// description headings), their detachment from the synthetic accounts that
// use them (the segment rows of SLOWSPEC), and their entries (SLOWNIKI: code
// and up to five descriptions).
#include <string>
#include <vector>


namespace zux::ledger {

// ---------------------------------------------------------------------------
// Definitions.

// DEF_SLOW: "DEFINIOWANIE SŁOWNIKÓW ": a definition chosen (or a new one,
// started with an append) and its register run; false when SLOWDEF cannot be
// opened.
bool DEF_SLOW();
// EW_SLOWDEF: the register of the definition `ident`, one definition at a
// time; `append` starts it with "Dopisz".
bool EW_SLOWDEF(const std::string& ident, bool append = false);
// WYB_SLOWDEF: the choice "WYBIERZ SŁOWNIK" over the definitions' names in
// identifier order (with `withNew` a last row for a new definition, whose
// identifier is kNewDefinition); empty when cancelled or there is none.
inline constexpr const char* kNewDefinition = "NOWY$$$$$$";
std::string WYB_SLOWDEF(bool withNew);

// SNAZWAS: whether the name is held by no definition (mode 1, a new one) or by
// no definition other than the current record (mode 2); else "Ta nazwa już
// istnieje !". SLOWDEF's order and record stay.
bool SNAZWAS(const std::string& name, int mode);
// SSLDSL: the same for the symbol ("Ten symbol już istnieje !"); `ident`
// becomes the symbol in either case.
bool SSLDSL(int mode, const std::string& symbol, std::string& ident);
// Whether entries (SLOWNIKI) or segment rows (SLOWSPEC) name the dictionary:
// its symbol and code length are then fixed.
bool definitionInUse(const std::string& ident, const std::string& symbol);

// ---------------------------------------------------------------------------
// Detach.

// ROB_OD: the synthetic accounts whose segment rows attach the symbol, each once.
std::vector<std::string> ROB_OD(const std::string& symbol);
// PUSC_LIST: whether any synthetic account has the symbol attached.
bool PUSC_LIST(const std::string& symbol);
// SPEC_ODLSLOW: "ODŁĄCZANIE SŁOWNIKÓW": the accounts that use the current
// definition (SLOWDEF's record; `current` false: none) shown, and on "TAK"
// every segment row of its symbol detached (JESTS and KONTROLA cleared) under
// the segment table's file lock. True when detached or nothing was attached.
bool SPEC_ODLSLOW(bool current = true);

// ---------------------------------------------------------------------------
// Entries.

// WPROW_SLOW: "SŁOWNIKI - EWIDENCJA ": the entries of the dictionary `ident`
// (empty: chosen from the list); false when the tables cannot be opened or no
// dictionary is defined.
bool WPROW_SLOW(const std::string& ident = {});
// EW_SLOW: the two-part register: the definition above, its entries below.
bool EW_SLOW(const std::string& ident);
// UST_SUBK: the code proposed for a new entry of the dictionary: the last
// code + 1, with `length` digits and leading zeros ("001" in an empty
// dictionary); empty when the last code is the largest of its length.
std::string UST_SUBK(const std::string& ident, int length);
// SSUBKONTO: whether the code may be the entry's: no "-" or "+" ("Błędny znak
// !"), held by no other entry of the dictionary ("To subkonto już istnieje !";
// mode 2: other than the current record).
bool SSUBKONTO(const std::string& ident, const std::string& code, int mode);

// Registers the functions with the evaluator.
void registerDictionaryFunctions();

}  // namespace zux::ledger
