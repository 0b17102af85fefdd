/*
 * Takes the formulas of a report definition from their table through parsing to stored results.
 * LOADDM reads the rows and parses or decodes and then compiles their formulas, GR_NALICZ
 * evaluates the loaded rows against one chart snapshot and writes each result to its record, and
 * KONTR checks a single formula as it is entered. Loading and computing both publish the rows in
 * the variable DMMAIN. Widening the formula field closes and reopens the definition area, so an
 * area pointer obtained earlier must be fetched again afterwards.
 */
#include "repgen/computation.hpp"

#include <cstdlib>
#include <map>

#include "data/frontend.hpp"
#include "data/locks.hpp"
#include "data/periods.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "repgen/chart.hpp"
#include "repgen/definition.hpp"
#include "repgen/internal.hpp"
#include "repgen/language.hpp"

namespace zux::repgen {

using namespace zux::literals;
using eval::Value;

namespace {

// Writes one record of the definition: under its own record lock unless the
// caller holds the file lock.
bool writeRecord(xbase::Area& d, uint32_t recno, const std::function<void(xbase::Area&)>& put) {
  // LOCKREC is given no area, so the definition must be selected and on the right record before
  // the call.
  xbase::workspace().select(d.number());
  d.goTo(recno);
  const bool own = !d.fileLocked();
  if (own && !data::LOCKREC(false)) return false;
  put(d);
  d.commit();
  if (own) d.unlock(recno);
  return true;
}

// The width the formula field must grow to for a stored form ("" when even
// the widest field is too narrow: 0).
int grownWidth(std::size_t stored) {
  // Starts from the present width, so a form that already fits gets that width back unchanged.
  int w = LENWYR();
  while (static_cast<int>(stored) >= w && w < kFormulaWidthMax) w += kFormulaWidthStep;
  return static_cast<int>(stored) < w ? w : 0;
}

// Gives an empty string when TYT_RIF is unset or holds no text; KONTR needs the name to reopen the
// definition.
std::string definitionName() {
  std::optional<Value> v = eval::varValue("TYT_RIF");
  return v && v->isText() ? text::trim(v->text()) : std::string();
}

}  // namespace

// Only the last two characters count: a text ending in "03" gives 3. A blank text gives 0.
int bookingPeriod() {
  std::string m = text::trim(data::memmm());
  if (m.size() > 2) m = m.substr(m.size() - 2);
  return std::atoi(m.c_str());
}

Value loadedValue(const Loaded& rows) {
  std::vector<Value> out;
  out.reserve(rows.size());
  for (const LoadedRow& r : rows)
    out.push_back(Value::array({Value(r.lp), Value(r.symbol), Value(r.text), r.parsed, r.result}));
  return Value::array(std::move(out));
}

// Works in two passes, because a formula can only be checked once the symbols of all rows are
// known. A false result does not mean that rows is empty: when converting, one faulty formula
// makes it false while the rows stay loaded. Without convert a faulty formula only leaves its row
// unparsed.
bool LOADDM(const std::string& name, Loaded& rows, bool convert) {
  rows.clear();
  xbase::Area* d = definitionArea();
  if (!d) return false;
  data::uiCmt("Proszę czekać - trwa analiza zbioru z definicją."_cp);
  {
    // The block ends the life of kept before the second pass, which may close this area.
    KeptPlace kept(*d, 1);
    const int fLp = d->fieldPos("LP"), fSymbol = d->fieldPos("MNEMONIK"), fText = d->fieldPos("WYRAZENIE"),
              fKind = d->fieldPos("TYP"), fPicture = d->fieldPos("ATRYBUTY"), fPopr = d->fieldPos("POPR");
    if (!fLp || !fSymbol || !fText || !fKind || !fPicture || !fPopr) return false;
    for (d->goTop(); !d->eof(); d->skip(1)) {
      int lp = static_cast<int>(d->get(fLp).number());
      // Records numbered zero or below are no rows of the report.
      if (lp <= 0) continue;
      LoadedRow r;
      r.lp = lp;
      r.symbol = text::trim(d->get(fSymbol).text());
      if (r.symbol.empty()) {
        data::alert("WSKAZANY ZBIÓR Z DEFINICJA RAPORTU JEST WADLIWY;POLE MNEMONIK NIE JEST WYPEŁNIONE -wyrażenie nr "_cp +
                  std::to_string(lp));
        rows.clear();
        return false;
      }
      r.text = text::trim(d->get(fText).text());
      std::string kind = text::trim(d->get(fKind).text());
      r.kind = kind.empty() ? ' ' : kind[0];
      r.picture = text::trim(d->get(fPicture).text());
      r.decimals = pictureDecimals(r.picture);
      r.recno = d->recno();
      r.parsed = d->get(fPopr).logical() ? Value(true) : Value(false);  // the flag, until parsed below
      r.result = Value("");
      rows.push_back(std::move(r));
    }
  }
  SymbolTable symbols;
  std::map<std::string, int> slots;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    symbols.add(rows[i].symbol, rows[i].lp);
    // A slot is the row's index in rows, the same index GR_NALICZ uses for its results. For a
    // repeated symbol emplace keeps the first row.
    slots.emplace(symbolKey(rows[i].symbol), static_cast<int>(i));
  }
  Formula::SlotOf slotOf = [&slots](std::string_view symbol) {
    auto it = slots.find(symbolKey(symbol));
    return it == slots.end() ? -1 : it->second;
  };
  bool ok = true;
  for (LoadedRow& r : rows) {
    if (escPressed()) {
      rows.clear();
      return false;
    }
    const bool popr = r.parsed.logical();
    // The POPR flag has been taken out above, so the cell can now hold its real content. An empty
    // array means the row has no usable formula, and GR_NALICZ tests for that before evaluating.
    r.parsed = Value::array({});
    if (r.kind != 'W') continue;
    std::optional<Value> parsed;
    if (convert) {
      // A formula already in stored form is first turned back into text, so that both kinds pass
      // through the same parse below. A form that cannot be decoded is parsed as it stands.
      std::optional<Value> old = popr ? fromStoredForm(r.text) : std::nullopt;
      std::string typed = old ? TABLAN(*old) : r.text;
      parsed = parseAndCheck(typed, symbols, r.lp);
      // A formula that fails keeps its text, unparsed, as one typed wrongly
      // and stored anyway: the user mends it after the conversion.
      std::string stored = parsed ? storedForm(*parsed) : typed;
      bool storedParsed = parsed.has_value();
      if (!parsed) ok = false;
      if (parsed && static_cast<int>(stored.size()) > LENWYR()) {
        int w = grownWidth(stored.size());
        if (w > 0) {
          data::alert("Za długie wyrażenie nr "_cp + std::to_string(r.lp) + ".; Zostanie wydłużone pole wyrażenie do "_cp +
                    std::to_string(w) + " znaków."_cp);
          // The field can only be widened by reopening the table, so the area is closed first and
          // d fetched again after it. The record numbers collected in the first pass are still
          // used, so reopening must keep them.
          xbase::workspace().close(d->number());
          if (!OPENGRAP(name, w)) return false;
          d = definitionArea();
        } else {
          data::alert("Za długie wyrażenie nr "_cp + std::to_string(r.lp));
          // Even the widest field is too narrow, so the record keeps the readable text with POPR
          // off and the row stays without a formula.
          stored = typed;
          storedParsed = false;
          parsed.reset();
        }
      }
      writeRecord(*d, r.recno, [&](xbase::Area& a) {
        a.put("WYRAZENIE", Value(stored));
        a.put("POPR", Value(storedParsed));
      });
      r.text = stored;
    } else if (popr) {
      // A decoded formula is still checked against the symbols of this load, since rows may have
      // changed after it was stored.
      std::optional<Value> stored = fromStoredForm(r.text);
      if (stored && TABELA_OK(*stored, symbols, r.lp)) parsed = stored;
    } else {
      parsed = parseAndCheck(r.text, symbols, r.lp);
    }
    if (!parsed) continue;
    r.parsed = *parsed;
    r.formula = Formula::compile(r.parsed, slotOf);
  }
  eval::varSet("DMMAIN", loadedValue(rows));
  return ok;
}

