// A cheap look at how deep the elements of an XML document nest, taken
// before the document reaches the XML reader, whose recursion follows the
// nesting and would overflow the stack on a hostile file.
#pragma once

#include <cstddef>
#include <string_view>

// True when no element nests deeper than nMaxDepth (the document element is
// depth 1). The text is walked by the XML reader's own rules for names,
// attribute values, comments, CDATA, processing instructions and document
// types, so the count is never below the depth the reader reaches, even in
// a malformed document: the walk stops where the reader stops, or later.
bool xmlNestingWithin(std::string_view text, std::size_t nMaxDepth);
