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
// more members, arrays must be as long, a RegExp matches a string.
function matches(actual, expected) {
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
  assert.equal(result.isError, "error" in result.structuredContent, `${name}: isError disagrees with the answer`);
  return result.structuredContent;
}

const page = (fields) => ({ ok: true, page: fields });

// Each row: what it shows, the tool, its arguments (or a function of the
// pages remembered so far), the answer expected (a subset), and the name under
// which to remember the answer's page ID.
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
    ["a tool the app does not carry out yet", "take_snapshot", {}, { error: "unsupported tool: take_snapshot" }],
  ];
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
      await call(agent, "evaluate_script", { pageId, script: `document.title = 'agent ${number}'; window.mine = ${number}` });
      return { pageId, answer: await call(agent, "evaluate_script", { pageId, script: "[document.title, window.mine]" }) };
    }));
    assert.notEqual(work[0].pageId, work[1].pageId);
    work.forEach(({ answer }, number) => assert.deepEqual(answer, { ok: true, result: [`agent ${number}`, number] }));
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
    if (remember)
      remembered[remember] = answer.page?.pageId;
  }
  await twoAgents(tool, home, web);
} finally {
  await client.close();
  await stopApp(home, bundleIdentifier);
  web.server.close();
  rmSync(home, { recursive: true, force: true });
}
assert.equal(failures, 0, `${failures} calls answered otherwise than expected`);
console.log("Linux app: every call of the table answered as expected; two agents kept to their own pages");
