#pragma once
// Data sets ("zestawy danych"): a branch (firm) owns data sets, each mapping file
// classes ("01_BA1") to folders. After the login the user chooses a branch and a
// set; from then on every table is found through its class in the chosen set's
// folders. Here: the descriptor of the chosen set, the class resolution, the
// choice (its logic on plain data, the dialogs on top), the last-choice file,
// the path functions, and the installation of a data set for new installations.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/eval/value.hpp"

namespace zux::session {

// One class of a data set: its folder (trimmed), number, name and code.
struct ClassInfo {
  std::string path;
  int number = 0;
  std::string name;
  std::string code;
};

// The descriptor of the chosen set (26 elements in its positional form).
struct Descriptor {
  int set = 0;
  std::string setName;
  std::string group;       // branch code (SETGROUP)
  int groupNumber = 0;
  std::string groupName;
  std::vector<std::pair<std::string, ClassInfo>> classes;  // by class code
  std::array<std::string, 3> nazwa;                        // NAZWA1..3
  std::string kodPocz, miasto, ulica, telefon, fax, nip;
  std::array<std::string, 7> nazwaf;                       // NAZWAF1..7
  std::string waluta, systems, path, regon;

  const ClassInfo* find(std::string_view code) const;
};
eval::Value descriptorValue(const Descriptor& d);
Descriptor descriptorFrom(const eval::Value& v);

// ---------------------------------------------------------------------------
// The choice on plain data.

struct BranchRec {
  int number = 0;
  std::string code;  // SETGROUP
  std::string name;
};
struct SetRec {
  int number = 0;
  std::string name;
  std::string group;    // SETGROUP of the branch it belongs to
  std::string systems;  // selection string of the systems served
};
using BranchFilter = std::function<bool(const BranchRec&)>;
using SetFilter = std::function<bool(const SetRec&)>;

// The screens the choice uses: a pick list (1-based choice, 0 for Escape) and a
// message box.
struct ChoiceDialogs {
  std::function<int(const std::string& title, const std::vector<std::string>& labels, int highlighted)> pick;
  std::function<void(const std::string& text)> message;
};

struct ChoiceOutcome {
  int branch = 0;      // chosen (or, on failure, the proposed) numbers
  int set = 0;
  bool chosen = false;
  bool single = false;  // both lists had one element
};

// SETDCCHOOSE over the branches (in SETGROUP order) and sets.
ChoiceOutcome chooseDataSet(const std::vector<BranchRec>& branches, const std::vector<SetRec>& sets,
                            const BranchFilter& branchOk, const SetFilter& setOk, int proposedBranch,
                            int proposedSet, const ChoiceDialogs& ui);

// What the last-choice file proposes: its two numbers, and whether to take them
// without asking (written today and the automatic reuse allowed).
struct LastChoice {
  std::optional<int> branch, set;
  bool takeDirectly = false;
};
LastChoice readLastChoice(const eval::Value& content, std::optional<eval::Date> fileDate, eval::Date today,
                          bool autoReuse);
// "LAST_" + system in three digits + ".CFG" (LAST_004.CFG for the finance module).
std::string lastChoiceFile(int system);

// The default filters: the branch number in the user's GROUPS; the current
// system 0, or in the set's SYSTEMS.
BranchFilter userBranchFilter(const std::string& groups);
SetFilter systemSetFilter(int system);

// ---------------------------------------------------------------------------
// The service on the data-set tables.

// SETDRVRGET (class, auto, extra, branch filter, set filter): true when a set was
// chosen; it then becomes current with its settings of the class loaded.
bool SETDRVRGET(const std::string& cls, bool autoReuse = false, bool extra = false,
                const BranchFilter& branchOk = nullptr, const SetFilter& setOk = nullptr);
// SETDRVRREAD: the set of the branch, filled from the tables, with the module
// settings of the class (when given) restored. False when not taken.
bool SETDRVRREAD(Descriptor& d, int branch, int set, const std::string& cls, const BranchFilter& branchOk = nullptr,
                 const SetFilter& setOk = nullptr);

Descriptor currentDescriptor();
eval::Value SETDRVRPAR(int n);
eval::Value SETDRVRTAKE();
void SETDRVRNEW(const Descriptor& d);
std::optional<ClassInfo> SETDRVRCLASS(const std::string& code);
// The class's folder trimmed; "" (found false) when the set has no such class.
std::string SETDRVRPATH(const std::string& code, bool* found = nullptr);
std::string GETFILEPATH(const std::string& code, bool* found = nullptr);
// Returns the flag; sets it when given.
bool SETDRVRSINGLETON(std::optional<bool> flag = std::nullopt);
std::string IDENTFA();
std::string IDENTDO();
bool REJESTRFA(const std::string& state);
bool REJESTRDO(const std::string& state);
bool ISMOD(int system);
// WCZYTAJZESTAW: makes the descriptor current and loads its "00_SE0" settings.
bool WCZYTAJZESTAW(const Descriptor& d);
// DEPTPATH: the folder of a department's class (untrimmed); nullopt when not found.
std::optional<std::string> DEPTPATH(const std::string& dept, const std::string& type);

// A chosen set as CHOOSESETS and GETSETS return it.
struct SetChoice {
  std::string group;
  int groupNumber = 0;
  std::string setName;
  int set = 0;
};
// GETSETS: the sets passing the filters, with their branches.
std::vector<SetChoice> GETSETS(const SetFilter& setOk, const std::function<bool(const SetChoice&)>& userOk = nullptr);
// CHOOSESETS: multiple choice among the sets of the system that the user may use.
std::vector<SetChoice> CHOOSESETS(int system, bool preselect);

// The module's settings file of a class folder ("FKMEM.MEM" for module code FK).
std::string moduleSettingsFile();

// ---------------------------------------------------------------------------
// Path functions (all trim their text arguments).
std::string PATHSLASH(std::string_view p);
std::string PATHNOTSLASH(std::string_view p);
std::string SPRSCIEZKA(std::string_view p);
bool PATHEXIST(std::string_view p);
bool PATHACCESIBLE(std::string_view p);
bool PATH_EXIST(std::string_view p);
bool PATHPREPARE(std::string_view p);
bool ISREADABLE(std::string_view drive);
bool ISWRITEABLE(std::string_view drive);
// The check of a folder entry field: the field's text gets its trailing "\"; with
// `check` the folder must be writable ("Brak dostępu do katalogu: " otherwise).
bool SPR_SC(bool check);
std::string PATHDIR(int n);
std::string PATHDEF();
std::string PATHPASW();
std::string PATHMEM(const std::string& cls);
std::vector<std::string> PATHTODIR(std::string_view p);
std::string EXTRACTPATH(std::string_view p);
std::string EXTRACTFILE(std::string_view p);
std::string EXTRACTNAME(std::string_view f);
std::string EXTRACTEXT(std::string_view f);
std::string PATHFILE(std::string_view folder, std::string_view file, bool slash);

// CHKDUPLSTR: a table naming a column twice is rebuilt without the column the user
// picks (opened here under the alias SOURCE when `open`, else the current table).
// 0 done (or nothing to do), -1 error, 1 cancelled.
int CHKDUPLSTR(const std::string& table, bool open);

// ---------------------------------------------------------------------------
// A data-set installation: the five data-set tables under the install folder
// (created when missing), with one branch, one set and its classes and folders.
struct DataSetSpec {
  std::string groupCode = "FIRMA";      // SETGROUP
  std::string groupName = "FIRMA";
  std::string setName;                   // default: "Finanse " + year
  std::string symbol;
  std::string systems = "4";             // selection string of the systems served
  int set = 0;                           // 0: the next free number
  // Class code to folder text ("01_BA1" -> "\DANE\FK\2025\"); each folder is created.
  std::vector<std::pair<std::string, std::string>> classes;
  std::vector<std::pair<std::string, std::string>> departments;  // {DEPT, class code} for 03_BA1/03_BA2
};
// The classes of the finance module for a year under a base folder
// ("\DANE\" -> 00_FIN \DANE\FIN\yyyy\, 01_BA1 \DANE\BA1\yyyy\, ...).
std::vector<std::pair<std::string, std::string>> financeClasses(const std::string& base, int year);
// Creates (or completes) the installation; returns the set number, 0 on failure.
// Tables are opened through the catalogue (the open service must be installed).
int createDataSet(const DataSetSpec& spec);
// Gives an existing set a folder of one more class (made when missing); false
// when the data-set tables cannot take it.
bool addDataSetClass(int set, const std::string& type, const std::string& folder);

// Registers every function of this service with the evaluator by name (the
// catalogue reaches the chosen set's folders through the data layer's frontend,
// session/install.hpp).
void registerDataSetFunctions();

}  // namespace zux::session
