// The user-data header of a short message (TP-UDHI set): its length in the user data and the
// concatenation element that marks a message as one part of a longer one.
#ifndef ATSMS_PDU_USER_DATA_HEADER_H
#define ATSMS_PDU_USER_DATA_HEADER_H

#include <cstddef>
#include <string_view>

namespace atsms {

// The first-octet bit TP-UDHI: the user data begins with a header.
inline constexpr int kUserDataHeaderIndicator = 0x40;

struct Concatenation {
    int reference = -1;  // 0 to 255, or 0 to 65535 for a 16-bit reference
    int part = -1;       // 1 to total
    int total = -1;      // number of parts
};

// Reads the information elements of a header (the octets that follow its length octet, as
// characters 0 to 255) and returns the concatenation they give: that of the last well-formed
// concatenation element, 8-bit reference (00) or 16-bit reference (08). An element with a part
// number of 0 or above the number of parts, or with no parts, is ignored, as 3GPP TS 23.040
// asks of a receiver. The walk stops at an element that runs past the end.
Concatenation ParseConcatenation(std::string_view elements);

// The septets that a header of headerOctets octets (its length octet included) takes at the
// front of 7-bit user data, fill bits up to the next septet boundary included.
inline int HeaderSeptets(std::size_t headerOctets) {
    return static_cast<int>((headerOctets * 8 + 6) / 7);
}

}  // namespace atsms

#endif