DefinitionLock::DefinitionLock() {
  xbase::Area* d = definitionArea();
  if (!d) return;
  // A file lock that is already held is used but not taken over: took_ stays unset, so the
  // destructor leaves that lock to its holder.
  if (d->fileLocked()) {
    held_ = true;
    return;
  }
  xbase::workspace().select(d->number());
  held_ = took_ = data::LOCKFILE(true);
  if (!held_) data::alert("Definicja raportu jest używana na innym stanowisku.;Obliczenia nie zostały wykonane."_cp);
}

DefinitionLock::~DefinitionLock() {
  if (!took_) return;
  if (xbase::Area* d = definitionArea()) {
    // Committed before unlocking, so that another station taking the lock finds the finished
    // results.
    d->commit();
    d->unlock();
  }
}

bool GR_NALICZ(Loaded& rows, int period) {
  xbase::Workspace& ws = xbase::workspace();
  xbase::Area* kso = ws.find("KSO");
  if (!kso || !definitionArea()) return false;
  // One lock for the whole computation: the results written are all of one run.
  DefinitionLock lock;
  if (!lock.held()) return false;
  xbase::Area* d = definitionArea();
  data::uiCmt("Trwa przetwarzanie danych ...");
  ChartSnapshot chart;
  if (!chart.read(*kso, escPressed)) return false;
  // Starts as zeros and fills in row order, so during row i only the slots before i can hold
  // figures of this run. Rows of a kind other than W keep zero.
  std::vector<double> results(rows.size());
  Environment env;
  env.chart = &chart;
  env.period = period;
  env.start = data::fiscalStart();
  env.results = &results;
  const int width = LENWYR();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    LoadedRow& r = rows[i];
    // Results written before Esc stay in the table, while DMMAIN is set only after a full run.
    if (escPressed()) return false;
    data::uiCmt("Obliczanie pozycji " + std::to_string(r.lp));
    if (r.kind != 'W') continue;
    env.lp = r.lp;
    Outcome o;
    // A row without a parsed formula is not evaluated, yet its default Outcome still goes through
    // to the write below, replacing an older KWOTA.
    const bool faulty = r.parsed.array()->items.empty();
    if (!faulty) o = r.formula.evaluate(env, r.decimals);
    std::string kwota;
    bool revert = false;
    if (o.kind == Outcome::Text) {
      kwota = o.text;
      // The text itself is stored, and the number read from it is the row's figure in results.
      results[i] = eval::val(o.text).number();
    } else {
      if (o.kind == Outcome::Error) {
        TU_BLAD(o.text, r.lp);
        // After an error the row counts as zero and its formula goes back to plain text.
        revert = true;
        o.number = 0;
      }
      // The rounded value goes into results, so formulas using this row work with the figure that
      // is stored: with two decimals 10.004 counts as 10.00.
      double v = eval::xround(o.number, r.decimals);
      results[i] = v;
      kwota = eval::strNumber(v, 18, r.decimals);
      // Too large for the field: it keeps the asterisks, which the printout
      // shows as they are, never as a figure read back from them.
      if (kwota.find('*') != std::string::npos)
        TU_BLAD("Wynik jest za duży i nie mieści się w polu KWOTA;na wydruku będą gwiazdki"_cp, r.lp);
    }
    r.result = Value(kwota);
    // The file lock held by lock makes writeRecord skip the record lock.
    writeRecord(*d, r.recno, [&](xbase::Area& a) {
      a.put("KWOTA", Value(kwota));
      if (revert) {
        // Parsed again from its text at the next load.
        a.put("WYRAZENIE", Value(TABLAN(r.parsed, width)));
        a.put("POPR", Value(false));
      }
    });
    if (revert) r.text = text::trim(TABLAN(r.parsed));
  }
  eval::varSet("DMMAIN", loadedValue(rows));
  return true;
}

