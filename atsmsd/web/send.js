// The new message form: the number checked as the API checks it, a live counter of the parts
// the service will send, the options, and the API's refusals next to their fields.
import { call } from "./api.js";
import { byId, el, showFieldError } from "./dom.js";
import { modemState } from "./modems.js";

const NUMBER = /^\+?[0-9]{1,20}$/;

export function numberProblem(text) {
  if (text === "") {
    return "Enter the recipient's number.";
  }
  if (!NUMBER.test(text)) {
    return "Only digits, with a + in front for an international number (at most 20 digits); no spaces or dashes.";
  }
  return "";
}

// "2 parts · Unicode · 41 left".
export function describeParts(answer) {
  const parts = `${answer.parts} part${answer.parts === 1 ? "" : "s"}`;
  const alphabet = answer.encoding === "ucs2" ? "Unicode" : "GSM 7-bit";
  return `${parts} · ${alphabet} · ${answer.remaining} left`;
}

export class SendForm {
  // onSent(message) after the service queued one.
  constructor(onSent) {
    this.onSent = onSent;
    this.countSequence = 0;
    this.countTimer = null;
    this.to = byId("to");
    this.text = byId("message");
    this.validity = byId("validity");
    this.modem = byId("modem");
    byId("send-form").addEventListener("submit", (event) => {
      event.preventDefault();
      this.send();
    });
    this.text.addEventListener("input", () => this.countSoon());
    this.text.addEventListener("keydown", (event) => {
      if (event.key === "Enter" && !event.shiftKey && !event.isComposing) {
        event.preventDefault();
        this.send();
      }
    });
    this.to.addEventListener("input", () => {
      if (this.to.getAttribute("aria-invalid") === "true") {
        this.checkNumber();
      }
    });
    this.to.addEventListener("blur", () => {
      if (this.to.value !== "") {
        this.checkNumber();
      }
    });
  }

  reset() {
    this.to.value = "";
    this.text.value = "";
    this.validity.value = "";
    this.modem.value = "";
    byId("status-report").checked = false;
    byId("flash").checked = false;
    this.clearErrors();
    this.count();
  }

  clearErrors() {
    showFieldError(this.to, byId("to-error"), "");
    showFieldError(this.text, byId("message-error"), "");
    showFieldError(this.validity, byId("validity-error"), "");
    showFieldError(this.modem, byId("modem-error"), "");
    byId("send-error").textContent = "";
  }

  // The choice of the modem: "Any modem", then each modem by its name and state. The options
  // are changed in place, so that a choice made (and the focus on it) stays.
  showModems(modems) {
    const named = modems.filter((m) => m.name);
    const names = named.map((m) => m.name);
    for (const option of [...this.modem.options]) {
      if (option.value !== "" && !names.includes(option.value) && !option.selected) {
        option.remove();
      }
    }
    named.forEach((modem) => {
      const name = modem.name;
      const text = `${name} (${modemState(modem)})`;
      let option = [...this.modem.options].find((o) => o.value === name);
      if (!option) {
        option = el("option", { value: name });
        this.modem.append(option);
      }
      if (option.textContent !== text) {
        option.textContent = text;
      }
    });
  }

  checkNumber() {
    const problem = numberProblem(this.to.value.trim());
    showFieldError(this.to, byId("to-error"), problem);
    return problem === "";
  }

  countSoon() {
    clearTimeout(this.countTimer);
    this.countTimer = setTimeout(() => this.count(), 120);
  }

  // Asks the service; an answer that comes after a later question's is dropped.
  async count() {
    const sequence = ++this.countSequence;
    try {
      const answer = await call("POST", "/v1/parts", { text: this.text.value });
      if (sequence === this.countSequence) {
        byId("counter").textContent = describeParts(answer);
        showFieldError(this.text, byId("message-error"), "");
      }
    } catch (error) {
      if (sequence === this.countSequence) {
        byId("counter").textContent = "";
        showFieldError(this.text, byId("message-error"), error.message);
      }
    }
  }

  async send() {
    this.clearErrors();
    if (!this.checkNumber()) {
      this.to.focus();
      return;
    }
    const body = { to: this.to.value.trim(), text: this.text.value };
    if (byId("status-report").checked) {
      body.status_report = true;
    }
    if (byId("flash").checked) {
      body.flash = true;
    }
    if (this.validity.value.trim() !== "") {
      body.validity = this.validity.value.trim();
    }
    if (this.modem.value !== "") {
      body.modem = this.modem.value;
    }
    const button = byId("send-button");
    button.disabled = true;
    try {
      const queued = await call("POST", "/v1/messages", body);
      const message = await call("GET", `/v1/messages/${queued.id}`);
      this.text.value = "";
      this.count();
      this.onSent(message);
    } catch (error) {
      this.showRefusal(error.message);
    } finally {
      button.disabled = false;
    }
  }

  // The API's errors name their field first ("to: ...", "text: ...", "validity ...",
  // "modem: ...").
  showRefusal(text) {
    if (/^to\b/.test(text)) {
      showFieldError(this.to, byId("to-error"), text);
      this.to.focus();
    } else if (/^text\b/.test(text)) {
      showFieldError(this.text, byId("message-error"), text);
      this.text.focus();
    } else if (/^validity\b/.test(text)) {
      showFieldError(this.validity, byId("validity-error"), text);
      this.validity.focus();
    } else if (/^modem\b/.test(text)) {
      showFieldError(this.modem, byId("modem-error"), text);
      this.modem.focus();
    } else {
      byId("send-error").textContent = text;
    }
  }
}
