// The segment editor on the callback register: its callbacks ("Ds_SS" ...
// "Kas_SS") draw, prepare, edit, check, write and delete the rows of the
// synthetic account's segments; the rules are those of the segment rows.
#include "accounts/spec_slow.hpp"

#include "accounts/places.hpp"
#include "accounts/plan_changes.hpp"
#include "accounts/segments.hpp"
#include "accounts/settings.hpp"
#include "accounts/structure.hpp"
#include "data/frontend.hpp"
#include "platform/console/console.hpp"
#include "platform/console/keys.hpp"
#include "platform/eval/eval.hpp"
#include "platform/eval/format.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/scope_guard.hpp"
#include "registers/callback.hpp"
#include "ui/browse.hpp"
#include "ui/form.hpp"
#include "ui/frame.hpp"

namespace zux::accounts {

using namespace zux::literals;
using eval::Args;
using eval::Value;
using text::padRight;
using text::trim;

namespace {

// The editor of this thread: its synthetic account and name, and the row edited.
struct Editor {
  // The picture is a copy used for drawing; write and remove must refresh it after changing the
  // structure, or the rows would be drawn with the old separators.
  std::string synthetic, name, picture;
  SegmentRow row;
  // Kept apart from the row because fields edit text: the row takes these values only once they
  // have been checked.
  std::string flag, symbol, check;  // the "T"/"N" fields and the symbol as typed
};
// Callbacks receive only evaluator arguments, so they find their editor here. It points at a local
// of SPEC_SLOW and is valid only while that function runs.
thread_local Editor* tEditor = nullptr;

// Dereferences without a test, so it may be called only from callbacks running inside SPEC_SLOW.
Editor& editor() { return *tEditor; }

std::string tn(bool b) { return b ? "T" : "N"; }

// The code of the synthetic account with the segment's digits as "9" and dots elsewhere.
std::string segmentPicture(const Editor& e, int start, int length) {
  // For "201" with a picture "###-##-##" of seven positions, the code is first "201....". A
  // segment with start 4 and length 2 turns it into "20199..", shown as "201-99-..". The loop
  // stops at the end of the code, so a segment reaching past it is cut.
  const int k = codeLength(e.picture);
  std::string code = padRight(e.synthetic, std::max(k, int(e.synthetic.size())), '.');
  for (int i = start - 1; i < start - 1 + length && i < int(code.size()); ++i) code[std::size_t(i)] = '9';
  return e.picture.empty() ? code : eval::transform(Value(code), "@R " + e.picture);
}

xbase::Area& spec() { return *segmentTable(); }

// A new row counts as last because it is appended after the others. A stored one is compared by
// record number with the row that has the highest start.
bool isLastSegment(const Editor& e) {
  std::vector<SegmentRow> rows = segmentRows(e.synthetic);
  return e.row.recno == 0 || (!rows.empty() && rows.back().recno == e.row.recno);
}

// Draws the table's current record, not the edited row, so typed values appear here only after
// they have been written.
Value ds(Args& a) {
  const int row = int(a[0].number());
  xbase::Area& s = spec();
  const Editor& e = editor();
  console::say(row, 4, tn(s.get("JESTS").logical()));
  console::say(row, 12, padRight(trim(fieldText(s, "SLOWNIK")), 8));
  console::say(row, 23, text::padLeft(std::to_string(int(s.get("DLUG").number())), 2));
  console::say(row, 31, segmentPicture(e, int(s.get("POZPOCZ").number()), int(s.get("DLUG").number())));
  console::say(row, 58, tn(s.get("KONTROLA").logical()));
  return Value(true);
}

Value header(Args&) {
  const Editor& e = editor();
  console::scroll(3, 0, 6, console::maxCol());
  console::say(4, 1, "KONTO SYNTETYCZNE : "_cp + e.synthetic + " " + e.name);
  console::say(6, 1, "SŁOWNIK ?"_cp);
  console::say(6, 11, " NAZWA ");
  console::say(6, 20, "DŁUGOŚĆ"_cp);
  console::say(6, 31, "SUBKONTO");
  console::say(6, 56, "KONTR.");
  return Value(true);
}

// At the start the actions the editor does without are taken off the bar.
Value frame(Args& a) {
  header(a);
  if (a[0].isText() && a[0].text() == "M") {
    Value labels = eval::varGet("AM_K");
    // The labels are blanked, not erased, so the remaining actions keep their positions in the
    // bar. The size test allows for a shorter bar.
    if (labels.isArray())
      for (std::size_t i : {0u, 1u, 2u, 6u, 7u, 8u})
        if (i < labels.array()->items.size()) labels.array()->items[i] = Value("");
  }
  return Value(true);
}

Value prepare(Args& a) {
  Editor& e = editor();
  // "D" stands for appending. The proposed row has record number 0, which isLastSegment takes as
  // the sign of a new row; a stored row carries its own number.
  if (a[0].text() == "D") {
    e.row = proposedSegment(e.synthetic);
  } else {
    xbase::Area& s = spec();
    e.row = {s.get("JESTS").logical(), trim(fieldText(s, "SLOWNIK")), int(s.get("POZPOCZ").number()),
             int(s.get("DLUG").number()), s.get("KONTROLA").logical(), s.recno()};
  }
  e.flag = tn(e.row.attached);
  // Padded to the eight positions of the field's picture, so that a short or empty symbol leaves
  // room for typing a longer one.
  e.symbol = padRight(e.row.dictionary, 8);
  e.check = tn(e.row.check);
  return Value(true);
}

// One block both reads and writes a member: a text argument is stored first, and the current value
// is returned either way. The editor is looked up at each call, so the block follows whichever
// editor is active.
eval::BlockPtr text(std::string Editor::*member) {
  return eval::makeBlock([member](Args& a) {
    if (a.size() > 0 && a[0].isText()) editor().*member = a[0].text();
    return Value(editor().*member);
  });
}
eval::BlockPtr check(std::function<bool()> fn) {
  return eval::makeBlock([fn = std::move(fn)](Args&) { return Value(fn()); });
}

// Tab on the symbol: the list of defined dictionaries; the chosen one's symbol is taken.
Value dictionaryList(Args&) {
  console::GetPtr field = ui::GETACTIVE();
  const std::vector<DefinedDictionary> defined = definedDictionaries();
  // Tab does nothing on the other fields, or when no dictionary is defined.
  if (!field || field->name != "SLOWNIK" || defined.empty()) return Value(false);
  std::vector<Value> rows;
  // The rows show only name and length, so the symbol is found again by row number. They must
  // therefore stay in the order of the definitions.
  for (const DefinedDictionary& d : defined)
    rows.push_back(Value::array({Value(padRight(d.name, 30)), Value(d.length)}));
  Value aRows = Value::array(std::move(rows));
  const Value cols = Value::array({Value::array({Value(""), Value("1")}), Value::array({Value(""), Value("2"), Value("99")})});
  const Value titles = Value::array({Value(""), Value("  NAZWA SŁOWNIKA               DŁUGOŚĆ SUBKONTA  "_cp),
                                     Value("Enter-wybór  Esc-rezygnacja"_cp)});
  const long r = ui::TAVOABROWSE(Value(), Value(), Value(), Value(), cols, Value(), titles, aRows);
  // A result of 0 or less means nothing was chosen. Rows count from 1, hence the r - 1 below.
  if (r <= 0 || std::size_t(r) > defined.size()) return Value(false);
  // The symbol is padded to the buffer's present size so that the field keeps its width; assign
  // then passes it on to the editor's member.
  field->setBuffer(padRight(defined[std::size_t(r - 1)].symbol, int(field->buffer().size())));
  field->assign();
  field->display();
  return Value(true);
}

Value edit(Args& a) {
  const int row = int(a[0].number());
  const bool append = a[1].text() == "D";
  Editor& e = editor();
  // Bound directly to the row, unlike the text fields, so a typed length is in the row before its
  // check runs.
  auto length = eval::makeBlock([](Args& b) {
    if (b.size() > 0 && b[0].isNumber()) editor().row.length = int(b[0].number());
    return Value(editor().row.length);
  });
  std::vector<console::GetPtr> fields;
  ui::BGetPtr g = ui::GETNEW(row, 4, text(&Editor::flag), "JESTS", "!");
  // The limit on segments is tested at the first field, before anything else of a new row is
  // filled in. Choosing "N" also resets the check flag, since its field is skipped without a
  // dictionary.
  g->postBlock = check([append] {
    Editor& ed = editor();
    if (ed.flag != "T" && ed.flag != "N") return false;
    if (append && !segmentMayBeAppended(ed.synthetic)) return false;
    ed.row.attached = ed.flag == "T";
    if (!ed.row.attached) ed.check = "N";
    return true;
  });
  fields.push_back(g);
  g = ui::GETNEW(row, 12, text(&Editor::symbol), "SLOWNIK", "@!XXXXXXXX");
  g->preBlock = check([] { return editor().flag == "T"; });

  // Fitting copies the dictionary's length into the row. An undefined symbol is accepted but
  // detaches the row, so both flags go back to "N", and the length field becomes reachable if the
  // row is new or last.
  g->postBlock = check([] {
    Editor& ed = editor();
    if (ed.flag != "T") return true;
    if (!fitDictionary(ed.row, ed.symbol, isLastSegment(ed))) return false;
    if (!ed.row.attached) ed.flag = "N", ed.check = "N";
    return true;
  });
  fields.push_back(g);
  g = ui::GETNEW(row, 23, length, "DLUG", "99");
  // A length is typed only where no dictionary dictates it, and only on a new or last row, since
  // changing an earlier one would displace those after it.
  g->preBlock = check([append] {
    Editor& ed = editor();
    return (append || isLastSegment(ed)) && !ed.row.attached;
  });
  g->postBlock = check([] { return editor().row.attached || segmentLengthAccepted(editor().row); });
  fields.push_back(g);
  g = ui::GETNEW(row, 58, text(&Editor::check), "KONTROLA", "!");
  g->preBlock = check([] { return editor().row.attached; });
  g->postBlock = check([] { return editor().check == "T" || editor().check == "N"; });
  fields.push_back(g);
  (void)e;
  // The editor's own Tab while its fields are read.
  const Value tabs = ui::SAVESETKEY(Value::array({Value(console::K_TAB)}), Value(eval::makeBlock(dictionaryList)));
  // Set before the fields are read, so the previous Tab action returns on every way out, an
  // exception included.
  os::ScopeGuard tabsBack([&tabs] { ui::RESTSETKEY(tabs); });
  ui::READMODAL(fields);
  return Value(true);
}

Value accept(Args&) {
  Editor& e = editor();
  // The typed check flag reaches the row only here, and counts only with a dictionary attached.
  e.row.check = e.row.attached && e.check == "T";
  // Field checks do not cover every row: a segment proposed just past the end of the code has
  // length 0, and this stops it before the write.
  if (e.row.length <= 0) {
    data::alert("UWAGA! Długość subkonta musi być > 0"_cp);
    return Value(false);
  }
  return Value(true);
}

// The engine has the record locked (a new one appended); after the write the
// structure of the synthetic account is rebuilt from its segments.
Value write(Args&) {
  Editor& e = editor();
  xbase::Area& s = spec();
  s.put("SYNT", Value(trim(e.synthetic).substr(0, 4)));
  s.put("JESTS", Value(e.row.attached));
  s.put("SLOWNIK", Value(e.row.attached ? e.row.dictionary : std::string()));
  s.put("POZPOCZ", Value(e.row.start));
  s.put("DLUG", Value(e.row.length));
  s.put("KONTROLA", Value(e.row.attached && e.row.check));
  s.commit();
  rebuildStructure(e.synthetic);
  // Rows drawn after this need the new separators, so the picture is built again from the stored
  // segments.
  e.picture = ROB_STRUKT(e.synthetic);
  return Value(true);
}

// Before the engine deletes the row: the later rows moved back (all or none),
// and the structure without the row written.
Value remove(Args&) {
  Editor& e = editor();
  xbase::Area& s = spec();
  const int start = int(s.get("POZPOCZ").number());
  // The segments are read before the shift. With starts 4 and 6, removing the first moves the
  // second to 4, and reading afterwards would drop both.
  std::vector<Segment> rest = segmentsOf(e.synthetic);
  std::erase_if(rest, [start](const Segment& seg) { return seg.start == start; });
  // When the shift is refused, the function returns before the structure is touched.
  if (!shiftSegmentsAfter(s.recno())) return Value(false);
  writeStructure(e.synthetic, ROB_PICT(false, rest));
  e.picture = trim(ROB_PICT(false, rest));
  return Value(true);
}

// The names carry the "SS" set as the register's name in SPEC_SLOW; changing one side alone would
// break the link. The last two only answer true.
const eval::FnRow kCallbacks[] = {
    {"Ds_SS", ds},        {"nagSS", header},   {"Str_SS", frame},  {"Us_SS", prepare}, {"Gt_SS", edit},
    {"Sp_SS", accept},    {"Rp_SS", write},    {"Kas_SS", remove},
    {"SzukSS", [](Args&) { return Value(true); }},
    {"grupSS", [](Args&) { return Value(true); }},
};

}  // namespace

void registerSegmentEditorCallbacks() { eval::registerFunctions(kCallbacks); }

void SPEC_SLOW() {
  xbase::Area* plan = openTable("DEFPLK");
  if (!plan || plan->eof()) return;
  const int synt = settings::MEMSYNT();
  const std::string code = trim(fieldText(*plan, "KONTO"));
  // Segments belong to the whole synthetic account, so a shorter or longer code in the plan is
  // refused.
  if (int(code.size()) != synt) {
    data::alert("UWAGA. Słowniki można przyporządkować tylko do konta syntetycznego- ;o długości "_cp +
                twoDigits(synt) + " !");
    return;
  }
  // The callbacks use the segment table without testing it, so the editor must not start unless
  // all three tables are available.
  if (!dictionaryDefs() || !dictionaryTable() || !segmentTable()) return;
  PlaceGuard guard;
  guard.keep(*plan);
  xbase::Area& s = guard.keep(spec());
  // Order 1 leads with SYNT, which the scope key below relies on.
  s.setOrder(1);
  Editor e{code, trim(fieldText(*plan, "NAZWA")), trim(fieldText(*plan, "STRUKT")), {}, {}, {}, {}};
  // The previous editor is remembered, so a nested run gives it back. The restoring object is
  // declared after the editor and so is destroyed first, leaving no pointer to a dead local.
  Editor* outer = tEditor;
  tEditor = &e;
  struct Back {
    Editor* outer;
    ~Back() { tEditor = outer; }
  } back{outer};
  const std::string key = padRight(code.substr(0, 4), 4);
  // A layout that the chart check rejects reopens the register with the rows as stored. The area
  // is selected again on each pass because the check may have left another one current, and the
  // segments are read anew for it.
  do {
    xbase::workspace().select(s.number());
    registers::CallbackDefinition def;
    def.top = 7, def.left = 0, def.bottom = 21, def.right = 79;
    def.area = Value("SLOWSPEC");
    def.scope = Value(eval::makeBlock([key](Args&) { return Value(key); }));
    def.name = "SS";
    registers::EWIDENGR(def);
  } while (!checkAgainstChart(code, segmentsOf(code)));
}

}  // namespace zux::accounts
