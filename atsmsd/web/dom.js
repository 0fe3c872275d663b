// Building elements. Texts from messages, numbers and modems go in as text only
// (textContent), never as HTML, whatever characters they hold.
export function el(tag, options = {}, children = []) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(options)) {
    if (name === "text") {
      node.textContent = value;
    } else if (name === "class") {
      node.className = value;
    } else if (value !== undefined && value !== null && value !== false) {
      node.setAttribute(name, value === true ? "" : String(value));
    }
  }
  for (const child of children) {
    if (child !== null && child !== undefined) {
      node.append(child);
    }
  }
  return node;
}

export function byId(id) {
  return document.getElementById(id);
}

// A time of the API (ISO 8601, UTC) in the browser's local time: the time alone for today;
// with its seconds where the minute alone would not tell two apart.
export function localTime(iso, seconds = false) {
  if (!iso) {
    return "";
  }
  const date = new Date(iso);
  const now = new Date();
  if (date.toDateString() === now.toDateString()) {
    return date.toLocaleTimeString([], seconds
      ? { hour: "2-digit", minute: "2-digit", second: "2-digit" }
      : { hour: "2-digit", minute: "2-digit" });
  }
  return date.toLocaleString([], { dateStyle: "medium", timeStyle: seconds ? "medium" : "short" });
}

// An error text next to its field, or none.
export function showFieldError(input, errorNode, text) {
  errorNode.textContent = text || "";
  if (input) {
    input.setAttribute("aria-invalid", text ? "true" : "false");
  }
}
