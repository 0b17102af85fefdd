// Compensation, renumbering, the cost automat and the reduction of its lines;
// the menu's compensation of a package; the plain copy of a package.
#include "generator/compensation.hpp"
#include "generator/fileops.hpp"

#include <algorithm>
#include <unordered_map>

#include "booking/packages/package.hpp"
#include "data/account_code.hpp"
#include "data/areas.hpp"
#include "data/frontend.hpp"
#include "data/globals.hpp"
#include "data/locks.hpp"
#include "data/structures.hpp"
#include "fintools/forms.hpp"
#include "generator/generator.hpp"
#include "generator/internal.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "platform/xbase/area.hpp"
#include "platform/xbase/collate.hpp"
#include "ui/alert.hpp"
#include "ui/frame.hpp"

namespace zux::generator {

using namespace zux::literals;
using eval::Value;
using xbase::Money;
using namespace detail;

namespace {

std::string padded(long n, int width) { return text::padLeft(std::to_string(n), width); }

// A step of the post-processing: its messages, its input and output, and the
// error text it gives back when it ends.
struct Step {
  // The names are resolved through fileName once here, so the step works on `in.text` and
  // `out.text` rather than on what the caller typed. `error` is held by reference and must outlive
  // the Step.
  Step(const std::string& input, const std::string& output, std::string& error, bool batch)
      : r(batch), in(fileName(input)), out(fileName(output)), error_(error) {}
  // Each exit of a step that has a Step object goes through here: it hands the reporter's text to
  // the caller and passes `ok` through, so a failure can be written as `return s.finish(false)`.
  // The caller's `error` is overwritten on success too.
  bool finish(bool ok) {
    error_ = r.error();
    return ok;
  }
  Reporter r;
  const FileName in, out;

 private:
  std::string& error_;
};

// A step's output already there: deleted in batch, asked about otherwise.
bool clearTarget(const FileName& f, Reporter& r, const std::string& refusal) {
  // A missing target needs no question and no deletion. Otherwise answer 1 ("Skasowanie") leads on
  // to the deletion, and any other answer fails the step with `refusal` and leaves the file where
  // it is.
  if (!fileExists(f.text)) return true;
  if (!r.batch() && r.ask("Zbiór "_cp + f.text + " istnieje.", {"Skasowanie", "Rezygnacja z przetwarzania"}, 1) != 1) {
    r.fail(refusal, refusal);
    return false;
  }
  if (removeFile(f.text)) return true;
  r.fail("Błąd kasowania zbioru "_cp + f.text + ".Dalsze przetwarzanie niemożliwe."_cp, "Błąd kasowania pliku "_cp + f.text);
  return false;
}

// The step's two tables, closed and the caller's area selected again on every way out.
class StepTables {
 public:
  StepTables() : caller_(data::SAREA()) {}
  ~StepTables() {
    // Both aliases are closed whichever of them was opened, since some users open just the input.
    // The caller's area is selected last, after the tables are gone.
    closeAlias("PKKWE");
    closeAlias("PKKWY");
    data::RAREA(caller_);
  }
  StepTables(const StepTables&) = delete;
  StepTables& operator=(const StepTables&) = delete;
  // Alias and area number are fixed, so two StepTables must not hold tables at the same time.
  // PKKOMP therefore ends the block of its first pass before it opens the input again.
  xbase::Area* input(const std::string& file, bool batch) {
    return openTable(file, "PKKWE", kStepInArea, batch ? "XE" : "X");
  }
  xbase::Area* output(const std::string& file, bool batch) {
    return openTable(file, "PKKWY", kStepOutArea, batch ? "XE" : "X");
  }
  void closeOutput() { closeAlias("PKKWY"); }

