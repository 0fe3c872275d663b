// The codes that CGSMModem::GetLastError reports.
#ifndef ATSMS_ERROR_CODES_H
#define ATSMS_ERROR_CODES_H

#include <cstdint>

namespace atsms {

constexpr std::uint32_t ERR_NONE_YET = 0xFFFFFFFFu;  // the cell before the first failure
constexpr std::uint32_t ERR_COMPORT_NOT_AVAILABLE = 1;
constexpr std::uint32_t ERR_MODEM_NOT_AVAILABLE = 2;
constexpr std::uint32_t ERR_COMPORT_WRITE = 3;
constexpr std::uint32_t ERR_COMPORT_READ = 4;
constexpr std::uint32_t ERR_MODEM_ANSWER_ERROR = 5;
constexpr std::uint32_t ERR_PIN_EMPTY = 6;
constexpr std::uint32_t ERR_ENTER_PUK = 7;
constexpr std::uint32_t ERR_ENTER_PIN2 = 8;
constexpr std::uint32_t ERR_ENTER_PUK2 = 9;
constexpr std::uint32_t ERR_INVALID_SMS_REFERENCE = 10;
constexpr std::uint32_t ERR_INVALID_SMS_INDEX = 11;
constexpr std::uint32_t ERR_INVALID_SMS_LENGTH = 12;
constexpr std::uint32_t ERR_COMPORT_TIMEOUT = 13;
constexpr std::uint32_t ERR_SMS_TOO_LONG = 14;
constexpr std::uint32_t ERR_UNDEFINED_SMS_REFERENCE = 15;
// A value bound for a command line lacks its safe form, so it could end or alter the command:
// a SIM code that is not digits, a service centre that is neither a number nor the quoted
// number with its type, a destination that is not digits (with one leading "+"), a storage
// name that is not letters and digits. Also a listed entry that does not exist
// (SelectListedSMS), and a text that DoSendSMSUTF8 is to send in the 7-bit alphabet
// (SMS_ENCODING_GSM7) and that has a character outside it.
constexpr std::uint32_t ERR_INVALID_ARGUMENT = 16;
// The SIM refused the stored PIN; it is not entered again until SetPIN or DoEnterPIN.
constexpr std::uint32_t ERR_PIN_REFUSED = 17;
// The modem did not ask for the PDU after AT+CMGS (answer-paced dialogue); ESC was sent.
constexpr std::uint32_t ERR_NO_PROMPT = 18;
// A text handed over as UTF-8 is not valid UTF-8.
constexpr std::uint32_t ERR_INVALID_UTF8 = 19;
// Memory ran short for a message or a list of the C interface (atsms.h).
constexpr std::uint32_t ERR_NO_MEMORY = 20;
// The network answered a USSD request with "+CUSD: 4": operation not supported.
constexpr std::uint32_t ERR_USSD_NOT_SUPPORTED = 21;
// No "+CUSD:" answer came within the network limit, or the network reported its own time-out
// ("+CUSD: 5").
constexpr std::uint32_t ERR_USSD_NO_ANSWER = 22;
constexpr std::uint32_t ERR_CME_BASE = 1000;  // + the "+CME ERROR:" number
constexpr std::uint32_t ERR_CMS_BASE = 2000;  // + the "+CMS ERROR:" number

}  // namespace atsms

#endif
