/*
 * Finds, opens, reads, creates and backs up the files of a report definition. The routines that
 * open a table go through openNamed, which prepares a catalogue entry for the name. After that the
 * tables are found by alias, GENRAP or RAP, so a pointer to an area holds only until the table is
 * closed or reopened. OPENGRAP also keeps the variable LENWYR equal to the width of the formula
 * field. Paths start in definitionFolder, and an empty string stands for a path that cannot be
 * formed.
 */
#include "repgen/definition.hpp"
#include "repgen/internal.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "data/catalogue.hpp"
#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/structures.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/files.hpp"
#include "platform/os/paths.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"

namespace zux::repgen {

using eval::Value;

// The separator is added here so that callers can append a file name directly; an empty folder
// stays empty, which they test for.
std::string definitionFolder() {
  std::string f = text::trim(data::classFolder("01_RA1").value_or(""));
  if (!f.empty() && f.back() != '\\' && f.back() != '/') f += '\\';
  return f;
}

// The name is trimmed and put in upper case, the extension is taken as given: " bilans " with
// ".RIF" becomes BILANS.RIF in the folder, then a host path.
std::string definitionFile(const std::string& name, const std::string& extension) {
  std::string folder = definitionFolder();
  if (folder.empty()) return {};
  return os::resolve(folder + eval::upper(text::trim(name)) + extension).value_or("");
}

bool definitionExists(const std::string& name) {
  std::string f = definitionFile(name, ".RIF");
  return !f.empty() && os::exists(f);
}

// Until a width has been set, or when the variable holds no number, one step of 128 is assumed.
int LENWYR() {
  std::optional<Value> v = eval::varValue("LENWYR");
  return v && v->isNumber() ? static_cast<int>(v->number()) : kFormulaWidthStep;
}
void setLENWYR(int width) { eval::varSet("LENWYR", Value(width)); }

namespace {

// The key expression an index file holds (header bytes 22 to 277).
std::string indexKey(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // 22 bytes before the key and 256 of the key make 278. The key may fill its field without a
  // terminating zero, hence strnlen; a shorter file gives "".
  char header[278] = {};
  if (!in.read(header, sizeof header)) return {};
  return std::string(header + 22, strnlen(header + 22, 256));
}

data::FieldTemplate fullStructure(int width) {
  data::FieldTemplate t;
  for (const xbase::FieldDef& f : data::STRUC_GRAP(width)) {
    data::TemplateField tf;
    tf.name = f.name;
    tf.type = f.type;
    tf.width = f.width;
    tf.decimals = f.decimals;
    t.push_back(tf);
  }
  return t;
}

int formulaWidth(xbase::Area& a) {
  for (const xbase::FieldDef& f : a.structure())
    if (f.name == "WYRAZENIE") return f.width;
  return 0;
}

// NAZWADBF is declared before the catalogue entry is prepared, in a scope that ends with this
// call. When `fields` is given it replaces the field list of the entry.
bool openNamed(int number, const std::string& name, data::FieldTemplate* fields, std::string_view mode) {
  eval::PrivateScope scope;
  scope.declare("NAZWADBF", Value(eval::upper(text::trim(name))));
  std::optional<data::CatalogueEntry> e = data::TAVOPREPARE(data::TAVOFILE(number));
  if (!e) return false;
  if (fields) e->fields = *fields;
  return data::DBFOPEN(&*e, mode);
}

}  // namespace

// A call without a width may call itself once with one; that second call takes the other branch,
// so it cannot recurse again.
bool OPENGRAP(const std::string& name, std::optional<int> width) {
  if (!definitionExists(name)) return false;
  std::string rx3 = definitionFile(name, ".RX3");
  // The key is compared without regard to case or outer blanks. This step only shows the message;
  // it does not touch the index.
  if (!rx3.empty() && os::exists(rx3) &&
      text::asciiUpper(text::trim(indexKey(rx3))) == text::asciiUpper(kOlderPositionKey))
    data::uiCmt("Prosze czekac. Indeksowanie zbioru " + eval::upper(text::trim(name)) + ".RIF .");
  if (width) {
    data::FieldTemplate fields = fullStructure(*width);
    // Checked again whatever this run checked before: the field list is the full one.
    if (!openNamed(kDefinitionTable, name, &fields, "PT")) return false;
  } else {
    if (!openNamed(kDefinitionTable, name, nullptr, {})) return false;
    xbase::Area* a = definitionArea();
    if (!a) return false;
    // A table of an older form gets the fields it lacks.
    if (a->fieldCount() < 11) {
      // The wider of the two is taken so that no formula is cut: a field of 256 with LENWYR 128
      // stays 256, one of 100 becomes 128. The area is closed before the same table is opened
      // again.
      int w = std::max(formulaWidth(*a), LENWYR());
      xbase::workspace().close(a->number());
      return OPENGRAP(name, w);
    }
  }
  xbase::Area* a = definitionArea();
  if (!a) return false;
  setLENWYR(formulaWidth(*a));
  return true;
}

xbase::Area* definitionArea() { return xbase::workspace().find("GENRAP"); }
xbase::Area* pageImageArea() { return xbase::workspace().find("RAP"); }

bool openPageImage(const std::string& name) {
  std::string f = definitionFile(name, ".EDY");
  if (f.empty() || !os::exists(f)) return false;
  return openNamed(kPageImageTable, name, nullptr, {});
}

void closeDefinition() {
  xbase::Workspace& ws = xbase::workspace();
  for (const char* alias : {"GENRAP", "RAP"})
    if (xbase::Area* a = ws.find(alias)) ws.close(a->number());
}

// The order is changed only when the table has that many indexes; otherwise reading goes on in the
// present order. The area must stay open as long as this object lives, since the destructor uses
// it.
KeptPlace::KeptPlace(xbase::Area& a, int order) : a_(a), order_(a.order()), recno_(a.recno()) {
  if (a.orderCount() >= order) a.setOrder(order);
}

KeptPlace::~KeptPlace() {
  a_.setOrder(order_);
  a_.goTo(recno_);
}

// Looks at the first row only, so it relies on order 1 being the LP order; definitionHeader
// searches the whole table instead.
Header readHeader(xbase::Area& d) {
  Header h;
  KeptPlace kept(d, 1);
  d.goTop();
  if (d.eof()) return h;
  std::string kind = text::trim(d.get("TYP").text());
  if (d.get("LP").number() != 0 || kind.empty() || kind[0] != 'N') return h;
  h.present = true;
  h.title = text::trim(d.get("WYRAZENIE").text());
  h.page = static_cast<int>(d.get("STRONA").number());
  h.line = static_cast<int>(d.get("WIERSZ").number());
  h.width = static_cast<int>(d.get("KOLUMNA").number());
  return h;
}

// Counts what follows the first point, without outer blanks: "999.99 " gives 2, "999" gives 0.
int pictureDecimals(const std::string& picture) {
  std::size_t point = picture.find('.');
  if (point == std::string::npos) return 0;
  std::string after = text::trim(picture.substr(point + 1));
  return static_cast<int>(after.size());
}

// One failed copy does not stop the others, it only makes the result false. A file that does not
// exist is not backed up, and a mode other than the three changes nothing.
bool UST_ZBIOR(const std::string& name, const std::string& mode) {
  static const std::pair<const char*, const char*> kCopies[] = {
      {".RIF", ".{RI"}, {".RX1", ".{X1"}, {".RX2", ".{X2"}, {".RX3", ".{X3"}};
  std::string folder = definitionFolder();
  if (folder.empty()) return false;
  auto path = [&](const char* ext) { return definitionFile(name, ext); };
  bool ok = true;
  for (const auto& [file, backup] : kCopies) {
    std::string f = path(file), b = path(backup);
    if (f.empty() || b.empty()) return false;
    if (mode == "0") {
      if (os::exists(f)) ok &= os::copyFileAtomically(f, b) == 0;
    } else if (mode == "1") {
      std::error_code ec;
      std::filesystem::remove(b, ec);
    } else if (mode == "2") {
      std::error_code ec;
      // A definition table without a backup is left as it is; only its indexes are removed in that
      // case.
      if (os::exists(b)) {
        ok &= os::copyFileAtomically(b, f) == 0;
        std::filesystem::remove(b, ec);
      } else if (std::string(file) != ".RIF") {
        // An index without its backup is built again at the next opening.
        std::filesystem::remove(f, ec);
      }
    }
  }
  return ok;
}

std::vector<std::string> definitionNames() {
  std::string folder = definitionFolder();
  std::vector<std::string> out;
  if (folder.empty()) return out;
  std::optional<std::string> host = os::resolve(folder);
  if (!host || !os::isDirectory(*host)) return out;
  for (const std::string& f : os::listNoCase(*host, "*.RIF")) out.push_back(eval::upper(f.substr(0, f.size() - 4)));
  std::sort(out.begin(), out.end());
  return out;
}

bool openDefinitionQuietly(const std::string& name) {
  return openNamed(kDefinitionTable, name, nullptr, "ESN") && definitionArea();
}

Header definitionHeader(const std::string& name) {
  xbase::Workspace& ws = xbase::workspace();
  const int keep = ws.current();
  // Runs on every return, also after a failed opening: whatever stands under GENRAP is closed and
  // the caller's work area selected again.
  os::ScopeGuard back([&] {
    if (xbase::Area* a = definitionArea()) ws.close(a->number());
    ws.select(keep);
  });
  Header h;
  if (!openDefinitionQuietly(name)) return h;
  xbase::Area* a = definitionArea();
  if (a->fieldPos("WYRAZENIE") == 0 || a->fieldPos("TYP") == 0) return h;
  // Without an index the rows come in the order of their records, so the header may stand anywhere
  // and the search goes on until it is found.
  for (a->goTop(); !a->eof(); a->skip(1)) {
    std::string kind = text::trim(a->get("TYP").text());
    if (a->get("LP").number() == 0 && !kind.empty() && kind[0] == 'N') {
      h.present = true;
      h.title = text::trim(a->get("WYRAZENIE").text());
      h.page = static_cast<int>(a->get("STRONA").number());
      h.line = static_cast<int>(a->get("WIERSZ").number());
      h.width = static_cast<int>(a->get("KOLUMNA").number());
      break;
    }
  }
  return h;
}

std::string definitionTitle(const std::string& name) { return definitionHeader(name).title; }

// `width` is the report width kept in the header's KOLUMNA; the formula field gets its width from
// LENWYR. An existing definition is never overwritten.
bool createDefinition(const std::string& name, int width) {
  std::string folder = definitionFolder();
  if (folder.empty() || definitionExists(name)) return false;
  if (!data::createDataTable(folder + eval::upper(text::trim(name)) + ".RIF", data::STRUC_GRAP(LENWYR()))) return false;
  if (!OPENGRAP(name)) return false;
  xbase::Area* d = definitionArea();
  // The new record goes into the selected area, so the definition is selected first.
  xbase::workspace().select(d->number());
  if (!data::ADDREC(false)) return false;
  writeHeaderRow(*d, "", width);
  d->commit();
  d->unlock();
  return true;
}

void writeHeaderRow(xbase::Area& d, const std::string& title, int width) {
  d.put("LP", Value(0));
  d.put("MNEMONIK", Value("RUB00000"));
  d.put("WYRAZENIE", Value(title));
  d.put("TYP", Value("N"));
  d.put("STRONA", Value(999));
  d.put("WIERSZ", Value(999));
  d.put("KOLUMNA", Value(width));
}

}  // namespace zux::repgen
