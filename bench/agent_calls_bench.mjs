// A warm tool call through `corvctl mcp` (the Linux app on Debian's
// Chromium) against the peer Playwright MCP server's equivalent on the same
// Chromium, side by side in one run: a snapshot (take_snapshot against
// browser_snapshot), a script (evaluate_script against browser_evaluate) and
// a screenshot (take_screenshot against browser_take_screenshot), on the same
// fixture form, the screenshot also just after a script changed the page.
// Each screenshot is also timed as the floor any client pays: a raw
// Page.captureScreenshot with the app's options (a PNG encoded for speed),
// sent through a DevTools session of Playwright to a page of the same
// Chromium build, the same fixture in a window of the same size, with no
// server between (the change before it made by Runtime.evaluate, untimed).
// Each side first loads the page and answers every call a few times; then
// the rounds alternate between them, and the medians and their ratios are
// printed. Goals: corvctl at least 2x faster than the peer on the snapshot
// and the script; on both screenshots at least 1.2x faster than the peer and
// within 1.1x of the raw capture.
//
// Then what an agent's rules cost per call: on the same app, three more
// servers, each with a hidden page of its own, take turns at loads (of a
// page of a local web server, and of a file), a snapshot, a script and a
// screenshot saved to a file. One has next to no rules (--allow-all-files:
// no path is checked against places, and the browser holds none of its
// page's requests); one the default rules (its places; the browser holds
// its page's file requests while it shows a file); one the default rules
// and both origin lists (the browser holds every request of its page for
// the app to judge). Goal: the default rules cost under 1 ms a call.
// Usage, for this part alone: node bench/agent_calls_bench.mjs CORVCTL ROUNDS BUNDLE_IDENTIFIER rules
//
// Usage: node bench/agent_calls_bench.mjs CORVCTL [ROUNDS [BUNDLE_IDENTIFIER]]
// Needs the peers installed: npm ci --prefix bench/peers
import { startCorvctl, startPeer } from "./mcpservers.mjs";
import { readFileSync } from "node:fs";
import http from "node:http";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const [tool, roundsText, bundleIdentifier, part] = process.argv.slice(2);
const rounds = Number.parseInt(roundsText ?? "40", 10);
const here = path.dirname(fileURLToPath(import.meta.url));
const page = pathToFileURL(path.join(here, "pages", "form.html")).href;
const { chromium } = createRequire(path.join(here, "peers", "package.json"))("playwright-core");

const screenshot = { format: "png", optimizeForSpeed: true }; // as the app asks for a PNG
const outline = (round) => `document.body.style.outline = "${1 + (round % 2)}px solid red"`;
const calls = [
  { what: "snapshot", ours: ["take_snapshot", {}], peers: ["browser_snapshot", {}] },
  { what: "evaluate", ours: ["evaluate_script", { script: "document.title" }], peers: ["browser_evaluate", { function: "() => document.title" }] },
  {
    what: "screenshot",
    ours: ["take_screenshot", {}],
    peers: ["browser_take_screenshot", { type: "png" }],
    raw: ["Page.captureScreenshot", screenshot],
  },
  // The same after a script has changed the page, as an agent screenshots
  // after it acted: the browser draws the page anew. The script's own call
  // is not timed.
  {
    what: "screenshot after a change",
    ours: ["take_screenshot", {}],
    peers: ["browser_take_screenshot", { type: "png" }],
    raw: ["Page.captureScreenshot", screenshot],
    before: (round) => ({
      ours: ["evaluate_script", { script: outline(round) }],
      peers: ["browser_evaluate", { function: `() => { ${outline(round)}; }` }],
      raw: ["Runtime.evaluate", { expression: outline(round) }],
    }),
  },
];

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// The mean of the middle 80%: answers come in steps of a few milliseconds
// on this machine, which a median turns into jumps of a whole step.
function trimmedMean(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const cut = Math.floor(sorted.length / 10);
  const middle = sorted.slice(cut, sorted.length - cut);
  return middle.reduce((sum, value) => sum + value, 0) / middle.length;
}

async function timed(side, [name, args]) {
  const start = performance.now();
  await side.callTool(name, args);
  return performance.now() - start;
}

// The raw side: the fixture in a window whose view has the given size, and a
// DevTools session to it whose commands stand where the servers' tools do.
async function startRaw(viewSize) {
  const browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
  const context = await browser.newContext({ viewport: null }); // the window's own view, as the app's page has
  const tab = await context.newPage();
  await tab.goto(page);
  const session = await context.newCDPSession(tab);
  // The window grows or shrinks by what its view lacks or has over the app's.
  const [width, height, outerWidth, outerHeight] = await tab.evaluate(() => [innerWidth, innerHeight, outerWidth, outerHeight]);
  const { windowId } = await session.send("Browser.getWindowForTarget");
  await session.send("Browser.setWindowBounds", { windowId, bounds: { width: outerWidth + viewSize[0] - width, height: outerHeight + viewSize[1] - height } });
  return {
    callTool: (method, params) => session.send(method, params),
    close: () => browser.close(),
  };
}

