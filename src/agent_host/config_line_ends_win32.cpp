#include "agent_host/config_line_ends.h"

void toTextModeLineEnds(std::string& strText) {
  std::string::size_type nOut = 0;
  for (std::string::size_type nIn = 0; nIn < strText.size(); ++nIn) {
    if (strText[nIn] == '\r' && nIn + 1 < strText.size() && strText[nIn + 1] == '\n') continue;
    strText[nOut++] = strText[nIn];
  }
  strText.resize(nOut);
}
