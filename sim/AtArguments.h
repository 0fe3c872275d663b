// The small pieces of text work that the AT interpreter's command handlers share: numbers
// in arguments, quoting, addresses with their type, upper case.
#ifndef ATSMS_SIM_AT_ARGUMENTS_H
#define ATSMS_SIM_AT_ARGUMENTS_H

#include <cstddef>
#include <string>
#include <vector>

namespace atsms::sim::at {

// The type of address of an international number (with "+") and of any other.
constexpr int kTypeInternational = 145;
constexpr int kTypeUnknown = 129;

// A decimal argument, an optional sign first, within what nine characters hold
// (-99999999 to 999999999).
bool ParseInt(const std::string& text, int& value);
bool ParseIntIn(const std::string& text, int low, int high, int& value);

std::string Quote(const std::string& text);
std::string Upper(std::string text);

// The type of address that AT+CSCA? and AT+CNUM show with a number: "145" or "129".
std::string AddressType(const std::string& number);
// A number given with its type of address: type 145 (international) at args[typeAt] makes
// a number without "+" international.
std::string WithAddressType(std::string number, const std::vector<std::string>& args,
                            std::size_t typeAt);
// The number without a leading "+" or "00", for comparing numbers.
std::string StripPlus(const std::string& number);

// A number as two digits, its sign dropped ("%02d" of its last two digits).
std::string TwoDigits(int value);

}  // namespace atsms::sim::at

#endif
