// The two agents' hands: one adapter per MCP server that turns a plan's
// abstract steps into that server's tool calls, and the reading of each
// server's snapshot text into lines an agent can pick an element from by
// role and name. An element that has no ID (ours) or ref (the peer's) in the
// snapshot cannot be acted on: the agent has nothing to pass.
import { textOf } from "../mcpservers.mjs";

// One snapshot line: its role, its name (the peer's quoted name, or the text
// after the colon), the handle an action takes, and the line as shown.
export function parseOurs(text) {
  let outline = text;
  try {
    outline = JSON.parse(text).snapshot ?? text;
  } catch {
    // Not JSON: the outline is the text itself.
  }
  const lines = [];
  for (const line of String(outline).split("\n")) {
    const match = line.match(/^\s*(\S+)(?:\s+(.*?))?\s*(?:\[(sub-\d+)\](.*))?$/);
    if (!match)
      continue;
    const [, role, name = "", handle, rest = ""] = match;
    // "combobox [sub-4]: Choose a fruit": the value follows the ID.
    const value = rest.match(/^:\s*(.*)$/)?.[1] ?? "";
    lines.push({ role, name: name || value, handle, line: line.trim() });
  }
  return lines;
}

export function parsePeer(text) {
  const yaml = text.match(/### Snapshot\n```yaml\n([\s\S]*?)\n```/)?.[1];
  if (yaml === undefined)
    return undefined;
  const lines = [];
  for (let line of yaml.split("\n")) {
    const depth = line.search(/\S/);
    line = line.trim().replace(/^- /, "");
    // YAML quotes a line that holds some characters: 'button "a {b}" [ref=e1]':
    const wrapped = line.match(/^'((?:[^']|'')*)'(:.*)?$/);
    if (wrapped)
      line = wrapped[1].replace(/''/g, "'") + (wrapped[2] ?? "");
    const match = line.match(/^([a-z]+)(?: "((?:[^"\\]|\\.)*)")?(.*?)(?::\s*(.*))?$/);
    if (!match)
      continue;
    const [, role, quoted, attributes, text] = match;
    const handle = attributes.match(/\[ref=([a-z0-9]+)\]/)?.[1];
    let shown = text ?? "";
    if (shown.startsWith('"') && shown.endsWith('"'))
      shown = JSON.parse(shown);
    // A day of a calendar: 'generic "March 15, 2026" [ref=e9]: "15"'.
    const name = quoted !== undefined ? JSON.parse(`"${quoted}"`) : shown;
    lines.push({ role, name, text: shown, handle, line, depth });
  }
  // The peer leaves out a name that its children's text spells, as in
  // 'option [ref=e7]:' over 'mark: Po' and 'text: land': spell it here.
  lines.forEach((line, index) => {
    if (line.name)
      return;
    const parts = [];
    for (let next = index + 1; next < lines.length && lines[next].depth > line.depth; next++) {
      if (lines[next].name)
        parts.push(lines[next].name);
    }
    line.name = parts.join("");
    line.text = parts.join(" ");
  });
  return lines;
}

// The element a target names in the last snapshot: the first line, in the
// snapshot's order, of the first [role, name pattern] alternative that has a
// handle (any line, for one only read); with "largest" after the pattern, the line whose name is the
// largest number (a grid's rows need not come in the order shown). Throws
// with what was seen when there is none.
export function findElement(lines, target, { toActOn = true } = {}) {
  const seenWithout = [];
  for (const [role, pattern, pick] of target) {
    const found = [];
    for (const line of lines) {
      if (line.role !== role || !(pattern.test(line.name) || (line.text !== undefined && pattern.test(line.text))))
        continue;
      if (line.handle || !toActOn)
        found.push(line);
      else
        seenWithout.push(line.line);
    }
    if (found.length && pick === "largest")
      return found.reduce((largest, line) => (Number.parseFloat(line.name) > Number.parseFloat(largest.name) ? line : largest));
    if (found.length)
      return found[0];
  }
  const wanted = target.map(([role, pattern]) => `${role} ${pattern}`).join(" or ");
  if (seenWithout.length)
    throw new Error(`${wanted} is in the snapshot without an ID to act on ("${seenWithout[0]}")`);
  // What the snapshot shows under that name in another role, if anything.
  const named = lines.find((line) => target.some(([, pattern]) => pattern.test(line.name)));
  throw new Error(`no ${wanted} in the snapshot${named ? ` (the name is on "${named.line}")` : ""}`);
}

