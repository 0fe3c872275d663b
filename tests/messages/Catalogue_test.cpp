// Every row of the code and delivery-state tables, each with its id and its text.
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "messages/Catalogue.h"

namespace atsms {
namespace {

struct Row {
    std::uint32_t code;
    std::uint32_t id;
    const char* text;
};

const std::vector<Row> kOwnRows = {
    {1, 10054, "COM Port is not available."},
    {2, 10055, "GSM modem is not available."},
    {3, 10056, "Writing to COM Port failed."},
    {4, 10057, "Reading from COM Port failed."},
    {5, 10058, "GSM modem answer: ERRORCRLF"},
    {6, 10059, "PIN code can't be empty."},
    {7, 10060, "Enter PUK code."},
    {8, 10061, "Enter PIN2 code."},
    {9, 10062, "Enter PUK2 code."},
    {10, 10063, "Invalid SMS reference number."},
    {11, 10064, "Invalid SMS index."},
    {12, 10065, "Invalid SMS length."},
    {13, 10066, "Timeout occured while reading from COM Port."},
    {14, 10068, "SMS message is too long."},
    {15, 10069, "Undefined SMS reference number."},
    {16, 10070, "Invalid character in a command argument."},
    {17, 10071, "The SIM refused the PIN; it is not entered again until a new one is set."},
    {18, 10072, "The modem did not ask for the message."},
    {19, 10073, "The text is not valid UTF-8."},
    {20, 10074, "Not enough memory."},
    {21, 10075, "The network does not support this USSD operation."},
    {22, 10076, "The network did not answer the USSD request in time."},
};

const std::vector<Row> kCmeRows = {
    {1000, 10096, "GSM modem failure"},
    {1001, 10097, "No connection to GSM modem"},
    {1002, 10098, "Phone adapter link reserved"},
    {1003, 10099, "Operation not allowed"},
    {1004, 10100, "Operation not supported"},
    {1005, 10101, "PH_SIM PIN required"},
    {1006, 10102, "PH_FSIM PIN required"},
    {1007, 10103, "PH_FSIM PUK required"},
    {1010, 10104, "SIM not inserted"},
    {1011, 10105, "SIM PIN required"},
    {1012, 10106, "SIM PUK required"},
    {1013, 10107, "SIM failure"},
    {1014, 10108, "SIM busy"},
    {1015, 10109, "SIM wrong"},
    {1016, 10110, "Incorrect password"},
    {1017, 10111, "SIM PIN2 required"},
    {1018, 10112, "SIM PUK2 required"},
    {1020, 10113, "Memory full"},
    {1021, 10114, "Invalid index"},
    {1022, 10115, "Not found"},
    {1023, 10116, "Memory failure"},
    {1024, 10117, "Text string too long"},
    {1025, 10118, "Invalid characters in text string"},
    {1026, 10119, "Dial string too long"},
    {1027, 10120, "Invalid characters in dial string"},
    {1030, 10121, "No network service"},
    {1031, 10122, "Network timeout"},
    {1032, 10123, "Network not allowed, emergency calls only"},
    {1040, 10124, "Network personalization PIN required"},
    {1041, 10125, "Network personalization PUK required"},
    {1042, 10126, "Network subset personalization PIN required"},
    {1043, 10127, "Network subset personalization PUK required"},
    {1044, 10128, "Service provider personalization PIN required"},
    {1045, 10129, "Service provider personalization PUK required"},
    {1046, 10130, "Corporate personalization PIN required"},
    {1047, 10131, "Corporate personalization PUK required"},
    {1048, 10132, "PH-SIM PUK required"},
    {1100, 10133, "Unknown error"},
    {1103, 10134, "Illegal MS"},
    {1106, 10135, "Illegal ME"},
    {1107, 10136, "GPRS services not allowed"},
    {1111, 10137, "PLMN not allowed"},
    {1112, 10138, "Location area not allowed"},
    {1113, 10139, "Roaming not allowed in this location area"},
    {1126, 10140, "Operation temporary not allowed"},
    {1132, 10141, "Service operation not supported"},
    {1133, 10142, "Requested service option not subscribed"},
    {1134, 10143, "Service option temporary out of order"},
    {1148, 10144, "Unspecified GPRS error"},
    {1149, 10145, "PDP authentication failure"},
    {1150, 10146, "Invalid mobile class"},
    {1256, 10147, "Operation temporarily not allowed"},
    {1257, 10148, "Call barred"},
    {1258, 10149, "Phone is busy"},
    {1259, 10150, "User abort"},
    {1260, 10151, "Invalid dial string"},
    {1261, 10152, "SS not executed"},
    {1262, 10153, "SIM Blocked"},
    {1263, 10154, "Invalid block"},
    {1772, 10155, "SIM powered down"},
};

const std::vector<Row> kCmsRows = {
    {2001, 10156, "Unassigned number"},
    {2008, 10157, "Operator determined barring"},
    {2010, 10158, "Call bared"},
    {2021, 10159, "Short message transfer rejected"},
    {2027, 10160, "Destination out of service"},
    {2028, 10161, "Unindentified subscriber"},
    {2029, 10162, "Facility rejected"},
    {2030, 10163, "Unknown subscriber"},
    {2038, 10164, "Network out of order"},
    {2041, 10165, "Temporary failure"},
    {2042, 10166, "Congestion"},
    {2047, 10167, "Recources unavailable"},
    {2050, 10168, "Requested facility not subscribed"},
    {2069, 10169, "Requested facility not implemented"},
    {2081, 10170, "Invalid short message transfer reference value"},
    {2095, 10171, "Invalid message unspecified"},
    {2096, 10172, "Invalid mandatory information"},
    {2097, 10173, "Message type non existent or not implemented"},
    {2098, 10174, "Message not compatible with short message protocol"},
    {2099, 10175, "Information element non-existent or not implemente"},
    {2111, 10176, "Protocol error, unspecified"},
    {2127, 10177, "Internetworking , unspecified"},
    {2128, 10178, "Telematic internetworking not supported"},
    {2129, 10179, "Short message type 0 not supported"},
    {2130, 10180, "Cannot replace short message"},
    {2143, 10181, "Unspecified TP-PID error"},
    {2144, 10182, "Data code scheme not supported"},
    {2145, 10183, "Message class not supported"},
    {2159, 10184, "Unspecified TP-DCS error"},
    {2160, 10185, "Command cannot be actioned"},
    {2161, 10186, "Command unsupported"},
    {2175, 10187, "Unspecified TP-Command error"},
    {2176, 10188, "TPDU not supported"},
    {2192, 10189, "SC busy"},
    {2193, 10190, "No SC subscription"},
    {2194, 10191, "SC System failure"},
    {2195, 10192, "Invalid SME address"},
    {2196, 10193, "Destination SME barred"},
    {2197, 10194, "SM Rejected-Duplicate SM"},
    {2198, 10195, "TP-VPF not supported"},
    {2199, 10196, "TP-VP not supported"},
    {2208, 10197, "D0 SIM SMS Storage full"},
    {2209, 10198, "No SMS Storage capability in SIM"},
    {2210, 10199, "Error in MS"},
    {2211, 10200, "Memory capacity exceeded"},
    {2212, 10201, "Sim application toolkit busy"},
    {2213, 10202, "SIM data download error"},
    {2255, 10203, "Unspecified error cause"},
    {2300, 10204, "ME Failure"},
    {2301, 10205, "SMS service of ME reserved"},
    {2302, 10206, "Operation not allowed"},
    {2303, 10207, "Operation not supported"},
    {2304, 10208, "Invalid PDU mode parameter"},
    {2305, 10209, "Invalid Text mode parameter"},
    {2310, 10210, "SIM not inserted"},
    {2311, 10211, "SIM PIN required"},
    {2312, 10212, "PH-SIM PIN required"},
    {2313, 10213, "SIM failure"},
    {2314, 10214, "SIM busy"},
    {2315, 10215, "SIM wrong"},
    {2316, 10216, "SIM PUK required"},
    {2317, 10217, "SIM PIN2 required"},
    {2318, 10218, "SIM PUK2 required"},
    {2320, 10219, "Memory failure"},
    {2321, 10220, "Invalid memory index"},
    {2322, 10221, "Memory full"},
    {2330, 10222, "SMSC address unknown"},
    {2331, 10223, "No network service"},
    {2332, 10224, "Network timeout"},
    {2340, 10225, "No +CNMA expected"},
    {2500, 10226, "Unknown error"},
    {2512, 10227, "User abort"},
    {2513, 10228, "Unable to store"},
    {2514, 10229, "Invalid Status"},
    {2515, 10230, "Device busy or Invalid Character in string"},
    {2516, 10231, "Invalid length"},
    {2517, 10232, "Invalid character in PDU"},
    {2518, 10233, "Invalid parameter"},
    {2519, 10234, "Invalid length or character"},
    {2520, 10235, "Invalid character in text"},
    {2521, 10236, "Timer expired"},
    {2522, 10237, "Operation temporary not allowed"},
    {2532, 10238, "SIM not ready"},
    {2534, 10239, "Cell Broadcast error unknown"},
    {2535, 10240, "Protocol stack busy"},
    {2538, 10241, "Invalid parameter"},
};

// Here the code column is the TP-Status value.
const std::vector<Row> kDeliveryRows = {
    {0, 10249, "Short message delivered successfully."},
    {1, 10250, "Forwarded, but status unknown."},
    {2, 10251, "Replaced."},
    {32, 10252, "Congestion, still trying."},
    {33, 10253, "Recipient busy, still trying."},
    {34, 10254, "No response recipient, still trying."},
    {35, 10255, "Service rejected, still trying."},
    {36, 10256, "QOS not available, still trying."},
    {37, 10257, "Recipient error, still trying."},
    {64, 10258, "RPC Error."},
    {65, 10259, "Incompatible destination."},
    {66, 10260, "Connection rejected."},
    {67, 10261, "Not obtainable."},
    {68, 10262, "QOS not available."},
    {69, 10263, "No internetworking available."},
    {70, 10264, "Message expired."},
    {71, 10265, "Message deleted by sender."},
    {72, 10266, "Message deleted by SMSC."},
    {73, 10267, "Does not exist."},
};

constexpr Row kOwnDefault = {0, 10067, "Unknown error."};
constexpr Row kCmeDefault = {0, 10243, "Unknown error (CME)."};
constexpr Row kCmsDefault = {0, 10245, "Unknown error (CMS)."};
constexpr Row kDeliveryDefault = {0, 10268, "Unknown error."};

TEST(CatalogueTest, EveryErrorCodeRowGivesItsIdAndText) {
    for (const auto* rows : {&kOwnRows, &kCmeRows, &kCmsRows}) {
        for (const Row& row : *rows) {
            SCOPED_TRACE(row.code);
            EXPECT_EQ(ErrorStringId(row.code), row.id);
            EXPECT_EQ(LoadCatalogueString(row.id), row.text);
        }
    }
}

TEST(CatalogueTest, EveryDeliveryStateRowGivesItsIdAndText) {
    for (const Row& row : kDeliveryRows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(DeliveryStatusStringId(static_cast<int>(row.code)), row.id);
        EXPECT_EQ(LoadCatalogueString(row.id), row.text);
    }
}

TEST(CatalogueTest, RowsAndDefaultsReachEveryStringExactlyOnce) {
    std::set<std::uint32_t> ids;
    std::size_t rows = 0;
    for (const auto* table : {&kOwnRows, &kCmeRows, &kCmsRows, &kDeliveryRows}) {
        for (const Row& row : *table) {
            ids.insert(row.id);
            ++rows;
        }
    }
    for (const Row& fallback : {kOwnDefault, kCmeDefault, kCmsDefault, kDeliveryDefault}) {
        ids.insert(fallback.id);
        ++rows;
    }
    EXPECT_EQ(ids.size(), rows);
    EXPECT_EQ(ids.size(), CatalogueSize());
}

TEST(CatalogueTest, ErrorCodeEdges) {
    const Row cases[] = {
        // The cell before the first failure.
        {0xFFFFFFFFu, 10245, "Unknown error (CMS)."},
        // Only an unsigned comparison keeps this out of the own range.
        {0x80000000u, 10245, "Unknown error (CMS)."},
        {0, 10067, "Unknown error."},
        {16, 10070, "Invalid character in a command argument."},
        {19, 10073, "The text is not valid UTF-8."},
        {20, 10074, "Not enough memory."},
        {22, 10076, "The network did not answer the USSD request in time."},
        {23, 10067, "Unknown error."},
        {999, 10067, "Unknown error."},
        {1000, 10096, "GSM modem failure"},
        {1008, 10243, "Unknown error (CME)."},
        {1100, 10133, "Unknown error"},
        {1500, 10243, "Unknown error (CME)."},
        {1999, 10243, "Unknown error (CME)."},
        // There is no CMS number 0.
        {2000, 10245, "Unknown error (CMS)."},
        // Also what a CME number of 1300 becomes: the value alone decides the range.
        {2300, 10204, "ME Failure"},
        {2500, 10226, "Unknown error"},
        {2539, 10245, "Unknown error (CMS)."},
    };
    for (const Row& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ErrorStringId(c.code), c.id);
        EXPECT_EQ(LoadCatalogueString(ErrorStringId(c.code)), c.text);
    }
}

TEST(CatalogueTest, SameTextsUnderDifferentIds) {
    EXPECT_EQ(LoadCatalogueString(ErrorStringId(1003)), "Operation not allowed");
    EXPECT_EQ(LoadCatalogueString(ErrorStringId(2302)), "Operation not allowed");
    EXPECT_NE(ErrorStringId(1003), ErrorStringId(2302));
    EXPECT_EQ(LoadCatalogueString(ErrorStringId(1126)), "Operation temporary not allowed");
    EXPECT_EQ(LoadCatalogueString(ErrorStringId(1256)), "Operation temporarily not allowed");
    EXPECT_EQ(LoadCatalogueString(ErrorStringId(2522)), "Operation temporary not allowed");
}

TEST(CatalogueTest, DeliveryStateEdges) {
    const int unlisted[] = {-1,
                            -2,
                            -256,
                            std::numeric_limits<int>::min(),  // negatives
                            3,
                            31,
                            38,
                            63,
                            74,
                            96,
                            127,
                            255,
                            256,
                            258,
                            std::numeric_limits<int>::max()};  // no masking to a byte
    for (int status : unlisted) {
        SCOPED_TRACE(status);
        EXPECT_EQ(DeliveryStatusStringId(status), kDeliveryDefault.id);
    }
    EXPECT_EQ(LoadCatalogueString(DeliveryStatusStringId(0)),
              "Short message delivered successfully.");
    EXPECT_EQ(LoadCatalogueString(DeliveryStatusStringId(73)), "Does not exist.");
}

}  // namespace
}  // namespace atsms
