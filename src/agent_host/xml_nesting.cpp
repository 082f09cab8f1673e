#include "agent_host/xml_nesting.h"

#include <algorithm>

namespace {

// Character classes of the XML reader (Boost.PropertyTree's rapidxml).
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// An element name runs up to a blank, '/', '>' or '?': quotes, '<' and '='
// are part of it.
bool isNameChar(char c) { return c != '\0' && !isBlank(c) && c != '/' && c != '>' && c != '?'; }

bool isAttributeNameChar(char c) { return isNameChar(c) && c != '!' && c != '<' && c != '='; }

// Walks the text as the reader parses it, step for step, with a level count
// in place of the reader's recursion. A walk that fails stops exactly where
// the reader throws, except at character references, which it does not
// check: past a bad one it goes on where the reader would have given up,
// which can only count deeper.
class ReaderWalk {
 public:
  // The reader takes the text up to its first NUL.
  explicit ReaderWalk(std::string_view text) : m_text(text.substr(0, text.find('\0'))) {}

  bool nestingWithin(std::size_t nMaxDepth) {
    skipByteOrderMark();
    std::size_t nDepth = 0;
    for (;;) {
      if (nDepth == 0) {
        skipWhile(isBlank);
        if (atEnd() || at(0) != '<') return true;  // the end, or text the reader refuses
      } else {
        m_nPos = std::min(m_text.find('<', m_nPos), m_text.size());  // character data
        if (atEnd()) return true;  // unclosed elements: the reader refuses them
        if (at(1) == '/') {
          m_nPos += 2;
          if (!skipClosingTag()) return true;
          --nDepth;
          continue;
        }
      }
      ++m_nPos;
      switch (skipNode()) {
        case Node::kMalformed:
          return true;
        case Node::kOpenElement:
          if (++nDepth > nMaxDepth) return false;
          break;
        case Node::kOther:
          break;
      }
    }
  }

 private:
  enum class Node { kMalformed, kOpenElement, kOther };

  bool atEnd() const { return m_nPos >= m_text.size(); }

  // The character nOffset ahead; NUL past the end, as in the reader's buffer.
  char at(std::size_t nOffset) const {
    return m_nPos + nOffset < m_text.size() ? m_text[m_nPos + nOffset] : '\0';
  }

  bool startsWith(std::string_view prefix) const {
    return m_nPos <= m_text.size() && m_text.compare(m_nPos, prefix.size(), prefix) == 0;
  }

  void skipWhile(bool (*isPart)(char)) {
    while (isPart(at(0))) ++m_nPos;
  }

  void skipByteOrderMark() {
    if (startsWith("\xEF\xBB\xBF")) m_nPos = 3;
  }

  // Moves past the next occurrence of end; false when there is none.
  bool skipPast(std::string_view end) {
    const std::size_t nAt = m_text.find(end, m_nPos);
    if (nAt == std::string_view::npos) return false;
    m_nPos = nAt + end.size();
    return true;
  }

  // After "<": declarations, processing instructions, comments, CDATA,
  // document types and other "<!" markup, or an element's start tag.
  Node skipNode() {
    const char cKind = at(0);
    if (cKind != '?' && cKind != '!') return skipStartTag();
    ++m_nPos;
    if (cKind == '?') return asOther(skipPast("?>"));
    if (startsWith("--")) {
      m_nPos += 2;
      return asOther(skipPast("-->"));
    }
    if (startsWith("[CDATA[")) {
      m_nPos += 7;
      return asOther(skipPast("]]>"));
    }
    if (startsWith("DOCTYPE") && isBlank(at(7))) {
      m_nPos += 8;
      return asOther(skipDoctype());
    }
    return asOther(skipPast(">"));
  }

  static Node asOther(bool bSkipped) { return bSkipped ? Node::kOther : Node::kMalformed; }

  // Ends at the first '>' outside brackets, which nest.
  bool skipDoctype() {
    std::size_t nBrackets = 0;
    for (; !atEnd(); ++m_nPos) {
      const char c = at(0);
      if (c == '[') ++nBrackets;
      if (c == ']' && nBrackets > 0) --nBrackets;
      if (c == '>' && nBrackets == 0) {
        ++m_nPos;
        return true;
      }
    }
    return false;
  }

  Node skipStartTag() {
    const std::size_t nName = m_nPos;
    skipWhile(isNameChar);
    if (m_nPos == nName) return Node::kMalformed;
    skipWhile(isBlank);
    if (!skipAttributes()) return Node::kMalformed;
    if (at(0) == '>') {
      ++m_nPos;
      return Node::kOpenElement;
    }
    if (at(0) != '/' || at(1) != '>') return Node::kMalformed;
    m_nPos += 2;
    return Node::kOther;
  }

  // name, blanks, '=', blanks, a value in either quote, blanks; repeated.
  bool skipAttributes() {
    while (isAttributeNameChar(at(0))) {
      skipWhile(isAttributeNameChar);
      skipWhile(isBlank);
      if (at(0) != '=') return false;
      ++m_nPos;
      skipWhile(isBlank);
      const char cQuote = at(0);
      if (cQuote != '"' && cQuote != '\'') return false;
      ++m_nPos;
      if (!skipPast(std::string_view(&cQuote, 1))) return false;
      skipWhile(isBlank);
    }
    return true;
  }

  // After "</": a name, blanks and '>'.
  bool skipClosingTag() {
    skipWhile(isNameChar);
    skipWhile(isBlank);
    if (at(0) != '>') return false;
    ++m_nPos;
    return true;
  }

  std::string_view m_text;
  std::size_t m_nPos = 0;
};

}  // namespace

bool xmlNestingWithin(std::string_view text, std::size_t nMaxDepth) {
  return ReaderWalk(text).nestingWithin(nMaxDepth);
}