// True means e.stored and e.parsed are both set; on false neither has been touched, so the entry
// is as it was before the call.
bool KONTR(FormulaEntry& e) {
  const std::string typed = text::trim(e.typed);
  // Text of kind N, or left upwards, is accepted unchecked and marked as unparsed.
  if (e.kind == 'N' || e.upwards) {
    e.stored = e.typed;
    e.parsed = false;
    return true;
  }
  if (typed.empty()) {
    data::alert("Pole \"WYRAŻENIE\" musi być wypełnione."_cp);
    return false;
  }
  SymbolTable symbols;
  if (xbase::Area* d = definitionArea()) {
    // The walk over the table moves the record pointer, so the caller's record is put back after
    // it.
    const uint32_t recno = d->recno();
    for (d->goTop(); !d->eof(); d->skip(1))
      if (d->get("LP").number() > 0) symbols.add(d->get("MNEMONIK").text(), static_cast<int>(d->get("LP").number()));
    d->goTo(recno);
  }
  const std::vector<std::string> buttons = {"NIE", "TAK", "REZYGNACJA Z WYRAŻENIA"_cp};
  auto keepPrevious = [&] {
    e.stored = e.previous;
    e.parsed = e.previousParsed;
    return true;
  };
  std::optional<Value> parsed = parseAndCheck(typed, symbols, e.lp);
  if (!parsed) {
    int k = data::alert("Czy wpisać niepoprawne wyrażenie ?"_cp, buttons);
    // Answers count from 1 in the order of buttons: 2 stores the faulty text unparsed, 3 brings
    // back the previous formula, and anything else refuses the entry.
    if (k == 2) {
      e.stored = typed;
      e.parsed = false;
      return true;
    }
    return k == 3 ? keepPrevious() : false;
  }
  // The width is tested on the stored form, because that is what goes into the field, not the
  // typed text.
  std::string stored = storedForm(*parsed);
  if (static_cast<int>(stored.size()) > LENWYR()) {
    int k = data::alert(
        "UWAGA. Wyrażenie nie zmieściło sie w całości ! ;Należy skrócić wyrażenie lub zostaną wydłużone pola "_cp +
            "wyrażenie.; Zaleca się skrócenie wyrażenia. ;Czy wydłużyć pola ?"_cp,
        buttons);
    if (k == 3) return keepPrevious();
    if (k != 2) return false;
    int w = grownWidth(stored.size());
    if (w == 0) {
      data::alert("Za długie wyrażenie. Należy je skrócić.; Pole nie może być już więcej wydłużone."_cp);
      return false;
    }
    xbase::Area* d = definitionArea();
    // Closing loses the position, so the record number is noted first and used again on the
    // reopened area.
    const uint32_t recno = d ? d->recno() : 0;
    if (d) xbase::workspace().close(d->number());
    if (!OPENGRAP(definitionName(), w)) return false;
    if (xbase::Area* reopened = definitionArea()) reopened->goTo(recno);
    data::alert("Pole wyrażenie zostało wydłużone do "_cp + text::padLeft(std::to_string(LENWYR()), 3) + " znaków."_cp);
  }
  e.stored = stored;
  e.parsed = true;
  return true;
}

}  // namespace zux::repgen
