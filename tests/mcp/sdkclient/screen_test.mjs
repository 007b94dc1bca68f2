// The person's screen while an agent works, against the Linux app with a
// window on a virtual screen (Xvfb) under a window manager (openbox or
// fluxbox): the person's page is in front with the focus; the agent opens a
// hidden page, works in it (snapshot, fill, click, screenshot, scroll, a key, a download)
// and opens a page in the background. The window with the focus and the
// windows the person can see (mapped, not minimised) must stay as they were,
// until show_page brings the hidden page forward. The hidden page's presses
// are the browser's own, as headless: its page finds them trusted. With
// "none" for the manager, a bare screen: no manager to take the hidden
// page's window from, so its presses are made of the page's own events, and
// must reach the same targets.
// Usage: node screen_test.mjs CORVCTL BUNDLE_IDENTIFIER FIXTURES_DIRECTORY [WINDOW_MANAGER|none]
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { runRows } from "./calltable.mjs";
import { deliveryRows } from "./deliveryrows.mjs";
import { connect, startWebServer, stopApp, supportDirectory } from "./harness.mjs";
import { startScreen, until } from "./virtualscreen.mjs";

const [tool, bundleIdentifier, fixtures, manager = "openbox"] = process.argv.slice(2);

for (const program of ["Xvfb", manager, "xdotool"].filter((program) => program !== "none")) {
  if (spawnSync(program, ["--help"]).error) {
    // ctest reports this code as skipped (SKIP_RETURN_CODE), never as passed.
    console.log(`skipped: no ${program} (scripts/setup installs it)`);
    process.exit(77);
  }
}

async function call(client, name, args = {}) {
  const result = await client.callTool({ name, arguments: args });
  assert.ok(!result.isError, `${name} ${JSON.stringify(args)} → ${JSON.stringify(result.structuredContent ?? result).slice(0, 400)}`);
  return result;
}

