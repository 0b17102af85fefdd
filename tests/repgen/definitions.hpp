#pragma once
// Report definitions built by code as the row form stores them (the header row,
// the rows, the page image), and read back by Debian's python3-dbf; for the
// generator's tests and the end-to-end runs of the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "data/locks.hpp"
#include "data/open.hpp"
#include "data/structures.hpp"
#include "platform/eval/eval.hpp"
#include "platform/os/paths.hpp"
#include "platform/xbase/area.hpp"
#include "repgen/definition.hpp"
#include "repgen/language.hpp"
#include "support/run_command.hpp"

namespace zux::repgen::test {

using eval::Value;

// One row of a definition as the user would have written it.
struct Row {
  int lp = 1;
  std::string symbol;  // "" : RUB + LP in five digits
  std::string formula;
  char kind = 'W';
  int page = 0, line = 0, column = 0;
  std::string picture = "999,999,999,999.99";
  // How the formula is stored: as the row form stores a formula that passes the
  // check (its parsed form, POPR true; one that fails is stored as typed), as
  // typed (POPR false), or as given (already the parsed form, POPR true).
  enum Storing { Checked, Typed, Given } storing = Checked;
  std::string kwota;
};

inline std::string rub(int lp) {
  char sym[16];
  std::snprintf(sym, sizeof sym, "RUB%05d", lp);
  return sym;
}

// A definition: the header row (title, report width) and the rows; the page
// image from the lines (a line beginning with '\f' begins a page).
inline void buildDefinition(const std::string& name, const std::string& title, int width, const std::vector<Row>& rows,
                            const std::vector<std::string>& image, int formulaWidth = 128, bool header = true) {
  std::string folder = definitionFolder();
  ASSERT_TRUE(data::createDataTable(folder + name + ".RIF", data::STRUC_GRAP(formulaWidth)));
  ASSERT_TRUE(OPENGRAP(name));
  xbase::Area* d = definitionArea();
  ASSERT_NE(d, nullptr);
  xbase::workspace().select(d->number());
  SymbolTable symbols;
  for (const Row& r : rows) symbols.add(r.symbol.empty() ? rub(r.lp) : r.symbol, r.lp);
  auto add = [&](const Row& r, const std::string& symbol) {
    std::string formula = r.formula;
    bool parsed = r.storing == Row::Given;
    if (r.kind == 'W' && r.storing == Row::Checked) {
      if (std::optional<Value> p = parseAndCheck(r.formula, symbols, r.lp)) {
        formula = storedForm(*p);
        parsed = true;
      }
    }
    ASSERT_TRUE(data::ADDREC(false));
    d->put("LP", Value(r.lp));
    d->put("MNEMONIK", Value(symbol));
    d->put("WYRAZENIE", Value(formula));
    d->put("TYP", Value(std::string(1, r.kind)));
    d->put("STRONA", Value(r.page));
    d->put("WIERSZ", Value(r.line));
    d->put("KOLUMNA", Value(r.column));
    d->put("ATRYBUTY", Value(r.picture));
    d->put("POPR", Value(parsed));
    d->put("KWOTA", Value(r.kwota));
    d->commit();
    d->unlock();
  };
  if (header) {
    Row h;
    h.lp = 0;
    h.formula = title;
    h.kind = 'N';
    h.page = h.line = 999;
    h.column = width;
    h.picture = "";
    add(h, "RUB00000");
  }
  for (const Row& r : rows) add(r, r.symbol.empty() ? rub(r.lp) : r.symbol);
  closeDefinition();
  ASSERT_TRUE(data::createDataTable(folder + name + ".EDY", data::STRUC_RAP(std::max(width, 80))));
  ASSERT_TRUE(openPageImage(name));
  xbase::Area* img = pageImageArea();
  ASSERT_NE(img, nullptr);
  xbase::workspace().select(img->number());
  int nr = 0;
  for (const std::string& l : image) {
    bool start = !l.empty() && l[0] == '\f';
    ASSERT_TRUE(data::ADDREC(false));
    img->put("NR", Value(++nr));
    img->put("ZPS", Value(start));
    img->put("LINIA", Value(start ? l.substr(1) : l));
    img->commit();
    img->unlock();
  }
  closeDefinition();
}

// Debian's python3-dbf is there to read tables back.
inline bool pythonDbfInstalled() {
  int rc = 0;
  testing::runCommand("/usr/bin/python3 -c 'import dbf' 2>/dev/null", &rc);
  return rc == 0;
}

// The definition's rows as python3-dbf reads them: "LP|KWOTA|POPR|WYRAZENIE"
// per row in record order; the first line is the formula field's width.
// Empty when python3-dbf is not installed.
inline std::string readDefinition(const std::string& scratch, const std::string& file) {
  std::string script = scratch + "/read_rif.py";
  {
    std::FILE* f = std::fopen(script.c_str(), "w");
    std::fputs(
        "import dbf, os, shutil, sys\n"
        "# The reader takes a table by the name .dbf: a copy of the definition under one.\n"
        "copy = os.path.join(os.path.dirname(sys.argv[0]), 'rif.dbf')\n"
        "shutil.copy(sys.argv[1], copy)\n"
        "# Clipper's form: a text field wider than 255 keeps its high byte in the decimals.\n"
        "t = dbf.Table(copy, codepage='cp852', dbf_type='clp')\n"
        "t.open(dbf.READ_ONLY)\n"
        "print(t.field_info('wyrazenie').length)\n"
        "for r in t:\n"
        "    print('%d|%s|%s|%s' % (int(r.lp), r.kwota.rstrip(), 'T' if r.popr else 'F', r.wyrazenie.strip()))\n",
        f);
    std::fclose(f);
  }
  int rc = 0;
  std::string out = testing::runCommand("/usr/bin/python3 '" + script + "' '" + file + "' 2>&1", &rc);
  if (rc != 0) std::fprintf(stderr, "%s\n", out.c_str());
  return rc == 0 ? out : std::string();
}

}  // namespace zux::repgen::test
