// The rules by which a status report finds the part it reports on, shared by every database
// backend: the same number in its international, national or plain form, the status values
// that end the wait, and the closest send in time among the candidates.
#ifndef ATSMS_SMSD_REPORT_MATCHING_H
#define ATSMS_SMSD_REPORT_MATCHING_H

#include <cstdint>
#include <string>
#include <vector>

namespace atsms::smsd {

// Whether two numbers name the same subscriber: compared as digits after "+", "00" or a
// national "0" in front; one may be the other without its country code (at least 6 digits
// left).
bool IsSameNumber(const std::string& a, const std::string& b);

// TP-Status: 0x00-0x1F the message was delivered (or replaced); 0x20-0x3F the service centre
// still tries; anything else it gave up.
bool IsFinalStatus(int status);
bool IsDeliveredStatus(int status);

// The error of a message whose part was not delivered: "part 2 not delivered: status 70
// (...)", with the text of the status.
std::string UndeliveredError(int part, int status);

struct ReportCandidate {
    std::int64_t messageId = 0;
    int part = 0;
    std::string recipient;
    std::int64_t sentAt = 0;
};

// The index of the candidate the report belongs to, -1 for none: one sent to the report's
// recipient, the one sent closest to reportTime (the service centre's time stamp); without a
// time, the latest.
int ChooseReportCandidate(const std::vector<ReportCandidate>& candidates,
                          const std::string& recipient, std::int64_t reportTime);

}  // namespace atsms::smsd

#endif
