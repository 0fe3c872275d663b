// The fields under which a message is shown by read and pdu decode.
#ifndef ATSMS_CLI_MESSAGE_FIELDS_H
#define ATSMS_CLI_MESSAGE_FIELDS_H

#include <string>

#include "cli/Json.h"

namespace atsms::cli {

// A message as the library gives it; texts in Windows-1252.
struct MessageRecord {
    int type = 0;  // 0 SMS-DELIVER, 1 SMS-SUBMIT, 2 SMS-STATUS-REPORT
    std::string number;
    std::string text;
    std::string serviceCentreTime;
    std::string dischargeTime;
    int status = -1;
    int reference = -1;
};

// "deliver", "submit" or "status-report".
const char* MessageTypeName(int type);

// type, type_code, number, text, service_centre_time, discharge_time, status, status_text
// (null unless a status report) and reference, with the texts in UTF-8.
JsonFields MessageFields(const MessageRecord& message);

}  // namespace atsms::cli

#endif
