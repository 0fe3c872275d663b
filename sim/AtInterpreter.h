// The modem itself: takes the bytes a client writes and returns the bytes a GSM modem in
// PDU mode would send back. Pure logic over a Storage and a Clock, without a device, so it
// runs in tests with a fake clock and no pseudo-terminal.
//
// One class over several files: AtInterpreter.cpp (bytes in and out, the command line,
// state helpers), AtCommandTable.cpp (command names to handlers), AtFraming.cpp (how answers
// are framed), AtDeviceLines.cpp (the own lines of the device family played), AtIncoming.cpp
// (messages from the network), AtBasic.cpp (V.250 basics), AtEquipment.cpp (equipment and
// network), AtMessageSettings.cpp, AtSending.cpp and AtStoredMessages.cpp (short messages).
#ifndef ATSMS_SIM_AT_INTERPRETER_H
#define ATSMS_SIM_AT_INTERPRETER_H

#include <array>
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/Clock.h"
#include "sim/CommandLine.h"
#include "sim/DeviceProfiles.h"
#include "sim/Overrides.h"
#include "sim/PduBuilder.h"
#include "sim/SimCard.h"
#include "sim/Storage.h"
#include "sim/StorageView.h"
#include "sim/SubmitPdu.h"
#include "sim/UssdMenus.h"

namespace atsms::sim {

// Where status reports go: with the received messages (the third storage of AT+CPMS),
// into one storage, or only directly as "+CDS:" (a modem that stores none).
enum class ReportStorage { WithMessages, Sm, Me, Sr, Direct };

struct ModemConfig {
    std::string manufacturer = "atsms";
    std::string model = "atsms-sim";
    std::string revision = "atsms-sim 0.1.0";
    std::string imei = "356938035643809";
    std::string imsi = "262011234567890";
    std::string iccid = "89490240001234567894";  // the SIM card's number, with its check digit
    std::string operatorNumeric = "26201";
    std::string operatorLong = "atsms sim network";
    std::string operatorShort = "atsms";
    std::string locationArea = "1A2B";  // LAC and cell of AT+CREG with n 2, hexadecimal
    std::string cellId = "00C3D4E5";
    std::string ownNumber = "+491710000001";
    std::string serviceCentre = "+491710760000";
    SimCodes codes;
    SimState simState = SimState::Ready;
    int rssi = 20;
    int firstReference = 1;
    Micros reportDelay = std::chrono::milliseconds(3000);
    int reportStatus = 0;
    Micros loopbackDelay = Micros(0);
    std::map<int, int> failSends;  // n-th send (from 1) -> "+CMS ERROR:" number
    int meCapacity = 30;           // slots of "ME"; "SM" is the storage handed in
    int srCapacity = 20;           // slots of "SR"
    ReportStorage reportStorage = ReportStorage::WithMessages;
    // A fault: indications wait for the next answer and come inside it, before its final
    // result, as some modems send them.
    bool indicationsInsideAnswers = false;
    // The device family played (--profile); UseDevice sets the identity above from it.
    DeviceProfile device;
    // The scripted USSD services, the form of their answers and how long after the OK of
    // AT+CUSD the answer comes.
    UssdMenus ussdMenus;
    UssdForm ussdForm = UssdForm::Text;
    Micros ussdDelay = std::chrono::milliseconds(500);

    void UseDevice(const DeviceProfile& profile) {
        device = profile;
        manufacturer = profile.manufacturer;
        model = profile.model;
        revision = profile.revision;
    }
};

class AtInterpreter {
public:
    // storage is the SIM's ("SM"); the interpreter keeps "ME" and "SR" itself.
    AtInterpreter(const ModemConfig& config, Storage& storage, const Clock& clock,
                  const Overrides* overrides = nullptr);

    // Bytes from the client; returns echo, prompts, answers and what came due meanwhile.
    std::string Receive(const std::string& bytes);
    // Stores the status reports and messages whose time has come; returns indications.
    std::string Tick();
    // When Tick has something to do next.
    std::optional<Micros> NextEvent() const;
    // The client closed the port: a half-typed line or an open PDU prompt is dropped.
    void Hangup();
    // Unplugged, the modem neither answers nor takes messages from the network (they wait
    // there); plugged in again it starts afresh: the stored profile, no indications, the
    // storages "SM", the SIM asking for its PIN again if it has a PIN lock. The storages
    // and the message references stay.
    void Unplug();
    void Plug();
    bool Plugged() const { return m_bPlugged; }

