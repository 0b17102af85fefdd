/*
 * Turns a run of transfer orders into an INI file with one section per form. QOREKSPORT leads: a
 * name is proposed and edited, the target is checked and an old file removed on consent, then the
 * orders are written. The steps keep that order because the writer itself asks nothing about an
 * existing file. The chosen form format is state shared between exports; it sits behind a mutex
 * and is asked for when none has been chosen. A collective run becomes a single summary form, and
 * its attachment list goes to the output dispatcher afterwards.
 */
#include "payments/qor.hpp"

#include <filesystem>
#include <mutex>

#include "fintools/packages.hpp"
#include "payments/exportfile.hpp"
#include "payments/print.hpp"
#include "payments/slips.hpp"
#include "payments/standards.hpp"
#include "payments/words.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"
#include "session/datasets.hpp"
#include "session/iniFile.hpp"
#include "ui/alert.hpp"
#include "ui/form.hpp"

namespace zux::payments {

using namespace zux::literals;
using eval::Args;
using eval::Value;
namespace fs = std::filesystem;

namespace {

// The order matches the choices listed in READFORMPRZ, where answer n picks entry n - 1, so both
// must be changed together.
const char* const kFormats[] = {"BPW_1", "BPW2_1", "BPW4_1"};
const char* const kDefaultFormat = "BPW4_1";

std::mutex gFormatMutex;
// Empty means that nothing has been chosen yet. SETFPRZ4 hides this by answering with the default,
// but BISWRITETO needs the difference to know whether to ask.
std::optional<std::string> gFormat;

// A numeric parameter is cut to a whole number, so 12 gives "12" and not "12.000000" in a folder
// or section name. A value that is neither number nor text gives an empty string.
std::string textPar(int n) {
  Value v = session::SETDRVRPAR(n);
  if (v.isNumber()) return std::to_string(static_cast<long long>(v.number()));
  return v.isText() ? text::trim(v.text()) : std::string();
}

std::string withSlash(std::string folder) { return folderWithSlash(std::move(folder)); }

// The date format of the file while it is written, the program's own back on
// every way out.
class DateFormatScope {
 public:
  // The setting is changed because writeForm makes its date text with eval::dtoc, which takes no
  // format of its own.
  DateFormatScope() : saved_(eval::settings().dateFormat) { eval::settings().dateFormat = "dd-mm-yyyy"; }
  ~DateFormatScope() { eval::settings().dateFormat = saved_; }
  DateFormatScope(const DateFormatScope&) = delete;
  DateFormatScope& operator=(const DateFormatScope&) = delete;

