// An agent organises research under the official MCP SDK client, against the
// Linux app and a headless Chromium: two windows, three pages grouped and
// titled, two of them bookmarked into a folder, a page found again through a
// fuzzy history search with a typo, and all of it still there after the app
// restarts. A second part starts the app on a damaged database file: pages
// keep working and the bookmark and history tools say why. A third runs the
// app with a window on a virtual screen (Xvfb): windows made, a hidden one
// kept from the focus until it is activated.
// Usage: node research_test.mjs CORVCTL BUNDLE_IDENTIFIER
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import http from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import { connect as connectTool, stopApp as stopAppOf, supportDirectory as supportDirectoryOf } from "./harness.mjs";

const [tool, bundleIdentifier] = process.argv.slice(2);

const articles = {
  "/surface-codes": "Surface codes for quantum error correction",
  "/topological": "Topological qubits and anyons",
  "/cat-qubits": "Bosonic cat qubits",
};

function serve() {
  const server = http.createServer((request, response) => {
    const title = articles[request.url];
    response.writeHead(title ? 200 : 404, { "content-type": "text/html; charset=utf-8" });
    response.end(title ? `<!doctype html><title>${title}</title><h1>${title}</h1><p>Notes on ${title}.</p>` : "not here");
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

const supportDirectory = (home) => supportDirectoryOf(home, bundleIdentifier);
const connect = (home, environment = {}) => connectTool(tool, home, home, environment);

// The tool's answer; a failed call fails the test unless it is expected.
async function call(client, name, args = {}, { fails = false } = {}) {
  const result = await client.callTool({ name, arguments: args });
  assert.equal(result.isError, fails, `${name} ${JSON.stringify(args)} → ${JSON.stringify(result.structuredContent)}`);
  return result.structuredContent;
}

// Stops the app as a person's logout would (SIGTERM) and waits until it is gone.
async function stopApp(home) {
  assert.ok(await stopAppOf(home, bundleIdentifier), "the app stopped");
}

async function organiseResearch(site) {
  const home = mkdtempSync(path.join(tmpdir(), "corvctl-research-"));
  const address = (route) => `${site}${route}`;
  let client = await connect(home);
  try {
    const [first] = (await call(client, "list_windows")).windows;
    const second = await call(client, "create_window", { url: address("/surface-codes") });
    assert.equal(second.window.active, true);
    assert.deepEqual(second.window.pageIds, [second.page.pageId]);
    assert.equal(second.page.title, articles["/surface-codes"]);
    const windowId = second.window.windowId;
    assert.notEqual(windowId, first.windowId);

    // Two more pages, one of them opened in the first window and moved over by grouping.
    const topological = (await call(client, "new_page", { windowId, url: address("/topological") })).page;
    const cat = (await call(client, "new_page", { windowId: first.windowId, url: address("/cat-qubits") })).page;
    const pageIds = [second.page.pageId, topological.pageId, cat.pageId];
    const grouped = (await call(client, "group_tabs", { pageIds, windowId, title: "Quantum", color: "#007aff" })).group;
    assert.deepEqual(grouped, { groupId: grouped.groupId, windowId, title: "Quantum", color: "#007AFF", pageIds });
    const titled = (await call(client, "update_tab_group", { groupId: grouped.groupId, title: "Quantum error correction" })).group;
    assert.equal(titled.title, "Quantum error correction");
    const windows = (await call(client, "list_windows")).windows;
    assert.deepEqual(windows.map((window) => window.windowId), [first.windowId, windowId]);
    assert.deepEqual(windows[1].pageIds, pageIds);
    for (const page of (await call(client, "list_pages")).pages.filter((page) => pageIds.includes(page.pageId)))
      assert.equal(page.groupId, grouped.groupId);

    // Two of them bookmarked into a folder that the first bookmark makes.
    for (const route of ["/surface-codes", "/topological"])
      await call(client, "create_bookmark", { title: articles[route], url: address(route), folder: "Quantum reading" });

    // Found again as a person would type it: words out of order, a prefix, a typo.
    const found = (await call(client, "search_history", { query: "qubits topolgical" })).entries;
    assert.equal(found[0]?.url, address("/topological"), JSON.stringify(await call(client, "get_recent_history")));
    assert.equal(found[0].title, articles["/topological"]);

    await client.close();
    await stopApp(home);
    client = await connect(home);

    const bookmarks = (await call(client, "get_bookmarks")).bookmarks;
    assert.deepEqual(bookmarks.map((bookmark) => [bookmark.type, bookmark.title, bookmark.folder]), [
      ["folder", "Quantum reading", ""],
      ["bookmark", articles["/surface-codes"], "Quantum reading"],
      ["bookmark", articles["/topological"], "Quantum reading"],
    ]);
    const again = (await call(client, "search_history", { query: "topolgical" })).entries;
    assert.equal(again[0]?.url, address("/topological"));
    const recent = (await call(client, "get_recent_history")).entries.map((entry) => entry.url);
    assert.deepEqual([...recent].sort(), Object.keys(articles).map(address).sort());
  } finally {
    await client.close();
    await stopApp(home);
    rmSync(home, { recursive: true, force: true });
  }
}

async function damagedDatabase(site) {
  const home = mkdtempSync(path.join(tmpdir(), "corvctl-damaged-"));
  const support = supportDirectory(home);
  mkdirSync(support, { recursive: true });
  const damaged = "these are notes, not a database\n";
  writeFileSync(path.join(support, "bookmarks-history.sqlite"), damaged);
  const client = await connect(home);
  try {
    const opened = await call(client, "new_page", { url: `${site}/cat-qubits` });
    assert.equal(opened.page.title, articles["/cat-qubits"]);
    const refused = await call(client, "get_bookmarks", {}, { fails: true });
    assert.match(refused.error, /damaged or unreadable/);
    assert.match(refused.error, /moved aside to /);
    const aside = readdirSync(support).filter((name) => name.startsWith("bookmarks-history.sqlite.damaged-"));
    assert.equal(aside.length, 1);
    assert.equal(readFileSync(path.join(support, aside[0]), "utf8"), damaged);
    // Told once; the fresh database works from then on.
    assert.deepEqual(await call(client, "get_bookmarks"), { ok: true, bookmarks: [] });
  } finally {
    await client.close();
    await stopApp(home);
    rmSync(home, { recursive: true, force: true });
  }
}

// A virtual screen of the test's own; its display number, once it is up.
async function startVirtualScreen() {
  const screen = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"], { stdio: ["ignore", "ignore", "ignore", "pipe"] });
  const display = await new Promise((resolve, reject) => {
    let text = "";
    screen.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n"))
        resolve(`:${text.trim()}`);
    });
    screen.on("exit", (code) => reject(new Error(`Xvfb exited with ${code}`)));
  });
  return { display, stop: () => screen.kill() };
}

async function windowMode(site) {
  const home = mkdtempSync(path.join(tmpdir(), "corvctl-window-"));
  const support = supportDirectory(home);
  mkdirSync(support, { recursive: true });
  writeFileSync(path.join(support, "settings.json"), JSON.stringify({ windowMode: "window" }));
  const screen = await startVirtualScreen();
  const client = await connect(home, { DISPLAY: screen.display });
  const visibility = async (pageId) => (await call(client, "evaluate_script", { pageId, script: "document.visibilityState" })).result;
  try {
    const shown = await call(client, "create_window", { url: `${site}/surface-codes` });
    assert.equal(shown.window.active, true);
    assert.equal(await visibility(shown.page.pageId), "visible");
    const hidden = await call(client, "create_hidden_window", { url: `${site}/topological` });
    assert.deepEqual([hidden.window.hidden, hidden.window.active, hidden.page.hidden], [true, false, true]);
    // Its browser window is made minimised; a bare virtual screen has no window
    // manager to carry that out, so what the page sees is not asked here.
    const windows = (await call(client, "list_windows")).windows;
    assert.deepEqual(windows.map((window) => window.active), [false, true, false]);
    const activated = await call(client, "activate_window", { windowId: hidden.window.windowId });
    assert.deepEqual([activated.window.hidden, activated.window.active], [false, true]);
    assert.equal(await visibility(hidden.page.pageId), "visible");
  } finally {
    await client.close();
    await stopApp(home);
    screen.stop();
    rmSync(home, { recursive: true, force: true });
  }
}

const server = await serve();
const site = `http://127.0.0.1:${server.address().port}`;
try {
  await organiseResearch(site);
  console.log("research organised, and found again after a restart");
  await damagedDatabase(site);
  console.log("a damaged database: pages work, the tools say why");
  if (spawnSync("Xvfb", ["-help"]).error) {
    console.log("window mode skipped: no Xvfb (scripts/setup installs it)");
  } else {
    await windowMode(site);
    console.log("with a window: windows made, a hidden one kept from the focus until activated");
  }
} finally {
  server.close();
}