    // A message from the network, stored as it is (held while the storage is full) in
    // memory, or where the modem puts what it receives (a status report where the reports
    // go); returns the "+CMTI:"/"+CDSI:" indication or the "+CDS:" report that AT+CNMI
    // asks for.
    std::string Incoming(const std::string& pdu, int stat = STAT_REC_UNREAD,
                         std::optional<MessageMemory> memory = std::nullopt);
    // An SMS-DELIVER of a 7-bit text (Windows-1252) from originator, stamped now.
    std::string IncomingText(const std::string& originator, const std::string& text);
    // The parts of a text message as a phone sends it (UCS2, concatenated), stamped now;
    // the request has been checked by MakeTextDelivers.
    std::string IncomingTextRequest(const TextRequest& request);
    // An SMS-STATUS-REPORT for reference, stamped now.
    std::string IncomingStatusReport(int reference, int status, const std::string& recipient);
    // An unsolicited result line, framed as the current result format frames it.
    std::string Unsolicited(const std::string& line) const;

    const ModemConfig& Config() const { return m_config; }
    const SimCard& Sim() const { return m_sim; }
    int NextReference() const { return m_nNextReference; }
    bool InPduPrompt() const { return m_prompt.has_value(); }
    const std::string& ServiceCentre() const { return m_strServiceCentre; }
    // One storage ("MT" is none of its own: its first part, "SM").
    const Storage& Memory(MessageMemory memory) const;
    // Empties every storage.
    void ClearStorages();

private:
    // The S registers that shape the command line.
    enum SRegister : int { SREG_CARRIAGE_RETURN = 3, SREG_LINE_FEED = 4, SREG_BACKSPACE = 5 };
    // The fields of AT+CNMI, in their order.
    enum CnmiField : std::size_t { CNMI_MODE, CNMI_MT, CNMI_BM, CNMI_DS, CNMI_BFR, CNMI_FIELDS };
    using Cnmi = std::array<int, CNMI_FIELDS>;
    // The three storages of AT+CPMS: read and delete, write and send, receive.
    enum CpmsField : std::size_t { CPMS_READ, CPMS_WRITE, CPMS_RECEIVE, CPMS_FIELDS };

    enum class Final { Ok, Error, Cme, Cms, NoCarrier, Prompt };
    struct Reply {
        std::vector<std::string> info;
        Final final = Final::Ok;
        int code = 0;
    };
    struct Profile {
        bool echo = true;
        bool verbose = true;
        bool quiet = false;
        int cmee = 0;
        std::map<int, int> sregs;
    };
    struct Prompt {
        bool write = false;  // AT+CMGW (store) rather than AT+CMGS (send)
        int length = 0;
        int stat = STAT_STO_UNSENT;
        std::string pdu;
    };
    // A message on its way from the network: built when it comes due (a status report takes
    // its discharge time then), and held while the storage is full.
    struct Pending {
        enum class Kind { Pdu, Deliver, Report };
        Micros due{0};
        Kind kind = Kind::Pdu;
        std::string pdu;
        int stat = STAT_REC_UNREAD;
        std::optional<MessageMemory> memory;
        DeliverFields deliver;
        StatusReportFields status;
    };
    using Handler = Reply (AtInterpreter::*)(const AtCommand&);
    using EnterFunction = int (SimCard::*)(const std::string&, const std::optional<std::string>&);

    static Profile FactoryProfile();
    static Reply Ok(std::vector<std::string> info = {});
    static Reply Error();
    static Reply Cme(int code);
    static Reply Cms(int code);

