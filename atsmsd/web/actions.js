// What a person may do with a sent message: cancel it while it is queued, send it again when
// it failed or its fate is unknown. What comes of it shows through the event stream, as every
// change does; a refusal of the API (it was sent meanwhile: 409) shows as text beside the
// message, never in a dialog.
import { call } from "./api.js";
import { el } from "./dom.js";

const ACTIONS = {
  cancel: { label: "Cancel", name: "Cancel the message of", refused: "Not cancelled" },
  resend: { label: "Send again", name: "Send again the message of", refused: "Not sent again" },
};

export class MessageActions {
  // onChange() when what the buttons show changed; onRead(message, shown) with a message read
  // again, to be taken only while the page still shows it in the state `shown` (null: not at
  // all), since an event may have brought a later one meanwhile.
  constructor(onChange, onRead) {
    this.onChange = onChange;
    this.onRead = onRead;
    this.errors = new Map();
    this.busy = new Set();
    // Counts the clears (sign-outs): what a call came to after one is not shown.
    this.generation = 0;
  }

  clear() {
    this.generation += 1;
    this.errors.clear();
    this.busy.clear();
  }

  // The action open to a message: none once another message sent it again (that one has
  // its own, should it fail too).
  actionOf(message, resent) {
    if (message.state === "queued") {
      return "cancel";
    }
    if ((message.state === "failed" || message.state === "unknown") && !resent) {
      return "resend";
    }
    return null;
  }

  errorId(message) {
    return `action-error-${message.id}`;
  }

  hasError(message) {
    return this.errors.has(message.id);
  }

  // The button and the last refusal of a sent message; `when` is its time as its bubble
  // shows it, which names it.
  controls(message, when, resent) {
    const nodes = [];
    const kind = this.actionOf(message, resent);
    if (kind) {
      const action = ACTIONS[kind];
      const busy = this.busy.has(message.id);
      const button = el("button", {
        type: "button",
        class: "action",
        "aria-label": `${action.name} ${when}`,
        // Not disabled: that would take the focus away from a keyboard user.
        "aria-disabled": busy ? "true" : "false",
        "aria-describedby": this.hasError(message) ? this.errorId(message) : null,
        "data-action": kind,
        "data-id": message.id,
        text: action.label,
      });
      button.addEventListener("click", () => this.run(kind, message.id, message.state));
      nodes.push(button);
    }
    if (this.hasError(message)) {
      nodes.push(el("p", { class: "error action-error", id: this.errorId(message),
        text: this.errors.get(message.id) }));
    }
    return nodes;
  }

  // The message as the service has it now, for a page that may not have heard of it (its
  // event stream down); a failed read changes nothing.
  readAgain(id, shown, generation) {
    call("GET", `/v1/messages/${id}`).then((message) => {
      if (generation === this.generation) {
        this.onRead(message, shown);
      }
    }, () => {});
  }

  async run(kind, id, state) {
    if (this.busy.has(id)) {
      return;
    }
    const generation = this.generation;
    this.busy.add(id);
    this.errors.delete(id);
    this.onChange();
    try {
      if (kind === "cancel") {
        await call("DELETE", `/v1/messages/${id}`);
      } else {
        const queued = await call("POST", `/v1/messages/${id}/resend`);
        this.readAgain(queued.id, null, generation);
      }
    } catch (error) {
      if (generation === this.generation) {
        this.errors.set(id, `${ACTIONS[kind].refused}: ${error.message}`);
        if (error.status === 409) {
          // Its state changed meanwhile: shown as it is, whether or not its event came.
          this.readAgain(id, state, generation);
        }
      }
    } finally {
      if (generation === this.generation) {
        this.busy.delete(id);
        this.onChange();
      }
    }
  }
}
