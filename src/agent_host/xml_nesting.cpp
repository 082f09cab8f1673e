#include "agent_host/xml_nesting.h"

namespace {

constexpr std::string_view kCommentStart = "<!--";
constexpr std::string_view kCdataStart = "<![CDATA[";
constexpr std::string_view kDoctypeStart = "<!DOCTYPE";

bool startsWithAt(std::string_view text, std::size_t nAt, std::string_view prefix) {
  return text.compare(nAt, prefix.size(), prefix) == 0;
}

// The reader takes "<!DOCTYPE" as a declaration only when white space follows.
bool isDoctypeAt(std::string_view text, std::size_t nAt) {
  const std::size_t nAfter = nAt + kDoctypeStart.size();
  return startsWithAt(text, nAt, kDoctypeStart) && nAfter < text.size() &&
         std::string_view(" \t\r\n").find(text[nAfter]) != std::string_view::npos;
}

// The position just after the next occurrence of end, or npos.
std::size_t after(std::string_view text, std::size_t nFrom, std::string_view end) {
  const std::size_t nAt = text.find(end, nFrom);
  return nAt == std::string_view::npos ? nAt : nAt + end.size();
}

// A document type declaration ends at the first '>' outside its brackets.
std::size_t afterDoctype(std::string_view text, std::size_t nFrom) {
  std::size_t nBrackets = 0;
  for (std::size_t i = nFrom; i < text.size(); ++i) {
    if (text[i] == '[') ++nBrackets;
    if (text[i] == ']' && nBrackets > 0) --nBrackets;
    if (text[i] == '>' && nBrackets == 0) return i + 1;
  }
  return std::string_view::npos;
}

// The position of the '>' that ends a start tag, past quoted attribute values.
std::size_t endOfStartTag(std::string_view text, std::size_t nFrom) {
  for (std::size_t i = nFrom; i < text.size(); ++i) {
    if (text[i] == '>') return i;
    if (text[i] == '"' || text[i] == '\'') {
      i = text.find(text[i], i + 1);
      if (i == std::string_view::npos) return i;
    }
  }
  return std::string_view::npos;
}

}  // namespace

bool xmlNestingWithin(std::string_view text, std::size_t nMaxDepth) {
  std::size_t nDepth = 0;
  std::size_t nAt = text.find('<');
  while (nAt != std::string_view::npos) {
    std::size_t nNext;
    if (startsWithAt(text, nAt, kCommentStart)) {
      nNext = after(text, nAt + kCommentStart.size(), "-->");
    } else if (startsWithAt(text, nAt, kCdataStart)) {
      nNext = after(text, nAt + kCdataStart.size(), "]]>");
    } else if (isDoctypeAt(text, nAt)) {
      nNext = afterDoctype(text, nAt + kDoctypeStart.size());
    } else if (startsWithAt(text, nAt, "<?")) {
      nNext = after(text, nAt + 2, "?>");
    } else if (startsWithAt(text, nAt, "<!")) {
      nNext = after(text, nAt + 2, ">");
    } else if (startsWithAt(text, nAt, "</")) {
      if (nDepth > 0) --nDepth;
      nNext = after(text, nAt + 2, ">");
    } else {
      const std::size_t nEnd = endOfStartTag(text, nAt + 1);
      if (nEnd == std::string_view::npos) return true;  // the reader refuses the open tag
      if (text[nEnd - 1] != '/' && ++nDepth > nMaxDepth) return false;
      nNext = nEnd + 1;
    }
    if (nNext == std::string_view::npos) return true;  // unterminated: the reader refuses it
    nAt = text.find('<', nNext);
  }
  return true;
}
