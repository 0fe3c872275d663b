// One card per modem: its name and port, connected since when, operator, signal, the last
// error and the messages of today.
import { byId, el, localTime } from "./dom.js";

// AT+CSQ's 0 to 31 as dBm (-113 to -51), null when unknown (99) or not asked.
export function signalDbm(signal) {
  if (signal === null || signal === undefined || signal < 0 || signal > 31) {
    return null;
  }
  return -113 + 2 * signal;
}

function bars(signal) {
  if (signalDbm(signal) === null) {
    return 0;
  }
  return signal >= 20 ? 4 : signal >= 15 ? 3 : signal >= 10 ? 2 : signal >= 2 ? 1 : 0;
}

// "connected", "not connected" or "stopped", as the card and the send form's choice say it.
export function modemState(modem) {
  return modem.stopped ? "stopped" : modem.connected ? "connected" : "not connected";
}

export class Modems {
  // onChange(modems) after each change, for the send form's choice of the modem.
  constructor(onChange) {
    this.modems = [];
    this.onChange = onChange;
  }

  load(modems) {
    this.modems = modems;
    this.render();
  }

  put(modem) {
    const index = this.modems.findIndex((m) => m.port === modem.port);
    if (index >= 0) {
      this.modems[index] = modem;
    } else {
      this.modems.push(modem);
    }
    this.render();
  }

  render() {
    byId("no-modems").hidden = this.modems.length > 0;
    byId("modem-cards").replaceChildren(...this.modems.map(card));
    this.onChange(this.modems);
  }
}

function card(modem) {
  const title = modem.name || modem.port;
  const count = bars(modem.signal);
  const dbm = signalDbm(modem.signal);
  const signalText = dbm === null ? "unknown" : `${dbm} dBm`;
  const state = modemState(modem);
  const status = el("span", {
    class: state === "connected" ? "up" : "down",
    text: state[0].toUpperCase() + state.slice(1),
  });
  const rows = [];
  const row = (term, ...value) => rows.push(el("dt", { text: term }), el("dd", {}, value));
  if (modem.name && modem.name !== modem.port) {
    row("Port", modem.port);
  }
  row("Status", status, modem.connected && modem.connected_since
    ? ` since ${localTime(modem.connected_since)}` : "");
  if (modem.stopped && modem.stop_reason) {
    row("Why", modem.stop_reason);
  }
  row("Operator", modem.operator || "unknown");
  row("Signal",
    el("span", { class: "bars", role: "img", "aria-label": `${count} of 4 bars` },
      [0, 1, 2, 3].map((i) => el("span", { class: i < count ? "on" : "" }))),
    signalText);
  if (modem.manufacturer || modem.model) {
    row("Model", [modem.manufacturer, modem.model].filter(Boolean).join(" "));
  }
  row("Last error", modem.last_error || "none");
  row("Today", `${modem.sent_today || 0} sent, ${modem.received_today || 0} received`);
  return el("article", { class: "modem", "aria-label": `Modem ${title}` }, [
    el("h3", { text: title }),
    el("dl", {}, rows),
  ]);
}
