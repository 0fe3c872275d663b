// The smallest program that uses atsms: send one message, then poll for one.
#include <atsms/GSMModem.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2) {
        // Without a port, show that the library links and speaks.
        std::printf("%s\n", CGSMModem::GetErrorMessage(atsms::ERR_COMPORT_TIMEOUT).c_str());
        return 0;
    }
    CGSMModem modem;
    modem.SetComPort(argv[1], 9600, 8, 0, 0);  // e.g. /dev/ttyUSB0, or COM3 on Windows
    if (const char* pin = std::getenv("ATSMS_PIN")) {
        modem.SetPIN(pin);
    }
    if (!modem.Connect()) {
        std::fprintf(stderr, "connect: %s\n",
                     CGSMModem::GetErrorMessage(modem.GetLastError()).c_str());
        return 1;
    }
    if (argc >= 4) {
        const int reference = modem.DoSendSMS(argv[2], argv[3], true, 3);
        if (reference < 0) {
            std::fprintf(stderr, "send: %s\n",
                         CGSMModem::GetErrorMessage(modem.GetLastError()).c_str());
            return 1;
        }
        std::printf("sent, reference %d\n", reference);
    }
    const int type = modem.DoReadSMS();
    if (type == 0) {
        std::printf("from %s: %s\n", modem.GetRecvSMSSenderPhoneNumber().c_str(),
                    modem.GetRecvSMSText().c_str());
    } else if (type == 2) {
        std::printf("report on %d: %s\n", modem.GetRecvSMSReferenceNumber(),
                    CGSMModem::GetDeliveryStatusText(modem.GetRecvSMSStatusReport()).c_str());
    }
    modem.Disconnect();
    return 0;
}