// The words of a failed call's answer: ours carries {"error": "..."}, the
// peer a "### Error" section, both inside the thrown message's JSON.
function errorText(message) {
  let text = message;
  try {
    const answer = JSON.parse(message.slice(message.indexOf("{")));
    text = (answer.content ?? []).map((item) => item.text ?? "").join("\n") || answer.message || text;
    text = JSON.parse(text).error ?? text;
  } catch {
    // Cut short: the text as far as it goes, else the message as it came.
    const cut = message.match(/"text":"((?:[^"\\]|\\.)*)/)?.[1];
    if (cut) {
      try {
        text = JSON.parse(`"${cut.replace(/\\u?[0-9a-fA-F]{0,3}$/, "")}"`);
      } catch {
        text = cut;
      }
    }
  }
  return text.replace(/\u001b\[\d+m/g, "").replace(/^### Error\n/, "").replace(/\s+/g, " ").trim();
}

// A server wrapped to count what the agent paid: every call, and the
// characters of every answer it read (an error's text too).
function metered(server) {
  const meter = { calls: 0, characters: 0 };
  return {
    meter,
    async call(name, args) {
      meter.calls++;
      try {
        const result = await server.callTool(name, args);
        const text = textOf(result);
        meter.characters += text.length;
        return text;
      } catch (error) {
        meter.characters += error.message.length;
        throw new Error(`${name} answered: ${errorText(error.message)}`);
      }
    },
  };
}

// With hiddenPages, each task opens a hidden page of its own (the page
// before it closed) and every call names it, as an agent that keeps off
// the person's pages works.
export function oursDriver(server, { name = "ours", hiddenPages = false } = {}) {
  const { meter, call } = metered(server);
  let pageId;
  const on = (args) => (pageId ? { pageId, ...args } : args);
  return {
    name,
    meter,
    async open(url) {
      if (!hiddenPages)
        return call("navigate_page", { url });
      if (pageId)
        await server.callTool("close_page", { pageId }).catch(() => {});
      const answer = await call("new_hidden_page", { url });
      pageId = JSON.parse(answer).page.pageId;
      return answer;
    },
    // Our answers to actions carry no snapshot: every snapshot is a call.
    carriedSnapshot: () => undefined,
    snapshot: async () => parseOurs(await call("take_snapshot", on({}))),
    click: (element) => call("click", on({ elementId: element.handle })),
    fill: (element, text) => call("fill", on({ elementId: element.handle, value: text })),
    // No tool types at the caret: fill, which leaves the value it finds.
    type: (element, text) => call("fill", on({ elementId: element.handle, value: text })),
    press: (key) => call("press_key", on({ key })),
    select: (element, value) => call("select_option", on({ elementId: element.handle, values: [value] })),
    drag: (from, to) => call("drag", on({ elementId: from.handle, targetElementId: to.handle })),
    upload: (element, file) => call("upload_file", on({ elementId: element.handle, paths: [file] })),
    hover: (element) => call("hover", on({ elementId: element.handle })),
  };
}

export function peerDriver(server) {
  const { meter, call } = metered(server);
  const describe = (element) => `${element.role} "${element.name}"`;
  return {
    name: "peer",
    meter,
    open: (url) => call("browser_navigate", { url }),
    // The peer's answer to an action names a file for its snapshot unless
    // the snapshot is inline; an inline one stands for the next snapshot.
    carriedSnapshot: (answer) => parsePeer(answer),
    snapshot: async () => parsePeer(await call("browser_snapshot", {})) ?? [],
    click: (element) => call("browser_click", { target: element.handle, element: describe(element) }),
    fill: (element, text) => call("browser_type", { target: element.handle, element: describe(element), text }),
    type: (element, text) => call("browser_type", { target: element.handle, element: describe(element), text, slowly: true }),
    press: (key) => call("browser_press_key", { key }),
    select: (element, value) => call("browser_select_option", { target: element.handle, element: describe(element), values: [value] }),
    drag: (from, to) => call("browser_drag", { startTarget: from.handle, startElement: describe(from), endTarget: to.handle, endElement: describe(to) }),
    // The click opens the page's file chooser; the next call answers it.
    async upload(element, file) {
      await call("browser_click", { target: element.handle, element: describe(element) });
      return call("browser_file_upload", { paths: [file] });
    },
    hover: (element) => call("browser_hover", { target: element.handle, element: describe(element) }),
  };
}
