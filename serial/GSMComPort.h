// The modem answer reader: collects received bytes until they hold one of the fixed answer
// patterns and a final result line, or a time limit passes, and removes the echo of the last
// command.
#ifndef ATSMS_SERIAL_GSM_COM_PORT_H
#define ATSMS_SERIAL_GSM_COM_PORT_H

#include <string>
#include <vector>

#include <atsms/Pacing.h>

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
    // Whether the last Read ended on a final result line (or the prompt) rather than on its
    // time limit.
    bool IsAnswerComplete() const { return m_bAnswerComplete; }

    // Reads as Read does, but ends as soon as the modem prompts for a message's PDU ("> " or
    // a bare ">" at a line start); HasPrompt() then tells. Without the prompt it ends as
    // Read, on a final result line or the time limit.
    int ReadPrompt(std::uint32_t timeoutMs);
    bool HasPrompt() const { return m_bPrompt; }

    // PACING_FIXED: every pass pauses and waits a fixed second (the classic reader).
    // PACING_ANSWER: the reader waits for received characters with the time that is left
    // and returns as soon as the answer is complete; unsolicited lines are taken out of the
    // answer and kept.
    void SetPacing(int pacing) { m_nPacing = pacing; }
    int GetPacing() const { return m_nPacing; }
    // The unsolicited lines taken out of answers since the last call, oldest first.
    std::vector<std::string> TakeUnsolicitedLines();

    // Waits up to timeoutMs for received characters without any pause, for one who waits
    // for what the modem sends on its own; TakeWaitingInput then reads it.
    WaitResult WaitForInput(std::uint32_t timeoutMs);

    // Reads and gives back what the driver has queued now, without waiting; none of it
    // becomes an answer.
    std::string TakeWaitingInput();
    // Reads what the driver has queued now, as TakeWaitingInput does, for input set aside
    // before a command. Answer-paced, a last line without its line end (an unsolicited line
    // that the command cut in two) is held back and begins the next answer, so that its rest
    // is not taken for one (the "0\r" of "^RSSI:10\r\n" for OK).
    std::string TakeWaitingLines();
    // The unfinished line held back for the next answer, handed over and forgotten (for one
    // who reads what the modem sends on its own), and one handed back to begin it.
    std::string TakeUnfinishedLine();
    void HoldUnfinishedLine(const std::string& line) { m_strUnfinishedLine += line; }

    // Finds the answer in a collected text: the code, or ANSWER_NONE when no pattern occurs.
    _ModemAnswerEnum MatchAnswer(const std::string& text) const;
    // Whether text holds a final result line with its line end: OK, ERROR, "+CME ERROR: n",
    // "+CMS ERROR: n" (ended by "\r" alone after ATV0), or the numeric "0\r" and "4\r".
    static bool HasFinalResult(const std::string& text);
    // Whether text holds the prompt for a PDU at a line start.
    static bool HasPromptLine(const std::string& text);
    // Removes the first occurrence of echo, then a "\r\n" that the text then begins with.
    static void RemoveEcho(std::string& text, const std::string& echo);

    const std::vector<std::string>& GetAnswerPatterns() const { return m_aAnswerPatterns; }

private:
    static constexpr std::uint32_t kPassWaitMs = 1000;

    void InitAnswerPatterns();
    int Collect(std::uint32_t timeoutMs, bool untilPrompt);
    // One wait of the answer-paced reader: the bytes received into m_aReadBuffer; false once
    // the time since startTick has reached limitMs or the device fails.
    bool AwaitBytes(std::uint32_t startTick, std::uint32_t limitMs);
    // Appends what the driver has queued now to m_aReadBuffer; false when the device
    // cannot be queried.
    bool ReadQueuedNow();
    // Takes the line at the end of text that has no line end yet (none when the text ends
    // in "\r", as the numeric results do).
    static std::string SplitUnfinishedLine(std::string& text);
    // The same for what follows the prompt at a line start (the prompt itself stays).
    static std::string SplitUnfinishedLineAfterPrompt(std::string& text);

    std::vector<std::uint8_t> m_aAnswer;
    std::vector<std::string> m_aAnswerPatterns;
    int m_nAnswer = ANSWER_NONE;
    bool m_bAnswerComplete = false;
    bool m_bPrompt = false;
    int m_nPacing = PACING_FIXED;
    std::vector<std::string> m_aUnsolicitedLines;
    // Answer-paced: the unfinished line after the last complete answer or at the end of the
    // input set aside; the next answer begins with it.
    std::string m_strUnfinishedLine;
};

}  // namespace atsms

#endif
