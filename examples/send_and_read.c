/* The C interface in use: sends a text when one is given, then prints the messages that wait
 * in the modem, taking each out of it.
 *
 *   send_and_read PORT [NUMBER TEXT]     e.g. /dev/ttyUSB0, or COM3 on Windows
 *
 * The PIN, when the SIM asks for one, comes from the environment variable ATSMS_PIN. Exit
 * status 0, or 1 with the library's error text on standard error. */
#include <atsms/atsms.h>

#include <stdio.h>
#include <stdlib.h>

static int fail(const char* what, unsigned int code) {
    fprintf(stderr, "%s: error %u: %s\n", what, code, atsms_error_text(code));
    return 1;
}

int main(int argc, char** argv) {
    unsigned int error = ATSMS_OK;
    atsms_modem* modem;
    const char* pin = getenv("ATSMS_PIN");

    if (argc != 2 && argc != 4) {
        fprintf(stderr, "usage: %s PORT [NUMBER TEXT]   (atsms %s)\n", argv[0], atsms_version());
        return 2;
    }
    modem = atsms_open(argv[1], 115200, &error);
    if (modem == NULL) {
        return fail("open", error);
    }
    if (pin != NULL) {
        atsms_set_pin(modem, pin);
    }
    if (argc == 4) {
        int references[16];
        int parts = atsms_send(modem, argv[2], argv[3], ATSMS_SEND_STATUS_REPORT, references, 16);
        int i;
        if (parts < 0) {
            error = atsms_last_error(modem);
            atsms_close(modem);
            return fail("send", error);
        }
        printf("sent %d part(s), reference(s)", parts);
        for (i = 0; i < parts; ++i) {
            printf(" %d", references[i]);
        }
        printf("\n");
    }
    for (;;) {
        atsms_message* message = NULL;
        int got = atsms_read(modem, &message);
        if (got < 0) {
            error = atsms_last_error(modem);
            atsms_close(modem);
            return fail("read", error);
        }
        if (got == 0) {
            break;
        }
        if (atsms_message_type(message) == ATSMS_MESSAGE_STATUS_REPORT) {
            printf("report on %d: %s\n", atsms_message_reference(message),
                   atsms_status_text(atsms_message_status(message)));
        } else if (atsms_message_concat_total(message) > 1) {
            printf("from %s at %s, part %d of %d: %s\n", atsms_message_number(message),
                   atsms_message_timestamp(message), atsms_message_concat_part(message),
                   atsms_message_concat_total(message), atsms_message_text(message));
        } else {
            printf("from %s at %s: %s\n", atsms_message_number(message),
                   atsms_message_timestamp(message), atsms_message_text(message));
        }
        atsms_message_free(message);
    }
    atsms_close(modem);
    return 0;
}
