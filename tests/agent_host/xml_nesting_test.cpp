#include "agent_host/xml_nesting.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
  };
  for (const NestingCase& c : cases) {
    EXPECT_TRUE(xmlNestingWithin(c.text, c.nDeepest)) << c.name;
    if (c.nDeepest > 0) {
      EXPECT_FALSE(xmlNestingWithin(c.text, c.nDeepest - 1)) << c.name;
    }
  }
}

TEST(XmlNestingWithin, StopsAtTheBoundOnAHugeNesting) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "<x>";
  EXPECT_FALSE(xmlNestingWithin(text, 64));
  EXPECT_TRUE(xmlNestingWithin(text, 100000));
}

}  // namespace
