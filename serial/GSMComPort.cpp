#include "serial/GSMComPort.h"

#include "serial/Timeout.h"
#include "serial/UnsolicitedLines.h"

namespace atsms {

namespace {

// The order in which the patterns are tried. Listings and read answers come before the
// service-centre and network digits, which a message's PDU may happen to contain.
constexpr int kTryOrder[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                             17, 18, 11, 12, 13, 14, 15, 16, 19, 20, 21};

// Final results count only where they begin a line; elsewhere "0\r" is any number ending
// in 0 and "OK" may be part of a word.
bool AtLineStartOnly(int index) {
    return index == ANSWER_OK || index == ANSWER_OK_NUMERIC || index == ANSWER_ERROR;
}

bool OccursAtLineStart(const std::string& text, const std::string& pattern) {
    for (std::size_t pos = text.find(pattern); pos != std::string::npos;
         pos = text.find(pattern, pos + 1)) {
        if (pos == 0 || text[pos - 1] == '\n') {
            return true;
        }
    }
    return false;
}

// An error result line whose number has arrived together with its line end: "\r\n", or the
// "\r" alone that ends every result after ATV0.
bool HasErrorLine(const std::string& text, const char* marker) {
    const std::size_t at = text.find(marker);
    return at != std::string::npos && text.find('\r', at) != std::string::npos;
}

// The most bytes taken from the queue at once; a modem that keeps sending cannot hold a
// caller here for longer than it takes to read this many.
constexpr std::size_t kMaxWaitingInput = 65536;

}  // namespace

CGSMComPort::CGSMComPort(std::shared_ptr<ISerialDevice> device, std::shared_ptr<IClock> clock)
    : CComPort(std::move(device), std::move(clock)) {
    InitAnswerPatterns();
}

CGSMComPort::~CGSMComPort() {
    m_aAnswerPatterns.clear();
}

void CGSMComPort::InitAnswerPatterns() {
    m_aAnswerPatterns = {
        "+CME ERROR:",
        "+CMS ERROR:",
        "+CMGS:",
        "+CPIN: READY\r\n",
        "+CPIN: SIM PIN\r\n",
        "+CPIN: SIM PUK\r\n",
        "+CPIN: SIM PIN2\r\n",
        "+CPIN: SIM PUK2\r\n",
        "+CPIN: PH-SIM PIN\r\n",
        "+CPIN: PH-NET PIN\r\n",
        "+CPIN: ",
        "421903333000",
        "421905303303",
        "421949909909",
        "23101",
        "23102",
        "23106",
        "+CMGR:",
        "+CMGL:",
        "OK\r\n",
        "0\r",
        "ERROR\r\n",
    };
}

_ModemAnswerEnum CGSMComPort::MatchAnswer(const std::string& text) const {
    for (const int index : kTryOrder) {
        const std::string& pattern = m_aAnswerPatterns[static_cast<std::size_t>(index)];
        const bool found = AtLineStartOnly(index) ? OccursAtLineStart(text, pattern)
                                                  : text.find(pattern) != std::string::npos;
        if (found) {
            return index == ANSWER_OK_NUMERIC ? ANSWER_OK : static_cast<_ModemAnswerEnum>(index);
        }
    }
    return ANSWER_NONE;
}

void CGSMComPort::RemoveEcho(std::string& text, const std::string& echo) {
    const std::size_t pos = text.find(echo);
    if (pos == std::string::npos) {
        return;
    }
    text.erase(pos, echo.size());
    if (text.compare(0, 2, "\r\n") == 0) {
        text.erase(0, 2);
    }
}

bool CGSMComPort::HasFinalResult(const std::string& text) {
    return OccursAtLineStart(text, "OK\r\n") || OccursAtLineStart(text, "ERROR\r\n") ||
           OccursAtLineStart(text, "0\r") || OccursAtLineStart(text, "4\r") ||
           HasErrorLine(text, "+CME ERROR:") || HasErrorLine(text, "+CMS ERROR:");
}

bool CGSMComPort::HasPromptLine(const std::string& text) {
    return OccursAtLineStart(text, ">");
}

int CGSMComPort::Read(std::uint32_t timeoutMs) {
    return Collect(timeoutMs, false);
}

int CGSMComPort::ReadPrompt(std::uint32_t timeoutMs) {
    return Collect(timeoutMs, true);
}

int CGSMComPort::Collect(std::uint32_t timeoutMs, bool untilPrompt) {
    std::string text;
    CTimeout timeout(*m_pClock);
    timeout.Start(timeoutMs);
    const std::uint32_t startTick = m_pClock->GetTickCount();
    m_aAnswer.clear();
    m_bAnswerComplete = false;
    m_bPrompt = false;
    const bool answerPaced = m_nPacing == PACING_ANSWER;
    const std::string echo(m_aWriteBuffer.begin(), m_aWriteBuffer.end());
    if (answerPaced) {
        text.swap(m_strUnfinishedLine);
    }
    _ModemAnswerEnum found = ANSWER_NONE;
    for (bool more = true; more;) {
        if (answerPaced) {
            more = AwaitBytes(startTick, timeoutMs);
        } else {
            if (timeout.IsExpired()) {
                break;
            }
            // A pass waits a fixed second, whatever the caller's limit; its failures only
            // mean that this pass brought nothing.
            CComPort::Read(kPassWaitMs);
        }
        if (IsHungUp()) {
            break;  // the device is gone: nothing more can arrive
        }
        if (m_aReadBuffer.empty()) {
            continue;
        }
        text.append(m_aReadBuffer.begin(), m_aReadBuffer.end());
        RemoveEcho(text, echo);
        if (answerPaced) {
            ExtractUnsolicited(text, echo, m_aUnsolicitedLines);
        }
        found = MatchAnswer(text);
        if (untilPrompt && HasPromptLine(text)) {
            if (answerPaced) {
                m_strUnfinishedLine = SplitUnfinishedLineAfterPrompt(text);
            }
            m_bPrompt = true;
            m_bAnswerComplete = true;
            m_nAnswer = found;
            m_aAnswer.assign(text.begin(), text.end());
            return static_cast<int>(m_aAnswer.size());
        }
        if (found != ANSWER_NONE && HasFinalResult(text)) {
            m_bAnswerComplete = true;
            break;
        }
    }
    if (found == ANSWER_NONE) {
        return IsHungUp() ? -1 : -2;
    }
    if (answerPaced && m_bAnswerComplete) {
        // Whatever follows the final result came on its own; its end comes later.
        m_strUnfinishedLine = SplitUnfinishedLine(text);
    }
    m_nAnswer = found;
    m_aAnswer.assign(text.begin(), text.end());
    return static_cast<int>(m_aAnswer.size());
}

std::string CGSMComPort::SplitUnfinishedLine(std::string& text) {
    const std::size_t newline = text.rfind('\n');
    const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
    if (start == text.size() || text.find('\r', start) != std::string::npos) {
        return std::string();
    }
    std::string line = text.substr(start);
    text.erase(start);
    return line;
}

bool CGSMComPort::AwaitBytes(std::uint32_t startTick, std::uint32_t limitMs) {
    m_aReadBuffer.clear();
    if (!m_pDevice || !m_pDevice->IsOpen()) {
        return false;
    }
    // Elapsed time modulo 2^32 stays right across the counter's wrap.
    const std::uint32_t elapsed = m_pClock->GetTickCount() - startTick;
    const std::uint32_t left = elapsed >= limitMs ? 0 : limitMs - elapsed;
    const WaitResult waited = m_pDevice->WaitForData(left);
    if (waited == WaitResult::HungUp) {
        NoteHangUp();
    }
    if (waited != WaitResult::Received) {
        return false;
    }
    // A wake-up with nothing to read is a line that hung up; waiting again would spin.
    if (!ReadQueuedNow() || m_aReadBuffer.empty()) {
        return false;
    }
    return m_pClock->GetTickCount() - startTick < limitMs;
}

std::vector<std::string> CGSMComPort::TakeUnsolicitedLines() {
    std::vector<std::string> lines;
    lines.swap(m_aUnsolicitedLines);
    return lines;
}

bool CGSMComPort::ReadQueuedNow() {
    if (!m_pDevice || !m_pDevice->IsOpen()) {
        return false;
    }
    const long queued = m_pDevice->QueuedBytes();
    if (queued < 0) {
        return false;
    }
    std::uint8_t chunk[kReadChunk];
    std::size_t left = static_cast<std::size_t>(queued);
    while (left > 0) {
        const std::size_t want = left < kReadChunk ? left : kReadChunk;
        left -= want;
        const long got = m_pDevice->ReadQueued(chunk, want);
        if (got > 0) {
            m_aReadBuffer.insert(m_aReadBuffer.end(), chunk, chunk + got);
        }
    }
    return true;
}

WaitResult CGSMComPort::WaitForInput(std::uint32_t timeoutMs) {
    if (!m_pDevice || !m_pDevice->IsOpen()) {
        return WaitResult::Failed;
    }
    return m_pDevice->WaitForData(timeoutMs);
}

std::string CGSMComPort::TakeWaitingInput() {
    m_aReadBuffer.clear();
    std::size_t before;
    do {
        before = m_aReadBuffer.size();
    } while (ReadQueuedNow() && m_aReadBuffer.size() > before &&
             m_aReadBuffer.size() < kMaxWaitingInput);
    std::string text(m_aReadBuffer.begin(), m_aReadBuffer.end());
    m_aReadBuffer.clear();
    return text;
}

std::string CGSMComPort::SplitUnfinishedLineAfterPrompt(std::string& text) {
    std::size_t prompt = 0;
    while (text.compare(prompt, 1, ">") != 0 || (prompt > 0 && text[prompt - 1] != '\n')) {
        prompt = text.find('>', prompt + 1);
        if (prompt == std::string::npos) {
            return std::string();
        }
    }
    std::size_t after = prompt + 1;
    if (text.compare(after, 1, " ") == 0) {
        ++after;
    }
    std::string rest = text.substr(after);
    std::string line = SplitUnfinishedLine(rest);
    text.erase(text.size() - line.size());
    return line;
}

std::string CGSMComPort::TakeUnfinishedLine() {
    std::string line;
    line.swap(m_strUnfinishedLine);
    return line;
}

std::string CGSMComPort::TakeWaitingLines() {
    std::string text = TakeWaitingInput();
    if (m_nPacing != PACING_ANSWER) {
        return text;
    }
    text.insert(0, m_strUnfinishedLine);
    m_strUnfinishedLine = SplitUnfinishedLine(text);
    return text;
}

const std::uint8_t* CGSMComPort::GetData() const {
    return m_aAnswer.data();
}

std::string CGSMComPort::GetAnswerText() const {
    return std::string(m_aAnswer.begin(), m_aAnswer.end());
}

int CGSMComPort::GetDataLength() const {
    return static_cast<int>(m_aAnswer.size());
}

_ModemAnswerEnum CGSMComPort::GetAnswer() const {
    return static_cast<_ModemAnswerEnum>(m_nAnswer);
}

}  // namespace atsms
