#pragma once
// The header step of the audit file (`JPKNAGL`): the firm's data from the
// data set's firm record (SETGROUP), shown in a form for this file only and
// checked against what the schema accepts, then the file's folder and name.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/eval/value.hpp"
#include "platform/os/files.hpp"

namespace zux::statutory {

// The firm's data of one file, in code page 852.
struct FirmData {
  std::string nip;
  std::array<std::string, 3> nazwa;
  std::string regon;
  std::string kodKraju = "PL";
  std::string wojewodztwo, powiat, gmina, ulica, nrDomu, nrLokalu, miejscowosc, kodPocztowy, poczta, mail;
  std::string kodUrzedu;
  std::string krs;       // the court register's number
  bool korekta = false;  // "korekta" chosen instead of "złożenie"
  std::string katalog;   // folder of audit files
};

// What the header of the file says.
struct JpkHeader {
  FirmData firm;
  eval::Date from, to;
  std::string created;  // "yyyy-mm-ddThh:mm:ss"
};

// The firm record of the current data set (empty values when there is none).
FirmData readFirm();
// The firm's name: its name lines that are not empty, joined by blanks.
std::string firmName(const FirmData& f);

// The digits of a NIP or REGON with its hyphens removed (other characters kept).
std::string withoutHyphens(const std::string& s);
// The message that refuses a value of the form, or "" when the schema takes it.
std::string nipProblem(const std::string& nip);
std::string regonProblem(const std::string& regon);
std::string taxOfficeProblem(const std::string& code);
std::string lengthProblem(const std::string& value, int most);

// The default name of a file made at that moment: the month as a letter A to
// L, the day in two digits, hours and minutes in four, the first digit of the
// seconds, ".XML".
std::string defaultFileName(int month, int day, int hour, int minute, int second);

// The moment as the header writes it, "yyyy-mm-ddThh:mm:ss" (local time).
std::string currentTimestamp();

// Says that the file was not written (the write that failed and its errno);
// `what` names the file ("Plik JPK").
void reportWriteFailure(const std::string& shownPath, int error, const std::string& what = "Plik JPK");

// The file chosen in the save form, its temporary already created.
struct SavedFile {
  std::string folder, name;  // as typed (the folder with its closing backslash)
  std::unique_ptr<os::StagedFile> file;
};
struct JpkTarget : SavedFile {
  FirmData firm;
};

// The save form "Pliki XML (*.XML)": the folder and the file's name, starting
// from those of `t` (a name without an extension gets ".XML"); a file that
// exists is replaced only when the user agrees. The file's temporary is made
// beside it. False on Esc.
bool saveFileForm(SavedFile& t);

// JPKNAGL (kind, date from, date to, folder by reference): the form " Dane
// firmy do pliku JPK_KR (1)" over the firm record, then the save form; Esc in
// either cancels (nothing). `folder` receives the folder chosen.
std::optional<JpkTarget> JPKNAGL(const std::string& kind, eval::Date from, eval::Date to, std::string& folder);

}  // namespace zux::statutory
