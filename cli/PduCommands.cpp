// pdu encode NUMBER TEXT [the options of send but --attempts] and pdu decode HEX: the codec
// without a modem.
#include <cctype>
#include <random>

#include "cli/Commands.h"
#include "cli/MessageFields.h"
#include "cli/Utf8.h"
#include "pdu/PDUVerdict.h"
#include "pdu/SMSPDU.h"
#include "pdu/SubmitEncoder.h"

namespace atsms::cli {

std::string WhatIsMissing(const CSMSPDU& pdu) {
    if (pdu.m_nMessageType == 2) {
        return pdu.m_nStatus < 0 ? "its status" : "";
    }
    if (pdu.m_nUserDataLength < 0) {
        return "its user-data length";
    }
    // After Decode the record keeps the user data and what follows it.
    const std::size_t octets = pdu.m_strPDU.size() / 2;
    const int announced = pdu.GetUserDataOctets();
    if (announced > 0 && octets < static_cast<std::size_t>(announced)) {
        return "the end of its user data (" + std::to_string(octets) + " of " +
               std::to_string(announced) + " octets)";
    }
    return std::string();
}

int RunPduEncode(const Invocation& invocation, const Secrets&, Output& output) {
    // The check of the command line has taken TEXT in and found that it can be sent.
    const std::string& number = invocation.operands[0];
    const bool international = number[0] == '+';
    SubmitOptions options = MessageOptions(invocation);
    std::random_device random;
    options.reference = static_cast<int>(random() & 0xFF);
    SubmitMessage message;
    if (EncodeSubmitMessage(international ? number.substr(1) : number, international,
                            invocation.operands[1], options, message) != kTextOK) {
        return output.ToolError("the text cannot be encoded");
    }
    const std::int64_t parts = static_cast<std::int64_t>(message.parts.size());
    for (std::size_t k = 0; k < message.parts.size(); ++k) {
        const SubmitPart& part = message.parts[k];
        const std::int64_t length = part.tpduLength;
        if (output.Json()) {
            output.Record({{"part", static_cast<std::int64_t>(k + 1)},
                           {"parts", parts},
                           {"pdu", part.pdu},
                           {"length", length}});
        } else {
            output.Record({{"pdu", part.pdu}, {"length", length}});
        }
    }
    return 0;
}

int RunPduDecode(const Invocation& invocation, const Secrets&, Output& output) {
    std::string hex;
    for (const char c : invocation.operands[0]) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            continue;
        }
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return output.UsageError("HEX holds \"" + std::string(1, c) +
                                     "\", which is no hexadecimal digit");
        }
        hex += c;
    }
    if (hex.size() % 2 != 0) {
        return output.UsageError("HEX has an odd number of digits; a PDU is whole octets");
    }
    CSMSPDU pdu;
    pdu.Init();
    pdu.m_strPDU = hex;
    pdu.Decode();
    if (pdu.m_nFirstOctet < 0) {
        return output.UsageError("HEX ends before the first octet of the message");
    }
    // The verdict that every read path goes by.
    if (pdu.m_nVerdict != kPDUReadable) {
        const std::string missing = WhatIsMissing(pdu);
        if (pdu.m_nVerdict == kPDUCutShort && !missing.empty()) {
            return output.ToolError("the PDU is cut short: it ends before " + missing);
        }
        return output.ToolError(std::string("the PDU cannot be read: ") +
                                PDUVerdictText(pdu.m_nVerdict));
    }
    MessageRecord message;
    message.type = pdu.m_nMessageType;
    message.number =
        pdu.m_strSenderUTF8.empty() ? Windows1252ToUtf8(pdu.m_strPhoneNumber) : pdu.m_strSenderUTF8;
    message.text = pdu.m_strTextUTF8;
    message.serviceCentreTime = Windows1252ToUtf8(pdu.GetServiceCentreTimestamp());
    message.serviceCentreTimeISO = pdu.m_strServiceCentreTimestampISO;
    message.dischargeTimeISO = pdu.m_strDischargeTimeISO;
    message.dischargeTime = Windows1252ToUtf8(pdu.GetDischargeTime());
    message.status = pdu.m_nStatus;
    message.reference = pdu.m_nMessageReference;
    message.dcs = pdu.m_nDataCodingScheme;
    message.messageClass = pdu.m_nMessageClass;
    message.concat = {pdu.m_nConcatReference, pdu.m_nConcatPart, pdu.m_nConcatTotal};
    message.data = pdu.m_strUserDataHex;
    JsonFields fields = MessageFields(message);
    fields.emplace_back("first_octet", static_cast<std::int64_t>(pdu.m_nFirstOctet));
    fields.emplace_back("smsc", Windows1252ToUtf8(pdu.m_strSMSCAddress));
    fields.emplace_back("pid", static_cast<std::int64_t>(pdu.m_nProtocolIdentifier));
    fields.emplace_back("udl", static_cast<std::int64_t>(pdu.m_nUserDataLength));
    fields.emplace_back("validity", static_cast<std::int64_t>(pdu.m_nValidityPeriod));
    output.Record(fields);
    return 0;
}

}  // namespace atsms::cli
