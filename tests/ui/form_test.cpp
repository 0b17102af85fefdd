// Entry forms as the user fills them: typed keys go into each field kind, the
// values come out of the variables, WHEN and VALID are honoured, and the OK and
// cancel buttons end the form.
#include <gtest/gtest.h>

#include <functional>

#include "platform/console/keys.hpp"
#include "platform/eval/typed.hpp"
#include "ui/form.hpp"
#include "ui_fixture.hpp"

using namespace zux;
using namespace zux::literals;
using console::GetPtr;
using eval::Value;

namespace {

using uitest::fn;
using uitest::var;
using uitest::Var;

class Form : public uitest::Screen {
 protected:
  void SetUp() override {
    Screen::SetUp();
    console::Get::setInsertMode(false);
    ui::READEXIT(false);
    told.install();
  }
  // A text field at a cell with a prompt.
  GetPtr text(int r, int c, std::shared_ptr<Var> v, const std::string& prompt, const std::string& picture = {}) {
    auto g = ui::GETNEW(r, c, v, "X", picture);
    ui::GETCARGOPREPARE(g, "", prompt);
    return g;
  }
  uitest::Told told;
};

TEST_F(Form, EveryFieldKindTypedInValuesOut) {
  auto name = var(Value("          "));
  auto amount = var(Value(0.0, 10, 2));
  auto code = var(Value("ABC"));
  auto city = var(Value("        "));
  auto active = var(Value(false));
  auto pay = var(Value(1));
  auto currency = var(Value("PLN"));
  int okRuns = 0;

  std::vector<GetPtr> f;
  f.push_back(text(2, 0, name, "Nazwa: "));
  f.push_back(text(3, 0, amount, "Kwota: ", "999,999.99"));
  auto codeField = text(4, 0, code, "Kod  : ");
  codeField->preBlock = fn([](eval::Args&) { return Value(false); });  // never entered
  f.push_back(codeField);
  auto cityField = text(5, 0, city, "Miasto: ");
  cityField->postBlock = fn([](eval::Args& a) { return Value(ui::NKONTRW(*a[0].as<console::Get>())); });
  f.push_back(cityField);

  ui::ButtonSpec check;
  check.caption = Value(fn([&](eval::Args&) { return Value(active->v.logical() ? "[X] Aktywny" : "[ ] Aktywny"); }));
  check.action = fn([&](eval::Args&) { active->v = Value(!active->v.logical()); return Value(); });
  check.kind = ui::BT_CHECK;
  check.row = 7;
  f.push_back(ui::BUTTONNEW(check));
  for (int opt = 1; opt <= 2; ++opt) {
    ui::ButtonSpec radio;
    std::string label = opt == 1 ? " Gotówka"_cp : " Przelew";
    radio.caption = Value(fn([&, opt, label](eval::Args&) {
      return Value((static_cast<int>(pay->v.number()) == opt ? "(■)"_cp : "( )") + label);
    }));
    radio.action = fn([&, opt](eval::Args&) { pay->v = Value(opt); return Value(); });
    radio.kind = ui::BT_RADIO;
    radio.row = 7 + opt;
    radio.value = Value(opt);
    f.push_back(ui::BUTTONNEW(radio));
  }
  Value dd = ui::DDARNEW();
  ui::DDARADD(dd, Value("złoty"_cp), Value("PLN"));
  ui::DDARADD(dd, Value("euro"), Value("EUR"));
  ui::DDARADD(dd, Value("dolar"), Value("USD"));
  ui::ButtonSpec list;
  list.caption = Value(fn([&](eval::Args&) { return Value(ui::DDARDISPLAY(dd, currency)); }));
  list.action = fn([&](eval::Args& a) { return Value(ui::DDAREDIT(*a[0].as<console::Get>(), dd, currency)); });
  list.kind = ui::BT_DROPDOWN;
  list.row = 10;
  f.push_back(ui::BUTTONNEW(list));
  ui::ButtonSpec label;
  label.caption = Value("Etykieta");
  label.kind = ui::BT_LABEL;
  label.row = 11;
  f.push_back(ui::BUTTONNEW(label));
  f.push_back(ui::BUTTONOK(fn([&](eval::Args&) { ++okRuns; return Value(); }), "", 12, 0));
  f.push_back(ui::BUTTONCANCEL(nullptr, "", 12, 6));

  keys("Kowalski{Enter}"
       "1234.5{Enter}"
       "{Enter}"       // the city is empty: VALID refuses, the field keeps the focus
       + std::string(uitest::kTold) +
       "Lodz{Enter}"
       "{Space}{Down}"  // check box on
       "{Down}{Space}{Down}"
       "{Space}{Down}{Enter}"  // drop-down: the list opens, euro is chosen
       "{Down}{Enter}");       // past the label to OK
  EXPECT_TRUE(ui::READMODAL(f));
  EXPECT_EQ(name->v.text(), "Kowalski  ");
  EXPECT_DOUBLE_EQ(amount->v.number(), 1234.5);
  EXPECT_EQ(code->v.text(), "ABC");
  EXPECT_EQ(city->v.text(), "Lodz    ");
  EXPECT_TRUE(active->v.logical());
  EXPECT_EQ(pay->v.number(), 2);
  EXPECT_EQ(currency->v.text(), "EUR");
  EXPECT_EQ(okRuns, 1);
  ASSERT_EQ(told.count(), 1u);
  EXPECT_TRUE(told.shows(0, "Pole musi być wypełnione!"_cp));
  EXPECT_EQ(rows(2, 11), R"(Nazwa: Kowalski
Kwota:   1,234.50
Kod  : ABC
Miasto: Lodz

[X] Aktywny
( ) Gotówka
(■) Przelew
[euro ]v
[Etykieta]
[OK]  [Przerwij]
)"_cp);
  // The fields sit where they were made: the prompts are not added twice.
  EXPECT_EQ(f[0]->col, 0);
}

TEST_F(Form, ThousandSeparatorsAreLeftOutWhileEditing) {
  auto amount = var(Value(1234.5, 10, 2));
  std::vector<GetPtr> f{text(2, 0, amount, "", "999,999.99")};
  keys("{Right}");
  EXPECT_THROW(ui::READMODAL(f), uitest::KeysRanOut);
  EXPECT_EQ(row(2), "▒  1234.50"_cp);
  keys("{Enter}");
  ui::READMODAL(f);
  EXPECT_EQ(row(2), "  1,234.50");
}

TEST_F(Form, EnterOnTheLastFieldEndsTheFormDownStays) {
  auto a = var(Value("a  ")), b = var(Value("b  "));
  // Up on the first field and Down on the last stay there (the field is entered
  // again from its start); Enter on the last ends the form.
  keys("{Up}x{Down}y{Down}{Down}z{Enter}");
  EXPECT_TRUE(ui::READMODAL({text(2, 0, a, ""), text(3, 0, b, "")}));
  EXPECT_EQ(a->v.text(), "x  ");
  EXPECT_EQ(b->v.text(), "z  ");
  // Ending the form runs the OK button's action (this one is never entered).
  int okRuns = 0;
  auto ok = ui::BUTTONOK(fn([&](eval::Args&) { ++okRuns; return Value(); }), "", 5, 0,
                         fn([](eval::Args&) { return Value(false); }));
  keys("{Enter}{Enter}");
  ui::READMODAL({text(2, 0, a, ""), text(3, 0, b, ""), ok});
  EXPECT_EQ(okRuns, 1);
  // With leaving by the edge allowed, Down on the last field ends the form.
  ui::READEXIT(true);
  keys("{Down}{Down}");
  ui::READMODAL({text(2, 0, a, ""), text(3, 0, b, "")});
  ui::READEXIT(false);
}

TEST_F(Form, CheckAllMovesToTheFieldThatFailsAndSkipsTheOkAction) {
  auto a = var(Value("a")), b = var(Value("b")), c = var(Value(" "));
  int okRuns = 0;
  auto third = text(4, 0, c, "");
  int validCalls = 0;
  third->postBlock = fn([&](eval::Args& x) {
    ++validCalls;
    return Value(!x[0].as<console::Get>()->varGet().empty());
  });
  std::vector<GetPtr> f{text(2, 0, a, ""), text(3, 0, b, ""), third,
                        ui::BUTTONOK(fn([&](eval::Args&) { ++okRuns; return Value(); }), "", 6, 0)};
  keys("{PgDn}"  // write from the first field: the third field fails the check
       "z{PgDn}");
  ui::READMODAL(f, 0, 0, nullptr, true);
  EXPECT_EQ(c->v.text(), "z");
  EXPECT_EQ(okRuns, 1);
  EXPECT_GE(validCalls, 2);
}

TEST_F(Form, OkActionThatClearsTheExitStateKeepsTheFormOpen) {
  auto a = var(Value("ab"));
  int okRuns = 0;
  auto ok = ui::BUTTONOK(fn([&](eval::Args& x) {
                           if (++okRuns == 1) x[0].as<console::Get>()->exitState = console::GE_NOEXIT;
                           return Value();
                         }),
                         "", 5, 0);
  std::vector<GetPtr> f{text(2, 0, a, ""), ok};
  keys("{PgDn}x{PgDn}");
  ui::READMODAL(f);
  EXPECT_EQ(okRuns, 2);
  EXPECT_EQ(a->v.text(), "xb");
}

TEST_F(Form, ValidThatRefusesOnceAndEscapeFromOneThatRefusesForever) {
  auto a = var(Value("ab")), b = var(Value("cd"));
  auto first = text(2, 0, a, "");
  int calls = 0;
  first->postBlock = fn([&](eval::Args&) { ++calls; return Value(false); });
  std::vector<GetPtr> f{first, text(3, 0, b, "")};
  console::say(24, 0, "stopka");
  // Refused once, let go the second time (check-all off).
  keys("{Enter}{Enter}{Esc}");
  ui::READMODAL(f);
  EXPECT_EQ(calls, 1);
  // Refused forever (check-all on: let go once with the same buffer, caught
  // again when the form ends): Esc still leaves and the bottom row is back. The
  // variable keeps what was assigned for the check, as the field had it when
  // it got the focus again.
  keys("xy{Enter}{Enter}{Enter}{Esc}");
  ui::READMODAL({first}, 0, 0, nullptr, true);
  EXPECT_EQ(a->v.text(), "xy");
  EXPECT_EQ(console::lastKey(), console::K_ESC);
  EXPECT_EQ(row(24), "stopka");
}

TEST_F(Form, SelectionClipboardAndTheKeysSharedWithCtrl) {
  auto a = var(Value("abcdef")), b = var(Value("      "));
  std::vector<GetPtr> f{text(2, 0, a, ""), text(3, 0, b, "")};
  // Shift+Right twice selects "ab"; Ctrl+C (PgDn with Ctrl) copies; Ctrl+V (Ins
  // with Ctrl) pastes into the second field. Ins without Ctrl toggles insert mode.
  keys("{Shift+Right}{Shift+Right}{Ctrl+C}{Down}{Ctrl+V}{Ins}Z{Ins}{Enter}");
  ui::READMODAL(f);
  EXPECT_EQ(ui::clipboard(), "ab");
  EXPECT_EQ(b->v.text(), "abZ   ");
  EXPECT_EQ(a->v.text(), "abcdef");
  // A selection is deleted by Del.
  keys("{Shift+Right}{Shift+Right}{Del}{Enter}{Enter}");
  ui::READMODAL(f);
  EXPECT_EQ(a->v.text(), "cdef  ");
}

TEST_F(Form, DropDownValueOutsideTheListShowsQuestionMarksOrTheDefault) {
  Value dd = ui::DDARNEW();
  ui::DDARADD(dd, Value("jeden"), Value(1));
  ui::DDARADD(dd, Value("dwa"), Value(2));
  auto v = var(Value(7));
  EXPECT_EQ(ui::DDARDISPLAY(dd, v), "[?????]v");
  EXPECT_EQ(ui::DDARDESC(dd, Value(2)), " dwa    ");
  ui::DDARDEFAULT(dd, 2);
  EXPECT_EQ(ui::DDARDISPLAY(dd, v), "[dwa  ]v");
  EXPECT_EQ(v->v.number(), 2);
  EXPECT_EQ(ui::DDARPOSITION(Value(1), dd), 1);
  EXPECT_EQ(ui::DDARPOSITION(Value("1"), dd), 0);
  // An empty list only sounds a tone.
  auto g = ui::GETNEW(2, 0, v, "X");
  int before = tones();
  EXPECT_FALSE(ui::DDAREDIT(*g, ui::DDARNEW(), v));
  EXPECT_EQ(tones(), before + 1);
}

TEST_F(Form, KeyCheckBlockRefusesATypedCharacter) {
  auto a = var(Value("   "));
  auto g = text(2, 0, a, "");
  ui::setExt(*g, ui::EXT_BVALIDKEY, Value(fn([](eval::Args& x) {
               return Value(x[0].as<console::Get>()->buffer().find('9') == std::string::npos);
             })));
  keys("1{Enter}");
  int before = tones();
  keys("19{Right}2{Enter}");
  ui::READMODAL({g});
  EXPECT_EQ(a->v.text(), "1 2");
  EXPECT_EQ(tones(), before + 1);
}

TEST_F(Form, LabelNeverGetsTheFocusAndFieldNamesAreCut) {
  ui::ButtonSpec label;
  label.caption = Value("Tylko tekst");
  label.kind = ui::BT_LABEL;
  auto l = ui::BUTTONNEW(label);
  auto a = var(Value("q"));
  keys("w{Enter}");
  ui::READMODAL({l, text(3, 0, a, "")});
  EXPECT_EQ(a->v.text(), "w");
  console::setPos(5, 4);
  auto g = ui::NORMALGET(a, "FK->nazwa_kontrahenta[3]");
  EXPECT_EQ(g->name, "NAZWA_KONT");
  EXPECT_EQ(console::col(), 5);
  EXPECT_EQ(ui::ext(*ui::GETCARGOPREPARE(g), ui::EXT_HELPNAME).text(), "NAZWA_KONT");
}

TEST_F(Form, ValidatorsTellWhatIsWrong) {
  keys(std::string(uitest::kTold) + uitest::kTold + uitest::kTold + uitest::kTold);
  auto a = var(Value("ab@c"));
  auto g = ui::GETNEW(2, 0, a, "X");
  EXPECT_FALSE(ui::NKONTRS(*g));
  a->v = Value("abc");
  EXPECT_TRUE(ui::NKONTRS(*g));
  EXPECT_FALSE(ui::NKONTRS(*g, "b"));
  a->v = Value("   ");
  EXPECT_FALSE(ui::NKONTRW(*g, nullptr, "Podaj nazwę"_cp));
  EXPECT_FALSE(ui::NKONTRW(*g, fn([](eval::Args& x) { return x[0]; })));
  std::vector<std::string> want{"Niedozwolony znak: \"@\"", "Niedozwolony znak: \"b\"", "Podaj nazwę"_cp,
                                "Wprowadzono błędne/niepełne dane!"_cp};
  ASSERT_EQ(told.count(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(told.shows(i, want[i])) << want[i];
}

}  // namespace

namespace {

TEST_F(Form, FormBuiltAndReadThroughTheEvaluator) {
  ui::registerFormFunctions();
  eval::varSet("CNAZWA", Value("    "));
  eval::varSet("LTAK", Value(false));
  keys("Abc{Enter}{Space}{Down}{Enter}");
  Value r = eval::evaluate(
      "READMODAL({GETCARGOPREPARE(GETNEW(2, 0, {|x| IIF(x == NIL, CNAZWA, CNAZWA := x)}, 'CNAZWA'), '', 'Nazwa: '),"
      " BUTTONNEW({|| IIF(LTAK, '[X]', '[ ]')}, {|| LTAK := !LTAK}, '', 3, 0, 3),"
      " BUTTONOK(, '', 4, 0)})");
  EXPECT_TRUE(r.logical());
  EXPECT_EQ(eval::varGet("CNAZWA").text(), "Abc ");
  EXPECT_TRUE(eval::varGet("LTAK").logical());
  EXPECT_EQ(rows(2, 3), "Nazwa: Abc\n[X]\n[OK]\n");
  EXPECT_EQ(eval::evaluate("DDARDISPLAY(DDARNEW(1), {|| 1})").text(), "[]v");
}

}  // namespace

namespace {

TEST_F(Form, PicturesThatDoNotFitTheirFieldsNeitherCrashNorLoseText) {
  auto shortText = var(Value("ab"));
  auto wideNumber = var(Value(12345.0, 5, 0));
  auto longText = var(Value("abcdefgh"));
  std::vector<GetPtr> f{text(2, 0, shortText, "", "@R 999-999"), text(3, 0, wideNumber, "", "99"),
                        text(4, 0, longText, "", "@S3")};
  keys("12{Enter}7{Enter}{End}x{Enter}");
  ui::READMODAL(f);
  EXPECT_EQ(wideNumber->v.number(), 7);
  EXPECT_EQ(longText->v.text().size(), 8u);
  EXPECT_EQ(row(4).size(), 3u);  // @S3 shows three cells of the eight
  (void)shortText;
}

}  // namespace

namespace {

// While the form waits for Enter after a full field, further characters are
// refused with a tone and never overwrite the last place; moving back into the
// field makes it editable again, and Backspace past the end takes the last
// character. Without the wait the field is left when it is typed full.
TEST_F(Form, TypingPastTheEndNeverOverwritesTheLastPlace) {
  struct Case {
    const char* keys;
    Value start;
    std::string picture;
    bool confirm;
    Value want;
    int tones;
  };
  const Value date = Value(eval::makeDate(2026, 1, 1));
  const Case cases[] = {
      {"ZOIS_ANAL{Enter}{Enter}", Value("        "), "", true, Value("ZOIS_ANA"), 1},
      {"zois_analiza{Enter}{Enter}", Value("        "), "@!", true, Value("ZOIS_ANA"), 4},
      {"ABCD{Left}X{Enter}{Enter}", Value("   "), "", true, Value("AXC"), 1},
      {"ABCD{BS}Z{Enter}{Enter}", Value("   "), "", true, Value("ABZ"), 1},
      {"26123115{Enter}{Enter}", date, "", true, Value(eval::makeDate(2026, 12, 31)), 2},
      {"ABCD", Value("   "), "", false, Value("ABC"), 0},
  };
  const bool before = ui::setConfirm(true);
  const std::string formatBefore = eval::settings().dateFormat;
  eval::settings().dateFormat = "yy.mm.dd";
  for (const Case& c : cases) {
    ui::setConfirm(c.confirm);
    auto v = var(c.start);
    auto next = var(Value(" "));
    keys(c.keys);
    const int tonesBefore = tones();
    ui::READMODAL({text(2, 0, v, "", c.picture), text(3, 0, next, "")});
    EXPECT_TRUE(v->v.exactlyEquals(c.want)) << c.keys << ": " << v->v.typeLetter() << " " << row(2);
    EXPECT_EQ(tones() - tonesBefore, c.tones) << c.keys;
    if (!c.confirm) {
      EXPECT_EQ(next->v.text(), "D") << c.keys;
    }
  }
  eval::settings().dateFormat = formatBefore;
  ui::setConfirm(before);
}

}  // namespace
