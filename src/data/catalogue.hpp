#pragma once
// The table catalogue: every table of the system is known by a catalogue number,
// which the catalogue turns into an entry (alias, files, folder, indexes and the
// minimum field list). Tables are opened only through these entries.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::data {

// A width or decimals of a template field: a number, or the name of another field
// of the same table whose width (decimals) in the existing table is meant.
struct WidthSpec {
  int value = 0;
  std::string field;  // not empty: take the width of this field
  WidthSpec() = default;
  WidthSpec(int v) : value(v) {}
  WidthSpec(const char* f) : field(f) {}
  bool named() const { return !field.empty(); }
  friend bool operator==(const WidthSpec&, const WidthSpec&) = default;
};

// One field of an entry's minimum field list. `fill` is an expression text
// evaluated on every record when the upgrade adds or widens the column.
struct TemplateField {
  std::string name;
  char type = 'C';
  WidthSpec width;
  WidthSpec decimals;
  std::string fill;
  friend bool operator==(const TemplateField&, const TemplateField&) = default;
};
using FieldTemplate = std::vector<TemplateField>;

// One index file of an entry. Key and condition texts are part of the file
// format: they are compared with what existing index files hold.
struct IndexDef {
  IndexDef() = default;
  IndexDef(std::string f, std::string k, bool u = false, std::string c = {})
      : file(std::move(f)), key(std::move(k)), unique(u), condition(std::move(c)) {}
  std::string file;
  std::string key;
  bool unique = false;
  std::string condition;
  friend bool operator==(const IndexDef&, const IndexDef&) = default;
};

struct CatalogueEntry {
  int number = 0;             // also the work area the table is opened in
  std::string alias;
  std::string folderVar;      // global variable naming the folder, or empty
  std::string defaultFolder;  // used when the variable is empty or not defined
  std::string dbf;
  std::string dbt;
  std::string folderClass;    // data-set folder class, or empty
  std::vector<IndexDef> indexes;  // the first is the controlling order
  FieldTemplate fields;
  // The folder itself, once resolved (TAVOPREPARE) or given (ad-hoc entries).
  std::optional<std::string> folder;
};

// The names of the global variables some file names are computed from, read at
// the moment of the look-up ("FILE" when not defined).
struct LookupNames {
  std::string nazwadbf = "FILE";
  std::string azb = "FILE";
  // Read by some suite entries; these values when not defined.
  bool fifo = false;
  std::string memkmcena = "R";
  std::string memkscena = "R";
};

// ---------------------------------------------------------------------------
// Sources of entries.

// The built-in system entries; nullopt for any other number.
std::optional<CatalogueEntry> systemEntry(int number);

// A provider builds the entries of one module's tables and returns nullopt for
// numbers that are not its own.
using Provider = std::function<std::optional<CatalogueEntry>(int number, const LookupNames&)>;

// The providers are consulted in this fixed order; the first that knows a
// number wins. FAKTURY and UMOWY only while the OPUM switch is on.
inline constexpr std::string_view kProviderOrder[] = {
    "TA_CENNIK", "TA_FAKTURY", "TA_VOREVOR", "TA_KADPLA",    "TA_KLIENCI",
    "TA_KOREKTY", "TA_MAGAZYN", "TA_OBROTY", "TA_UMOWY",     "TA_ZAPLATY",
    "TA_PRODUKCJA", "TA_KPR",   "TA_EPP",    "TA_ST",        "TA_KSI"};

// Installs (or replaces) the provider of that name. A name outside the fixed
// order is a programming error: RuntimeError EG_ARG.
void registerProvider(std::string_view name, Provider p);
bool providerRegistered(std::string_view name);

// The finance module's own provider, TA_VOREVOR; installed from the start.
std::optional<CatalogueEntry> financeEntry(int number, const LookupNames& names);

// The switch that admits the invoicing and contracts providers.
bool OPUM(std::optional<bool> on = std::nullopt);

// An ad-hoc entry built by a caller (numbers above 501).
struct AdHoc {
  std::optional<std::string> alias;
  std::optional<std::string> folder;  // default ".\"
  std::string dbf;
  std::optional<std::string> dbt;
  std::optional<std::string> folderClass;
  std::optional<std::vector<IndexDef>> indexes;
  std::optional<FieldTemplate> fields;
};

// Looks a number up: ad-hoc (number above 501 with a file name), system entries,
// then the providers in their order. nullopt when nobody knows the number.
// Every call returns a fresh entry.
std::optional<CatalogueEntry> lookupEntry(int number, const LookupNames& names,
                                          const AdHoc* adhoc = nullptr);

// TAVOFILE: the same with the look-up names read from the global variables.
std::optional<CatalogueEntry> TAVOFILE(int number, const AdHoc* adhoc = nullptr);

// ---------------------------------------------------------------------------
// Completing an entry for the current data set.

struct PrepareFiles {
  std::string dbf;                // replaces the table file when not empty
  std::vector<std::string> ntx;  // replaces the first index file names, in order
};

// Where folders come from: a global text variable by name, the data set's
// folder of a class (nullopt when the data set has no folder of that class).
struct FolderSource {
  std::function<std::optional<std::string>(std::string_view var)> variable;
  std::function<std::optional<std::string>(std::string_view cls)> classFolder;
};

std::optional<CatalogueEntry> prepareEntry(std::optional<CatalogueEntry> entry,
                                           std::string_view alias, const PrepareFiles* files,
                                           std::optional<std::string> path,
                                           const FolderSource& src);

// The data set's folder of a class, as the session answers it through the
// frontend (data/frontend.hpp): nullopt when the data set has no folder of that
// class, or no data set is chosen.
std::optional<std::string> classFolder(std::string_view cls);

// TAVOPREPARE with the global variables and the data set's class folders (classFolder).
std::optional<CatalogueEntry> TAVOPREPARE(std::optional<CatalogueEntry> entry,
                                          std::string_view alias = {},
                                          const PrepareFiles* files = nullptr,
                                          std::optional<std::string> path = std::nullopt);

// ---------------------------------------------------------------------------
// Small catalogue queries.
std::optional<std::string> TAVOCLASS(int number);
std::optional<std::string> TAVODBT(int number);
std::vector<std::string> TAVONTX(int number);
// The table file of the entry opened in a work area (through the dynamic
// work-area dictionary, else the area taken as the number).
std::optional<std::string> TAVODBF(int area);

// The number as right-aligned six-character text ("    12"); index keys call it.
std::string SSS(double n);

// ---------------------------------------------------------------------------
// Dynamic work-area mode: tables are not opened in the area of their number but
// in a free area recorded in this dictionary.
bool GETOPENMODE(std::optional<bool> on = std::nullopt);
void SELDICTINIT();
// Without a table file the entry's own is recorded.
void SELDICTPUT(int number, int area, std::optional<std::string> dbf = std::nullopt);
void SELDICTREMOVE(int number);
std::optional<int> SELDICTSCAN(int number);
int SELDICTSTATSCAN(int area);
std::optional<std::string> SELDICTTBLSCAN(int area);

// ---------------------------------------------------------------------------
// The positional form handed to and taken from evaluated code.
eval::Value entryToValue(const CatalogueEntry& e);
// nullopt when the value is not an entry array.
std::optional<CatalogueEntry> entryFromValue(const eval::Value& v);

}  // namespace zux::data