// The same calls through servers with next to no rules, the default rules,
// and the default rules with both origin lists.
async function rulesCost() {
  const pages = path.join(here, "pages");
  const web = http.createServer((request, response) => {
    response.writeHead(200, { "Content-Type": "text/html" });
    response.end(readFileSync(path.join(pages, "form.html")));
  });
  await new Promise((resolve) => web.listen(0, "127.0.0.1", resolve));
  const webPage = `http://127.0.0.1:${web.address().port}/form.html`;
  const shot = (side) => path.join(side.home, `rules-${side.name}.png`);
  const sides = {
    "no rules": await startCorvctl(tool, bundleIdentifier, ours.home, { rules: ["--allow-all-files"] }),
    "places": await startCorvctl(tool, bundleIdentifier, ours.home, { allowFiles: [pages] }),
    "places+lists": await startCorvctl(tool, bundleIdentifier, ours.home, {
      allowFiles: [pages],
      rules: ["--blocked-origins", "tracker.example;http://127.0.0.1:9", "--allowed-origins", "127.0.0.1;localhost;*.example.com"],
    }),
  };
  try {
    for (const [name, side] of Object.entries(sides)) {
      side.name = name.replace(/\W/g, "-");
      side.pageId = (await side.callTool("new_hidden_page", { url: webPage })).structuredContent.page.pageId;
    }
    const ruledCalls = [
      { what: "load of a web page", call: (side) => ["navigate_page", { pageId: side.pageId, url: webPage }] },
      { what: "load of a file", call: (side) => ["navigate_page", { pageId: side.pageId, url: page }] },
      { what: "take_snapshot", call: (side) => ["take_snapshot", { pageId: side.pageId }] },
      { what: "evaluate_script", call: (side) => ["evaluate_script", { pageId: side.pageId, script: "document.title" }] },
      { what: "save_screenshot", call: (side) => ["save_screenshot", { pageId: side.pageId, path: shot(side) }] },
    ];
    const names = Object.keys(sides);
    console.log(`\nthe agent's rules: ms a call, mean of the middle 80% of ${rounds} rounds each, the servers taking turns on one app`);
    console.log(`${"call".padEnd(20)} ${names.map((name) => name.padStart(13)).join(" ")} ${"places - none".padStart(14)} ${"lists - none".padStart(13)}`);
    let goal = true;
    for (const ruled of ruledCalls) {
      const times = Object.fromEntries(names.map((name) => [name, []]));
      for (let round = -3; round < rounds; round++) {
        for (const [name, side] of Object.entries(sides)) {
          const time = await timed(side, ruled.call(side));
          if (round >= 0)
            times[name].push(time);
        }
      }
      const medians = names.map((name) => trimmedMean(times[name]));
      const [placesCost, listsCost] = [medians[1] - medians[0], medians[2] - medians[0]];
      goal = goal && placesCost < 1;
      console.log(`${ruled.what.padEnd(20)} ${medians.map((value) => value.toFixed(2).padStart(13)).join(" ")} ${placesCost.toFixed(2).padStart(14)} ${listsCost.toFixed(2).padStart(13)}`);
    }
    console.log(`goal (the default rules cost under 1 ms a call): ${goal ? "met" : "missed"}`);
  } finally {
    for (const side of Object.values(sides))
      side.close();
    web.close();
  }
}

const view = "[innerWidth, innerHeight, devicePixelRatio]";
// The fixture is a file, which the person lets the agent open.
const ours = await startCorvctl(tool, bundleIdentifier, undefined, { allowFiles: [path.join(here, "pages")] });
if (part === "rules") {
  try {
    await rulesCost();
  } finally {
    await ours.close();
  }
  process.exit(0);
}
const peer = await startPeer();
let raw;
try {
  await ours.callTool("navigate_page", { url: page });
  await peer.callTool("browser_navigate", { url: page });
  const ourView = (await ours.callTool("evaluate_script", { script: view })).structuredContent.result;
  raw = await startRaw(ourView);
  const rawView = (await raw.callTool("Runtime.evaluate", { expression: view, returnByValue: true })).result.value;
  if (JSON.stringify(rawView) !== JSON.stringify(ourView))
    throw new Error(`the raw page's view ${rawView} is not the app's ${ourView}`);

  console.log(`warm calls on ${path.basename(page)} in a ${ourView[0]}x${ourView[1]} view, median of ${rounds} rounds each`);
  console.log(`${"call".padEnd(26)} ${"corvctl ms".padStart(11)} ${"peer ms".padStart(9)} ${"peer / corvctl".padStart(15)} ${"raw ms".padStart(8)} ${"corvctl / raw".padStart(14)}`);
  let callsGoal = true;
  let screenshotGoal = true;
  for (const call of calls) {
    const times = { ours: [], peers: [], raw: [] };
    for (let round = -3; round < rounds; round++) { // three rounds to warm up
      for (const [key, side] of Object.entries({ ours, peers: peer, raw })) {
        if (!call[key])
          continue;
        const change = call.before?.(round)[key];
        if (change)
          await side.callTool(...change);
        const time = await timed(side, call[key]);
        if (round >= 0)
          times[key].push(time);
      }
    }
    const [ourMedian, peerMedian] = [median(times.ours), median(times.peers)];
    const overPeer = peerMedian / ourMedian;
    let rawColumns = "";
    if (call.raw) {
      const rawMedian = median(times.raw);
      const overRaw = ourMedian / rawMedian;
      screenshotGoal = screenshotGoal && overPeer >= 1.2 && overRaw <= 1.1;
      rawColumns = ` ${rawMedian.toFixed(2).padStart(8)} ${(overRaw.toFixed(2) + "x").padStart(14)}`;
    } else {
      callsGoal = callsGoal && overPeer >= 2;
    }
    console.log(`${call.what.padEnd(26)} ${ourMedian.toFixed(2).padStart(11)} ${peerMedian.toFixed(2).padStart(9)} ${(overPeer.toFixed(2) + "x").padStart(15)}${rawColumns}`);
  }
  console.log(`goal (snapshot, evaluate: corvctl at least 2x faster than the peer): ${callsGoal ? "met" : "missed"}`);
  console.log(`goal (screenshots: corvctl at least 1.2x faster than the peer, within 1.1x of raw): ${screenshotGoal ? "met" : "missed"}`);
  await rulesCost();
} finally {
  await ours.close();
  peer.close();
  await raw?.close();
}
