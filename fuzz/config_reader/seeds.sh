#!/bin/sh
# Writes the generated seeds into the folder given: elements nested 40,000
# and 65 deep behind each construct that makes a scanner skip text (quotes in
# names and in attribute values, comments, CDATA, processing instructions,
# document types, the byte order mark). They are too large to keep in the
# repository and quick to make.
set -eu
out=$1
mkdir -p "$out"

repeat() {
  yes "$1" | head -n "$2" | tr -d '\n'
}

# seed <name> <before> <after>: before, <b> levels, after, their closing tags.
seed() {
  for levels in 40000 65; do
    { printf '%s' "$2"; repeat '<b>' "$levels"; printf '%s' "$3"; repeat '</b>' "$levels"; } \
      >"$out/deep_${1}_$levels"
  done
}

seed quote_name '<root><a">' '<c"></c></a></root>'
seed apostrophe_name "<root><a'>" "<c'></c></a></root>"
seed quote_in_value "<root x='\"'>" "<c x='\"'></c></root>"
seed comment '<root><!-- " -->' '<c x=""/></root>'
seed cdata "<root><![CDATA[ ' ]]>" "<c x=''/></root>"
seed processing_instruction "<?pi ' ?><root>" "<c x=''/></root>"
seed doctype "<!DOCTYPE root [ ' <!ELEMENT root ANY> ]><root>" "<c x=''/></root>"
seed byte_order_mark "$(printf '\357\273\277')<root>" '</root>'
