/* atsms: send and receive SMS through a GSM modem on a serial port, as plain C.
 *
 * The flat interface of the library for C and for every language or compiler that can call C
 * functions (C#, Python's ctypes, Delphi, MSVC). It works on an opaque modem handle; texts
 * are UTF-8 and nul-terminated. Each function that takes a handle leaves the code of its
 * outcome in the handle, read by atsms_last_error: ATSMS_OK after success, else one of the
 * ATSMS_ERR_ codes (ATSMS_ERR_CME_BASE + n for "+CME ERROR: n", ATSMS_ERR_CMS_BASE + n for
 * "+CMS ERROR: n"). Every call blocks until the modem has answered or a time limit has
 * passed. A handle is used by one thread at a time.
 *
 * Strings returned by functions taking a message or a list belong to that object and stay
 * valid until it is freed; the texts of atsms_error_text, atsms_status_text and
 * atsms_version are static. Messages and lists are freed with atsms_message_free and
 * atsms_list_free, nothing else.
 */
#ifndef ATSMS_ATSMS_H
#define ATSMS_ATSMS_H

#include <atsms/Export.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Outcomes. */
#define ATSMS_OK 0u
#define ATSMS_ERR_COMPORT_NOT_AVAILABLE 1u
#define ATSMS_ERR_MODEM_NOT_AVAILABLE 2u
#define ATSMS_ERR_COMPORT_WRITE 3u
#define ATSMS_ERR_COMPORT_READ 4u
#define ATSMS_ERR_MODEM_ANSWER_ERROR 5u
#define ATSMS_ERR_PIN_EMPTY 6u
#define ATSMS_ERR_ENTER_PUK 7u
#define ATSMS_ERR_ENTER_PIN2 8u
#define ATSMS_ERR_ENTER_PUK2 9u
#define ATSMS_ERR_INVALID_SMS_REFERENCE 10u
#define ATSMS_ERR_INVALID_SMS_INDEX 11u
#define ATSMS_ERR_INVALID_SMS_LENGTH 12u
#define ATSMS_ERR_COMPORT_TIMEOUT 13u
#define ATSMS_ERR_SMS_TOO_LONG 14u
#define ATSMS_ERR_UNDEFINED_SMS_REFERENCE 15u
/* A missing handle or argument, a value out of range, a number that is not digits (with one
 * leading "+"), or a reference buffer smaller than the parts of the text. */
#define ATSMS_ERR_INVALID_ARGUMENT 16u
#define ATSMS_ERR_PIN_REFUSED 17u
#define ATSMS_ERR_NO_PROMPT 18u
#define ATSMS_ERR_INVALID_UTF8 19u
/* Memory ran short. */
#define ATSMS_ERR_NO_MEMORY 20u
#define ATSMS_ERR_CME_BASE 1000u
#define ATSMS_ERR_CMS_BASE 2000u

/* Dialogue pacing (atsms_set_pacing): each answer read as soon as it is complete (the default
 * of a handle), or the fixed pauses between a command and its answer. */
#define ATSMS_PACING_FIXED 0
#define ATSMS_PACING_ANSWER 1

/* Flags of atsms_send, combined with |. */
#define ATSMS_SEND_STATUS_REPORT 0x1 /* ask the network for a status report on each part */
#define ATSMS_SEND_FLASH 0x2         /* message class 0: shown at once, not stored */

typedef struct atsms_modem atsms_modem;

/* Connecting. atsms_open opens port ("/dev/ttyUSB0", "COM3") at baud with 8 data bits, no
 * parity and one stop bit, and checks that a modem answers "AT" (answer-paced). The modem is
 * prepared (reset, SIM code, PDU mode, service centre) before the first send or read, so a PIN
 * and a service centre set after opening count. Returns the handle, or NULL with the reason in
 * *error (error may be NULL; it receives ATSMS_OK on success). atsms_close hangs up and frees
 * the handle; NULL is allowed. */
ATSMS_API atsms_modem* atsms_open(const char* port, int baud, unsigned int* error);
ATSMS_API void atsms_close(atsms_modem* modem);

/* Settings, each kept for the following operations; 0, or -1 for a NULL handle or a value the
 * function refuses. The PIN is entered when the SIM asks for it (NULL or "" for none); the
 * service centre is written during the preparation (NULL or "" keeps the SIM's own);
 * pacing is ATSMS_PACING_ANSWER or ATSMS_PACING_FIXED. */
ATSMS_API int atsms_set_pin(atsms_modem* modem, const char* pin);
ATSMS_API int atsms_set_smsc(atsms_modem* modem, const char* address);
ATSMS_API int atsms_set_pacing(atsms_modem* modem, int pacing);

/* Sending. atsms_send sends text, any length, to number ("+491701234567"): in one message
 * when it fits (160 characters of the GSM alphabet, else 70), else in up to 255 concatenated
 * parts, each written once. flags: 0 or ATSMS_SEND_ bits. The message reference that the
 * network gave each part goes to references[0 .. parts-1]; references may be NULL when they
 * are not wanted. Returns the number of parts, or -1. A max_references smaller than the parts
 * the text needs is refused (ATSMS_ERR_INVALID_ARGUMENT) before anything is sent, and so are a
 * number that is not digits, a text that is not UTF-8 or that needs more than 255 parts. When
 * a part fails the later ones are not sent; the references of those that went out are still
 * filled in, and atsms_sent_parts counts them. atsms_count_parts tells how many parts text
 * takes with flags, without the modem (-1 when it is not UTF-8 or too long). */
ATSMS_API int atsms_send(atsms_modem* modem, const char* number, const char* text, int flags,
                         int* references, int max_references);
ATSMS_API int atsms_count_parts(atsms_modem* modem, const char* text, int flags);
ATSMS_API int atsms_sent_parts(const atsms_modem* modem);

/* Errors and texts. atsms_last_error gives the code the last call on modem left
 * (ATSMS_ERR_INVALID_ARGUMENT for NULL). The texts are English and static. */
ATSMS_API unsigned int atsms_last_error(const atsms_modem* modem);
ATSMS_API const char* atsms_error_text(unsigned int code);
ATSMS_API const char* atsms_status_text(int status);
ATSMS_API const char* atsms_version(void);

#ifdef __cplusplus
}
#endif

#endif
