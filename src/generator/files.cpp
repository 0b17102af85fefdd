/*
 * Resolves the file names the generator works with and tests, deletes, renames, copies, creates
 * and opens the files behind them. A name is normalised by fileName and turned into a local path
 * by localPath; an empty path means the name cannot be reached, and the disk operations then fail
 * before touching anything. The rest works on package lines: LineFields finds the field positions
 * of an open table once, copyLine moves one record between two such sets, and appendLines runs
 * that over whole files, putting the caller's work area back at the end.
 */
#include "platform/os/files.hpp"
#include <algorithm>

#include "booking/entry/entry_positions.hpp"
#include "booking/packages/package.hpp"
#include "data/areas.hpp"
#include "data/catalogue.hpp"
#include "data/frontend.hpp"
#include "data/open.hpp"
#include "data/structures.hpp"
#include "data/widths.hpp"
#include "generator/internal.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/paths.hpp"

namespace zux::generator::detail {

using eval::Value;
using namespace zux::literals;

// For example " f:\rv\paczka " gives text "F:\RV\PACZKA.DBF", folder "F:\RV\", file "PACZKA.DBF"
// and base "PACZKA".
FileName fileName(const std::string& text, const std::string& extension) {
  FileName f;
  f.text = text::asciiUpper(text::trim(text));
  // The colon also ends a folder part, so "F:PACZKA" keeps "F:" as its folder and beside() stays
  // on that drive.
  std::size_t cut = f.text.find_last_of("\\/:");
  f.folder = cut == std::string::npos ? std::string() : f.text.substr(0, cut + 1);
  f.file = cut == std::string::npos ? f.text : f.text.substr(cut + 1);
  // The dot is sought in the file part alone, so ".\PKROB" is still completed; a bare folder such
  // as "F:\RV\" gets no extension.
  if (!f.file.empty() && f.file.find('.') == std::string::npos) {
    f.file += extension;
    f.text += extension;
  }
  std::size_t dot = f.file.find_last_of('.');
  f.base = dot == std::string::npos ? f.file : f.file.substr(0, dot);
  return f;
}

// Plain joining works because the folder keeps its trailing separator.
FileName beside(const FileName& of, const std::string& file) { return fileName(of.folder + file); }

std::string localPath(const std::string& text) {
  if (text::trim(text).empty()) return {};
  return os::resolve(text).value_or(std::string());
}

bool fileExists(const std::string& text) {
  std::string p = localPath(text);
  return !p.empty() && os::exists(p);
}

// A name that resolves to nothing is a failure, while a file already gone is a success, so
// deleting twice does no harm.
bool removeFile(const std::string& text) {
  std::string p = localPath(text);
  if (p.empty()) return false;
  return !os::exists(p) || xbase::removeFile(p);
}

bool renameOver(const std::string& from, const std::string& to) {
  std::string f = localPath(from), t = localPath(to);
  if (f.empty() || t.empty() || !os::exists(f)) return false;
  if (os::exists(t) && xbase::fileInUse(t)) return false;
  return xbase::renameFile(f, t);
}

bool copyOver(const std::string& from, const std::string& to) {
  std::string f = localPath(from), t = localPath(to);
  if (f.empty() || t.empty() || !os::exists(f) || xbase::fileInUse(f)) return false;
  if (os::exists(t) && xbase::fileInUse(t)) return false;
  // copyFileAtomically reports success as 0, hence the comparison.
  return os::copyFileAtomically(f, t) == 0;
}

// Every check comes before createDataTable, so a missing structure or a file in use leaves the
// existing file as it was.
bool createLinesFile(const std::string& text) {
  xbase::Structure s = data::STRUC_PACZ(true);
  if (s.empty()) return false;
  std::string p = localPath(text);
  if (p.empty() || (os::exists(p) && xbase::fileInUse(p))) return false;
  return data::createDataTable(text, s);
}

bool dropPackageExtras(const std::string& lines, bool quiet, bool settings) {
  const FileName f = fileName(lines);
  const std::string base = f.base;
  // The length test comes first because the unsigned subtraction would wrap for a short base.
  // "01PACZKA" passes; "PACZKA1" does not and returns true, having nothing to drop.
  if (base.size() < 6 || base.substr(base.size() - 6) != "PACZKA") return true;
  // An old index over new lines would not be known for stale: all four go.
  std::vector<std::string> names = {base + ".NTX", base + "1.NTX", base + "2.NTX", base + "3.NTX",
                                    std::string(booking::kHeaders), std::string(booking::kHeaderIndex)};
  if (settings) names.push_back(base + ".MEM");
  bool gone = true;
  for (const std::string& name : names) {
    FileName g = beside(f, name);
    if (!fileExists(g.text)) continue;
    if (!quiet) data::uiCmt("Kasowanie zbioru "_cp + g.text);
    // removeFile stands left of the && so that one failed deletion does not stop the remaining
    // files from being tried.
    gone = removeFile(g.text) && gone;
  }
  return gone;
}

// The area belongs to the workspace; callers give it back through closeAlias and must not use the
// pointer afterwards.
xbase::Area* openTable(const std::string& text, const std::string& alias, int area, const std::string& mode) {
  FileName f = fileName(text);
  data::AdHoc a;
  a.alias = alias;
  a.folder = f.folder;
  a.dbf = f.file;
  std::optional<data::CatalogueEntry> e = data::TAVOFILE(area, &a);
  if (!e || !data::DBFOPEN(&*e, mode)) return nullptr;
  return xbase::workspace().find(alias);
}

// An alias that is not open is passed over, which lets appendLines close both of its aliases even
// after a failed open.
void closeAlias(const std::string& alias) {
  if (xbase::Area* a = xbase::workspace().find(alias)) xbase::workspace().close(a->number());
}

// ---------------------------------------------------------------------------

LineFields::LineFields(xbase::Area& a)
    : area(a),
      nrdow(a.fieldPos("NRDOW")),
      konto(a.fieldPos("KONTO")),
      str(a.fieldPos("STR")),
      wartosc(a.fieldPos("WARTOSC")),
      faktura(a.fieldPos("FAKTURA")),
      tresc(a.fieldPos("TRESC")),
      dataK(a.fieldPos("DATA_K")),
      nrUzytk(a.fieldPos("NR_UZYTK")),
      dataDow(a.fieldPos("DATA_DOW")),
      dziennik(a.fieldPos("DZIENNIK")),
      dataOp(a.fieldPos("DATA_OP")),
      konto4(a.fieldPos("KONTO4")),
      nrPoz(a.fieldPos("NR_POZ")),
      kolPoz(a.fieldPos("KOL_POZ")),
      rodzPoz(a.fieldPos("RODZ_POZ")),
      kolPozp(a.fieldPos("KOL_POZP")),
      dostawa(a.fieldPos("DOSTAWA")),
      datZmiana(a.fieldPos("DAT_ZMIANA")),
      nazwa(a.fieldPos("NAZWA")) {
  // Field positions count from 1 and the structure from 0. Without WARTOSC the default width and
  // decimals stay.
  if (wartosc > 0) {
    const xbase::FieldDef f = a.structure()[std::size_t(wartosc - 1)];
    amountWidth = f.width;
    amountDecimals = f.decimals;
  }
}

std::string LineFields::raw(int pos) const { return pos > 0 ? std::string(area.raw(pos)) : std::string(); }

// Member pointers pair the fields by name, so the two files may hold them in different positions.
// A field added to LineFields is copied only once it is listed here too.
void copyLine(const LineFields& from, LineFields& to) {
  const int LineFields::*fields[] = {
      &LineFields::nrdow,  &LineFields::konto,    &LineFields::str,     &LineFields::wartosc, &LineFields::faktura,
      &LineFields::tresc,  &LineFields::dataK,    &LineFields::nrUzytk, &LineFields::dataDow, &LineFields::dziennik,
      &LineFields::dataOp, &LineFields::konto4,   &LineFields::nrPoz,   &LineFields::kolPoz,  &LineFields::rodzPoz,
      &LineFields::kolPozp, &LineFields::dostawa, &LineFields::datZmiana, &LineFields::nazwa};
  for (const auto f : fields)
    if (from.*f > 0 && to.*f > 0) to.area.copyField(to.*f, from.area, from.*f);
}

bool appendLines(const std::string& from, const std::string& to, bool batch) {
  data::SavedArea caller = data::SAREA();
  bool ok = false;
  {
    // The output is opened only when the input was, so a single null test on `out` covers both.
    xbase::Area* in = openTable(from, "PKDOLA", kStepInArea, batch ? "XE" : "X");
    xbase::Area* out = in ? openTable(to, "PKDOLB", kStepOutArea, batch ? "XE" : "X") : nullptr;
    ok = out != nullptr;
    if (ok) {
      LineFields f(*in), g(*out);
      // The run and the scan live in this inner block so that they end before the areas they refer
      // to are closed below.
      xbase::Area::AppendRun run(*out);
      xbase::Area::Scan scan(*in);
      for (in->goTop(); ok && !in->eof(); in->skip()) {
        if (in->deleted()) continue;
        // A failed append ends the loop, but the lines added before it are still committed and
        // stay in the output. An empty input counts as success.
        ok = out->append();
        if (ok) copyLine(f, g);
      }
      out->commit();
    }
  }
  closeAlias("PKDOLA");
  closeAlias("PKDOLB");
  data::RAREA(caller);
  return ok;
}

bool amountFits(const LineFields& f, xbase::Money amount) {
  // Other shapes are tested through their text, where "*" marks an overflow. The upper limit of 19
  // keeps the power below at 10^18, within int64_t; width 20 would overflow it.
  if (f.amountDecimals != 2 || f.amountWidth < 4 || f.amountWidth > 19)
    return eval::strNumber(amount.number(), f.amountWidth, f.amountDecimals).find('*') == std::string::npos;
  // The digits the field holds besides its point, one fewer for a minus sign.
  int64_t most = 1;
  // Width 6 gives 100000 grosze: 999.99 (99999) fits and 1000.00 does not. For a minus the limit
  // is 10000, so -99.99 fits and -100.00 does not.
  for (int i = 0; i < f.amountWidth - 1; ++i) most *= 10;
  const int64_t g = amount.grosze();
  return g >= 0 ? g < most : g > -(most / 10);
}

std::string automatAccount() { return booking::account490(); }

}  // namespace zux::generator::detail
