// A cheap look at how deep the elements of an XML document nest, taken
// before the document reaches the XML reader, whose recursion follows the
// nesting and would overflow the stack on a hostile file.
#pragma once

#include <cstddef>
#include <string_view>

// True when no element nests deeper than nMaxDepth (the document element is
// depth 1). Comments, CDATA sections, processing instructions, declarations
// and quoted attribute values are skipped as the XML reader skips them, so
// the count is never below the reader's. A malformed document may be
// counted deeper than the reader would go, which only refuses it sooner.
bool xmlNestingWithin(std::string_view text, std::size_t nMaxDepth);
