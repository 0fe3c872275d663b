// A request target ("/path?query") split into its percent-decoded path and query parameters.
#ifndef ATSMS_SMSD_HTTP_TARGET_H
#define ATSMS_SMSD_HTTP_TARGET_H

#include <map>
#include <string>
#include <string_view>

namespace atsms::smsd {

// The target must be in origin form (starting with "/"); in the query "+" is a space. False
// for any other form and for a "%" not followed by two hex digits.
bool SplitTarget(std::string_view target, std::string& path,
                 std::multimap<std::string, std::string>& params);

}  // namespace atsms::smsd

#endif
