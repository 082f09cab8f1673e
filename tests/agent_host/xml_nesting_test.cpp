/*
 * Tests xmlNestingWithin(text, limit), which tells whether the deepest element nesting an XML
 * reader would reach in text stays within limit. The first test pins the exact depth of small
 * texts, covering the constructs a scanner must skip (comments, CDATA, processing instructions,
 * document types, quoted attribute values) and odd but accepted names. The second test hides
 * 40,000 levels behind each of those constructs and checks that they are still found.
 */
#include "agent_host/xml_nesting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Depth counts start tags still open: "<root/>" is 0, "<a><b><c/></b></a>" is 2 because the
// self-closed c opens nothing, and "<a><b><c>" is 3.
struct NestingCase {
  const char* name;
  std::string text;
  std::size_t nDeepest;  // the deepest nesting the XML reader would reach
};

TEST(XmlNestingWithin, CountsElementsAsTheReaderNestsThem) {
  const NestingCase cases[] = {
      {"empty text", "", 0},
      {"one element", "<root/>", 0},
      {"nested", "<a><b><c/></b></a>", 2},
      {"siblings do not add up", "<a><b></b><b></b><b/></a>", 2},
      {"closing tags count down", "<a><b></b></a><c><d></d></c>", 2},
      {"comments are skipped", "<a><!-- <b><c><d> --></a>", 1},
      {"CDATA is skipped", "<a><![CDATA[<b><c><d>]]></a>", 1},
      {"processing instructions are skipped", "<?xml version=\"1.0\"?><?pi <b><c>?><a/>", 0},
      {"'>' and '/>' in attribute values", "<a x='>' y=\"/>\"><b/></a>", 1},
      {"document type with an internal subset", "<!DOCTYPE a [<!ELEMENT a ANY> <!-- > -->]><a><b/></a>", 1},
      {"'<!DOCTYPE' without blank ends at its first '>'", "<!DOCTYPE[ ><a><b><c/></b></a>]>", 2},
      {"other declarations end at their first '>'", "<!X [ ><a><b><c/></b></a>]>", 2},
      {"unterminated start tag", "<a><b x='>", 1},
      {"text between tags", "<a>1 &lt; 2 > 0<b>x</b></a>", 2},
      {"'\"' is part of a name", "<r><a\"><b><c\"></c\"></b></a\"></r>", 4},
      {"'\\'' is part of a name", "<r><a'><b><c'></c'></b></a'></r>", 4},
      {"'<' and '=' are part of a name", "<a<b=><c><d/></c></a<b=>", 2},
      {"a quote in a comment opens nothing", "<a><!-- \" --><b><c x=\"1\"/></b></a>", 2},
      {"a quote in CDATA opens nothing", "<a><![CDATA[ ' ]]><b><c x='1'/></b></a>", 2},
      {"a quote in a processing instruction opens nothing", "<?pi \" ?><a><b><c x=\"1\"/></b></a>", 2},
      {"'<?>' ends at a later '?>'", "<?><a><b>?><c><d/></c>", 1},
      {"a quote in a document type opens nothing", "<!DOCTYPE a [ \" ]><a><b><c x=\"1\"/></b></a>", 2},
      {"attribute values hold the other quote", "<a x=\"'\" y='\"'><b><c/></b></a>", 2},
      {"the byte order mark is skipped", "\xEF\xBB\xBF<a><b><c/></b></a>", 2},
      {"the reader stops at NUL", std::string("<a><b></b></a>\0<c><d><e>", 24), 2},
      {"unclosed elements are counted", "<a><b><c>", 3},
      {"a bad closing tag stops the reader", "<a></a x><b><c><d>", 1},
  };
  // Checking at nDeepest and at one below pins the exact depth. For 0 only the first check runs,
  // since the unsigned limit cannot go below 0.
  for (const NestingCase& c : cases) {
    EXPECT_TRUE(xmlNestingWithin(c.text, c.nDeepest)) << c.name;
    if (c.nDeepest > 0) {
      EXPECT_FALSE(xmlNestingWithin(c.text, c.nDeepest - 1)) << c.name;
    }
  }
}

std::string repeated(const std::string& strPart, std::size_t nTimes) {
  std::string strText;
  for (std::size_t i = 0; i < nTimes; ++i) strText += strPart;
  return strText;
}

// 40,000 levels behind each construct that makes a scanner skip text; the
// quoted names once took the scan past every level the reader recursed into.
TEST(XmlNestingWithin, FindsAHugeNestingBehindEverySkippedConstruct) {
  // 40,000 opening b tags, closed by as many closing tags after the hidden part.
  const std::string strDeep = repeated("<b>", 40000);
  const std::string strUndeep = repeated("</b>", 40000);
  const std::pair<const char*, const char*> hiding[] = {
      {"<root><a\">", "<c\"></c></a></root>"},
      {"<root><a'>", "<c'></c></a></root>"},
      {"<root x='\"'>", "<c x='\"'></c></root>"},
      {"<root><!-- \" -->", "<c x=\"\"/></root>"},
      {"<root><![CDATA[ ' ]]>", "<c x=''/></root>"},
      {"<?pi ' ?><root>", "<c x=''/></root>"},
      {"<!DOCTYPE root [ ' ]><root>", "<c x=''/></root>"},
      {"\xEF\xBB\xBF<root>", "</root>"},
  };
  for (const auto& [pszBefore, pszAfter] : hiding) {
    // The deepest of these texts is root, the quoted a, the 40,000 b levels and the quoted c,
    // which makes 40003. That is why 40003 is the bound that must hold, while 64 must fail.
    const std::string text = pszBefore + strDeep + pszAfter + strUndeep;
    EXPECT_FALSE(xmlNestingWithin(text, 64)) << pszBefore;
    EXPECT_TRUE(xmlNestingWithin(text, 40003)) << pszBefore;
  }
}

}  // namespace
