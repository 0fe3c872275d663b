// Texts as phones put them into user data, from UTF-8: the GSM 7-bit default alphabet of
// 3GPP 23.038 with its extension table, and UCS2 (UTF-16, surrogate pairs included). This
// is the network's side of the coding, written apart from the project's codec so that the
// simulator's messages test that codec rather than repeat it.
#ifndef ATSMS_SIM_TEXT_CODING_H
#define ATSMS_SIM_TEXT_CODING_H

#include <cstdint>
#include <string>
#include <vector>

namespace atsms::sim {

// A text cut into its characters, each as the units that carry it: GSM 7-bit codes (two
// for a character of the extension table: the escape 27 and its code) or UTF-16 units (two
// for a surrogate pair). A part of a long message never splits a character.
using CodedText = std::vector<std::vector<std::uint16_t>>;

// False when a character is in neither table of the GSM alphabet; error names it.
bool EncodeGsm7(const std::u32string& text, CodedText& out, std::string& error);
void EncodeUcs2(const std::u32string& text, CodedText& out);

// The units of the characters in a row.
std::vector<std::uint16_t> Flatten(const CodedText& text);

// 7-bit user data as hexadecimal: the header octets (its length octet included; none for
// no header), fill bits up to the next septet boundary, then the codes packed septet by
// septet, least significant bit first. udl gets the TP-UDL: the septets, header included.
std::string PackGsm7UserData(const std::vector<std::uint8_t>& header,
                             const std::vector<std::uint16_t>& codes, int& udl);
// UCS2 user data as hexadecimal: the header octets, then each unit high octet first.
// udl gets the TP-UDL in octets.
std::string Ucs2UserData(const std::vector<std::uint8_t>& header,
                         const std::vector<std::uint16_t>& units, int& udl);

}  // namespace atsms::sim

#endif
