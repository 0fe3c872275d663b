// What the service will send for a text, for the console's counter (POST /v1/parts): the
// parts, the alphabet and the room left in the last part, from the splitter that cuts the
// messages the workers send.
#ifndef ATSMS_SMSD_TEXT_PARTS_H
#define ATSMS_SMSD_TEXT_PARTS_H

#include <string>

namespace atsms::smsd {

struct TextParts {
    int parts = 0;
    bool ucs2 = false;
    // Units still free in the last part: GSM 7-bit septets (a character of the extension
    // table takes two) or UTF-16 units (a character beyond the basic plane takes two).
    int remaining = 0;
};

// False with a message for the client when the text is not UTF-8 or needs more than 255
// parts.
bool CountTextParts(const std::string& text, TextParts& parts, std::string& error);

// The body of POST /v1/parts, {"text": TEXT}: the answer {"parts", "encoding": "gsm7" or
// "ucs2", "remaining"} with 200, or {"error"} with 400.
int PartsAnswer(const std::string& body, std::string& answer);

}  // namespace atsms::smsd

#endif
