// Lines of text as the simulator reads them from its files and its control channel: blanks
// and line ends around a value do not count, nor do blank lines and "#" comment lines.
#ifndef ATSMS_SIM_LINES_H
#define ATSMS_SIM_LINES_H

#include <functional>
#include <istream>
#include <string>

namespace atsms::sim {

// A blank line or a comment ("#" first after any blanks).
bool IsBlankOrComment(const std::string& line);

// Hands each line but blank and comment lines to take, without a trailing carriage return.
// When take refuses one (false, with why), error becomes "line N: why" and the reading stops.
bool ReadLines(std::istream& in, std::string& error,
               const std::function<bool(const std::string& line, std::string& why)>& take);

}  // namespace atsms::sim

#endif
