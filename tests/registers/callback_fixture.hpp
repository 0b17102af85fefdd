#pragma once
// A callback register over the lines table of the form fixture, with callbacks
// the test registers ("Ds_TP" ... "Kas_TP"), and the helper later register
// tests use: the callbacks an offered action reaches that are not registered.
#include <deque>
#include <string>
#include <vector>

#include "data/open.hpp"
#include "form_fixture.hpp"
#include "platform/console/keys.hpp"
#include "registers/callback.hpp"
#include "registers/stack.hpp"
#include "session/login.hpp"
#include "ui/form.hpp"

namespace zux::registers::test {

// The callbacks of register NT that the bar items offered to the user reach
// and that no function of that name answers. Without right level 4 "Dopisz",
// "Aktualizuj" and "Kasuj" are not offered. A register that defines SZUK does
// not reach "Szuk" + NT.
inline std::vector<std::string> unregisteredCallbacks(const std::string& nt) {
  std::vector<std::string> names{"Ds_", "nag", "Str_", "grup"};  // the start, the page, "Grupa"
  if (!eval::varExists("SZUK")) names.push_back("Szuk");
  if (session::USER_RIGHT(4))
    for (const char* p : {"Us_", "Gt_", "Sp_", "Rp_", "Kas_"}) names.push_back(p);
  std::vector<std::string> missing;
  for (const std::string& p : names)
    if (!eval::functionExists(p + nt)) missing.push_back(p + nt);
  return missing;
}

class CallbackTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    EWGRCLEAR();
    registerCallbacks();
  }

  // Lines 1..n of document D001 and two of D002.
  void lineTable(int n) {
    std::vector<Line> lines;
    for (int i = 1; i <= n; ++i) lines.push_back({"D001", i, "poz " + std::to_string(i), double(i)});
    lines.push_back({"D002", 1, "inna", 1});
    lines.push_back({"D002", 2, "inna", 2});
    tables({{"D001", "pierwszy"}, {"D002", "drugi"}}, lines);
  }

  static CallbackDefinition definition(int top = 10, int bottom = 14, int rowsPerRecord = 1) {
    CallbackDefinition d;
    d.top = top, d.left = 1, d.bottom = bottom, d.right = 60;
    d.area = Value("POZ");
    d.scope = Value(eval::compileBlock("{|| 'D001'}"));
    d.name = "TP";
    d.rowsPerRecord = Value(rowsPerRecord);
    return d;
  }

  void run(const CallbackDefinition& d = definition()) {
    ASSERT_TRUE(data::TAVOOPEN(kLines));
    xbase::workspace().select("POZ");
    EWIDENGR(d);
  }

  // The current record of the lines table as "doc lp".
  static std::string current() {
    xbase::Area* a = xbase::workspace().find("POZ");
    if (!a || a->eof()) return "eof";
    return a->get("NRDOK").text() + " " + std::to_string(int(a->get("LP").number()));
  }

  // What the callbacks saw, in order: "Ds_:row:mode", "Gt_:A", ...
  std::vector<std::string> calls;
  std::deque<bool> checks;  // results of "Sp_" (true when none left)
  int nextLp = 100;
  bool readField = false;   // "Gt_" reads a real entry field instead of one key

  int count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& c : calls)
      if (c.rfind(prefix, 0) == 0) ++n;
    return n;
  }

 private:
  void reg(const char* name, std::function<Value(eval::Args&)> fn) { eval::registerFunction(name, std::move(fn)); }

  void registerCallbacks() {
    reg("Ds_TP", [this](eval::Args& a) {
      xbase::Area& p = xbase::workspace().area();
      calls.push_back("Ds_:" + std::to_string(int(a[0].number())) + ":" + a[1].text());
      console::say(int(a[0].number()), 2,
                   std::to_string(int(p.get("LP").number())) + " " + text::rtrim(p.get("TRESC").text()));
      return Value();
    });
    reg("nagTP", [this](eval::Args&) {
      calls.push_back("nag");
      console::say(9, 2, "LP TRESC");
      return Value();
    });
    reg("Str_TP", [this](eval::Args& a) {
      calls.push_back("Str_:" + a[0].text());
      return Value();
    });
    reg("Us_TP", [this](eval::Args& a) {
      calls.push_back("Us_:" + a[0].text());
      xbase::Area& p = xbase::workspace().area();
      Value c = a[0].text() == "D" ? Value::array({Value(nextLp), Value("nowy")})
                                   : Value::array({p.get("LP"), p.get("TRESC")});
      a.set(3, c);
      return Value();
    });
    reg("Gt_TP", [this](eval::Args& a) {
      calls.push_back("Gt_:" + a[1].text());
      if (readField) {
        Value text("pole");
        ui::BGetPtr g = ui::GETNEW(int(a[0].number()), 10, eval::makeBlock([&text](eval::Args& b) {
                                     if (b.size() > 0) text = b[0];
                                     return text;
                                   }),
                                   "POLE");
        ui::READMODAL({g});
        return Value();
      }
      int k = console::inkeyWait(0);
      console::setLastKey(k);
      return Value();
    });
    reg("Sp_TP", [this](eval::Args& a) {
      calls.push_back("Sp_:" + a[0].text());
      if (checks.empty()) return Value(true);
      bool r = checks.front();
      checks.pop_front();
      return Value(r);
    });
    reg("Rp_TP", [this](eval::Args& a) {
      calls.push_back("Rp_:" + a[0].text());
      xbase::Area& p = xbase::workspace().area();
      const auto& c = a[3].array()->items;
      if (a[0].text() == "D") {
        p.put("NRDOK", Value("D001"));
        p.put("LP", Value(nextLp++, 3, 0));
        p.put("TRESC", c[1]);
      } else {
        p.put("TRESC", Value("zmieniony"));
      }
      return Value();
    });
    reg("Kas_TP", [this](eval::Args&) {
      calls.push_back("Kas_");
      return Value(true);
    });
    reg("SzukTP", [this](eval::Args&) {
      calls.push_back("Szuk");
      xbase::workspace().area().seek(Value("D001  5"));
      return Value();
    });
    reg("grupTP", [this](eval::Args&) {
      calls.push_back("grup");
      return Value();
    });
  }
};

}  // namespace zux::registers::test
