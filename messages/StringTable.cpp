// The English texts of the catalogue, compiled in as a table sorted by string id.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "messages/Catalogue.h"

namespace atsms {
namespace {

struct CatalogueEntry {
    std::uint32_t id;
    const char* text;
};

// The ids and texts are the resource format applications rely on; the odd spellings are
// the established texts and stay as they are.
constexpr CatalogueEntry kStrings[] = {
    {10054, "COM Port is not available."},
    {10055, "GSM modem is not available."},
    {10056, "Writing to COM Port failed."},
    {10057, "Reading from COM Port failed."},
    {10058, "GSM modem answer: ERRORCRLF"},
    {10059, "PIN code can't be empty."},
    {10060, "Enter PUK code."},
    {10061, "Enter PIN2 code."},
    {10062, "Enter PUK2 code."},
    {10063, "Invalid SMS reference number."},
    {10064, "Invalid SMS index."},
    {10065, "Invalid SMS length."},
    {10066, "Timeout occured while reading from COM Port."},
    {10067, "Unknown error."},
    {10068, "SMS message is too long."},
    {10069, "Undefined SMS reference number."},
    {10070, "Invalid character in a command argument."},
    {10071, "The SIM refused the PIN; it is not entered again until a new one is set."},
    {10072, "The modem did not ask for the message."},
    {10073, "The text is not valid UTF-8."},
    {10074, "Not enough memory."},
    {10075, "The network does not support this USSD operation."},
    {10076, "The network did not answer the USSD request in time."},
    {10096, "GSM modem failure"},
    {10097, "No connection to GSM modem"},
    {10098, "Phone adapter link reserved"},
    {10099, "Operation not allowed"},
    {10100, "Operation not supported"},
    {10101, "PH_SIM PIN required"},
    {10102, "PH_FSIM PIN required"},
    {10103, "PH_FSIM PUK required"},
    {10104, "SIM not inserted"},
    {10105, "SIM PIN required"},
    {10106, "SIM PUK required"},
    {10107, "SIM failure"},
    {10108, "SIM busy"},
    {10109, "SIM wrong"},
    {10110, "Incorrect password"},
    {10111, "SIM PIN2 required"},
    {10112, "SIM PUK2 required"},
    {10113, "Memory full"},
    {10114, "Invalid index"},
    {10115, "Not found"},
    {10116, "Memory failure"},
    {10117, "Text string too long"},
    {10118, "Invalid characters in text string"},
    {10119, "Dial string too long"},
    {10120, "Invalid characters in dial string"},
    {10121, "No network service"},
    {10122, "Network timeout"},
    {10123, "Network not allowed, emergency calls only"},
    {10124, "Network personalization PIN required"},
    {10125, "Network personalization PUK required"},
    {10126, "Network subset personalization PIN required"},
    {10127, "Network subset personalization PUK required"},
    {10128, "Service provider personalization PIN required"},
    {10129, "Service provider personalization PUK required"},
    {10130, "Corporate personalization PIN required"},
    {10131, "Corporate personalization PUK required"},
    {10132, "PH-SIM PUK required"},
    {10133, "Unknown error"},
    {10134, "Illegal MS"},
    {10135, "Illegal ME"},
    {10136, "GPRS services not allowed"},
    {10137, "PLMN not allowed"},
    {10138, "Location area not allowed"},
    {10139, "Roaming not allowed in this location area"},
    {10140, "Operation temporary not allowed"},
    {10141, "Service operation not supported"},
    {10142, "Requested service option not subscribed"},
    {10143, "Service option temporary out of order"},
    {10144, "Unspecified GPRS error"},
    {10145, "PDP authentication failure"},
    {10146, "Invalid mobile class"},
    {10147, "Operation temporarily not allowed"},
    {10148, "Call barred"},
    {10149, "Phone is busy"},
    {10150, "User abort"},
    {10151, "Invalid dial string"},
    {10152, "SS not executed"},
    {10153, "SIM Blocked"},
    {10154, "Invalid block"},
    {10155, "SIM powered down"},
    {10156, "Unassigned number"},
    {10157, "Operator determined barring"},
    {10158, "Call bared"},
    {10159, "Short message transfer rejected"},
    {10160, "Destination out of service"},
    {10161, "Unindentified subscriber"},
    {10162, "Facility rejected"},
    {10163, "Unknown subscriber"},
    {10164, "Network out of order"},
    {10165, "Temporary failure"},
    {10166, "Congestion"},
    {10167, "Recources unavailable"},
    {10168, "Requested facility not subscribed"},
    {10169, "Requested facility not implemented"},
    {10170, "Invalid short message transfer reference value"},
    {10171, "Invalid message unspecified"},
    {10172, "Invalid mandatory information"},
    {10173, "Message type non existent or not implemented"},
    {10174, "Message not compatible with short message protocol"},
    {10175, "Information element non-existent or not implemente"},
    {10176, "Protocol error, unspecified"},
    {10177, "Internetworking , unspecified"},
    {10178, "Telematic internetworking not supported"},
    {10179, "Short message type 0 not supported"},
    {10180, "Cannot replace short message"},
    {10181, "Unspecified TP-PID error"},
    {10182, "Data code scheme not supported"},
    {10183, "Message class not supported"},
    {10184, "Unspecified TP-DCS error"},
    {10185, "Command cannot be actioned"},
    {10186, "Command unsupported"},
    {10187, "Unspecified TP-Command error"},
    {10188, "TPDU not supported"},
    {10189, "SC busy"},
    {10190, "No SC subscription"},
    {10191, "SC System failure"},
    {10192, "Invalid SME address"},
    {10193, "Destination SME barred"},
    {10194, "SM Rejected-Duplicate SM"},
    {10195, "TP-VPF not supported"},
    {10196, "TP-VP not supported"},
    {10197, "D0 SIM SMS Storage full"},
    {10198, "No SMS Storage capability in SIM"},
    {10199, "Error in MS"},
    {10200, "Memory capacity exceeded"},
    {10201, "Sim application toolkit busy"},
    {10202, "SIM data download error"},
    {10203, "Unspecified error cause"},
    {10204, "ME Failure"},
    {10205, "SMS service of ME reserved"},
    {10206, "Operation not allowed"},
    {10207, "Operation not supported"},
    {10208, "Invalid PDU mode parameter"},
    {10209, "Invalid Text mode parameter"},
    {10210, "SIM not inserted"},
    {10211, "SIM PIN required"},
    {10212, "PH-SIM PIN required"},
    {10213, "SIM failure"},
    {10214, "SIM busy"},
    {10215, "SIM wrong"},
    {10216, "SIM PUK required"},
    {10217, "SIM PIN2 required"},
    {10218, "SIM PUK2 required"},
    {10219, "Memory failure"},
    {10220, "Invalid memory index"},
    {10221, "Memory full"},
    {10222, "SMSC address unknown"},
    {10223, "No network service"},
    {10224, "Network timeout"},
    {10225, "No +CNMA expected"},
    {10226, "Unknown error"},
    {10227, "User abort"},
    {10228, "Unable to store"},
    {10229, "Invalid Status"},
    {10230, "Device busy or Invalid Character in string"},
    {10231, "Invalid length"},
    {10232, "Invalid character in PDU"},
    {10233, "Invalid parameter"},
    {10234, "Invalid length or character"},
    {10235, "Invalid character in text"},
    {10236, "Timer expired"},
    {10237, "Operation temporary not allowed"},
    {10238, "SIM not ready"},
    {10239, "Cell Broadcast error unknown"},
    {10240, "Protocol stack busy"},
    {10241, "Invalid parameter"},
    {10243, "Unknown error (CME)."},
    {10245, "Unknown error (CMS)."},
    {10249, "Short message delivered successfully."},
    {10250, "Forwarded, but status unknown."},
    {10251, "Replaced."},
    {10252, "Congestion, still trying."},
    {10253, "Recipient busy, still trying."},
    {10254, "No response recipient, still trying."},
    {10255, "Service rejected, still trying."},
    {10256, "QOS not available, still trying."},
    {10257, "Recipient error, still trying."},
    {10258, "RPC Error."},
    {10259, "Incompatible destination."},
    {10260, "Connection rejected."},
    {10261, "Not obtainable."},
    {10262, "QOS not available."},
    {10263, "No internetworking available."},
    {10264, "Message expired."},
    {10265, "Message deleted by sender."},
    {10266, "Message deleted by SMSC."},
    {10267, "Does not exist."},
    {10268, "Unknown error."},
};

constexpr bool StrictlyRising(const CatalogueEntry* first, const CatalogueEntry* last) {
    for (const CatalogueEntry* p = first; p + 1 < last; ++p) {
        if (!(p->id < (p + 1)->id)) {
            return false;
        }
    }
    return true;
}

// The binary search below needs unique ids in rising order.
static_assert(StrictlyRising(std::begin(kStrings), std::end(kStrings)),
              "string ids must be unique and sorted");
static_assert(std::size(kStrings) == 191, "the catalogue holds 191 texts");

}  // namespace

const char* FindCatalogueText(std::uint32_t id) {
    const auto* found = std::lower_bound(
        std::begin(kStrings), std::end(kStrings), id,
        [](const CatalogueEntry& entry, std::uint32_t key) { return entry.id < key; });
    return found == std::end(kStrings) || found->id != id ? nullptr : found->text;
}

std::string LoadCatalogueString(std::uint32_t id) {
    const char* text = FindCatalogueText(id);
    return text == nullptr ? std::string() : std::string(text);
}

std::size_t CatalogueSize() {
    return std::size(kStrings);
}

}  // namespace atsms
