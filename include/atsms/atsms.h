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
 *
 * Arguments and their bounds; anything outside them is refused with ATSMS_ERR_INVALID_ARGUMENT
 * before the modem is asked. A string ends at its first NUL byte: a binding whose strings are
 * counted (Python, C#) must refuse one that holds U+0000, or the library would see only what
 * comes before it ("+4917012\0..." is the number +4917012). Each int is a C int: a binding
 * must refuse a value beyond its range rather than let it wrap.
 *   atsms_open       port: a non-empty string; baud: 1 to INT_MAX (a rate the device cannot
 *                    take fails the open)
 *   atsms_send       number, text: strings; flags: only ATSMS_SEND_ bits; max_references: 0 to
 *                    INT_MAX when references is not NULL
 *   atsms_count_parts  text: a string; flags: only ATSMS_SEND_ bits
 *   atsms_delete     index: 0 to INT_MAX
 *   atsms_set_pacing  pacing: ATSMS_PACING_ANSWER or ATSMS_PACING_FIXED
 *   atsms_list_get   i: 0 to atsms_list_count - 1 (NULL outside)
 *   atsms_ussd, atsms_ussd_reply  code, reply: strings; size: the bytes of text, a size_t
 *   pin, address, storage: strings or NULL
 */
#ifndef ATSMS_ATSMS_H
#define ATSMS_ATSMS_H

#include <atsms/Export.h>

#include <stddef.h>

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
/* Memory ran short for a message or a list. */
#define ATSMS_ERR_NO_MEMORY 20u
/* The network answered a USSD code with "operation not supported" (status 4). */
#define ATSMS_ERR_USSD_NOT_SUPPORTED 21u
/* No USSD answer within the network limit, or the network's own time-out (status 5). */
#define ATSMS_ERR_USSD_NO_ANSWER 22u
#define ATSMS_ERR_CME_BASE 1000u
#define ATSMS_ERR_CMS_BASE 2000u

/* Dialogue pacing (atsms_set_pacing): each answer read as soon as it is complete (the default
 * of a handle), or the fixed pauses between a command and its answer. */
#define ATSMS_PACING_FIXED 0
#define ATSMS_PACING_ANSWER 1

/* Flags of atsms_send, combined with |. */
#define ATSMS_SEND_STATUS_REPORT 0x1 /* ask the network for a status report on each part */
#define ATSMS_SEND_FLASH 0x2         /* message class 0: shown at once, not stored */

/* Kinds of message (atsms_message_type). */
#define ATSMS_MESSAGE_DELIVER 0       /* a received message */
#define ATSMS_MESSAGE_SUBMIT 1        /* an outgoing message kept in a storage */
#define ATSMS_MESSAGE_STATUS_REPORT 2 /* the network's report on a sent message */
#define ATSMS_MESSAGE_UNREADABLE (-1) /* a stored entry that cannot be decoded: see its PDU */

/* Where a stored message stands (atsms_message_stored_status). */
#define ATSMS_STORED_UNREAD 0
#define ATSMS_STORED_READ 1
#define ATSMS_STORED_UNSENT 2
#define ATSMS_STORED_SENT 3

typedef struct atsms_modem atsms_modem;
typedef struct atsms_message atsms_message;
typedef struct atsms_message_list atsms_message_list;

/* Connecting. atsms_open opens port ("/dev/ttyUSB0", "COM3") at baud with 8 data bits, no
 * parity and one stop bit, and checks that a modem answers "AT" (answer-paced). The modem is
 * prepared (reset, SIM code, PDU mode, the GSM character set where the modem takes it, the
 * service centre) before the first send or read, so a PIN
 * and a service centre set after opening count. Returns the handle, or NULL with the reason in
 * *error (error may be NULL; it receives ATSMS_OK on success). atsms_close hangs up and frees
 * the handle; NULL is allowed. */
ATSMS_API atsms_modem* atsms_open(const char* port, int baud, unsigned int* error);
ATSMS_API void atsms_close(atsms_modem* modem);

/* Settings, each kept for the following operations; 0, or -1 for a NULL handle or a value the
 * function refuses. The PIN is entered when the SIM asks for it (NULL or "" for none); the
 * service centre is written during the preparation (NULL or "" keeps the SIM's own: no
 * AT+CSCA is written at all);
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

/* Storages. atsms_select_storage chooses where atsms_read looks, and where atsms_list and
 * atsms_delete do when they get NULL ("SM" the SIM, "ME" the modem, "MT" both, "SR" status
 * reports). Without it the modem's own choice stands, which a modem may keep from an earlier
 * program. */
ATSMS_API int atsms_select_storage(atsms_modem* modem, const char* storage);

/* Receiving. atsms_read takes the next stored message out of the modem (a received message, a
 * status report, or an outgoing message kept there): it is read and deleted there; one that
 * cannot be decoded stays stored and is passed over by later reads of the handle. Returns 1
 * with *message set (free it with atsms_message_free), 0 when there is none (*message NULL),
 * -1 on failure. */
ATSMS_API int atsms_read(atsms_modem* modem, atsms_message** message);

/* Stored messages, nothing deleted. atsms_list lists every message of storage (as above; NULL
 * the storage chosen last, or without one the modem's own, which AT+CPMS? then names for the
 * messages' storage): their count, with *list set (free it with atsms_list_free), or -1
 * and *list NULL. atsms_delete deletes the message at index of storage (NULL as above). */
ATSMS_API int atsms_list(atsms_modem* modem, const char* storage, atsms_message_list** list);
ATSMS_API int atsms_delete(atsms_modem* modem, const char* storage, int index);

ATSMS_API int atsms_list_count(const atsms_message_list* list);
/* Entry i (from 0), owned by the list; NULL out of range. */
ATSMS_API const atsms_message* atsms_list_get(const atsms_message_list* list, int i);
/* Frees the list and its entries; NULL is allowed. */
ATSMS_API void atsms_list_free(atsms_message_list* list);

/* A message. Strings are never NULL: "" where a message has no such field, -1 for a number
 * it has not; a NULL message gives "" and -1 throughout. */
ATSMS_API int atsms_message_type(const atsms_message* message);
/* The sender of a received message (a number, or a name such as "MyBank"), the recipient of
 * an outgoing one or of the message a report is about. */
ATSMS_API const char* atsms_message_number(const atsms_message* message);
ATSMS_API const char* atsms_message_text(const atsms_message* message);
/* The service centre's time stamp, ISO 8601 with the zone the message carries
 * ("2025-08-13T12:45:03+02:00"). */
ATSMS_API const char* atsms_message_timestamp(const atsms_message* message);
/* A status report: when the message was delivered or given up (ISO 8601 as above), its
 * TP-Status (0 delivered; atsms_status_text) and the reference of the message it is about. */
ATSMS_API const char* atsms_message_discharge_time(const atsms_message* message);
ATSMS_API int atsms_message_status(const atsms_message* message);
ATSMS_API int atsms_message_reference(const atsms_message* message);
/* A part of a concatenated message: its reference, its number (from 1) and the number of
 * parts. */
ATSMS_API int atsms_message_concat_reference(const atsms_message* message);
ATSMS_API int atsms_message_concat_part(const atsms_message* message);
ATSMS_API int atsms_message_concat_total(const atsms_message* message);
/* The message class 0 to 3 (0: flash). */
ATSMS_API int atsms_message_class(const atsms_message* message);
/* Where the message was stored: the storage ("" when unknown), its index, its stored status
 * (ATSMS_STORED_). */
ATSMS_API const char* atsms_message_storage(const atsms_message* message);
ATSMS_API int atsms_message_index(const atsms_message* message);
ATSMS_API int atsms_message_stored_status(const atsms_message* message);
/* An unreadable entry's PDU as the modem gave it, hexadecimal; the PDU of the others too. */
ATSMS_API const char* atsms_message_pdu(const atsms_message* message);
/* The message's own copy, to keep beyond its list; NULL when memory is short. */
ATSMS_API atsms_message* atsms_message_copy(const atsms_message* message);
/* Frees a message from atsms_read or atsms_message_copy; NULL is allowed. */
ATSMS_API void atsms_message_free(atsms_message* message);

/* USSD, the operator's services such as a prepaid SIM's balance. atsms_ussd sends code
 * ("*100#": 1 to 182 of the characters 0-9 * # +, else ATSMS_ERR_INVALID_ARGUMENT with nothing
 * written) and waits up to 60 s for the network's answer. Its text (UTF-8) goes to text, which
 * has room for size bytes: nul-terminated, cut at a character boundary when it does not fit
 * (text may be NULL when size is 0). Its status goes to *status (status may be NULL):
 * ATSMS_USSD_DONE, ATSMS_USSD_REPLY_WANTED (atsms_ussd_reply answers), ATSMS_USSD_ENDED,
 * ATSMS_USSD_OTHER_CLIENT. Returns the length of the whole text in bytes (a result of size or
 * more means it was cut), or -1: the network refused the code (ATSMS_ERR_USSD_NOT_SUPPORTED,
 * *status 4), did not answer (ATSMS_ERR_USSD_NO_ANSWER, *status 5 when the network said so, else
 * -1), or the modem refused the command. atsms_ussd_reply answers a session whose last status
 * was ATSMS_USSD_REPLY_WANTED with reply (letters, digits, blanks and plain punctuation; any
 * text where the modem's character set is UCS2), with the same results; atsms_ussd_cancel ends
 * the session: 0 or -1. */
#define ATSMS_USSD_DONE 0
#define ATSMS_USSD_REPLY_WANTED 1
#define ATSMS_USSD_ENDED 2
#define ATSMS_USSD_OTHER_CLIENT 3
ATSMS_API int atsms_ussd(atsms_modem* modem, const char* code, char* text, size_t size,
                         int* status);
ATSMS_API int atsms_ussd_reply(atsms_modem* modem, const char* reply, char* text, size_t size,
                               int* status);
ATSMS_API int atsms_ussd_cancel(atsms_modem* modem);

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
