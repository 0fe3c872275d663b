// Which string id belongs to an error code or a delivery state.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include <atsms/ErrorCodes.h>

#include "messages/Catalogue.h"

namespace atsms {
namespace {

struct IdRow {
    std::uint32_t number;
    std::uint32_t id;
};

constexpr std::uint32_t kOwnDefaultId = 10067;
constexpr std::uint32_t kCmeDefaultId = 10243;
constexpr std::uint32_t kCmsDefaultId = 10245;
constexpr std::uint32_t kDeliveryDefaultId = 10268;

// Own codes: the ids skip 10067, the shared "Unknown error." text.
constexpr IdRow kOwnRows[] = {
    {1, 10054},  {2, 10055},  {3, 10056},  {4, 10057},  {5, 10058},  {6, 10059},
    {7, 10060},  {8, 10061},  {9, 10062},  {10, 10063}, {11, 10064}, {12, 10065},
    {13, 10066}, {14, 10068}, {15, 10069}, {16, 10070}, {17, 10071}, {18, 10072},
    {19, 10073}, {20, 10074}, {21, 10075}, {22, 10076},
};

// "+CME ERROR:" numbers.
constexpr IdRow kCmeRows[] = {
    {0, 10096},   {1, 10097},   {2, 10098},   {3, 10099},   {4, 10100},   {5, 10101},
    {6, 10102},   {7, 10103},   {10, 10104},  {11, 10105},  {12, 10106},  {13, 10107},
    {14, 10108},  {15, 10109},  {16, 10110},  {17, 10111},  {18, 10112},  {20, 10113},
    {21, 10114},  {22, 10115},  {23, 10116},  {24, 10117},  {25, 10118},  {26, 10119},
    {27, 10120},  {30, 10121},  {31, 10122},  {32, 10123},  {40, 10124},  {41, 10125},
    {42, 10126},  {43, 10127},  {44, 10128},  {45, 10129},  {46, 10130},  {47, 10131},
    {48, 10132},  {100, 10133}, {103, 10134}, {106, 10135}, {107, 10136}, {111, 10137},
    {112, 10138}, {113, 10139}, {126, 10140}, {132, 10141}, {133, 10142}, {134, 10143},
    {148, 10144}, {149, 10145}, {150, 10146}, {256, 10147}, {257, 10148}, {258, 10149},
    {259, 10150}, {260, 10151}, {261, 10152}, {262, 10153}, {263, 10154}, {772, 10155},
};

// "+CMS ERROR:" numbers.
constexpr IdRow kCmsRows[] = {
    {1, 10156},   {8, 10157},   {10, 10158},  {21, 10159},  {27, 10160},  {28, 10161},
    {29, 10162},  {30, 10163},  {38, 10164},  {41, 10165},  {42, 10166},  {47, 10167},
    {50, 10168},  {69, 10169},  {81, 10170},  {95, 10171},  {96, 10172},  {97, 10173},
    {98, 10174},  {99, 10175},  {111, 10176}, {127, 10177}, {128, 10178}, {129, 10179},
    {130, 10180}, {143, 10181}, {144, 10182}, {145, 10183}, {159, 10184}, {160, 10185},
    {161, 10186}, {175, 10187}, {176, 10188}, {192, 10189}, {193, 10190}, {194, 10191},
    {195, 10192}, {196, 10193}, {197, 10194}, {198, 10195}, {199, 10196}, {208, 10197},
    {209, 10198}, {210, 10199}, {211, 10200}, {212, 10201}, {213, 10202}, {255, 10203},
    {300, 10204}, {301, 10205}, {302, 10206}, {303, 10207}, {304, 10208}, {305, 10209},
    {310, 10210}, {311, 10211}, {312, 10212}, {313, 10213}, {314, 10214}, {315, 10215},
    {316, 10216}, {317, 10217}, {318, 10218}, {320, 10219}, {321, 10220}, {322, 10221},
    {330, 10222}, {331, 10223}, {332, 10224}, {340, 10225}, {500, 10226}, {512, 10227},
    {513, 10228}, {514, 10229}, {515, 10230}, {516, 10231}, {517, 10232}, {518, 10233},
    {519, 10234}, {520, 10235}, {521, 10236}, {522, 10237}, {532, 10238}, {534, 10239},
    {535, 10240}, {538, 10241},
};

// TP-Status values of a status report.
constexpr IdRow kDeliveryRows[] = {
    {0, 10249},  {1, 10250},  {2, 10251},  {32, 10252}, {33, 10253}, {34, 10254}, {35, 10255},
    {36, 10256}, {37, 10257}, {64, 10258}, {65, 10259}, {66, 10260}, {67, 10261}, {68, 10262},
    {69, 10263}, {70, 10264}, {71, 10265}, {72, 10266}, {73, 10267},
};

template <std::size_t N>
constexpr bool StrictlyRising(const IdRow (&rows)[N]) {
    for (std::size_t i = 1; i < N; ++i) {
        if (!(rows[i - 1].number < rows[i].number)) {
            return false;
        }
    }
    return true;
}

// FindId searches by halving, so every table must be sorted by number.
static_assert(StrictlyRising(kOwnRows), "own rows must be sorted");
static_assert(StrictlyRising(kCmeRows), "CME rows must be sorted");
static_assert(StrictlyRising(kCmsRows), "CMS rows must be sorted");
static_assert(StrictlyRising(kDeliveryRows), "delivery rows must be sorted");

template <std::size_t N>
std::uint32_t FindId(const IdRow (&rows)[N], std::uint32_t number, std::uint32_t fallback) {
    const IdRow* found =
        std::lower_bound(std::begin(rows), std::end(rows), number,
                         [](const IdRow& row, std::uint32_t key) { return row.number < key; });
    if (found == std::end(rows) || found->number != number) {
        return fallback;
    }
    return found->id;
}

}  // namespace

std::uint32_t ErrorStringId(std::uint32_t code) {
    if (code < ERR_CME_BASE) {
        return FindId(kOwnRows, code, kOwnDefaultId);
    }
    if (code < ERR_CMS_BASE) {
        return FindId(kCmeRows, code - ERR_CME_BASE, kCmeDefaultId);
    }
    return FindId(kCmsRows, code - ERR_CMS_BASE, kCmsDefaultId);
}

std::uint32_t DeliveryStatusStringId(int status) {
    // Unsigned, so that every negative value falls to the default like any unlisted one.
    return FindId(kDeliveryRows, static_cast<std::uint32_t>(status), kDeliveryDefaultId);
}

}  // namespace atsms
