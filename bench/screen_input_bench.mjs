// The input tools with a screen against headless, side by side in one run:
// `corvctl mcp` with the app in window mode on a virtual screen (Xvfb and a
// window manager, the person's own page in front), and with the app
// headless, each working in a hidden page of the same fixture. With the
// screen, a hidden page's window is off the screen, so the browser makes its
// presses there as headless and the person's window keeps the front. Warm
// click, check (and uncheck), fill, a key and drag, beside a script of 1 as the
// floor, rounds alternating between the two; medians and their ratio. Goal:
// with the screen within 1.2x of headless on each.
//
// Usage: node bench/screen_input_bench.mjs CORVCTL [ROUNDS [BUNDLE_IDENTIFIER [WINDOW_MANAGER]]]
import { startCorvctl, textOf } from "./mcpservers.mjs";
import { startScreen, until } from "../tests/mcp/sdkclient/virtualscreen.mjs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Worker } from "node:worker_threads";

const [tool, roundsText, bundleIdentifier = "app.corvane.browser", manager = "openbox"] = process.argv.slice(2);
const rounds = Number.parseInt(roundsText ?? "20", 10);
const here = path.dirname(fileURLToPath(import.meta.url));
if (!tool) {
  console.error("usage: node bench/screen_input_bench.mjs CORVCTL [ROUNDS [BUNDLE_IDENTIFIER [WINDOW_MANAGER]]]");
  process.exit(2);
}

// The pages of bench/pages, served from a thread of its own.
const serverSource = `
const http = require("node:http");
const path = require("node:path");
const { readFileSync } = require("node:fs");
const { parentPort, workerData } = require("node:worker_threads");
const server = http.createServer((request, response) => {
  try {
    const body = readFileSync(path.join(workerData, path.basename(new URL(request.url, "http://localhost").pathname)));
    response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    response.end(body);
  } catch {
    response.writeHead(404);
    response.end();
  }
});
server.listen(0, "127.0.0.1", () => parentPort.postMessage(server.address().port));
parentPort.on("message", () => server.close(() => process.exit(0)));
`;
const server = new Worker(serverSource, { eval: true, workerData: path.join(here, "pages") });
const port = await new Promise((resolve) => server.once("message", resolve));
const address = (name) => `http://127.0.0.1:${port}/${name}`;

const answer = async (side, name, args) => {
  const result = await side.callTool(name, args);
  const parsed = JSON.parse(textOf(result));
  if (parsed.error)
    throw new Error(`${name}: ${parsed.error}`);
  return parsed;
};
async function timed(side, name, args) {
  const started = performance.now();
  await answer(side, name, args);
  return performance.now() - started;
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
function found(pattern, text, what) {
  const match = pattern.exec(text);
  if (!match)
    throw new Error(`no ${what} in the snapshot:\n${text}`);
  return match[1];
}

const screen = await startScreen(manager);
const [withScreen, headless] = await Promise.all([
  startCorvctl(tool, bundleIdentifier, undefined, { settings: { windowMode: "window" }, environment: { DISPLAY: screen.display } }),
  startCorvctl(tool, bundleIdentifier, undefined, { settings: { windowMode: "headless" } }),
]);
try {
  // The person's page in front, with the focus.
  const own = await answer(withScreen, "new_page", { url: address("form.html") });
  await answer(withScreen, "show_page", { pageId: own.page.pageId });
  const personsWindow = `${own.page.title} - Chromium`;
  const personKept = () => screen.active() === personsWindow && screen.focused() === personsWindow;
  await until(personKept, "the person's page coming to the front with the focus");

  // Each side's hidden page and the IDs of its targets.
  const sides = {};
  for (const [name, side] of [["screen", withScreen], ["headless", headless]]) {
    const pageId = (await answer(side, "new_hidden_page", { url: address("input-targets.html") })).page.pageId;
    const outline = (await answer(side, "take_snapshot", { pageId })).snapshot;
    sides[name] = {
      side,
      on: (id, more = {}) => ({ pageId, elementId: id, ...more }),
      button: found(/button Add item \[(sub-\d+)\]/, outline, "button"),
      box: found(/checkbox Gift wrap \[(sub-\d+)\]/, outline, "checkbox"),
      field: found(/textbox Street \[(sub-\d+)\]/, outline, "text field"),
      handle: found(/slider Volume handle \[(sub-\d+)\]/, outline, "slider handle"),
    };
  }
  const actions = {
    evaluate: (s) => ["evaluate_script", { pageId: s.on("").pageId, script: "1" }],
    click: (s) => ["click", s.on(s.button)],
    check: (s, round) => [round % 2 ? "uncheck" : "check", s.on(s.box)],
    fill: (s, round) => ["fill", s.on(s.field, { value: `${round} Main Street` })],
    key: (s) => ["press_key", { pageId: s.on("").pageId, key: "a" }],
    drag: (s, round) => ["drag", s.on(s.handle, { x: 60 + (round % 2) * 300, y: s.dragY })],
  };
  for (const s of Object.values(sides)) {
    const described = await answer(s.side, "take_enhanced_snapshot", { pageId: s.on("").pageId });
    const track = described.elements.find((element) => element.id === s.handle);
    s.dragY = track.box.y + track.box.height / 2;
  }
  const times = { screen: {}, headless: {} };
  let lostFront = 0;
  // Three rounds to warm up, not counted; the two sides take turns first.
  for (let round = -3; round < rounds; round++) {
    const order = round % 2 ? ["screen", "headless"] : ["headless", "screen"];
    for (const action of Object.keys(actions)) {
      for (const name of order) {
        const taken = await timed(sides[name].side, ...actions[action](sides[name], round + 4));
        if (round >= 0)
          (times[name][action] ??= []).push(taken);
      }
    }
    if (!personKept())
      lostFront++;
  }
  console.log(`warm calls in a hidden page of ${address("input-targets.html")}, ${rounds} rounds, median milliseconds; with the screen under ${manager}`);
  for (const action of Object.keys(actions)) {
    const shown = median(times.screen[action]);
    const bare = median(times.headless[action]);
    console.log(`${action.padEnd(6)} screen ${shown.toFixed(1).padStart(7)}   headless ${bare.toFixed(1).padStart(7)}   screen/headless ${(shown / bare).toFixed(2)} (goal: at most 1.2)`);
  }
  console.log(`the person's window lost the front or the focus in ${lostFront} of ${rounds + 3} rounds`);
} finally {
  await withScreen.close();
  await headless.close();
  screen.stop();
  server.postMessage("stop");
}
