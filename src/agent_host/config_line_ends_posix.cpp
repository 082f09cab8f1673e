#include "agent_host/config_line_ends.h"

// Text mode changes no byte here.
void toTextModeLineEnds(std::string&) {}
