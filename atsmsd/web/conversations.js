// The conversations: sent and received messages together, one row per number, newest first,
// and the thread of the open one.
import { MessageActions } from "./actions.js";
import { byId, el, localTime } from "./dom.js";

const SEEN_KEY = "atsmsd.seen";
const STATE_WORDS = {
  queued: "queued",
  sending: "sending",
  sent: "sent",
  delivered: "delivered",
  failed: "failed",
  unknown: "unknown",
  cancelled: "cancelled",
  expired: "expired",
};

export class Conversations {
  constructor() {
    this.sent = new Map();
    this.received = new Map();
    this.open = null;
    // The order in which the console learnt of each record ("s12", "r7"): times have whole
    // seconds, and of two in the same second the later one to come is the newer.
    this.arrival = new Map();
    this.arrivals = 0;
    // The highest received id seen in each conversation, for its unread count.
    this.seen = JSON.parse(sessionStorage.getItem(SEEN_KEY) || "{}");
    this.actions = new MessageActions(() => this.render(), (message, shown) => {
      // As after Send: an answer read before a later event must not undo it.
      const known = this.sent.get(message.id);
      if (known ? known.state === shown : shown === null) {
        this.putSent(message);
      }
    });
  }

  clear() {
    this.actions.clear();
    this.sent.clear();
    this.received.clear();
    this.arrival.clear();
    this.open = null;
    this.render();
  }

  load(sent, received) {
    this.sent = new Map(sent.map((m) => [m.id, m]));
    this.received = new Map(received.map((m) => [m.id, m]));
    const all = [
      ...sent.map((m) => ["s" + m.id, Date.parse(m.created_at) || 0]),
      ...received.map((m) => ["r" + m.id, Date.parse(m.received_at) || 0]),
    ].sort((a, b) => a[1] - b[1]);
    for (const [key] of all) {
      this.arrived(key);
    }
    this.render();
  }

  arrived(key) {
    if (!this.arrival.has(key)) {
      this.arrival.set(key, ++this.arrivals);
    }
    return this.arrival.get(key);
  }

  putSent(message) {
    this.sent.set(message.id, message);
    this.arrived("s" + message.id);
    this.render();
  }

  putReceived(message) {
    this.received.set(message.id, message);
    this.arrived("r" + message.id);
    this.render();
  }

  removeReceived(id) {
    this.received.delete(id);
    this.render();
  }

  show(number) {
    this.open = number;
    byId("thread").hidden = false;
    this.render();
    // In one column the thread lies below the form and the list: brought into view.
    if (window.matchMedia("(max-width: 899px)").matches) {
      byId("thread").scrollIntoView({ block: "start" });
    }
  }

  // The entries per number: {number, items: [{kind, time, message}], unread}.
  groups() {
    const byNumber = new Map();
    const add = (number, kind, time, message) => {
      if (!byNumber.has(number)) {
        byNumber.set(number, { number, items: [], unread: 0 });
      }
      const order = this.arrived((kind === "sent" ? "s" : "r") + message.id);
      byNumber.get(number).items.push({ kind, iso: time || "", time: time ? Date.parse(time) : 0, order, message });
    };
    for (const m of this.sent.values()) {
      add(m.to, "sent", m.created_at, m);
    }
    for (const m of this.received.values()) {
      add(m.from, "received", m.received_at, m);
    }
    for (const group of byNumber.values()) {
      group.items.sort((a, b) => a.time - b.time || a.order - b.order);
      const seen = this.seen[group.number] || 0;
      group.unread = group.items.filter((i) => i.kind === "received" && i.message.id > seen).length;
      group.last = group.items[group.items.length - 1];
    }
    return [...byNumber.values()].sort((a, b) => b.last.time - a.last.time || b.last.order - a.last.order);
  }

  markSeen(group) {
    const ids = group.items.filter((i) => i.kind === "received").map((i) => i.message.id);
    const highest = Math.max(0, ...ids);
    if (highest > (this.seen[group.number] || 0)) {
      this.seen[group.number] = highest;
      sessionStorage.setItem(SEEN_KEY, JSON.stringify(this.seen));
    }
    group.unread = 0;
  }

  render() {
    const groups = this.groups();
    const openGroup = groups.find((g) => g.number === this.open);
    if (openGroup) {
      this.markSeen(openGroup);
    }
    const list = byId("conversation-list");
    const active = document.activeElement;
    const focused = active && active.dataset.number;
    // A button of a message, or the message itself once its button is gone.
    const inThread = active && active.closest && active.closest("#thread-list .bubble.sent")
      ? { id: active.closest(".bubble.sent").dataset.id, action: active.dataset.action }
      : null;
    list.replaceChildren(...groups.map((g) => this.row(g)));
    if (focused) {
      const again = list.querySelector(`[data-number="${CSS.escape(focused)}"]`);
      if (again) {
        again.focus();
      }
    }
    byId("no-conversations").hidden = groups.length > 0;
    this.renderThread(openGroup);
    if (inThread) {
      const bubble = byId("thread-list")
        .querySelector(`.bubble.sent[data-id="${CSS.escape(inThread.id)}"]`);
      const button = bubble && inThread.action
        ? bubble.querySelector(`[data-action="${CSS.escape(inThread.action)}"]`) : null;
      if (button || bubble) {
        (button || bubble).focus({ preventScroll: true });
      }
    }
  }