    void ReceiveCommandChar(char c, std::string& out);
    void ReceivePromptChar(char c, std::string& out);
    void ExecuteLine(const std::string& line, std::string& out);
    Reply Execute(const AtCommand& cmd);
    Reply FinishPrompt();
    Reply Send(const SubmitMessage& message, std::string destination);
    std::string RunDue();
    // Stores the message (or hands a status report over directly); returns its
    // indication, or nullopt when the storage is full.
    std::optional<std::string> TryStore(const std::string& pdu, int stat,
                                        std::optional<MessageMemory> memory);
    // A status report as "+CDS:" when AT+CNMI routes reports so; lost otherwise.
    std::string RouteReport(const std::string& pdu);
    // An indication (and the PDU line of a "+CDS:") framed for the client, or kept in the
    // TA's buffer while AT+CNMI mode is 0.
    struct Indication {
        std::string line;
        std::string pdu;
    };
    static constexpr std::size_t kMaxBufferedIndications = 16;
    std::string Indicate(const std::string& line, const std::string& pdu = std::string());
    std::string FrameIndication(const Indication& indication) const;
    // The device's own lines (AtDeviceLines.cpp). What comes inside an answer before its
    // final result: the indications held for it (indicationsInsideAnswers) and the device's
    // insideLine when it is due; the bootLines after the first answered line since start;
    // the periodicLines as they come due, until the device's switch turns them off.
    std::string BeforeFinal(bool hadInfo);
    std::string BootLinesAfter(const std::string& line);
    void StartDeviceLines();
    std::string DueDeviceLines();
    std::optional<Micros> NextDeviceLine() const;
    // Where messages from the network go: the device's own place or the third of AT+CPMS.
    MessageMemory ReceiveMemory() const;
    // The answer of AT+CSCA? and the address of AT+CSCA= in the TE character set.
    std::string InCharset(const std::string& text) const;
    std::string FromCharset(const std::string& text) const;
    // "stat,,len" or the device's form of it, with "index," in front for a listing.
    std::string HeaderOf(HeaderForm form, int index, int stat, int length, bool listing) const;
    bool ReportsDirect() const;
    MessageMemory ReportMemory() const;
    StorageView StorageOf(MessageMemory memory);

    char Cr() const;
    char Lf() const;
    std::string FrameInfo(const std::vector<std::string>& lines) const;
    std::string FrameFinal(const Reply& reply) const;
    std::string CmeText(int code) const;
    int CmsForLockedSim() const;
    bool Registered() const;
    bool IsOwnNumber(const std::string& number) const;

    // What handlers of the same form share.
    Reply SetFlag(const AtCommand& cmd, bool& flag);                  // E, V, Q
    Reply LoadProfile(const AtCommand& cmd, const Profile& profile);  // Z, &F
    Reply EnterCode(const AtCommand& cmd, EnterFunction enter);       // +CPIN, +CPIN2 set
    Reply Identity(const AtCommand& cmd, const std::string& value);   // +CGMI ... +CGSN
    Reply SimInfo(const AtCommand& cmd, const std::string& line);     // +CIMI, +CNUM
    Reply OpenPrompt(const AtCommand& cmd, bool write);               // +CMGS, +CMGW
    // OK to a test, ERROR to anything but a set, the SIM's "+CMS ERROR:" while it is
    // locked; nullopt when the message command goes on with its arguments.
    std::optional<Reply> RefuseUnlessSetWithSim(const AtCommand& cmd);
    // The stored message that the first argument numbers; nullptr when there is none.
    const StoredMessage* FindIndexed(const StorageView& storage,
                                     const std::vector<std::string>& args, int& index) const;

