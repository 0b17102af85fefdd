#pragma once
// The bank standards: which file format a list of transfer orders is exported in
// depends on the payer's bank. An installation-wide table (STDBANK.CFG of the
// install folder) gives each bank key (the first six characters of the payer's
// account) a standard and a default export folder; each standard is bound to a
// writer with its options.
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "payments/transfer.hpp"

namespace zux::payments {

// The writers of the standards.
enum class Writer {
  None,
  Zorba,
  Multicash,
  Solo,
  Novum,
  BgzList,
  VideoTel,
  Heuthes,
  HeuthesDebits,
  MtmsCiti,
  Minibank,
  MinibankIban,
  NetBank,
  Goniec,
  DefCom,
  PkoList,
  BreMc,
  Termit,
  Integrum,
  Kb24,
  PkoPayroll,
  Deutsche,
  WbkPayroll,
  BgzForeign,
  Qor,
};

// Variants a writer reads from its standard.
enum class Variant { Plain, PlPrefix, Beta, MilleNet, NoPolish, Ipko, Uni };

struct Standard {
  std::string name;  // as the choice list and STDBANK.CFG hold it
  const char* function;  // the writer's name
  Writer writer;
  int codeTable;  // of ZAPLIN: 0 none, 1 Windows-1250, 4 plain ASCII, 5 ISO-8859-2
  const char* extension;
  Variant variant;
  bool append;  // "Dopisanie" offered for an existing file
};

// The 34 standards in the order of the choice list.
std::span<const Standard> standards();
// A stored standard name: the standard of that name, else the first whose name
// begins with it (trimmed); nothing for the placeholder or an unknown name.
const Standard* findStandard(const std::string& name);

// A pair of the table: bank key, standard name, default export folder.
struct BankPair {
  std::string key;
  std::string standard;
  std::string folder;
};
inline constexpr const char* kPlaceholderKey = "Bez   ";
inline constexpr const char* kPlaceholderStandard = "konwersji";

// ABANKINIT: the table read from STDBANK.CFG (the placeholder when it cannot be
// read or holds no pair).
void ABANKINIT();
// A copy of the table.
std::vector<BankPair> bankPairs();
std::optional<std::string> ABANKSCAN(const std::string& key);
std::optional<std::string> ABANKPATHSCAN(const std::string& key);
// The standard of a key, nothing when it has none with a writer.
const Standard* ABANKBLSCAN(const std::string& key);
// Stores a pair (the placeholder removed first) or replaces the key's pair.
void ABANKPUT(const std::string& key, const std::string& standard, const std::string& folder);
// Removes a pair; the last one removed brings the placeholder back.
void ABANKREMOVE(const std::string& key);
// Writes the table to STDBANK.CFG whole (never half); false on failure.
bool ABANKWRITE();
std::vector<std::string> APODPCNV();
// Whether some order's payer account begins with a key of the table.
bool ISCONVER(std::span<const Transfer> records);
// The bank key of an order: the first six characters of its payer's account.
std::string bankKey(const Transfer& t);

// ABANKEWID: the maintenance screen.
void ABANKEWID();

void registerStandardFunctions();

}  // namespace zux::payments