  row(group) {
    const last = group.last.message;
    const unread = group.unread > 0
      ? el("span", { class: "unread", text: String(group.unread), title: `${group.unread} new` })
      : null;
    const label = `${group.number}, ${group.items.length} message${group.items.length === 1 ? "" : "s"}` +
      (group.unread > 0 ? `, ${group.unread} new` : "");
    const button = el("button", {
      type: "button",
      class: "conversation",
      "aria-current": group.number === this.open ? "true" : "false",
      "aria-label": label,
      "data-number": group.number,
    }, [
      el("span", { class: "number", text: group.number }),
      el("time", { class: "time", datetime: group.last.iso, text: localTime(group.last.iso) }),
      el("span", { class: "last", text: (group.last.kind === "sent" ? "You: " : "") + last.text }),
      unread,
    ]);
    button.addEventListener("click", () => this.show(group.number));
    return el("li", {}, [button]);
  }

  renderThread(group) {
    const title = byId("thread-title");
    const list = byId("thread-list");
    if (!group) {
      title.textContent = this.open ? this.open : "";
      list.replaceChildren();
      return;
    }
    title.textContent = group.number;
    const names = this.sentNames(group);
    const resentBy = new Map();
    for (const m of this.sent.values()) {
      if (m.resend_of && !(resentBy.get(m.resend_of)?.id > m.id)) {
        resentBy.set(m.resend_of, m);
      }
    }
    list.replaceChildren(...group.items.map((item) => item.kind === "received"
      ? receivedBubble(item.message)
      : this.sentBubble(item.message, names, resentBy)));
    // The newest message in view when one came: the thread scrolls on its own on a desktop.
    if (this.lastCount !== group.items.length) {
      const thread = byId("thread");
      thread.scrollTop = thread.scrollHeight;
    }
    this.lastCount = group.items.length;
  }

  // The time that names each sent message of a thread, as its bubble shows it: with its
  // seconds where two share the minute.
  sentNames(group) {
    const sent = group.items.filter((i) => i.kind === "sent").map((i) => i.message);
    const minutes = new Map();
    for (const m of sent) {
      const minute = localTime(m.created_at);
      minutes.set(minute, (minutes.get(minute) || 0) + 1);
    }
    return new Map(sent.map((m) => {
      const minute = localTime(m.created_at);
      return [m.id, minutes.get(minute) > 1 ? localTime(m.created_at, true) : minute];
    }));
  }

  sentBubble(m, names, resentBy) {
    const when = names.get(m.id) || localTime(m.created_at);
    const state = STATE_WORDS[m.state] || m.state;
    const meta = [when, plural(m.parts || 0, "part")];
    if (m.modem) {
      meta.push(`by ${m.modem}`);
    }
    const children = [
      el("p", { class: "text", text: m.text }),
      el("p", { class: "meta" }, [
        el("span", { class: `state state-${m.state}`, text: state, "data-state": m.state }),
        document.createTextNode(" · " + meta.join(" · ")),
      ]),
    ];
    if (m.error && (m.state === "failed" || m.state === "unknown" || m.state === "queued")) {
      children.push(el("p", { class: "meta error-text", text: m.error }));
    }
    const later = m.send_at && (m.waiting === "send_at" || Date.parse(m.send_at) > Date.now());
    if (m.state === "queued" && m.waiting && m.waiting !== "send_at") {
      const until = m.next_attempt_at ? ` until ${localTime(m.next_attempt_at)}` : "";
      const why = m.waiting === "limit" ? "the modems' limits" : m.waiting;
      children.push(el("p", { class: "meta", text: `Waiting${until}: ${why}` }));
    } else if (m.state === "queued" && later) {
      children.push(el("p", { class: "meta", text: `To be sent at ${localTime(m.send_at)}` }));
    }
    if (m.resend_of) {
      const original = this.sent.get(m.resend_of);
      const of = original
        ? `the message of ${names.get(original.id) || localTime(original.created_at)}`
        : "an earlier message";
      children.push(el("p", { class: "meta", text: `Sent again from ${of}` }));
    }
    const resent = resentBy.get(m.id);
    if (resent) {
      const at = names.get(resent.id) || localTime(resent.created_at);
      children.push(el("p", { class: "meta", text: `Sent again at ${at}` }));
    }
    children.push(...this.actions.controls(m, when, resent));
    // Focusable from the page's code only: where the focus goes when its button goes.
    return el("li", {
      class: "bubble sent",
      "aria-label": `Sent message, ${state}`,
      "aria-describedby": this.actions.hasError(m) ? this.actions.errorId(m) : null,
      "data-id": m.id,
      tabindex: "-1",
    }, children);
  }
}

function plural(count, word) {
  return `${count} ${word}${count === 1 ? "" : "s"}`;
}

function receivedBubble(m) {
  const meta = [localTime(m.received_at), plural(m.parts, "part")];
  if (m.missing_parts > 0) {
    meta.push(`${plural(m.missing_parts, "part")} never came`);
  }
  if (m.modem) {
    meta.push(`by ${m.modem}`);
  }
  return el("li", { class: "bubble received", "aria-label": "Received message", "data-id": m.id }, [
    el("p", { class: "text", text: m.text }),
    el("p", { class: "meta", text: meta.join(" · ") }),
  ]);
}
