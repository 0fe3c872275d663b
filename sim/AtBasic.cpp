// The V.250 basics of the AT interpreter: echo, result forms, profiles, identification, and
// the call commands a modem for short messages only turns down.
#include "sim/AtInterpreter.h"

namespace atsms::sim {

namespace {

// "E", "V" and "Q" take 0 or 1; "Z", "&F" and "&W" only 0. No number counts as 0.
bool IsFlagAction(const AtCommand& cmd) {
    return cmd.kind == CommandKind::Action &&
           (cmd.args.empty() || cmd.args == "0" || cmd.args == "1");
}

bool IsProfileAction(const AtCommand& cmd) {
    return cmd.kind == CommandKind::Action && (cmd.args.empty() || cmd.args == "0");
}

}  // namespace

AtInterpreter::Reply AtInterpreter::SetFlag(const AtCommand& cmd, bool& flag) {
    if (!IsFlagAction(cmd)) {
        return Error();
    }
    flag = cmd.args == "1";
    return Ok();
}

AtInterpreter::Reply AtInterpreter::LoadProfile(const AtCommand& cmd, const Profile& profile) {
    if (!IsProfileAction(cmd)) {
        return Error();
    }
    m_profile = profile;
    m_strCharset = m_config.device.startCharset;
    m_aCnmi.fill(0);
    return Ok();
}

AtInterpreter::Reply AtInterpreter::DoEcho(const AtCommand& cmd) {
    return SetFlag(cmd, m_profile.echo);
}

AtInterpreter::Reply AtInterpreter::DoVerbose(const AtCommand& cmd) {
    return SetFlag(cmd, m_profile.verbose);
}

AtInterpreter::Reply AtInterpreter::DoQuiet(const AtCommand& cmd) {
    return SetFlag(cmd, m_profile.quiet);
}

AtInterpreter::Reply AtInterpreter::DoReset(const AtCommand& cmd) {
    return LoadProfile(cmd, m_stored);
}

AtInterpreter::Reply AtInterpreter::DoFactory(const AtCommand& cmd) {
    return LoadProfile(cmd, FactoryProfile());
}

AtInterpreter::Reply AtInterpreter::DoStoreProfile(const AtCommand& cmd) {
    if (!IsProfileAction(cmd)) {
        return Error();
    }
    m_stored = m_profile;
    return Ok();
}

AtInterpreter::Reply AtInterpreter::DoIdentify(const AtCommand& cmd) {
    if (cmd.kind != CommandKind::Action) {
        return Error();
    }
    return Ok({m_config.manufacturer, m_config.model, "Revision: " + m_config.revision});
}

AtInterpreter::Reply AtInterpreter::DoAccept(const AtCommand& cmd) {
    return cmd.kind == CommandKind::Action ? Ok() : Error();
}

AtInterpreter::Reply AtInterpreter::DoNoCarrier(const AtCommand&) {
    Reply r;
    r.final = Final::NoCarrier;  // a modem for short messages only: no calls, no data
    return r;
}

}  // namespace atsms::sim
