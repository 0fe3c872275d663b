// The modem answer reader: collects received bytes until they hold one of the fixed answer
// patterns and a final result line, or a time limit passes, and removes the echo of the last
// command.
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

    // Reads one answer: its length, or -2 when the time limit passed before any pattern
    // arrived. Once a pattern is there the read goes on until a final result line has
    // arrived; when the time limit passes first, the answer found is given.
    int Read(std::uint32_t timeoutMs) override;
    const std::uint8_t* GetData() const override;
    int GetDataLength() const override;
    _ModemAnswerEnum GetAnswer() const override;
    // The answer's bytes as text.
    std::string GetAnswerText() const;
    // Whether the last Read ended on a final result line rather than on its time limit.
    bool IsAnswerComplete() const { return m_bAnswerComplete; }

    // Reads and gives back what the driver has queued now, without waiting; none of it
    // becomes an answer.
    std::string TakeWaitingInput();

    // Finds the answer in a collected text: the code, or ANSWER_NONE when no pattern occurs.
    _ModemAnswerEnum MatchAnswer(const std::string& text) const;
    // Whether text holds a final result line with its line end: OK, ERROR, "+CME ERROR: n",
    // "+CMS ERROR: n", or the numeric "0\r" and "4\r".
    static bool HasFinalResult(const std::string& text);
    // Removes the first occurrence of echo, then a "\r\n" that the text then begins with.
    static void RemoveEcho(std::string& text, const std::string& echo);

    const std::vector<std::string>& GetAnswerPatterns() const { return m_aAnswerPatterns; }

private:
    static constexpr std::uint32_t kPassWaitMs = 1000;

    void InitAnswerPatterns();
    // Appends what the driver has queued now to m_aReadBuffer; false when the device
    // cannot be queried.
    bool ReadQueuedNow();

    std::vector<std::uint8_t> m_aAnswer;
    std::vector<std::string> m_aAnswerPatterns;
    int m_nAnswer = ANSWER_NONE;
    bool m_bAnswerComplete = false;
};

}  // namespace atsms

#endif