    // Basic commands.
    Reply DoEcho(const AtCommand& cmd);
    Reply DoVerbose(const AtCommand& cmd);
    Reply DoQuiet(const AtCommand& cmd);
    Reply DoReset(const AtCommand& cmd);
    Reply DoFactory(const AtCommand& cmd);
    Reply DoStoreProfile(const AtCommand& cmd);
    Reply DoIdentify(const AtCommand& cmd);
    Reply DoAccept(const AtCommand& cmd);
    Reply DoNoCarrier(const AtCommand& cmd);
    // Equipment and network.
    Reply DoCmee(const AtCommand& cmd);
    Reply DoCpin(const AtCommand& cmd);
    Reply DoCpin2(const AtCommand& cmd);
    Reply DoManufacturer(const AtCommand& cmd);
    Reply DoModel(const AtCommand& cmd);
    Reply DoRevision(const AtCommand& cmd);
    Reply DoSerial(const AtCommand& cmd);
    Reply DoImsi(const AtCommand& cmd);
    Reply DoIccid(const AtCommand& cmd);
    Reply DoOwnNumber(const AtCommand& cmd);
    Reply DoCapabilities(const AtCommand& cmd);
    Reply DoSignal(const AtCommand& cmd);
    Reply DoBattery(const AtCommand& cmd);
    Reply DoClock(const AtCommand& cmd);
    Reply DoFunctionality(const AtCommand& cmd);
    Reply DoOperator(const AtCommand& cmd);
    Reply DoRegistration(const AtCommand& cmd);
    Reply DoAttach(const AtCommand& cmd);
    Reply DoCallerId(const AtCommand& cmd);
    Reply DoCharacterSet(const AtCommand& cmd);
    Reply DoBaudRate(const AtCommand& cmd);
    Reply DoDeviceLines(const AtCommand& cmd);  // the device's switch, such as AT^CURC
    // Short messages.
    Reply DoMessageService(const AtCommand& cmd);
    Reply DoMessageFormat(const AtCommand& cmd);
    Reply DoServiceCentre(const AtCommand& cmd);
    Reply DoStorage(const AtCommand& cmd);
    Reply DoIndications(const AtCommand& cmd);
    Reply DoTextParameters(const AtCommand& cmd);
    Reply DoShowTextHeader(const AtCommand& cmd);
    Reply DoMoreMessages(const AtCommand& cmd);
    Reply DoAcknowledge(const AtCommand& cmd);
    Reply DoSendMessage(const AtCommand& cmd);
    Reply DoWriteMessage(const AtCommand& cmd);
    Reply DoSendStored(const AtCommand& cmd);
    Reply DoListMessages(const AtCommand& cmd);
    Reply DoReadMessage(const AtCommand& cmd);
    Reply DoDeleteMessage(const AtCommand& cmd);
    // USSD (AtUssd.cpp): AT+CUSD, the "+CUSD:" line of an answer, the answers come due.
    Reply DoUssd(const AtCommand& cmd);
    std::string UssdLine(int status, const std::string& text) const;
    std::string RunDueUssd();

    static const std::map<std::string, Handler>& Handlers();

    ModemConfig m_config;
    Storage& m_storage;  // "SM"
    Storage m_me;
    Storage m_sr;
    const Clock& m_clock;
    const Overrides* m_pOverrides;
    Overrides m_deviceAnswers;  // the device family's own commands

    SimCard m_sim;
    Profile m_profile;
    Profile m_stored;
    std::string m_strLine;
    std::optional<Prompt> m_prompt;
    std::string m_strServiceCentre;
    std::string m_strCharset;
    int m_nCopsMode = 0;
    int m_nCopsFormat = 0;
    int m_nCreg = 0;
    int m_nCgreg = 0;
    bool m_bAttached = true;
    int m_nClip = 0;
    int m_nFun = 1;
    Cnmi m_aCnmi{};
    std::array<MessageMemory, CPMS_FIELDS> m_aCpms{MEM_SM, MEM_SM, MEM_SM};
    int m_nService = 0;         // AT+CSMS: 1 wants "+CDS:" acknowledged with AT+CNMA
    int m_nUnacknowledged = 0;  // "+CDS:" reports not yet acknowledged
    int m_nCmms = 0;
    int m_nNextReference;
    int m_nSends = 0;
    std::vector<Pending> m_aPending;
    bool m_bPlugged = true;
    std::vector<Indication> m_aBuffered;    // kept while AT+CNMI mode is 0
    std::string m_strAfterAnswer;           // the buffered indications, after the final result
    std::string m_strHeld;                  // indications for the next answer, framed
    int m_nAnswersWithInfo = 0;             // counts towards the device's insideLine
    bool m_bBootPending = false;            // the device's bootLines are still to come
    bool m_bDeviceLines = true;             // its periodicLines and insideLine are on
    std::vector<Micros> m_aDeviceLinesDue;  // when each of its periodicLines comes next
    int m_nSendsSinceStart = 0;             // counts towards refusedFirstSends
    UssdMenus m_ussd = m_config.ussdMenus;
    int m_nCusd = 0;
    std::vector<std::pair<Micros, std::string>> m_aUssdDue;  // "+CUSD:" lines and when
};

}  // namespace atsms::sim

#endif