 private:
  data::SavedArea caller_;
};

// The live records of an area in record order.
std::vector<uint32_t> liveRecords(xbase::Area& a) {
  std::vector<uint32_t> out;
  a.setOrder(0);
  xbase::Area::Scan scan(a);
  for (a.goTop(); !a.eof(); a.skip())
    if (!a.deleted()) out.push_back(a.recno());
  return out;
}

// The records ordered by a key of their raw fields (equal keys in record order),
// as an index on that key walks them.
std::vector<uint32_t> orderedBy(xbase::Area& a, const std::vector<int>& fields) {
  struct Keyed {
    std::string key;
    uint32_t recno;
  };
  std::vector<Keyed> keyed;
  // Natural order matters here: the records are collected by record number, and the stable sort
  // below then keeps that order among equal keys.
  a.setOrder(0);
  {
    xbase::Area::Scan scan(a);
    for (a.goTop(); !a.eof(); a.skip()) {
      if (a.deleted()) continue;
      Keyed k{{}, a.recno()};
      // A field position of 0 means the table lacks the field, and it adds nothing to the key. If
      // none of the fields exist, all keys are empty and the result is plain record order.
      for (int f : fields)
        if (f > 0) k.key += a.raw(f);
      keyed.push_back(std::move(k));
    }
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& x, const Keyed& y) {
    // The collation compares the common length; when that part is equal the shorter key goes
    // first, so the comparison stays a strict ordering for keys of unequal length.
    std::size_t n = std::min(x.key.size(), y.key.size());
    int c = xbase::collateN(x.key.data(), y.key.data(), n);
    return c != 0 ? c < 0 : x.key.size() < y.key.size();
  });
  std::vector<uint32_t> out;
  out.reserve(keyed.size());
  for (const Keyed& k : keyed) out.push_back(k.recno);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Compensation.

bool PKKOMP(const std::string& input, const std::string& output, std::string& error, bool append, bool batch) {
  // Works in two passes over the input. The first sums the amounts per key in memory and checks
  // that they fit; the second opens the input again and writes one line per group, copied from the
  // group's first record. Nothing may change the input between the passes, because the groups
  // remember record numbers.
  ZUX_PROCEDURE("PKKOMP");
  Step s(input, output, error, batch);
  Reporter& r = s.r;
  const FileName &in = s.in, &out = s.out;
  // With `append` the compensated lines are built in a work file in the output's folder, so the
  // existing output is not touched until the lines are complete.
  const FileName result = append ? beside(out, "PKKOMP.DBF") : out;
  struct Group {
    uint32_t first;
    Money sum;
  };
  // The groups stand in the order in which their keys were first met, and the hash map below
  // merely points into this vector. That keeps the output order independent of hashing. For
  // example, lines K1 100.00, K2 50.00, K1 -30.00 give two groups: record 1 with 70.00 and record
  // 2 with 50.00.
  std::vector<Group> groups;
  long inputCount = 0;
  bool overflow = false;
  {
    StepTables t;
    xbase::Area* a = t.input(in.text, batch);
    if (!a) {
      r.fail("Błąd otwarcia zbioru "_cp + in.text);
      return s.finish(false);
    }
    ProgressBox box({"PROSZĘ CZEKAĆ. Trwa indeksowanie zbioru "_cp + in.text, "", ""});
    LineFields f(*a);
    // The key joins the raw contents of these fields, so two lines merge only if the contents
    // agree exactly. A field the table lacks is left out of the key and does not keep lines apart.
    const int keyFields[] = {f.nrdow, f.faktura, f.konto, f.str, f.tresc, f.konto4};
    std::unordered_map<std::string, std::size_t> index;
    index.reserve(a->recCount());
    groups.reserve(a->recCount());
    std::string key;
    xbase::Area::Scan scan(*a);
    for (a->goTop(); !a->eof(); a->skip()) {
      if (a->deleted()) continue;
      ++inputCount;
      key.clear();
      for (int k : keyFields)
        if (k > 0) key += a->raw(k);
      Money amount = f.wartosc > 0 ? a->money(f.wartosc) : Money();
      // The map is offered the position the group would get, so this must come before the
      // push_back. If the key is already there, emplace changes nothing and `it` leads to the
      // earlier group, whose sum then grows.
      auto [it, fresh] = index.emplace(key, groups.size());
      if (fresh) groups.push_back({a->recno(), amount});
      else groups[it->second].sum += amount;
    }
    // The old target is cleared only after the input has been opened and read, so an unreadable
    // input costs the user nothing. With `append` the file in question is the work file, not the
    // output.
    if (!clearTarget(result, r, "Rezygnacja z kasowania. Kompensacja przerwana."_cp)) return s.finish(false);
    box.set(0, "Ilość kompensowanych pozycji  :"_cp + padded(inputCount, 8));
    box.set(1, "PROSZĘ CZEKAĆ. Trwa kompensacja zbioru "_cp + in.text);
    // The sums must fit the amount field of the result.
    for (const xbase::FieldDef& d : data::STRUC_PACZ(true))
      if (d.name == "WARTOSC") {
        // The limits come from the package structure instead of the input table, because the
        // result file does not exist yet and its amount field may differ from the input's.
        f.amountWidth = d.width;
        f.amountDecimals = d.decimals;
      }
    // A single sum that does not fit is enough to give up compensation for the whole package; the
    // other groups are not written separately.
    for (const Group& g : groups)
      if (!amountFits(f, g.sum)) overflow = true;
  }
  if (overflow) {
    r.notice(
        "Podczas kompensacji nastąpiło przekroczenie maksymalnej;lub minimalnej wartości. Paczka zostanie utworzona bez kompensacji."_cp);
    // The tables of the first pass are closed by now. The copy takes the place of the compensated
    // file, so it goes through the same append or emptiness check below, and its zero lines stay
    // in.
    if (!copyOver(in.text, result.text)) {
      r.fail("Błąd kopiowania "_cp + in.text);
      return s.finish(false);
    }
  } else {
    if (!createLinesFile(result.text)) {
      r.fail("Błąd kompensacji !"_cp);
      return s.finish(false);
    }
    StepTables t;
    xbase::Area* a = t.input(in.text, batch);
    xbase::Area* o = a ? t.output(result.text, batch) : nullptr;
    if (!o) {
      r.fail("Błąd kompensacji !"_cp);
      removeFile(result.text);
      return s.finish(false);
    }
    ProgressBox box({"", ""});
    // If MEMDEKR0 is not set, it counts as false and zero groups are dropped.
    const bool zeroAllowed = data::globals::logical("MEMDEKR0").value_or(false);
    LineFields from(*a), to(*o);
    long written = 0, zeros = 0;
    {
      xbase::Area::AppendRun run(*o);
      for (const Group& g : groups) {
        // The test is on the group's sum, not on single lines: 100.00 and -100.00 under one key
        // disappear together, and so does a lone line of 0.00.
        if (g.sum.zero() && !zeroAllowed) {
          ++zeros;
          continue;
        }
        a->goTo(g.first);
        if (!o->append()) {
          r.fail("Błąd kompensacji !"_cp);
          return s.finish(false);
        }
        copyLine(from, to);
        // copyLine has just brought over the amount of the group's first line, so the sum has to
        // be put after it.
        o->put(to.wartosc, Value(g.sum.number(), to.amountWidth, to.amountDecimals));
        ++written;
      }
      o->commit();
    }
    box.set(0, "Liczba rekordów po kompensacji:"_cp + padded(written, 8));
    if (!zeroAllowed) box.set(1, "Usuwanie zerowych dekretów    :"_cp + padded(zeros, 8));
  }
  if (append) {
    // The work file is removed whether or not the append succeeded, and the outcome is judged
    // afterwards.
    const bool ok = appendLines(result.text, out.text, batch);
    removeFile(result.text);
    if (!ok) {
      r.fail("Błąd kompensacji !"_cp);
      return s.finish(false);
    }
  } else {
    std::string empty;
    // A result left without live lines, for instance when each group summed to zero, ends the step
    // as a failure, with the text from CZYPUSTY as the reason. This check is not made when
    // appending.
    if (CZYPUSTY(result.text, batch, &empty)) {
      r.stepFailed(empty);
      return s.finish(false);
    }
  }
  if (!batch) data::uiCmt("Koniec kompensacji "_cp);
  return s.finish(true);
}

// ---------------------------------------------------------------------------
// Renumbering and the cost automat.

namespace {

// Both lines start as copies of the cost line `in` stands on, so document, text and amount carry
// over, and then the fields that differ are overwritten. KONTO4 is emptied and the "K" mark set,
// which is what PRZEP_KOSZ later uses to tell these lines from the cost line itself.
void automatLines(const LineFields& in, LineFields& out, int position) {
  xbase::Area& o = out.area;
  const std::string account4 = in.konto4 > 0 ? text::trim(in.area.raw(in.konto4)) : std::string();
  for (int sub = 2; sub <= 3; ++sub) {
    if (!o.append()) return;
    copyLine(in, out);
    o.put(out.kolPoz, Value(sub));
    o.put(out.nrPoz, Value(position));
    o.put(out.str, Value(sub == 2 ? "W" : "M"));
    o.put(out.konto, Value(sub == 2 ? data::AccountCode::stored(account4).ledger() : automatAccount()));
    if (out.konto4) o.put(out.konto4, Value(""));
    if (out.rodzPoz) o.put(out.rodzPoz, Value("K"));
    if (out.kolPozp) o.put(out.kolPozp, Value(0));
    if (out.dostawa) o.put(out.dostawa, Value(""));
  }
}

// The automat's own lines carry "K" as well and pass this test. A package that already holds them
// must go through PK_DEKOMP before PK_PRZENUM, or they would be given automat lines of their own.
bool isCostLine(const LineFields& f) { return f.rodzPoz > 0 && text::trim(f.area.raw(f.rodzPoz)) == "K"; }

}  // namespace

void KOSZTOWE(xbase::Area& in, xbase::Area& out, int position) {
  LineFields from(in), to(out);
  automatLines(from, to, position);
}

bool PK_PRZENUM(const std::string& input, const std::string& output, std::string& error, bool batch) {
  ZUX_PROCEDURE("PK_PRZENUM");
  Step s(input, output, error, batch);
  Reporter& r = s.r;
  const FileName &in = s.in, &out = s.out;
  StepTables t;
  ProgressBox box({"PRZENUMEROWANIE I ROZPISANIE KOSZTÓW"_cp, "", "", ""});
  xbase::Area* a = t.input(in.text, batch);
  if (!a) {
    r.fail("Błąd otwarcia zbioru "_cp + in.text + ". Przenumerowanie przerwane.", "Błąd otwarcia pliku "_cp + in.text);
    return s.finish(false);
  }
  LineFields from(*a);
  // Only the document number is sorted on, so the lines of one document come together even if they
  // were scattered, in the order they had in the input. The list is complete before the target is
  // cleared.
  std::vector<uint32_t> order = orderedBy(*a, {from.nrdow});
  if (!clearTarget(out, r, "Rezygnacja z kasowania. Przenumerowanie przerwane."_cp)) return s.finish(false);
  xbase::Area* o = createLinesFile(out.text) ? t.output(out.text, batch) : nullptr;
  if (!o) {
    r.fail("Błąd przenumerowania paczki."_cp);
    return s.finish(false);
  }
  box.set(1, "Liczba rekordów wejściowych :    /"_cp + std::to_string(order.size()));
  box.set(2, "Proszę czekać, trwa przenumerowanie paczki i rozpisanie kosztów."_cp);
  LineFields to(*o);
  long written = 0, costs = 0;
  {
    xbase::Area::AppendRun run(*o);
    std::string document;
    int position = 0;
    for (uint32_t recno : order) {
      a->goTo(recno);
      std::string nrdow = from.raw(from.nrdow);
      // Position 0 marks the very first record and starts a document even if its number equals the
      // initial empty `document`. Lines of documents 7, 7, 8 get positions 1, 2, 1.
      if (position == 0 || nrdow != document) {
        document = nrdow;
        position = 1;
      }
      if (!o->append()) {
        r.fail("Błąd przenumerowania paczki."_cp);
        return s.finish(false);
      }
      copyLine(from, to);
      o->put(to.nrPoz, Value(position));
      o->put(to.kolPoz, Value(1));
      ++written;
      // The automat lines are appended straight after their cost line and take its position. A
      // document with a cost line and then a plain one becomes 1/1, 1/2, 1/3, 2/1: four records
      // written, one cost counted.
      if (isCostLine(from)) {
        automatLines(from, to, position);
        written += 2;
        ++costs;
      }
      ++position;
    }
    o->commit();
  }
  box.set(1, "Liczba rekordów po przetworzeniu      :"_cp + padded(written, 6));
  box.set(2, "w tym zapisów z automatu kosztowego :"_cp + padded(costs, 6));
  if (!batch) data::uiCmt("Koniec przenumerowywania i rozpisywania kosztów."_cp);
  return s.finish(true);
}

// ---------------------------------------------------------------------------
// Reduction of the automat's lines.

bool PRZEP_KOSZ(xbase::Area& a) {
  // The tests run from the clearest case down. A line without "K" stays, and so does one with
  // KONTO4 filled. Of the rest, the debit of the automat fails on its side "W" and the credit on
  // its 490 account, so both are dropped, while a credit on another account stays.
  LineFields f(a);
  if (!isCostLine(f)) return true;
  if (f.konto4 > 0 && !text::trim(a.raw(f.konto4)).empty()) return true;
  const std::string side = f.str > 0 ? text::trim(a.raw(f.str)) : std::string();
  const std::string account = f.konto > 0 ? text::trim(a.raw(f.konto)) : std::string();
  // rfind with start 0 can match only at the beginning, so this is a prefix test: any account
  // beginning with 490 counts, however it is completed.
  return side == "M" && account.rfind("490", 0) != 0;
}

bool PK_DEKOMP(const std::string& input, const std::string& output, std::string& error, bool batch, long* removed) {
  ZUX_PROCEDURE("PK_DEKOMP");
  Step s(input, output, error, batch);
  Reporter& r = s.r;
  const FileName &in = s.in, &out = s.out;
  StepTables t;
  xbase::Area* a = t.input(in.text, batch);
  if (!a) {
    r.fail("Błąd otwarcia zbioru "_cp + in.text + ". Redukcja kosztów przerwana."_cp);
    return s.finish(false);
  }
  // Unlike the other steps, this one does not go through clearTarget, so the user is not asked
  // about an existing output. PK_STERKOMP gives it a work file that it has tried to remove
  // beforehand.
  xbase::Area* o = createLinesFile(out.text) ? t.output(out.text, batch) : nullptr;
  if (!o) {
    r.fail("Błąd otwarcia zbioru roboczego."_cp);
    return s.finish(false);
  }
  // LOCKFILE is given no area and works on the selected one. The output was opened last, so the
  // input has to be selected explicitly before the lock.
  xbase::workspace().select(a->number());
  if (!data::LOCKFILE(!batch)) {
    r.fail("Proszę czekać na dostęp do zbioru "_cp + in.text);
    return s.finish(false);
  }
  LineFields from(*a), to(*o);
  std::vector<uint32_t> order = orderedBy(*a, {from.nrdow, from.nrPoz, from.kolPoz});
  long dropped = 0;
  {
    xbase::Area::AppendRun run(*o);
    for (uint32_t recno : order) {
      a->goTo(recno);
      if (!PRZEP_KOSZ(*a)) {
        // Of the two automat lines just the one at sub-position 2 is counted, so the number tells
        // how many cost lines had an automat entry, not how many records were left out. One
        // removed pair counts as 1.
        if (from.kolPoz > 0 && a->get(from.kolPoz).number() == 2) ++dropped;
        continue;
      }
      if (!o->append()) {
        r.fail("Błąd otwarcia zbioru roboczego."_cp);
        return s.finish(false);
      }
      copyLine(from, to);
      const std::string side = from.str > 0 ? text::trim(a->raw(from.str)) : std::string();
      // A credit that is kept loses its "K", because PK_PRZENUM would otherwise take it for a cost
      // line and add automat lines to it.
      if (side == "M" && isCostLine(from) && to.rodzPoz) o->put(to.rodzPoz, Value(""));
    }
    o->commit();
  }
  a->unlock();
  if (removed) *removed = dropped;
  if (!batch) {
    data::uiCmt("Liczba zapisów z automatu kosztowego :"_cp + padded(dropped, 4));
    data::uiCmt("Koniec redukcji zapisów z automatu kosztowego"_cp);
  }
  return s.finish(true);
}

// ---------------------------------------------------------------------------

bool CZYPUSTY(const std::string& file, bool batch, std::string* error, const std::string& shownAs) {
  Reporter r(batch);
  const FileName f = fileName(file);
  const std::string named = shownAs.empty() ? f.text : fileName(shownAs).text;
  // Gives back true, the function's "missing or empty" answer, so that a caller can report and
  // return in one statement.
  auto gone = [&](const std::string& text) {
    r.fail(text, text);
    if (error) *error = r.error();
    return true;
  };
  if (!fileExists(f.text)) return gone("Zbiór "_cp + named + " nie powstał"_cp);
  // The block closes the table before the file is deleted below. Records marked deleted do not
  // count, so a file holding nothing else is treated as empty; a file that cannot be opened is
  // reported like a missing one.
  long live = 0;
  {
    StepTables t;
    xbase::Area* a = openTable(f.text, "PKKWE", kStepInArea, "HE");
    if (!a) return gone("Zbiór "_cp + named + " nie powstał"_cp);
    live = long(liveRecords(*a).size());
  }
  if (live > 0) return false;
  gone("Zbiór "_cp + named + " powstał pusty;i zostanie skasowany"_cp);
  removeFile(f.text);
  return true;
}

bool PKKOP(const std::string& input, const std::string& output, bool batch, std::string* error) {
  ZUX_PROCEDURE("PKKOP");
  // In batch nobody can fill in the form, so a missing name simply ends with false, and `error` is
  // not written on this path.
  if (text::trim(input).empty() || text::trim(output).empty()) {
    if (batch) return false;
    return copyForm();
  }
  Reporter r(batch);
  auto finish = [&](bool ok) {
    if (error) *error = r.error();
    return ok;
  };
  const FileName in = fileName(input);
  std::string target = fileName(output).text;
  // The resolved names are compared, so two spellings that fileName turns into the same file are
  // caught as well.
  if (in.text == target) {
    r.fail("Zbiór wejściowy powinien być inny niż wyjściowy."_cp);
    return finish(false);
  }
  {
    // The table is opened just to prove that the input can be read as one before TWMEM touches the
    // output's settings. The block closes it again ahead of the copy.
    StepTables t;
    if (!t.input(in.text, batch)) {
      r.fail("Błąd otwarcia zbioru "_cp + in.text);
      return finish(false);
    }
  }
  std::string why;
  std::optional<Value> azb = eval::varValue("AZB");
  // TWMEM may change `target` to a name the user gave, so the copy below must use `target` and not
  // `output`. The identifier is the value of AZB, or empty when that is unset or not text.
  if (!TWMEM(target, false, azb && azb->isText() ? text::trim(azb->text()) : std::string(), batch, why)) {
    r.stepFailed(why);
    return finish(false);
  }
  ProgressBox box({"PROSZĘ CZEKAĆ. Trwa kopiowanie "_cp});
  if (!copyOver(in.text, target)) {
    r.fail("Błąd kopiowania "_cp + in.text);
    return finish(false);
  }
  r.notice("Zbiór "_cp + in.text + " skopiowany");
  return finish(true);
}

// ---------------------------------------------------------------------------
// The menu's compensation.

namespace {

// The two names of the form; false on Esc.
bool askNames(std::string& input, std::string& output) {
  // The slots are made outside the loop, so after the alert the form comes back with what was
  // typed. An empty output name is offered as PACZKA.DBF.
  auto in = data::forms::slot(Value(text::padRight(input, 60)));
  auto out = data::forms::slot(Value(text::padRight(output.empty() ? std::string("PACZKA.DBF") : output, 60)));
  for (;;) {
    if (data::forms::ask("Esc - wyjście z funkcji kompensacji"_cp,
                         {data::forms::entry(0, in, "cWej", " Paczka wejściowa "_cp, "@!S30"),
                          data::forms::entry(1, out, "cWyj", " Paczka wyjściowa "_cp, "@!S30")}) == 0)
      return false;
    input = in->isText() ? text::trim(in->text()) : std::string();
    output = out->isText() ? text::trim(out->text()) : std::string();
    if (!input.empty() && !output.empty()) return true;
    data::alert("Proszę podać nazwy zbiorów "_cp);
  }
}

}  // namespace

// Runs reduction, compensation and renumbering through three work files, then settles the output's
// settings and puts the last file in place. Reduction must come first, or the old automat lines
// would be summed and doubled; renumbering comes last, so that merged and dropped lines leave no
// gaps in the positions.
bool PK_STERKOMP(const std::string& inputIn, const std::string& outputIn, bool batch) {
  ZUX_PROCEDURE("PK_STERKOMP");
  std::string input = text::trim(inputIn), output = text::trim(outputIn);
  if (!batch) ui::RAMA(Value("KOMPENSACJA PACZKI PK"), Value());
  const bool given = !input.empty() && !output.empty();
  if (!given && (batch || !askNames(input, output))) return false;
  Reporter r(batch);
  const FileName in = fileName(input), out = fileName(output);
  ProgressBox box({given ? "Zbiór wyjściowy: "_cp + out.text : std::string()});
  // The work files lie in the output's folder, so the final rename stays within one folder. They
  // hold the reduced, the compensated and the renumbered package, in that order.
  const FileName t0 = beside(out, "FKTMP0.$$$"), t1 = beside(out, "FKTMP1.$$$"), t2 = beside(out, "FKTMP2.$$$");
  auto drop = [&](const FileName& f) {
    if (!removeFile(f.text) && !batch)
      data::alert("Błąd kasowania zbioru roboczego "_cp + f.text + ". Usuń zbiór ręcznie."_cp);
  };
  auto dropAll = [&] {
    for (const FileName* f : {&t0, &t1, &t2}) removeFile(f->text);
  };
  // The package's own settings go with it: its identifier and booking month.
  eval::PrivateScope scope;
  // These are declared in a private scope before the settings are restored, so that loading the
  // package's values does not change variables of the same names belonging to the caller.
  scope.declare("PACZ_NR", Value(std::string(8, ' ')));
  scope.declare("PACZ_MCKS", Value());
  scope.declare("PACZ_SUM", Value(0.0));
  booking::restorePackageSettings(in.folder);
  // Identifier and month are read out now, because the settings of the output folder are later
  // restored into the same variables.
  const std::string id = booking::packageId();
  const std::optional<Value> month = eval::varValue("PACZ_MCKS");
  std::string error;
  // Files left by an interrupted run go first; otherwise the later steps would find their targets
  // existing and stop to ask about them.
  dropAll();
  if (!PK_DEKOMP(in.text, t0.text, error, batch)) {
    dropAll();
    return false;
  }
  if (!PKKOMP(t0.text, t1.text, error, false, batch)) {
    dropAll();
    return false;
  }
  drop(t0);
  if (!PK_PRZENUM(t1.text, t2.text, error, batch)) {
    dropAll();
    return false;
  }
  drop(t1);
  std::string target = out.text;
  // This waits until all three steps have succeeded, since TWMEM discards the output's index and
  // header files and writes new settings. An earlier failure leaves the old package as it was.
  if (!TWMEM(target, false, id, batch, error)) {
    r.stepFailed(error);
    dropAll();
    return false;
  }
  // TWMEM has written a fresh settings file, so the month is added by reading that file back,
  // setting the one variable and saving. The folder is taken from `target` again, which TWMEM may
  // have changed.
  if (month && month->isText() && !text::trim(month->text()).empty()) {
    const FileName settled = fileName(target);
    booking::restorePackageSettings(settled.folder);
    eval::varSet("PACZ_MCKS", *month);
    booking::savePackageSettings(settled.folder);
  }
  // A copy is tried only if the rename fails. If both fail, the work files are removed as well, so
  // the run has to be repeated from the input package.
  if (!renameOver(t2.text, target) && !copyOver(t2.text, target)) {
    r.fail("Błąd kopiowania "_cp + t2.text);
    dropAll();
    return false;
  }
  drop(t2);
  return true;
}

}  // namespace zux::generator
