// The operator's USSD services as scripted by --ussd: codes with their answer texts, and menus
// whose replies lead to further texts; one session at a time.
#ifndef ATSMS_SIM_USSD_MENUS_H
#define ATSMS_SIM_USSD_MENUS_H

#include <map>
#include <string>
#include <vector>

namespace atsms::sim {

// How the modem writes the string of its "+CUSD:" lines: packed septets as hexadecimal under
// DCS 15 (as Huawei sticks do), text in the TE character set under DCS 15, or UCS2 hexadecimal
// under DCS 72.
enum class UssdForm { Packed, Text, Ucs2 };

struct UssdAnswer {
    int status = 4;  // 0 done, 1 a reply is wanted, 2 ended by the network, 4 not supported
    std::string text;
};

class UssdMenus {
public:
    // "CODE=TEXT" (the code's answer), "CODE/REPLY=TEXT" (the answer to REPLY in the menu of
    // CODE), "CODE/REPLY/REPLY=TEXT" and so on; TEXT in UTF-8 with C-style escapes such as
    // "\n" (so that a menu has its lines). A node with replies below it asks for a reply.
    // False with error for a form that is none of these.
    bool Add(const std::string& entry, std::string& error);
    bool Empty() const { return m_root.replies.empty(); }

    // A code or a reply: the reply of the session that waits for one, else a new code. A code
    // or reply that is not scripted answers status 4 and ends the session.
    UssdAnswer Request(const std::string& text);
    // The session ends (AT+CUSD=2).
    void Cancel() { m_session.clear(); }
    bool InSession() const { return !m_session.empty(); }

private:
    struct Node {
        std::string text;
        std::map<std::string, Node> replies;
    };
    const Node* Find(const std::vector<std::string>& path) const;

    Node m_root;                         // its replies are the codes
    std::vector<std::string> m_session;  // the path of the menu that waits for a reply
};

}  // namespace atsms::sim

#endif