 private:
  std::string saved_;
};

std::string amountText(Money m) { return text::trim(TRANSFDEC(m, "9999999999999999.99", false)); }

// n counts from 1, so the third order lands in section form_3. The name in qor_ident is trimmed,
// while P1 keeps it as the order holds it.
void writeForm(session::TIniFile& ini, int n, const Transfer& t, const std::string& format) {
  const std::string section = "form_" + std::to_string(n);
  ini.WriteString(section, "qor_ident", text::trim(t.payeeName));
  ini.WriteString(section, "symbol", format);
  ini.WriteString(section, "edit", "1");
  ini.WriteString(section, "calc", "1");
  ini.WriteString(section, "CodePage", "CP852");
  ini.WriteString(section, "P1", t.payeeName);
  ini.WriteString(section, "P4", t.payeeAccount);
  ini.WriteString(section, "P7", amountText(t.amount));
  ini.WriteString(section, "P8", t.payerAccount);
  ini.WriteString(section, "P9", t.payerName);
  ini.WriteString(section, "P11", t.title);
  ini.WriteString(section, "P23", eval::dtoc(t.date));
  ini.WriteString(section, "P99", t.payeeAddress);
}

// A name the file systems take: no "..", no wildcard or quote.
bool validName(const std::string& name) {
  // The last test refuses a blank name and one that ends in a folder separator, since neither
  // leaves a file name.
  return name.find("..") == std::string::npos && name.find_first_of("*?\"<>|") == std::string::npos &&
         !fs::path(text::trim(name)).filename().empty();
}

}  // namespace

// An unknown format is ignored without a message and the current one stays. The lock is not
// recursive, so code that already holds gFormatMutex must not call this.
std::string SETFPRZ4(const std::optional<std::string>& format) {
  std::lock_guard lock(gFormatMutex);
  const std::string before = gFormat.value_or(kDefaultFormat);
  if (format)
    for (const char* f : kFormats)
      if (*format == f) gFormat = *format;
  return before;
}

bool formFormatChosen() {
  std::lock_guard lock(gFormatMutex);
  return gFormat.has_value();
}

void resetFormFormat() {
  std::lock_guard lock(gFormatMutex);
  gFormat.reset();
}

bool READFORMPRZ() {
  const std::vector<std::string> items = {"1 odcinek na stronie", "2 odcinki na stronie", "4 odcinki na stronie"};
  int start = 3;
  const std::string now = SETFPRZ4();
  // The format in force is preselected; the choices count from 1, so "BPW2_1" starts on 2.
  for (int i = 0; i < 3; ++i)
    if (now == kFormats[i]) start = i + 1;
  const int chosen = ui::alertChoice("Format przelewów"_cp, items, start, "Format wydruku przelewów: "_cp);
  if (chosen < 1) {
    ui::alert("Zrezygnowano z ustawienia formatu przelewów."_cp);
    return false;
  }
  SETFPRZ4(std::string(kFormats[chosen - 1]));
  return true;
}

// Any failure on the way (folder not resolved, file absent or not opened) gives an empty string,
// which READFILENAME takes as the sign to use the bank's folder. With parameter 1 equal to 12 the
// section read is "PARAMS_12_Generator formularzy".
std::string GETDTAPATH() {
  const std::string folder = textPar(23);
  std::optional<std::string> dir = os::resolve(withSlash(folder).empty() ? std::string(".\\") : withSlash(folder));
  if (!dir) return {};
  std::string d = dir->empty() ? std::string("./") : *dir;
  if (d.back() != '/') d += '/';
  const std::string file = os::findNoCase(d + "QRPARAM.INI");
  // Only read: a missing file is not made.
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return {};
  std::shared_ptr<session::TIniFile> ini = session::TIniFile::New(file);
  if (!ini) return {};
  return text::trim(ini->ReadString("PARAMS_" + textPar(1) + "_Generator formularzy", "DirTavo"));
}

bool READFILENAME(std::string& name, const std::string& bankKey) {
  std::string folder = GETDTAPATH();
  if (folder.empty()) folder = ABANKPATHSCAN(bankKey).value_or("");
  const data::Moment m = data::clockMoment();
  auto two = [](int n) { return text::padLeft(std::to_string(n), 2, '0'); };
  // The proposed name is built from day, minute and second: on the 7th, at 5 minutes and 42
  // seconds past the hour, it is BP070542.DTA. The padding leaves room for typing and is trimmed
  // off before the name is returned.
  auto shown = std::make_shared<std::string>(
      text::padRight(withSlash(folder) + "BP" + two(m.day) + two(m.minute) + two(m.second) + ".DTA", 64));
  // The field reads and writes through this block: called with a text it stores it, and in either
  // case it returns the current one. The shared pointer keeps the text alive as long as the block.
  auto g = ui::GETNEW(0, 0, eval::makeBlock([shown](Args& a) {
                        if (a.size() > 0 && a[0].isText()) *shown = a[0].text();
                        return Value(*shown);
                      }),
                      "ZBIOR", "@!S48");
  ui::GETCARGOPREPARE(g, {}, "Nazwa zbioru: ");
  ui::AlertRequest q;
  q.text = "Plik eksportu";
  q.options = Value::array({Value(std::static_pointer_cast<eval::Object>(g))});
  q.align = 2;
  if (ui::alertBox(q) == 0) {
    ui::alert("Rezygnacja z eksportu");
    return false;
  }
  name = text::trim(*shown);
  return true;
}

// When the user agrees to "Kasowanie" the old file is deleted here, before anything new is
// written.
bool CHECKFILE(const std::string& name) {
  if (text::trim(name).empty()) {
    ui::alert("Nazwa tabeli musi być wypełniona."_cp);
    return false;
  }
  std::optional<std::string> path = validName(name) ? os::resolve(text::trim(name)) : std::nullopt;
  if (!path) {
    ui::alert("Błędna nazwa tabeli:;"_cp + name);
    return false;
  }
  std::error_code ec;
  if (fs::exists(*path, ec)) {
    if (ui::alert("Zbiór:;"_cp + name + ";istnieje.", {"Kasowanie", "Rezygnacja"}) != 1) return false;
    fs::remove(*path, ec);
  }
  Value code;
  // The second existence test catches a file that could not be deleted; the other one catches a
  // folder that is not there.
  if (fs::exists(*path, ec) || data::XPATHEXIST(os::dataDriveText(os::folderOf(*path))) != 0) {
    ui::alert("Tabela:;"_cp + name + ";" + "nie istnieje i nie można jej utworzyć."_cp);
    return false;
  }
  return true;
}

// count stays 0 on every failing return and is set once the file has been written.
bool BISWRITETO(const std::string& name, std::span<const Transfer> records, int& count, bool collective,
                const eval::Value& layout) {
  count = 0;
  if (records.empty()) return false;
  // Asked before the file is opened, so giving up here creates nothing.
  if (!formFormatChosen() && !READFORMPRZ()) return false;
  const std::string format = SETFPRZ4();
  std::optional<std::string> path = os::resolve(text::trim(name));
  if (!path) return false;
  std::vector<Transfer> forms;
  if (collective)
    forms.push_back(collectiveSummary(records, layoutTitle(layout)));
  else
    forms.assign(records.begin(), records.end());
  bool written = false;
  {
    // The scope closes before the messages and the attachment list, so these already see the
    // program's own date format.
    DateFormatScope dates;
    std::shared_ptr<session::TIniFile> ini = session::TIniFile::New(*path);
    if (ini) {
      // Whatever was read from an existing file is dropped, so no section of an earlier export
      // survives beside the new ones.
      ini->Contents.clear();
      ini->WriteString("formularze", "count", std::to_string(forms.size()));
      for (std::size_t i = 0; i < forms.size(); ++i) writeForm(*ini, static_cast<int>(i) + 1, forms[i], format);
      written = ini->UpdateFile();
    }
  }
  if (!written) {
    // The empty file the reader made is not left as an export.
    std::error_code ec;
    fs::remove(*path, ec);
    ui::alert("Tabela:;"_cp + name + ";" + "nie istnieje i nie można jej utworzyć."_cp);
    return false;
  }
  // Forms are counted, not orders: a collective run of five orders reports 1.
  count = static_cast<int>(forms.size());
  if (collective) printAttachmentList(records, layout, "9999999999.99");
  return true;
}

// The first order's bank key stands for the whole run when the folder is proposed, so the caller
// must pass orders of one bank.
bool QOREKSPORT(std::span<const Transfer> records, int& count, bool collective, const eval::Value& layout) {
  count = 0;
  if (records.empty()) return false;
  std::string name;
  if (!READFILENAME(name, bankKey(records.front()))) return false;
  if (!CHECKFILE(name)) return false;
  return BISWRITETO(name, records, count, collective, layout);
}

namespace {

constexpr eval::FnRow kQorFunctions[] = {
    {"SETFPRZ4",
     [](Args& a) {
       // An argument that is not a text changes nothing and just reads the format in force.
       return Value(SETFPRZ4(a.size() > 0 && a[0].isText() ? std::optional<std::string>(a[0].text()) : std::nullopt));
     }},
    {"READFORMPRZ", [](Args&) { return Value(READFORMPRZ()); }},
    {"GETDTAPATH", [](Args&) { return Value(GETDTAPATH()); }},
};

}  // namespace

void registerQorFunctions() { eval::registerFunctions(kQorFunctions); }

}  // namespace zux::payments
