// The console: sign in with the service's token, then the conversations, the new message
// form and the modems, kept current by the service's event stream.
import { call, forgetToken, getToken, listAll, setToken, watchEvents } from "./api.js";
import { Conversations } from "./conversations.js";
import { byId } from "./dom.js";
import { Modems } from "./modems.js";
import { SendForm } from "./send.js";

const conversations = new Conversations();
// The send form offers the modems by name and state.
const modems = new Modems((list) => send.showModems(list));
let watching = null;

const send = new SendForm((message) => {
  // The event stream may have brought a later state already: an answer read before it must
  // not undo it, so the answer only fills in a message not seen yet.
  if (!conversations.sent.has(message.id)) {
    conversations.putSent(message);
  }
  conversations.show(message.to);
});

function showView(name) {
  byId("messages-view").hidden = name !== "messages";
  byId("modems-view").hidden = name !== "modems";
  byId("show-messages").setAttribute("aria-current", name === "messages" ? "page" : "false");
  byId("show-modems").setAttribute("aria-current", name === "modems" ? "page" : "false");
}

function showSignIn(error) {
  session += 1;
  pending = null;
  readAgain = false;
  if (watching) {
    watching.abort();
    watching = null;
  }
  conversations.clear();
  modems.load([]);
  byId("sign-in-view").hidden = false;
  byId("messages-view").hidden = true;
  byId("modems-view").hidden = true;
  byId("nav").hidden = true;
  byId("sign-out").hidden = true;
  byId("thread").hidden = true;
  byId("connection").textContent = "";
  byId("sign-in-error").textContent = error || "";
  byId("token").value = "";
  byId("token").focus();
}

// Events that come while the records are read again wait, and are applied after them: an
// answer read before an event must not undo it.
let pending = null;
// Counts the sign-outs: what was asked before one is not shown after it.
let session = 0;
// A reading asked for while one is under way: it may have begun before what it is asked for.
let readAgain = false;

async function reloadAll() {
  if (pending) {
    readAgain = true;
    return;
  }
  const buffer = [];
  pending = buffer;
  const asked = session;
  try {
    const [sent, received, modemList] = await Promise.all([
      listAll("/v1/messages", "messages", "after"),
      listAll("/v1/inbox", "messages", "since"),
      call("GET", "/v1/modems"),
    ]);
    if (asked !== session) {
      return;
    }
    conversations.load(sent, received);
    modems.load(modemList.modems);
  } finally {
    if (pending === buffer) {
      pending = null;
      for (const [type, data] of asked === session ? buffer : []) {
        apply(type, data);
      }
      if (readAgain && asked === session) {
        readAgain = false;
        reloadAll().catch(() => {});
      }
    }
  }
}

function refused() {
  forgetToken();
  showSignIn("The token was not accepted.");
}

function onEvent(type, data) {
  if (pending) {
    pending.push([type, data]);
  } else {
    apply(type, data);
  }
}

function apply(type, data) {
  if (type === "message" && data.id) {
    conversations.putSent(data);
  } else if (type === "inbox" && data.id && data.deleted) {
    conversations.removeReceived(data.id);
  } else if (type === "inbox" && data.id) {
    conversations.putReceived(data);
  } else if (type === "modem" && data.port) {
    modems.put(data);
  } else {
    // Several changes at once, or events missed: read everything again.
    reloadAll().catch(() => {});
  }
}

function watch() {
  watching = new AbortController();
  const signal = watching.signal;
  watchEvents({
    signal,
    onEvent,
    // Whatever changed while no stream was open is read again.
    onOpen: () => {
      byId("connection").textContent = "Live";
      reloadAll().catch(() => {});
    },
    onDown: () => {
      byId("connection").textContent = "Reconnecting to the service…";
    },
    onRefused: refused,
  });
}

async function signIn() {
  try {
    await call("GET", "/v1/modems");
  } catch (error) {
    if (error.status === 401) {
      refused();
    } else {
      showSignIn(error.message);
    }
    return;
  }
  byId("sign-in-view").hidden = true;
  byId("nav").hidden = false;
  byId("sign-out").hidden = false;
  byId("sign-in-error").textContent = "";
  showView("messages");
  send.reset();
  watch();
  // The records are read at once, not only when the stream opens: a stream refused (too many
  // open, a proxy that holds it) leaves the page as it was read, rather than empty.
  reloadAll().catch(() => {});
  byId("to").focus();
}

byId("sign-in-form").addEventListener("submit", (event) => {
  event.preventDefault();
  const token = byId("token").value.trim();
  if (token === "") {
    byId("sign-in-error").textContent = "Enter the token.";
    return;
  }
  setToken(token);
  signIn();
});

byId("sign-out").addEventListener("click", () => {
  forgetToken();
  showSignIn("");
});

byId("show-messages").addEventListener("click", () => showView("messages"));
byId("show-modems").addEventListener("click", () => showView("modems"));

if (getToken()) {
  signIn();
} else {
  showSignIn("");
}
