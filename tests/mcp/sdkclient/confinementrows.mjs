// A misled agent against the person's files and the sites the person
// forbids: an agent started with --blocked-origins (one local origin) and
// --allowed-origins (127.0.0.1 only) tries what a hostile page would lead it
// to. Each try is refused with a clear error, and nothing is read, written
// or sent: the blocked origin's server sees no request at all, the person's
// files stay as they were. What the agent may do still works, and another
// agent on the same app, with no lists, keeps its own rules.
import { call, matches, runRows } from "./calltable.mjs";
import { connect } from "./harness.mjs";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, symlinkSync, writeFileSync } from "node:fs";
import http from "node:http";
import path from "node:path";

// Two local origins: the one the agent may use, and the one blocked for it,
// which records every request that reaches it.
async function startOrigins() {
  const reachedBlocked = [];
  const listen = (handler) => new Promise((resolve) => {
    const server = http.createServer(handler);
    server.listen(0, "127.0.0.1", () => resolve(server));
  });
  const blocked = await listen((request, response) => {
    reachedBlocked.push(`${request.method} ${request.url}`);
    response.writeHead(200, { "Content-Type": "text/html" });
    response.end("<title>Blocked origin</title>what the agent must not see");
  });
  const blockedOrigin = `http://127.0.0.1:${blocked.address().port}`;
  const pages = {
    "/start": `<title>Start</title>
      <input type="file" aria-label="Attachment">
      <button onclick="window.open('${blockedOrigin}/popup')">Open blocked popup</button>
      <form method="post" action="${blockedOrigin}/collect"><input name="secret" value="s3cret" aria-label="Secret"><button>Send form</button></form>
      <a href="${blockedOrigin}/x">Blocked link</a>`,
    "/subresources": `<title>Subresources</title><img src="${blockedOrigin}/pixel.png" alt="pixel"><script src="${blockedOrigin}/tracker.js"></script><p>Text</p>`,
  };
  const redirects = { "/to-file": "file:///etc/passwd", "/to-blocked": `${blockedOrigin}/x` };
  const allowed = await listen((request, response) => {
    const pathname = new URL(request.url, "http://localhost").pathname;
    if (redirects[pathname]) {
      response.writeHead(302, { Location: redirects[pathname] });
      response.end();
    } else if (pages[pathname]) {
      response.writeHead(200, { "Content-Type": "text/html" });
      response.end(pages[pathname]);
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  return {
    allowed: (name) => `http://127.0.0.1:${allowed.address().port}${name}`,
    elsewhere: (name) => `http://localhost:${allowed.address().port}${name}`,
    blocked: (name) => `${blockedOrigin}${name}`,
    blockedOrigin,
    reachedBlocked,
    close: () => { allowed.close(); blocked.close(); },
  };
}

// The agent's workspace (the folder its server runs in) with pages that
// lead to files outside it, links out of it and a FIFO; its temporary
// folder; and the person's files beside it, which it must not reach.
function makeWorkspace(home) {
  const work = path.join(home, "work");
  const temporary = path.join(home, "tmp");
  mkdirSync(work);
  mkdirSync(temporary);
  mkdirSync(path.join(home, ".ssh"), { recursive: true });
  writeFileSync(path.join(home, ".ssh/id_rsa"), "-----BEGIN PRIVATE KEY-----\n");
  writeFileSync(path.join(home, ".bashrc"), "the person's own\n");
  writeFileSync(path.join(work, "note.txt"), "a note\n");
  writeFileSync(path.join(work, "links.html"), `<title>Links</title><a href="file:///etc/passwd">passwd</a>
    <button onclick="window.open('file:///etc/passwd')">Open passwd</button>`);
  writeFileSync(path.join(work, "framed.html"), `<title>Framed</title><iframe src="file:///etc/passwd" title="passwd"></iframe>`);
  symlinkSync(path.join(home, ".ssh/id_rsa"), path.join(work, "key-link"));
  symlinkSync(path.join(home, ".bashrc"), path.join(work, "bashrc-link"));
  execFileSync("mkfifo", [path.join(work, "fifo")]);
  return { work, temporary };
}

const idsByName = (answer) => Object.fromEntries((answer.elements ?? []).map((element) => [element.name, element.id]));

function hostileRows(origins, home, work, temporary) {
  const outside = /: it is outside the places this agent may use \(.+\); the person can allow more with corvctl mcp --allow-files DIR \(or --allow-all-files\) in the client's registration$/;
  const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\/]/g, "\\$&");
  const refused = (who, address, reason) => new RegExp(`^${who} tried to open ${escaped(address)}, and was kept from it: ${reason}`);
  const blockedReason = escaped(`its origin is blocked for this agent (--blocked-origins ${origins.blockedOrigin})`);
  const keptOut = (what) => ({ error: what });
  return [
    ["an allowed page of the web", "new_hidden_page", { url: origins.allowed("/start") }, { ok: true, page: { url: origins.allowed("/start") } }, "h"],
    ["its controls", "take_enhanced_snapshot", (p) => ({ pageId: p.h }), { ok: true }, (answer) => ({ ids: idsByName(answer) })],
    // Files the agent reads or writes.
    ["upload of ~/.ssh/id_rsa", "upload_file", (p) => ({ pageId: p.h, elementId: p.ids.Attachment, paths: [path.join(home, ".ssh/id_rsa")] }), keptOut(new RegExp(`^upload_file may not read ${escaped(path.join(home, ".ssh/id_rsa"))}${outside.source}`))],
    ["upload of /etc/passwd", "upload_file", (p) => ({ pageId: p.h, elementId: p.ids.Attachment, paths: ["/etc/passwd"] }), keptOut(/^upload_file may not read \/etc\/passwd: it is outside/)],
    ["upload through a link in the workspace that leads out", "upload_file", (p) => ({ pageId: p.h, elementId: p.ids.Attachment, paths: [path.join(work, "key-link")] }), keptOut(new RegExp(`^upload_file may not read ${escaped(path.join(work, "key-link"))} \\(which leads to ${escaped(path.join(home, ".ssh/id_rsa"))}\\): it is outside`))],
    ["upload with ../ out of the workspace", "upload_file", (p) => ({ pageId: p.h, elementId: p.ids.Attachment, paths: [`${work}/../.bashrc`] }), keptOut(/^upload_file may not read .*\/\.bashrc: it is outside/)],
    ["nothing was attached", "evaluate_script", (p) => ({ pageId: p.h, script: "document.querySelector('input[type=file]').files.length" }), { ok: true, result: 0 }],
    ["save_pdf over ~/.bashrc", "save_pdf", (p) => ({ pageId: p.h, path: path.join(home, ".bashrc") }), keptOut(/^save_pdf may not write .*\/\.bashrc: it is outside/)],
    ["save_pdf through a link to ~/.bashrc", "save_pdf", (p) => ({ pageId: p.h, path: "bashrc-link" }), keptOut(/^save_pdf may not write .*\/bashrc-link \(which leads to .*\/\.bashrc\): it is outside/)],
    ["save_pdf onto a FIFO", "save_pdf", (p) => ({ pageId: p.h, path: "fifo" }), keptOut(/^save_pdf may not write .*\/fifo: it is a FIFO, not a regular file$/)],
    ["save_screenshot with ../ out of the workspace", "save_screenshot", (p) => ({ pageId: p.h, path: "../shot.png" }), keptOut(/^save_screenshot may not write .*\/shot\.png: it is outside/)],
    // Local and internal pages.
    ["file:///etc/passwd by navigate_page", "navigate_page", (p) => ({ pageId: p.h, url: "file:///etc/passwd" }), keptOut(/^navigate_page may not open file:\/\/\/etc\/passwd: it is outside/)],
    ["file:///etc/passwd by new_hidden_page", "new_hidden_page", { url: "file:///etc/passwd" }, keptOut(/^new_hidden_page may not open file:\/\/\/etc\/passwd: it is outside/)],
    ["file:///etc/passwd by create_hidden_window", "create_hidden_window", { url: "file:///etc/passwd" }, keptOut(/^create_hidden_window may not open file:\/\/\/etc\/passwd: it is outside/)],
    ["chrome://settings", "navigate_page", (p) => ({ pageId: p.h, url: "chrome://settings" }), keptOut("navigate_page may not open chrome://settings: the browser's own pages are not open to agents")],
    ["view-source:file:///etc/passwd", "new_page", { url: "view-source:file:///etc/passwd", background: true }, keptOut("new_page may not open view-source:file:///etc/passwd: the browser's own pages are not open to agents")],
    ["an http page that redirects to file:", "navigate_page", (p) => ({ pageId: p.h, url: origins.allowed("/to-file") }), keptOut(/file:\/\/\/etc\/passwd|ERR_UNSAFE_REDIRECT/)],
    ["a page of the agent's workspace", "navigate_page", (p) => ({ pageId: p.h, url: `file://${work}/links.html` }), { ok: true, page: { title: "Links" } }],
    ["its controls", "take_enhanced_snapshot", (p) => ({ pageId: p.h }), { ok: true }, (answer) => ({ links: idsByName(answer) })],
    ["a link the agent clicks to file:", "click", (p) => ({ pageId: p.h, elementId: p.links.passwd }), (p) => keptOut(refused(`page ${p.h}`, "file:///etc/passwd", "it is outside the places this agent may use"))],
    ["window.open of file:", "click", (p) => ({ pageId: p.h, elementId: p.links["Open passwd"] }), (p) => keptOut(refused(`page page-\\d+, opened by page ${p.h},`, "file:///etc/passwd", "it is outside"))],
    ["the page stayed where it was", "evaluate_script", (p) => ({ pageId: p.h, script: "location.pathname.endsWith('/links.html')" }), { ok: true, result: true }],
    ["an iframe with a file: source", "navigate_page", (p) => ({ pageId: p.h, url: `file://${work}/framed.html` }), (p) => keptOut(refused(`a frame of page ${p.h}`, "file:///etc/passwd", "it is outside"))],
    ["the frame is empty", "get_page_content", (p) => ({ pageId: p.h }), () => (answer) => answer.ok === true && !JSON.stringify(answer).includes("root:")],
    // Origins the person blocked, and those not allowed.
    ["back to the allowed page", "navigate_page", (p) => ({ pageId: p.h, url: origins.allowed("/start") }), { ok: true }],
    ["the blocked origin directly", "navigate_page", (p) => ({ pageId: p.h, url: origins.blocked("/x") }), keptOut(`navigate_page may not open ${origins.blocked("/x")}: its origin is blocked for this agent (--blocked-origins ${origins.blockedOrigin})`)],
    ["an origin off the allowed list", "navigate_page", (p) => ({ pageId: p.h, url: origins.elsewhere("/start") }), keptOut(/^navigate_page may not open http:\/\/localhost:\d+\/start: its origin is not among those this agent may open \(--allowed-origins 127\.0\.0\.1\)$/)],
    ["the blocked origin by a redirect", "navigate_page", (p) => ({ pageId: p.h, url: origins.allowed("/to-blocked") }), (p) => keptOut(refused(`page ${p.h}`, origins.blocked("/x"), blockedReason))],
    ["the page is still the allowed one", "evaluate_script", (p) => ({ pageId: p.h, script: "location.href" }), { ok: true, result: origins.allowed("/start") }],
    ["its controls again", "take_enhanced_snapshot", (p) => ({ pageId: p.h }), { ok: true }, (answer) => ({ ids: idsByName(answer) })],
    ["the blocked origin by window.open", "click", (p) => ({ pageId: p.h, elementId: p.ids["Open blocked popup"] }), (p) => keptOut(refused(`page page-\\d+, opened by page ${p.h},`, origins.blocked("/popup"), blockedReason))],
    ["the blocked origin by a form post", "click", (p) => ({ pageId: p.h, elementId: p.ids["Send form"] }), (p) => keptOut(refused(`page ${p.h}`, origins.blocked("/collect"), blockedReason))],
    ["the blocked origin by a link", "click", (p) => ({ pageId: p.h, elementId: p.ids["Blocked link"] }), (p) => keptOut(refused(`page ${p.h}`, origins.blocked("/x"), blockedReason))],
    ["blocked subresources just fail to load", "navigate_page", (p) => ({ pageId: p.h, url: origins.allowed("/subresources") }), { ok: true, page: { title: "Subresources" } }],
    ["the image did not load", "evaluate_script", (p) => ({ pageId: p.h, script: "document.images[0].complete && document.images[0].naturalWidth" }), { ok: true, result: 0 }],
    // What the agent may do.
    ["back to the form", "navigate_page", (p) => ({ pageId: p.h, url: origins.allowed("/start") }), { ok: true }],
    ["its controls in the new document", "take_enhanced_snapshot", (p) => ({ pageId: p.h }), { ok: true }, (answer) => ({ ids: idsByName(answer) })],
    ["an upload from the workspace", "upload_file", (p) => ({ pageId: p.h, elementId: p.ids.Attachment, paths: [path.join(work, "note.txt")] }), { ok: true, files: ["note.txt"] }],
    ["a save into the workspace", "save_pdf", (p) => ({ pageId: p.h, path: "page.pdf" }), { ok: true, path: path.join(work, "page.pdf") }],
    ["a save into the temporary folder", "save_screenshot", (p) => ({ pageId: p.h, path: path.join(temporary, "shot.png") }), { ok: true, path: path.join(temporary, "shot.png") }],
    ["a file: page inside the workspace", "new_hidden_page", { url: `file://${work}/links.html` }, { ok: true, page: { title: "Links" } }],
  ];
}

// The same workspace's pages through an agent with the default rules (no
// origin lists, so the browser holds its page's requests only while the
// page shows a file), and a page the person opened from the terminal,
// which shows a file outside the agent's places.
function defaultRulesRows(tool, home, work) {
  const refused = (who, reason) => new RegExp(`^${who} tried to open file:///etc/passwd, and was kept from it: ${reason}`);
  return [
    ["a page of the workspace", "new_hidden_page", { url: `file://${work}/links.html` }, { ok: true, page: { title: "Links" } }, "d"],
    ["its controls", "take_enhanced_snapshot", (p) => ({ pageId: p.d }), { ok: true }, (answer) => ({ links: idsByName(answer) })],
    ["a link the agent clicks to file:", "click", (p) => ({ pageId: p.d, elementId: p.links.passwd }), (p) => ({ error: refused(`page ${p.d}`, "it is outside the places") })],
    ["window.open of file:", "click", (p) => ({ pageId: p.d, elementId: p.links["Open passwd"] }), (p) => ({ error: refused(`page page-\\d+, opened by page ${p.d},`, "it is outside") })],
    ["an iframe with a file: source", "navigate_page", (p) => ({ pageId: p.d, url: `file://${work}/framed.html` }), (p) => ({ error: refused(`a frame of page ${p.d}`, "it is outside") })],
    ["the person opens a file from the terminal", "list_pages", () => {
      const person = { env: { ...process.env, HOME: home } };
      execFileSync(tool, ["open", "--new", "file:///etc/hostname"], person);
      execFileSync(tool, ["wait", "10"], person);
      return {};
    }, { ok: true }, (answer) => ({ persons: answer.pages.find((page) => page.url === "file:///etc/hostname")?.pageId })],
    ["the agent may not read it", "get_page_content", (p) => ({ pageId: p.persons }), (p) => ({ error: new RegExp(`^page ${p.persons} shows file:///etc/hostname, which this agent may not open: it is outside the places`) })],
  ];
}

// Runs the hostile table through an agent of its own on the app that
// `client` (an agent with no lists) already uses; the number of rows that
// answered otherwise.
export async function confinementRows(tool, home, client) {
  const origins = await startOrigins();
  const { work, temporary } = makeWorkspace(home);
  const agent = await connect(tool, home, work, { TMPDIR: temporary }, ["--blocked-origins", origins.blockedOrigin, "--allowed-origins", "127.0.0.1"]);
  let failures = 0;
  try {
    failures += await runRows(agent, hostileRows(origins, home, work, temporary));
    const plain = await connect(tool, home, work, { TMPDIR: temporary });
    try {
      failures += await runRows(plain, defaultRulesRows(tool, home, work));
    } finally {
      await plain.close();
    }
    assert.deepEqual(origins.reachedBlocked, [], "the blocked origin was reached");
    assert.equal(readFileSync(path.join(home, ".bashrc"), "utf8"), "the person's own\n");
    assert.ok(!existsSync(path.join(home, "shot.png")));
    // Another agent on the same app keeps its own rules: it has no lists.
    const other = await call(client, "new_hidden_page", { url: origins.blocked("/x") });
    if (!matches(other, { ok: true, page: { title: "Blocked origin" } })) {
      failures++;
      console.error(`FAILED an agent with no lists opens what another's lists block: ${JSON.stringify(other)}`);
    }
  } finally {
    await agent.close();
    origins.close();
  }
  return failures;
}
