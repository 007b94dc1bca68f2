// The agent tools end to end: the official MCP client drives `corvctl mcp`,
// which starts the Linux app and its headless Chromium through the tool's own
// launch path, on small fixture pages that a local web server of the test
// serves. One app and browser serve every case.
//
// The cases are one table of calls, run in order (a later row may use a page
// that an earlier one opened): to cover a tool, add its rows.
// Usage: node app_test.mjs CORVCTL BUNDLE_IDENTIFIER FIXTURES_DIRECTORY
import { connect, stopApp } from "./harness.mjs";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import http from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";

const [tool, bundleIdentifier, fixtures] = process.argv.slice(2);

// Serves the fixture folder on 127.0.0.1; "/no-such-page" answers 404.
async function startWebServer() {
  const server = http.createServer((request, response) => {
    const name = path.basename(new URL(request.url, "http://localhost").pathname);
    try {
      const body = readFileSync(path.join(fixtures, name));
      response.writeHead(200, { "Content-Type": name.endsWith(".html") ? "text/html; charset=utf-8" : "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404, { "Content-Type": "text/plain" });
      response.end("not found");
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { server, address: (name) => `http://127.0.0.1:${server.address().port}/${name}` };
}

// Whether the value has everything the expected one has: objects may have
// more members, arrays must be as long, a RegExp matches a string, and a
// function is a test of the value.
function matches(actual, expected) {
  if (typeof expected === "function")
    return expected(actual);
  if (expected instanceof RegExp)
    return typeof actual === "string" && expected.test(actual);
  if (Array.isArray(expected))
    return Array.isArray(actual) && actual.length === expected.length && expected.every((item, index) => matches(actual[index], item));
  if (expected !== null && typeof expected === "object")
    return actual !== null && typeof actual === "object" && Object.entries(expected).every(([key, value]) => matches(actual[key], value));
  return Object.is(actual, expected);
}

// The answer as the client shows it: the structured content, which every
// answer of the app has, since each is a JSON object.
async function call(client, name, args) {
  const result = await client.callTool({ name, arguments: args });
  assert.ok(result.structuredContent, `${name}: no structured content in ${JSON.stringify(result)}`);
  // An image result has no isError, as it is never an error.
  assert.equal(result.isError ?? false, "error" in result.structuredContent, `${name}: isError disagrees with the answer`);
  return result.structuredContent;
}

const page = (fields) => ({ ok: true, page: fields });

// The reading tools on the agent form, opened in the background: element
// IDs that stay the same from one snapshot to the next and that the search
// shares, and the chief errors.
function readingRows(web) {
  const form = web.address("agent-form.html");
  const outline = /^h1 Sign up\ntextbox Name \[sub-\d+\]: Ann\ncheckbox News \[sub-\d+\]\nbutton Send \[sub-\d+\]\nlink Open the second page beside this one \[sub-\d+\]$/;
  const remembered = (answer) => ({ outline: answer.snapshot, send: /button Send \[(sub-\d+)\]/.exec(answer.snapshot)?.[1] });
  return [
    ["an outline with an ID on each control", "take_snapshot", (p) => ({ pageId: p.form }), (p) => ({ ok: true, pageId: p.form, url: form, title: "Agent form", snapshot: outline }), remembered],
    ["the same IDs in the next one", "take_snapshot", (p) => ({ page_id: p.form }), (p) => ({ ok: true, snapshot: p.outline })],
    ["each element's states and box", "take_enhanced_snapshot", (p) => ({ pageId: p.form }), (p) => ({ ok: true, snapshot: p.outline, elements: (list) => list.length === 4
      && matches(list[2], { id: p.send, role: "button", name: "Send", tag: "button", value: null, states: [], box: { x: (x) => x > 0, y: (y) => y > 0, width: (w) => w > 0, height: (h) => h > 0 } }) })],
    ["the search gives the same IDs", "search_dom", (p) => ({ pageId: p.form, query: "form button", mode: "css" }), (p) => ({ ok: true, matches: [{ id: p.send, tag: "button", text: "Send", selector: /button/ }], total: 1 })],
    ["a text search", "search_dom", (p) => ({ pageId: p.form, query: "news" }), { ok: true, matches: [{ id: /^sub-\d+$/, tag: "label", text: "News" }], total: 1 }],
    ["as many as asked for, and how many there are", "search_dom", (p) => ({ pageId: p.form, query: "//input", mode: "xpath", limit: 1 }), { ok: true, matches: [{ tag: "input" }], total: 2 }],
    ["an XPath the browser refuses", "search_dom", (p) => ({ pageId: p.form, query: "//input[", mode: "xpath" }), { error: /'\/\/input\[' is not a valid XPath expression/ }],
    ["the main content as Markdown", "get_page_content", (p) => ({ pageId: p.form }), { ok: true, url: form, title: "Agent form", content: `# Sign up\n\n[Open the second page beside this one](${web.address("second-page.html")})` }],
    ["its links, absolute", "get_page_links", (p) => ({ pageId: p.form }), { ok: true, links: [{ text: "Open the second page beside this one", url: web.address("second-page.html") }] }],
    ["the HTML of a part", "get_dom", (p) => ({ pageId: p.form, selector: "form label" }), { ok: true, html: '<label>Name <input name="name" value="Ann"></label>' }],
    ["or of the whole document", "get_dom", (p) => ({ pageId: p.form }), { ok: true, html: /^<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>Agent form<\/title>[^]*<\/html>$/ }],
    ["a selector that matches nothing", "get_dom", (p) => ({ pageId: p.form, selector: "#missing" }), { error: "no element matches selector: #missing" }],
    ["a removed element leaves the outline", "evaluate_script", (p) => ({ pageId: p.form, script: "document.querySelector('button').remove(); 'removed'" }), { ok: true, result: "removed" }],
    ["the others keep their IDs", "take_snapshot", (p) => ({ pageId: p.form }), (p) => ({ ok: true, snapshot: p.outline.replace(`\nbutton Send [${p.send}]`, "") })],
    ["a screenshot of a page in the background", "take_screenshot", (p) => ({ pageId: p.form }), { ok: true, mimeType: "image/png", width: (w) => w > 0, height: (h) => h > 0 }],
    ["no page of that ID", "take_screenshot", { pageId: "page-999" }, { error: "there is no page page-999; list_pages names the open pages" }],
    ["nor one to read", "take_snapshot", { pageId: "page-999" }, { error: "there is no page page-999; list_pages names the open pages" }],
  ];
}

// Each row: what it shows, the tool, its arguments (or a function of what is
// remembered so far), the answer expected (a subset), and the name under which
// to remember the answer's page ID (or a function of the answer that gives
// what to remember).
function callTable(web) {
  const form = web.address("agent-form.html");
  return [
    ["the start page is the only page", "list_pages", {}, { ok: true, pages: [{ pageId: "page-1", windowId: "window-1", index: 0, title: "Corvane", active: true, hidden: false, incognito: false, loading: false }] }],
    ["the focused page", "get_active_page", {}, page({ pageId: "page-1", active: true })],
    ["a form opened in the background", "new_page", { url: form, background: true }, page({ url: form, title: "Agent form", index: 1, active: false, loading: false }), "form"],
    ["the person's page keeps the focus", "get_active_page", {}, page({ pageId: "page-1" })],
    ["no earlier page in a new page's history", "navigate_page", (p) => ({ pageId: p.form, action: "back" }), { error: /has no earlier page in its history$/ }],
    ["the page's DOM is shared", "evaluate_script", (p) => ({ pageId: p.form, script: "document.querySelector('h1').textContent" }), { ok: true, result: "Sign up" }],
    ["the page's globals are not", "evaluate_script", (p) => ({ pageId: p.form, script: "typeof window.pageSecret" }), { ok: true, result: "undefined" }],
    ["the world keeps its own globals", "evaluate_script", (p) => ({ pageId: p.form, script: "let kept = 6; kept * 7" }), { ok: true, result: 42 }],
    ["for the life of the document", "evaluate_script", (p) => ({ pageId: p.form, script: "kept" }), { ok: true, result: 6 }],
    ["promises are awaited, odd values described", "evaluate_script", (p) => ({ pageId: p.form, script: "[await Promise.resolve(1), NaN, document.body, 2n ** 64n]" }), { ok: true, result: [1, "NaN", "body", "18446744073709551616n"] }],
    ["a thrown error", "evaluate_script", (p) => ({ pageId: p.form, script: "throw new RangeError('too far')" }), { error: "RangeError: too far" }],
    ["a call that opens a dialog answers with it", "evaluate_script", (p) => ({ pageId: p.form, script: "window.answer = prompt('Your name?', 'Ann')" }), { ok: true, dialog: { type: "prompt", message: "Your name?", defaultPrompt: "Ann" } }],
    ["calls in the page answer the open dialog", "evaluate_script", (p) => ({ pageId: p.form, script: "1" }), { error: /has a prompt dialog open; settle it with handle_dialog/, dialog: { type: "prompt" } }],
    ["other pages still answer", "get_active_page", {}, page({ pageId: "page-1" })],
    ["the dialog settled", "handle_dialog", (p) => ({ page_id: p.form, promptText: "Bo" }), { ok: true, dialog: { type: "prompt", message: "Your name?" }, accepted: true }],
    ["the page took the answer", "evaluate_script", (p) => ({ pageId: p.form, script: "window.answer" }), { ok: true, result: "Bo" }],
    ["no dialog left to settle", "handle_dialog", (p) => ({ pageId: p.form }), { error: /has no dialog open$/ }],
    ...readingRows(web),
    ["a link that opens a page beside it", "evaluate_script", (p) => ({ pageId: p.form, script: "document.querySelector('#elsewhere').click(); 'clicked'" }), { ok: true, result: "clicked" }],
    ["a hidden page", "new_hidden_page", { url: web.address("first-page.html") }, page({ title: "First page", hidden: true, active: false }), "hidden"],
    ["shown", "show_page", (p) => ({ pageId: p.hidden }), page({ hidden: false, active: true })],
    ["moved to the front", "move_page", (p) => ({ pageId: p.hidden, index: 0 }), page({ index: 0 })],
    ["every page, the one the link opened included", "list_pages", {}, { ok: true, pages: [{ title: "First page", index: 0 }, { pageId: "page-1", index: 1 }, { title: "Agent form", index: 2 }, { url: web.address("second-page.html"), index: 3 }] }],
    ["back in the same page", "navigate_page", (p) => ({ pageId: p.hidden, url: web.address("second-page.html") }), page({ title: "Second page" })],
    ["and back again", "navigate_page", (p) => ({ pageId: p.hidden, action: "back" }), page({ title: "First page", loading: false })],
    ["an address without a scheme gets https://", "navigate_page", (p) => ({ pageId: p.hidden, url: "127.0.0.1:1/" }), { error: /^could not open https:\/\/127\.0\.0\.1:1\/: net::ERR_/ }],
    ["closed", "close_page", (p) => ({ pageId: p.hidden }), (p) => ({ ok: true, pageId: p.hidden })],
    ["a closed page's ID names no page", "show_page", (p) => ({ pageId: p.hidden }), { error: /^there is no page page-\d+; list_pages names the open pages$/ }],
    ["an incognito page", "new_page", { url: form, incognito: true }, page({ incognito: true, active: true }), "incognito"],
    ["keeps its cookies to itself", "evaluate_script", (p) => ({ pageId: p.incognito, script: "document.cookie = 'secret=1'; document.cookie" }), { ok: true, result: "secret=1" }],
    ["from the other pages of the site", "evaluate_script", (p) => ({ pageId: p.form, script: "document.cookie" }), { ok: true, result: "" }],
    ["invalid arguments are refused", "move_page", { pageId: "page-1", index: -1, extra: true }, { error: "invalid arguments for move_page: $.extra is not allowed; $.index is below 0" }],
    ["a tool the app does not carry out yet", "wait_for", { condition: "load", timeout: 1 }, { error: "unsupported tool: wait_for" }],
  ];
}

// The size that a PNG's or a JPEG's header gives.
function imageSize(bytes) {
  if (bytes.subarray(1, 4).toString("latin1") === "PNG")
    return { type: "image/png", width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
  assert.equal(bytes.readUInt16BE(0), 0xffd8, "neither a PNG nor a JPEG");
  for (let offset = 2; offset + 9 <= bytes.length; offset += 2 + bytes.readUInt16BE(offset + 2)) {
    const marker = bytes[offset + 1];
    if (marker >= 0xc0 && marker <= 0xcf && ![0xc4, 0xc8, 0xcc].includes(marker))
      return { type: "image/jpeg", width: bytes.readUInt16BE(offset + 7), height: bytes.readUInt16BE(offset + 5) };
  }
  assert.fail("a JPEG without a frame header");
}

// A screenshot as the agent gets it: the image, and its size as the answer says.
async function screenshot(client, args) {
  const result = await client.callTool({ name: "take_screenshot", arguments: args });
  const image = result.content.find((item) => item.type === "image");
  assert.ok(image, `no image in ${JSON.stringify(result).slice(0, 300)}`);
  const size = imageSize(Buffer.from(image.data, "base64"));
  assert.deepEqual(size, { type: image.mimeType, width: result.structuredContent.width, height: result.structuredContent.height });
  return { ...size, scaled: result.structuredContent.scaled ?? false, base64Length: image.data.length };
}

// Full-page images that an agent's model accepts, scaled down to fit: a page
// far longer than 8000 pixels, and one of random pixels, which no encoding
// brings under 5 MB of Base64 at its own size.
async function largeScreenshots(client, web) {
  for (const [fixture, format, scaledSize] of [["tall-20000.html", "png", (image) => image.height === 8000], ["noise-3000.html", "png", (image) => image.width < 3000], ["noise-3000.html", "jpeg", (image) => image.width < 3000]]) {
    const { page } = await call(client, "new_page", { url: web.address(fixture), background: true });
    const image = await screenshot(client, { pageId: page.pageId, fullPage: true, format });
    const shown = `${fixture} as ${format}: ${JSON.stringify(image)}`;
    assert.ok(image.scaled && scaledSize(image), shown);
    assert.ok(image.width <= 8000 && image.height <= 8000 && image.base64Length < 5_000_000, shown);
    await call(client, "close_page", { pageId: page.pageId });
  }
}

// An agent's session on a form, from start to end, as one story: it finds
// the pages, opens the form in the background, reads it every way there is,
// takes full-page screenshots, runs a script and settles the dialog it opens,
// and the person's page keeps the focus throughout.
async function agentSession(tool, home, web) {
  const agent = await connect(tool, home, home);
  try {
    const { pages } = await call(agent, "list_pages", {});
    const focused = pages.find((page) => page.active && !page.hidden).pageId;
    const address = web.address("long-form.html");
    const { page } = await call(agent, "new_page", { url: address, background: true });
    assert.deepEqual([page.title, page.url, page.active, page.loading], ["Trip request", address, false, false]);
    const pageId = page.pageId;

    const { snapshot } = await call(agent, "take_snapshot", { pageId });
    for (const line of ["h1 Request a trip", "textbox Traveller [sub-", "combobox Destination [sub-", "checkbox Travel insurance [sub-", "button Send request [sub-", "link Write to us [sub-"])
      assert.ok(snapshot.includes(line), `the outline lacks ${line}:\n${snapshot}`);
    const { content } = await call(agent, "get_page_content", { pageId });
    assert.match(content, /^# Request a trip\n\nTell us where you want to go\. We answer within \*\*two days\*\*\.\n\n## Prices\n\n\| Season \| Price \|\n\| --- \| --- \|\n\| Summer \| 900 \|/);
    const { links } = await call(agent, "get_page_links", {pageId });
    assert.deepEqual(links.map((link) => link.text), ["Home", "Help", "Write to us"]);
    const { html } = await call(agent, "get_dom", { pageId, selector: "select" });
    assert.match(html, /^<select name="destination">.*<option selected="">Oslo<\/option>.*<\/select>$/s);
    const found = await call(agent, "search_dom", { pageId, query: "insurance" });
    assert.equal(found.total, 1);
    assert.equal(found.matches[0].text, "Travel insurance");

    const png = await screenshot(agent, { pageId, fullPage: true });
    const jpeg = await screenshot(agent, { pageId, fullPage: true, format: "jpeg" });
    assert.equal(png.type, "image/png");
    assert.equal(jpeg.type, "image/jpeg");
    // The whole document, far longer than the view.
    assert.ok(png.height > 2000 && jpeg.height > 2000, `full-page images ${png.height} and ${jpeg.height} high`);

    const evaluated = await call(agent, "evaluate_script", { pageId, script: "document.querySelector('select').value" });
    assert.deepEqual(evaluated, { ok: true, result: "Oslo" });
    const asked = await call(agent, "evaluate_script", { pageId, script: "window.sure = confirm('Send the request?')" });
    assert.deepEqual(asked.dialog, { type: "confirm", message: "Send the request?", defaultPrompt: "" });
    assert.deepEqual(await call(agent, "handle_dialog", { pageId, accept: false }), { ok: true, dialog: asked.dialog, accepted: false });
    assert.deepEqual(await call(agent, "evaluate_script", { pageId, script: "window.sure" }), { ok: true, result: false });

    assert.equal((await call(agent, "get_active_page", {})).page.pageId, focused);
  } finally {
    await agent.close();
  }
}

// Two agents at once, each in a hidden page of its own, leave each other and
// the person's focused page alone.
async function twoAgents(tool, home, web) {
  const agents = await Promise.all([connect(tool, home, home), connect(tool, home, home)]);
  try {
    const focused = (await call(agents[0], "get_active_page", {})).page.pageId;
    const work = await Promise.all(agents.map(async (agent, number) => {
      const opened = await call(agent, "new_hidden_page", { url: web.address("first-page.html") });
      const pageId = opened.page.pageId;
      await call(agent, "evaluate_script", { pageId, script: `document.title = 'agent ${number}'; window.mine = ${number}; document.querySelector('h1').textContent = 'Agent ${number} was here'` });
      const { snapshot } = await call(agent, "take_snapshot", { pageId });
      const image = await screenshot(agent, { pageId });
      return { pageId, snapshot, image, answer: await call(agent, "evaluate_script", { pageId, script: "[document.title, window.mine]" }) };
    }));
    assert.notEqual(work[0].pageId, work[1].pageId);
    work.forEach(({ answer, snapshot, image }, number) => {
      assert.deepEqual(answer, { ok: true, result: [`agent ${number}`, number] });
      assert.match(snapshot, new RegExp(`^h1 Agent ${number} was here\n`));
      assert.equal(image.type, "image/png");
    });
    const { pages } = await call(agents[0], "list_pages", {});
    for (const { pageId } of work)
      assert.deepEqual(pages.filter((page) => page.pageId === pageId).map((page) => [page.hidden, page.active]), [[true, false]]);
    assert.equal((await call(agents[1], "get_active_page", {})).page.pageId, focused);
  } finally {
    await Promise.all(agents.map((agent) => agent.close()));
  }
}

const home = mkdtempSync(path.join(tmpdir(), "corvctl-sdk-app-"));
const web = await startWebServer();
const client = await connect(tool, home, home);
let failures = 0;
try {
  const remembered = {};
  for (const [what, name, args, expected, remember] of callTable(web)) {
    const given = typeof args === "function" ? args(remembered) : args;
    const wanted = typeof expected === "function" ? expected(remembered) : expected;
    const answer = await call(client, name, given);
    if (!matches(answer, wanted)) {
      failures++;
      console.error(`FAILED ${what}: ${name} ${JSON.stringify(given)}\n  expected ${JSON.stringify(wanted, (key, value) => value instanceof RegExp ? String(value) : value)}\n  got      ${JSON.stringify(answer)}`);
    }
    if (typeof remember === "function")
      Object.assign(remembered, remember(answer));
    else if (remember)
      remembered[remember] = answer.page?.pageId;
  }
  await agentSession(tool, home, web);
  await largeScreenshots(client, web);
  await twoAgents(tool, home, web);
} finally {
  await client.close();
  await stopApp(home, bundleIdentifier);
  web.server.close();
  rmSync(home, { recursive: true, force: true });
}
assert.equal(failures, 0, `${failures} calls answered otherwise than expected`);
console.log("Linux app: every call of the table answered as expected; an agent's session on a form went through; two agents kept to their own pages");
