// The service's API as the console calls it: the token from this tab's sessionStorage in an
// "Authorization: Bearer" header on every call, never in a URL or a cookie.
const TOKEN_KEY = "atsmsd.token";

export function getToken() {
  return sessionStorage.getItem(TOKEN_KEY);
}

export function setToken(token) {
  sessionStorage.setItem(TOKEN_KEY, token);
}

export function forgetToken() {
  sessionStorage.removeItem(TOKEN_KEY);
}

export class ApiError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

function headers(json) {
  const result = { Authorization: "Bearer " + (getToken() || "") };
  if (json) {
    result["Content-Type"] = "application/json";
  }
  return result;
}

// The answer's JSON; an ApiError with the service's own text when it refused.
export async function call(method, path, body) {
  let response;
  try {
    response = await fetch(path, {
      method,
      headers: headers(body !== undefined),
      body: body === undefined ? undefined : JSON.stringify(body),
      cache: "no-store",
    });
  } catch (error) {
    throw new ApiError(0, "The service cannot be reached.");
  }
  const text = await response.text();
  let data = null;
  try {
    data = text ? JSON.parse(text) : null;
  } catch (error) {
    data = null;
  }
  if (!response.ok) {
    throw new ApiError(response.status, (data && data.error) || response.statusText);
  }
  return data;
}

// Every entry of a listing that pages by id (?after= or ?since=), oldest first.
export async function listAll(path, key, cursor) {
  const all = [];
  let last = 0;
  for (;;) {
    const page = (await call("GET", `${path}?${cursor}=${last}&limit=1000`))[key];
    all.push(...page);
    if (page.length < 1000) {
      return all;
    }
    last = page[page.length - 1].id;
  }
}

// Reads GET /v1/events as Server-Sent Events with fetch (EventSource cannot send the bearer
// header), calling onEvent(type, data) for each; onOpen() at each (re)connection, so that the
// caller reads the records again for what it may have missed. It reconnects after a second
// until signal aborts; a refused token calls onRefused and ends it.
export async function watchEvents({ onEvent, onOpen, onDown, onRefused, signal }) {
  while (!signal.aborted) {
    try {
      const response = await fetch("/v1/events", { headers: headers(false), cache: "no-store", signal });
      if (response.status === 401) {
        onRefused();
        return;
      }
      if (!response.ok || !response.body) {
        throw new Error(response.statusText);
      }
      const reader = response.body.getReader();
      const decoder = new TextDecoder();
      let buffer = "";
      let opened = false;
      for (;;) {
        const { value, done } = await reader.read();
        if (done) {
          break;
        }
        // The service writes its first line once this stream takes events: what is read
        // from then on misses none.
        if (!opened) {
          opened = true;
          onOpen();
        }
        buffer += decoder.decode(value, { stream: true });
        let end;
        while ((end = buffer.indexOf("\n\n")) >= 0) {
          const block = buffer.slice(0, end);
          buffer = buffer.slice(end + 2);
          dispatch(block, onEvent);
        }
      }
    } catch (error) {
      if (signal.aborted) {
        return;
      }
    }
    onDown();
    await new Promise((resolve) => setTimeout(resolve, 1000));
  }
}

function dispatch(block, onEvent) {
  let type = "message";
  const data = [];
  for (const line of block.split("\n")) {
    if (line.startsWith("event:")) {
      type = line.slice(6).trim();
    } else if (line.startsWith("data:")) {
      data.push(line.slice(5).replace(/^ /, ""));
    }
  }
  if (data.length === 0) {
    return;
  }
  let parsed;
  try {
    parsed = JSON.parse(data.join("\n"));
  } catch (error) {
    return;
  }
  onEvent(type, parsed);
}
