// The audit files' writer: how WriteElement formats its values, how texts of
// code page 852 reach the file, the line writer ZAPLJPK as a stored text calls
// it, and a file whose writes fail.
#include "statutory/jpk_driver.hpp"

#include <gtest/gtest.h>
#include <libxml/xmlwriter.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/eval/eval.hpp"
#include "platform/eval/text.hpp"
#include "platform/os/files.hpp"
#include "statutory/jpk_header.hpp"
#include "statutory/jpk_text.hpp"
#include "statutory/setup.hpp"
#include "support/temp_dir.hpp"

namespace zux::statutory {
namespace {

using eval::Value;
using namespace zux::literals;
namespace fs = std::filesystem;

// A writer on a file of a temporary folder; the file's text once put in place.
struct Written {
  testing::TempDir dir;
  std::string path = dir.file("T.XML");
  TJPKDrvr d;
  Written() {
    auto f = std::make_unique<os::StagedFile>(path);
    EXPECT_EQ(f->open(), 0);
    EXPECT_TRUE(d.open(std::move(f)));
    EXPECT_TRUE(d.BeginNode("tns:JPK"));
  }
  std::string close() {
    EXPECT_TRUE(d.Destroy());
    return testing::readFile(path);
  }
};

// The line a single element of the root makes.
std::string lineOf(const std::string& file) {
  const std::string start = "<tns:JPK>\r\n";
  const std::size_t from = file.find(start) + start.size();
  return file.substr(from, file.find("\r\n", from) - from);
}

TEST(JpkWriter, WriteElementFormatsAsTheFileWants) {
  struct Case {
    Value value;
    std::optional<int> decimals;
    const char* expected;
  } cases[] = {
      {Value(-5.0), 2, "<x>-5.00</x>"},
      {Value(5.0), 0, "<x>+5.00</x>"},
      {Value(-5.0), 0, "<x>-5.00</x>"},
      {Value(0.0), 0, "<x>+0.00</x>"},
      {Value(0.0), 2, "<x>0.00</x>"},
      {Value(-0.05), 2, "<x>-0.05</x>"},
      {Value(0.07), 0, "<x>+0.07</x>"},
      {Value(-1234567890123.45), 2, "<x>-1234567890123.45</x>"},
      {Value(1234567890123.4), 0, "<x>+1234567890123.40</x>"},
      {Value(1234567.895), 2, "<x>1234567.90</x>"},
      {Value(0.1 + 0.2), 2, "<x>0.30</x>"},
      {Value(12.0), std::nullopt, "<x>12</x>"},
      {Value(12.0), 1, "<x>12</x>"},
      {Value(eval::makeDate(2026, 3, 31)), std::nullopt, "<x>2026-03-31</x>"},
      {Value(eval::Date{}), std::nullopt, "<x></x>"},
      {Value("  Sprzedaż  "_cp), std::nullopt, "<x>Sprzeda\xc5\xbc</x>"},
      {Value(""), std::nullopt, "<x></x>"},
      {Value(), std::nullopt, "<x></x>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    Written w;
    EXPECT_TRUE(w.d.WriteElement("x", c.value, c.decimals));
    EXPECT_EQ(lineOf(w.close()), c.expected);
  }
}

TEST(JpkWriter, TextsBecomeUtf8WithoutBoxCharactersAndEscaped) {
  struct Case {
    std::string cp852;
    const char* expected;
  } cases[] = {
      {"Kowalski & Syn ąę"_cp, "<x>Kowalski &amp; Syn \xc4\x85\xc4\x99</x>"},
      {"a<b>c", "<x>a&lt;b&gt;c</x>"},
      // The box lines, the blocks, the accents and the no-break space are dropped.
      {"\xc9\xcd\xcd\xbb Suma \xb0\xb1\xb2\xdb \xef\xf0\xf1\xf2\xf3\xf4\xfa\xfe\xff!", "<x>Suma  \xc2\xb4!</x>"},
      // Control bytes no XML file may hold.
      {"a\x01\x1b"
       "b\tc",
       "<x>ab\tc</x>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    Written w;
    EXPECT_TRUE(w.d.WriteElement("x", Value(c.cp852)));
    EXPECT_EQ(lineOf(w.close()), c.expected);
  }
  // Quotes and apostrophes come back as they were.
  Written w;
  EXPECT_TRUE(w.d.WriteElement("x", Value("\"O'Neil\"")));
  const std::string line = lineOf(w.close());
  EXPECT_TRUE(line == "<x>&quot;O'Neil&quot;</x>" || line == "<x>\"O'Neil\"</x>" ||
              line == "<x>&quot;O&apos;Neil&quot;</x>")
      << line;
}

TEST(JpkWriter, OneElementALineEndingInCrLf) {
  Written w;
  EXPECT_TRUE(w.d.BeginNode("tns:ZOiS", "typ", "G"));
  EXPECT_TRUE(w.d.WriteElement("tns:KodKonta", Value("100")));
  EXPECT_TRUE(w.d.EndNode());
  EXPECT_EQ(w.d.aNodes, std::vector<std::string>{"tns:JPK"});
  EXPECT_EQ(w.close(),
            "<tns:JPK>\r\n<tns:ZOiS typ=\"G\">\r\n<tns:KodKonta>100</tns:KodKonta>\r\n</tns:ZOiS>\r\n</tns:JPK>\r\n");
}

TEST(JpkWriter, TheLineWriterServesStoredTexts) {
  registerStatutoryFunctions();
  Written w;
  const std::string h = std::to_string(w.d.nHandle);
  auto call = [&](const std::string& args) { return eval::evaluate("ZAPLJPK(" + h + ", " + args + ")"); };
  EXPECT_TRUE(call("'tns:Grupa', '', .F.").logical());
  EXPECT_TRUE(call("'tns:Nazwa', ' A & B ', .T.").logical());
  EXPECT_TRUE(call("'tns:Puste', '', .T., .T.").logical());  // optional and empty: nothing
  EXPECT_TRUE(call("'tns:Puste', '', .T.").logical());
  EXPECT_TRUE(call("'/tns:Grupa', '', .F.").logical());
  EXPECT_FALSE(eval::evaluate("ZAPLJPK(" + std::to_string(w.d.nHandle + 1000) + ", 'x', 'y', .T.)").logical());
  EXPECT_EQ(w.close(),
            "<tns:JPK>\r\n<tns:Grupa>\r\n<tns:Nazwa>A &amp; B</tns:Nazwa>\r\n<tns:Puste></tns:Puste>\r\n</tns:Grupa>\r\n"
            "</tns:JPK>\r\n");
  // Closed: the handle writes nothing more.
  EXPECT_FALSE(call("'x', 'y', .T.").logical());
}

// What libxml2's text writer makes of one element with an attribute and a
// text: the bytes other XML programs expect of the file.
std::string libxmlLine(const std::string& attribute, const std::string& text) {
  xmlBufferPtr b = xmlBufferCreate();
  xmlTextWriterPtr w = xmlNewTextWriterMemory(b, 0);
  auto x = [](const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); };
  xmlTextWriterStartElement(w, x("x"));
  xmlTextWriterWriteAttribute(w, x("a"), x(attribute));
  xmlTextWriterWriteString(w, x(text));
  xmlTextWriterEndElement(w);
  xmlFreeTextWriter(w);
  std::string out(reinterpret_cast<const char*>(xmlBufferContent(b)), std::size_t(xmlBufferLength(b)));
  xmlBufferFree(b);
  return out;
}

// Every byte of code page 852, in a text and in an attribute, with blanks to
// trim around it, comes out as libxml2's writer writes the same UTF-8.
TEST(JpkWriter, EveryByteIsEscapedAsAnXmlWriterEscapesIt) {
  for (int c = 1; c < 256; ++c) {
    SCOPED_TRACE(c);
    const std::string cp852 = std::string("  ") + char(c) + "a\"b\r" + char(c) + "  ";
    const std::string utf8 = jpkText(cp852);
    Written w;
    EXPECT_TRUE(w.d.element("x", {{"a", utf8}}, text::trim(utf8)));
    EXPECT_TRUE(w.d.text("x", cp852));
    EXPECT_TRUE(w.d.BeginNode("x", "a", cp852));
    const std::string expected = libxmlLine(utf8, text::trim(utf8));
    const std::string startTag = expected.substr(0, expected.find('>') + 1);
    EXPECT_EQ(w.close(), "<tns:JPK>\r\n" + expected + "\r\n<x>" + expected.substr(startTag.size()) + "\r\n" +
                             startTag + "\r\n</x>\r\n</tns:JPK>\r\n");
  }
}

// Runs of plain letters of every length up to three words' worth, with one
// byte that must change (an entity, a Polish letter, a dropped control byte,
// a tab) at every place in them and blanks around them to trim: the runs are
// written eight bytes at a time, the rest byte by byte, and the line must be
// libxml2's either way; the element's names of every short length too.
TEST(JpkWriter, PlainRunsAndTheBytesBetweenThemAreWrittenAsAnXmlWriterWritesThem) {
  const std::string specials[] = {"&", "<", ">", "\"", "\r", "\t", "\x01", "\xa5", "\xb3", "\x7f"};
  for (std::size_t length = 0; length <= 24; ++length) {
    SCOPED_TRACE(length);
    const std::string name(length + 1, 'n');
    Written w;
    std::string expected = "<tns:JPK>\r\n";
    for (const std::string& special : specials) {
      for (std::size_t at = 0; at <= length; ++at) {
        std::string cp852;
        for (std::size_t i = 0; i < length; ++i) cp852 += char('a' + i % 26);
        cp852.insert(at, special);
        const std::string padded = "   " + cp852 + std::string(length, ' ');
        const std::string utf8 = text::trim(jpkText(padded));
        const std::string libxml = libxmlLine("", utf8);
        const std::size_t open = libxml.find('>') + 1;
        const std::string line = "<" + name + ">" + libxml.substr(open, libxml.rfind('<') - open) + "</" + name + ">\r\n";
        EXPECT_TRUE(w.d.text(name, padded));
        EXPECT_TRUE(w.d.value(name, utf8));
        expected += line + line;
      }
    }
    EXPECT_EQ(w.close(), expected + "</tns:JPK>\r\n");
  }
}

// A text far longer than the writer's buffer and its steps keeps every
// character, escaped, and the lines around it.
TEST(JpkWriter, ATextLongerThanTheBufferIsWrittenWhole) {
  std::string cp852, expected;
  for (int i = 0; i < 40000; ++i) {
    cp852 += "Zażółć & <gęślą> "_cp;
    expected += "Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 &amp; &lt;g\xc4\x99\xc5\x9bl\xc4\x85&gt; ";
  }
  expected.pop_back();
  Written w;
  EXPECT_TRUE(w.d.text("tns:Opis", cp852));
  EXPECT_TRUE(w.d.amount("tns:Kwota", xbase::Money::grosze(-123456789)));
  EXPECT_EQ(w.close(), "<tns:JPK>\r\n<tns:Opis>" + expected + "</tns:Opis>\r\n<tns:Kwota>-1234567.89</tns:Kwota>\r\n</tns:JPK>\r\n");
}

// The n-th write of a piece fails with ENOSPC; the other steps as given.
int gWrites = 0, gFailAt = 0;
os::WriteStep gStep = os::WriteStep::write;
int failing(os::WriteStep step) {
  if (step != gStep) return 0;
  return step != os::WriteStep::write || ++gWrites == gFailAt ? ENOSPC : 0;
}

TEST(JpkWriter, AFileWhoseWriteFailsIsNotLeftAnywhere) {
  struct Case {
    os::WriteStep step;
    int failAt;
  } cases[] = {{os::WriteStep::write, 1}, {os::WriteStep::write, 3}, {os::WriteStep::sync, 0},
               {os::WriteStep::rename, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.step) * 10 + c.failAt);
    testing::TempDir dir;
    const std::string path = dir.write("T.XML", "old");
    gWrites = 0;
    gFailAt = c.failAt;
    gStep = c.step;
    os::setWriteFault(&failing);
    {
      TJPKDrvr d;
      auto f = std::make_unique<os::StagedFile>(path);
      ASSERT_EQ(f->open(), 0);
      ASSERT_TRUE(d.open(std::move(f)));
      bool ok = d.BeginNode("tns:JPK");
      // Pieces go to the file as they fill: about 2 MB makes several.
      for (int i = 0; ok && i < 40000; ++i) ok = d.WriteElement("tns:Opis", Value(std::string(40, 'x')));
      EXPECT_FALSE(ok && d.Destroy());
      EXPECT_EQ(d.error(), ENOSPC);
      EXPECT_FALSE(d.lOK);
    }
    os::setWriteFault(nullptr);
    EXPECT_EQ(testing::readFile(path), "old");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"T.XML"});
  }
}

TEST(JpkWriter, TheDefaultFileNameTellsTheMoment) {
  EXPECT_EQ(defaultFileName(3, 15, 14, 30, 52), "C1514305.XML");
  EXPECT_EQ(defaultFileName(1, 1, 0, 0, 9), "A0100000.XML");
  EXPECT_EQ(defaultFileName(12, 31, 23, 59, 59), "L3123595.XML");
}

}  // namespace
}  // namespace zux::statutory