const report = "the hidden page's report\n";
const web = await startWebServer(fixtures, { "/download/report.txt": { type: "text/plain", suggested: "report.txt", body: report } });
const screen = await startScreen(manager);
const home = mkdtempSync(path.join(tmpdir(), "corvctl-screen-"));
const support = supportDirectory(home, bundleIdentifier);
mkdirSync(support, { recursive: true });
writeFileSync(path.join(support, "settings.json"), JSON.stringify({ windowMode: "window" }));
// Downloads go into the home's own download folder.
const client = await connect(tool, home, home, { DISPLAY: screen.display, XDG_CONFIG_HOME: path.join(home, ".config") });
try {
  if (manager === "none") {
    const rows = deliveryRows(web, (url) => ["new_hidden_page", { url }], { browserMade: false });
    const failures = await runRows(client, rows);
    assert.equal(failures, 0, `${failures} presses made of the page's own events answered otherwise than the browser's`);
    console.log(`presses of the page's own events in a hidden page: ${rows.length} calls answered as the browser's presses are`);
  } else {
  // The person's page, in front.
  const own = (await call(client, "new_page", { url: web.address("first-page.html") })).structuredContent.page;
  await call(client, "show_page", { pageId: own.pageId });
  const ownWindow = `${own.title} - Chromium`;
  await until(() => screen.active() === ownWindow, `the person's page "${own.title}" getting the focus`);
  const before = { active: screen.active(), visible: screen.visible() };
  console.log(`before, under ${manager}:`, JSON.stringify(before));

  // Each step with what shows that it was carried out in the hidden page.
  const hidden = (await call(client, "new_hidden_page", { url: web.address("agent-form.html") })).structuredContent.page;
  const inHidden = async (script) => (await call(client, "evaluate_script", { pageId: hidden.pageId, script })).structuredContent.result;
  const steps = [
    ["take_snapshot", { pageId: hidden.pageId }, (answer) => assert.match(answer.structuredContent.snapshot, /checkbox News/)],
    ["fill", { pageId: hidden.pageId, selector: "input[name=name]", value: "Ada" }, async () => assert.equal(await inHidden("document.querySelector('input[name=name]').value"), "Ada")],
    ["click", { pageId: hidden.pageId, selector: "input[name=news]" }, async () => assert.equal(await inHidden("document.querySelector('input[name=news]').checked"), true)],
    ["press_key", { pageId: hidden.pageId, key: "Tab" }, async () => assert.equal(await inHidden("document.activeElement.textContent"), "Send")],
    ["take_screenshot", { pageId: hidden.pageId }, (answer) => assert.ok(answer.content.some((item) => item.type === "image"))],
    ["navigate_page", { pageId: hidden.pageId, url: web.address("input-lab.html") }, (answer) => assert.equal(answer.structuredContent.page.title, "Input lab")],
    ["drag", { pageId: hidden.pageId, selector: "#card", targetSelector: "#dropzone" }, async (answer) => {
      assert.equal(answer.structuredContent.dragAndDrop, true);
      assert.equal(await inHidden("document.getElementById('dropzone').textContent"), "dropped: card");
    }],
    ["drag", { pageId: hidden.pageId, selector: "#handle", targetSelector: "#track" }, async (answer) => {
      assert.equal(answer.structuredContent.dragAndDrop, false);
      assert.equal(await inHidden("document.getElementById('handle').dataset.at"), "140px");
    }],
    ["navigate_page", { pageId: hidden.pageId, url: web.address("tall-page.html") }, (answer) => assert.equal(answer.structuredContent.page.title, "Tall page")],
    ["scroll", { pageId: hidden.pageId, direction: "down", amount: 600 }, (answer) => assert.deepEqual([answer.structuredContent.moved, answer.structuredContent.scrollY], [true, 600])],
    ["navigate_page", { pageId: hidden.pageId, url: web.address("downloads.html") }, (answer) => assert.equal(answer.structuredContent.page.title, "Downloads")],
    ["download_file", { pageId: hidden.pageId, selector: "#report" }, (answer) => assert.equal(readFileSync(answer.structuredContent.path, "utf8"), report)],
    ["new_page", { url: web.address("second-page.html"), background: true }, (answer) => assert.equal(answer.structuredContent.page.active, false)],
  ];
  const changed = [];
  for (const [name, args, check] of steps) {
    await check(await call(client, name, args));
    const now = { active: screen.active(), visible: screen.visible() };
    if (JSON.stringify(now) !== JSON.stringify(before))
      changed.push(`${name}: ${JSON.stringify(now)}`);
  }
  console.log("after:", JSON.stringify({ active: screen.active(), visible: screen.visible() }));
  assert.deepEqual(changed, [], "the agent's work changed what the person sees");

  // The presses of a hidden page reach what they aim at as headless ones do,
  // and the person's window keeps the focus through every one.
  const seen = () => ({ active: screen.active(), focused: screen.focused(), visible: screen.visible() });
  const person = seen();
  const rows = deliveryRows(web, (url) => ["new_hidden_page", { url }]);
  const failures = await runRows(client, rows, {}, async (what) => {
    const now = seen();
    if (JSON.stringify(now) !== JSON.stringify(person))
      changed.push(`${what}: ${JSON.stringify(now)}`);
  });
  assert.equal(failures, 0, `${failures} presses in a hidden page answered otherwise than headless`);
  assert.deepEqual(changed, [], "the agent's presses changed what the person sees");
  console.log(`presses in a hidden page: ${rows.length} calls answered as headless, every press trusted, the person's window active and focused after each`);

  // A shown page in a window behind the person's: its presses leave it there.
  const behind = (await call(client, "create_window", { url: web.address("agent-form.html") })).structuredContent.page;
  await call(client, "show_page", { pageId: own.pageId });
  await until(() => screen.active() === ownWindow && screen.focused() === ownWindow, "the person's page coming back in front");
  await call(client, "click", { pageId: behind.pageId, selector: "input[name=news]" });
  assert.equal((await call(client, "evaluate_script", { pageId: behind.pageId, script: "document.querySelector('input[name=news]').checked" })).structuredContent.result, true);
  assert.deepEqual([screen.active(), screen.focused()], [ownWindow, ownWindow], "a press in a window behind brought it forward");
  console.log("a press in a shown window behind the person's left it behind");

  await call(client, "show_page", { pageId: hidden.pageId });
  await until(() => screen.active() === "Downloads - Chromium", "the hidden page coming forward");
  console.log("shown:", JSON.stringify({ active: screen.active(), visible: screen.visible() }));
  }
} finally {
  await client.close();
  await stopApp(home, bundleIdentifier);
  screen.stop();
  web.server.close();
  rmSync(home, { recursive: true, force: true });
}
