// The state of a modem object beyond its classic fields: kept behind one owned pointer so
// that the exported class keeps its layout when a field is added here.
#ifndef ATSMS_MODEM_MODEM_EXTRAS_H
#define ATSMS_MODEM_MODEM_EXTRAS_H

#include <memory>
#include <string>

#include <atsms/Platform.h>

namespace atsms {

struct CModemExtras {
    // The clock of the fixed pauses; the reader holds the same one.
    std::shared_ptr<IClock> m_pClock;

    // More of the last message read (the getters say what each holds).
    std::string m_strRecvTextUTF8;
    std::string m_strRecvSenderUTF8;
    std::string m_strRecvUserData;
    int m_nRecvDataCodingScheme = -1;
    int m_nRecvMessageClass = -1;
    int m_nRecvConcatReference = -1;
    int m_nRecvConcatPart = -1;
    int m_nRecvConcatTotal = -1;

    // The SIM refused the stored PIN ("+CME ERROR: 16", or it still asked for the PIN after
    // it was entered): the preparation does not enter it again until SetPIN or DoEnterPIN.
    // It outlives Disconnect and Connect.
    bool m_bPINRefused = false;
    // The stored PIN was entered and the SIM neither accepted nor refused it clearly.
    bool m_bPINUnconfirmed = false;
};

}  // namespace atsms

#endif
