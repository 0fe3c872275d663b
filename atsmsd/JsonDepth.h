// How deeply a JSON text nests, found by a scan before it is parsed, so that a body of a few
// megabytes of brackets is refused before the parser builds a tree of it.
#ifndef ATSMS_SMSD_JSON_DEPTH_H
#define ATSMS_SMSD_JSON_DEPTH_H

#include <cstddef>
#include <string_view>

namespace atsms::smsd {

// The deepest nesting a request body may have.
constexpr std::size_t kMostJsonDepth = 32;

// Whether no array or object in text lies deeper than most (brackets inside strings do not
// count). Text that is not JSON passes when it does not nest too deeply: the parser refuses it.
bool IsJsonDepthWithin(std::string_view text, std::size_t most);

}  // namespace atsms::smsd

#endif
