// Concatenation elements of a user-data header (3GPP 23.040).
#include "pdu/UserDataHeader.h"

namespace atsms {

namespace {

constexpr unsigned kConcatenation8Bit = 0x00;
constexpr unsigned kConcatenation16Bit = 0x08;

unsigned OctetAt(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]);
}

}  // namespace

Concatenation ParseConcatenation(std::string_view elements) {
    Concatenation found;
    std::size_t pos = 0;
    while (pos + 2 <= elements.size()) {
        const unsigned identifier = OctetAt(elements, pos);
        const std::size_t length = OctetAt(elements, pos + 1);
        const std::size_t data = pos + 2;
        if (data + length > elements.size()) {
            break;
        }
        Concatenation element;
        if (identifier == kConcatenation8Bit && length == 3) {
            element.reference = static_cast<int>(OctetAt(elements, data));
            element.total = static_cast<int>(OctetAt(elements, data + 1));
            element.part = static_cast<int>(OctetAt(elements, data + 2));
        } else if (identifier == kConcatenation16Bit && length == 4) {
            element.reference =
                static_cast<int>(OctetAt(elements, data) << 8 | OctetAt(elements, data + 1));
            element.total = static_cast<int>(OctetAt(elements, data + 2));
            element.part = static_cast<int>(OctetAt(elements, data + 3));
        }
        if (element.total >= 1 && element.part >= 1 && element.part <= element.total) {
            found = element;
        }
        pos = data + length;
    }
    return found;
}

}  // namespace atsms
