#pragma once

#include <string>
#include <string_view>

namespace asset_discovery {

enum class QuoteStyle { kSingle, kDouble };

// The line breaks of a document: LF, CR LF and CR, each read as a line feed. YAML 1.1 adds NEL,
// read as a line feed too, and LS and PS, which are read as themselves.
enum class LineBreaks { kYaml12, kYaml11 };

// Appends to `to` what a quoted scalar reads as, from `source`, its text between the quotes:
// in single quotes two quotes stand for one; in double quotes escapes stand for characters and
// an escaped line break joins its lines. In both, a line break and the white space around it
// fold into one space, or into one line feed for each empty line that follows it; the white
// space that begins the first line and ends the last is kept. Bytes that are not part of any of
// these are copied as they are. Throws std::runtime_error on what the parser refuses before any
// scalar is read: a lone single quote, an escape that YAML does not have, a surrogate.
void AppendQuotedScalar(std::string_view source, QuoteStyle style, LineBreaks breaks,
                        std::string& to);

}  // namespace asset_discovery
