#include "sim/AtArguments.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "text/Decimal.h"

namespace atsms::sim::at {

bool ParseInt(const std::string& text, int& value) {
    return ParseBoundedDecimal(text, -99999999, 999999999, DecimalSign::kEither, value);
}

bool ParseIntIn(const std::string& text, int low, int high, int& value) {
    return ParseInt(text, value) && value >= low && value <= high;
}

std::string Quote(const std::string& text) {
    return "\"" + text + "\"";
}

std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string AddressType(const std::string& number) {
    return std::to_string(!number.empty() && number[0] == '+' ? kTypeInternational : kTypeUnknown);
}

std::string WithAddressType(std::string number, const std::vector<std::string>& args,
                            std::size_t typeAt) {
    int type = 0;
    if (args.size() > typeAt && ParseInt(args[typeAt], type) && type == kTypeInternational &&
        !number.empty() && number[0] != '+') {
        number = "+" + number;
    }
    return number;
}

std::string StripPlus(const std::string& number) {
    if (!number.empty() && number[0] == '+') {
        return number.substr(1);
    }
    if (number.compare(0, 2, "00") == 0) {
        return number.substr(2);
    }
    return number;
}

std::string TwoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", std::abs(value) % 100);
    return text;
}

}  // namespace atsms::sim::at
