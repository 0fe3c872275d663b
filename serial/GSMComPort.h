// The modem answer reader: collects received bytes until they hold one of the fixed answer
// patterns or a time limit passes, and removes the echo of the last command.
#ifndef ATSMS_SERIAL_GSM_COM_PORT_H
#define ATSMS_SERIAL_GSM_COM_PORT_H

#include <string>
#include <vector>

#include "serial/ComPort.h"

namespace atsms {

class CGSMComPort : public CComPort {
public:
    CGSMComPort(std::shared_ptr<ISerialDevice> device, std::shared_ptr<IClock> clock);
    ~CGSMComPort() override;

    // Reads one answer: its length, or -2 when the time limit passed first.
    int Read(std::uint32_t timeoutMs) override;
    const std::uint8_t* GetData() const override;
    int GetDataLength() const override;
    _ModemAnswerEnum GetAnswer() const override;
    // The answer's bytes as text.
    std::string GetAnswerText() const;

    // Finds the answer in a collected text: the code, or ANSWER_NONE when no pattern occurs.
    _ModemAnswerEnum MatchAnswer(const std::string& text) const;
    // Removes the first occurrence of echo, then a "\r\n" that the text then begins with.
    static void RemoveEcho(std::string& text, const std::string& echo);

    const std::vector<std::string>& GetAnswerPatterns() const { return m_aAnswerPatterns; }

private:
    static constexpr std::uint32_t kPassWaitMs = 1000;

    void InitAnswerPatterns();

    std::vector<std::uint8_t> m_aAnswer;
    std::vector<std::string> m_aAnswerPatterns;
    int m_nAnswer = ANSWER_NONE;
};

}  // namespace atsms

#endif
