// The "+CME ERROR:" and "+CMS ERROR:" numbers that the simulated modem gives (3GPP 27.007
// and 27.005).
#ifndef ATSMS_SIM_AT_RESULT_CODES_H
#define ATSMS_SIM_AT_RESULT_CODES_H

namespace atsms::sim::at {

constexpr int kCmeNotAllowed = 3;
constexpr int kCmeNotSupported = 4;
constexpr int kCmeSimNotInserted = 10;
constexpr int kCmeSimPinRequired = 11;
constexpr int kCmeSimPukRequired = 12;
constexpr int kCmeSimFailure = 13;
constexpr int kCmeIncorrectPassword = 16;
constexpr int kCmeSimPin2Required = 17;
constexpr int kCmeSimPuk2Required = 18;
constexpr int kCmeInvalidIndex = 21;
constexpr int kCmeNoNetwork = 30;
constexpr int kCmeIncorrectParameters = 50;
constexpr int kCmeUnknown = 100;

constexpr int kCmsNotAllowed = 302;
constexpr int kCmsNotSupported = 303;
constexpr int kCmsInvalidPdu = 304;
constexpr int kCmsSimPinRequired = 311;
constexpr int kCmsSimFailure = 313;
constexpr int kCmsSimPukRequired = 316;
constexpr int kCmsSimPin2Required = 317;
constexpr int kCmsSimPuk2Required = 318;
constexpr int kCmsInvalidIndex = 321;
constexpr int kCmsMemoryFull = 322;
constexpr int kCmsNoAcknowledgementExpected = 340;
constexpr int kCmsUnknownError = 500;

}  // namespace atsms::sim::at

#endif
