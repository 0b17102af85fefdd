#pragma once
// The menus of posting and the period closes: the periodic-operations menu, the
// run of an operation (posting, trial posting, deletion) over one or several
// packages with its report, and the package named by its path.
#include <functional>
#include <string>
#include <vector>

namespace zux::booking {

// An operation on the current package (the package folder): a posting result
// code, or for the deletion 14 (done or cancelled) and 15 (refused).
using PackageOperation = std::function<int()>;

// One row of a multi-package run's report.
struct RunRow {
  std::string name;    // the catalogue entry's name
  std::string folder;  // the package folder
  std::string text;    // the code's text
  int code = 0;
};

// FKPRZE: mode 0 the periodic-operations menu, mode 1 the posting of several
// packages; the module's long title and NS_R are set for the while.
int FKPRZE(int mode, bool info, int pos, int row, int col);

// JAKAPACZKA: the operation over one package (`single`: the given folder, else
// one chosen in the package choice) or over the catalogue entries marked in the
// multiple choice, with the report.
void JAKAPACZKA(const PackageOperation& operation, bool single, const std::string& folder = "");

// GENONEPK: the operation on the package of one folder, its row added to
// `rows` (99 for a folder without a package); false when the code (1 to 4)
// forbids further packages.
bool GENONEPK(const std::string& folder, const std::string& file, const std::string& name, std::vector<RunRow>& rows,
              const PackageOperation& operation);

// RAPKS: the report of a multi-package run: the fault lists of the rows joined in
// `listName`.DBF of `folder` (the folders' own lists deleted), the rows browsed,
// Enter printing the joint list; the joint list is deleted afterwards.
void RAPKS(const std::string& folder, const std::string& listName, const std::vector<RunRow>& rows);

// KSPACZDIR: the operation on the package whose PACZKA.DBF (or its folder) the
// user names by path.
void KSPACZDIR(const PackageOperation& operation);
// The accepted path of the dialog's text: an existing file named PACZKA.DBF, or
// an existing folder with "PACZKA.DBF" appended; empty otherwise.
std::string packagePathOf(const std::string& typed);

// The package folder remembered by the run (offered first at the next choice).
std::string rememberedPackageFolder();
void rememberPackageFolder(const std::string& folder);

}  // namespace zux::booking
