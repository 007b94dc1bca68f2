// Opening a page as an agent opens one: through `corvctl mcp` and the Linux
// app, new_hidden_page {url} (a new page) and navigate_page {url} (in a page
// already open), against the peer Playwright MCP server's browser_navigate
// (its page already open; it waits for the load event, then answers with a
// snapshot), both on Debian's Chromium, headless, side by side in one run.
// The pages are widget-heavy ones of a local web server: thirty scripts and
// stylesheets with an image that comes late, frames, a web font with web
// components and a grid, a page with one slow (300 ms) subresource, one that
// fetches more after its load, and a light one. Nothing is cached (no-store),
// and every round asks for a fresh address. The rounds alternate between the
// servers, with half a second before each timed call as an agent's turn;
// per page the medians and the ratios are printed. Each answer is checked
// for what it must say: the page's address, its title and that it has
// loaded. Goal: both of ours faster than the peer's on every page.
//
// Usage: node bench/open_page_bench.mjs CORVCTL [ROUNDS [BUNDLE_IDENTIFIER]]
// Needs the peers installed: npm ci --prefix bench/peers
import { startCorvctl, startPeer, textOf } from "./mcpservers.mjs";
import { Worker } from "node:worker_threads";

const [tool, roundsText, bundleIdentifier = "app.corvane.browser"] = process.argv.slice(2);
const rounds = Number.parseInt(roundsText ?? "15", 10);
if (!tool) {
  console.error("usage: node bench/open_page_bench.mjs CORVCTL [ROUNDS [BUNDLE_IDENTIFIER]]");
  process.exit(2);
}

// The pages, served from a thread of their own. A path's "delay" query holds
// its answer back that many milliseconds, as a slow server would.
const serverSource = String.raw`
const http = require("node:http");
const { existsSync, readFileSync } = require("node:fs");
const { parentPort } = require("node:worker_threads");

const fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const font = existsSync(fontPath) ? readFileSync(fontPath) : Buffer.alloc(200000, 7);
const pixel = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==", "base64");

const range = (count) => Array.from({ length: count }, (_, index) => index);
const menu = range(12).map((item) => "<li role=menuitem><a href=#m" + item + ">Menu item " + item + "</a><ul>" + range(6).map((sub) => "<li><a href=#s" + item + "-" + sub + ">Entry " + sub + "</a></li>").join("") + "</ul></li>").join("");
const grid = (rows) => "<table role=grid><thead><tr>" + range(8).map((column) => "<th>Column " + column + "</th>").join("") + "</tr></thead><tbody>" +
  range(rows).map((row) => "<tr>" + range(8).map((column) => "<td><input aria-label='cell " + row + "," + column + "' value=" + row * column + "></td>").join("") + "</tr>").join("") + "</tbody></table>";

// A widget script: it builds part of the page as it runs, as a library's
// start-up does.
const widgetScript = (number) => "(() => { const box = document.createElement('div'); box.className = 'widget w" + number + "';" +
  " box.innerHTML = '<button aria-expanded=false>Widget " + number + "</button><div role=listbox>' + Array.from({length: 20}, (_, i) => '<div role=option>Option ' + i + '</div>').join('') + '</div>';" +
  " (document.body || document.documentElement).append(box); let sum = 0; for (let i = 0; i < 20000; i++) sum += i % " + (number + 3) + "; box.dataset.sum = sum; })();";

const pages = {
  "/widgets.html": () => "<!DOCTYPE html><title>Widgets</title>" +
    range(15).map((number) => "<link rel=stylesheet href='/style-" + number + ".css?delay=" + (number % 5) * 4 + "'>").join("") +
    range(15).map((number) => "<script src='/widget-" + number + ".js?delay=" + (number % 4) * 5 + "'></script>").join("") +
    "<nav><ul role=menubar>" + menu + "</ul></nav><main><h1>Widgets</h1>" + grid(40) +
    "<img alt=Chart src='/chart.png?delay=250' width=300 height=150></main>",
  "/frames.html": () => "<!DOCTYPE html><title>Frames</title><link rel=stylesheet href='/style-1.css?delay=5'><h1>Frames</h1>" +
    "<iframe title=Editor src='/editor.html' width=600 height=300></iframe><iframe title=Preview src='/preview.html' width=600 height=300></iframe>",
  "/editor.html": () => "<!DOCTYPE html><title>Editor</title><link rel=stylesheet href='/style-2.css?delay=10'><script src='/widget-1.js?delay=20'></script>" +
    "<div role=toolbar>" + range(20).map((tool) => "<button>Tool " + tool + "</button>").join("") + "</div><div contenteditable=true role=textbox aria-multiline=true>" + "Some text to edit. ".repeat(200) + "</div>",
  "/preview.html": () => "<!DOCTYPE html><title>Preview</title><script src='/widget-2.js?delay=40'></script><img alt=Preview src='/chart.png?delay=150'>" + grid(10),
  "/components.html": () => "<!DOCTYPE html><title>Components</title><style>@font-face { font-family: Brand; src: url('/brand.ttf?delay=60'); } body { font-family: Brand, sans-serif; }</style>" +
    "<script src='/components.js?delay=10'></script><h1>Components</h1>" + range(60).map((number) => "<x-card heading='Card " + number + "'><span>Body of card " + number + "</span></x-card>").join("") + grid(30),
  "/slow.html": () => "<!DOCTYPE html><title>Slow part</title><link rel=stylesheet href='/style-3.css'><h1>Slow part</h1><p>One part of this page comes from a slow server.</p>" +
    "<script src='/widget-3.js?delay=300'></script><img alt=Logo src='/chart.png'>",
  "/late.html": () => "<!DOCTYPE html><title>Late fetches</title><h1>Late fetches</h1><p>More comes after the load.</p>" + grid(10) +
    "<script>addEventListener('load', () => { const image = new Image(); image.src = '/chart.png?delay=800'; document.body.append(image); fetch('/data.json?delay=600'); });</script>",
  "/light.html": () => "<!DOCTYPE html><title>Light</title><h1>Light</h1><p>A light page.</p><a href=/widgets.html>Widgets</a>",
};

const components = "customElements.define('x-card', class extends HTMLElement { connectedCallback() { const root = this.attachShadow({mode: 'open'});" +
  " root.innerHTML = '<style>:host { display: block; border: 1px solid #ccc; margin: 4px; padding: 4px; }</style><h2>' + this.getAttribute('heading') + '</h2><slot></slot><button>Open</button>'; } });";

function resource(path) {
  if (pages[path])
    return ["text/html; charset=utf-8", pages[path]()];
  if (/^\/style-\d+\.css$/.test(path))
    return ["text/css", range(60).map((rule) => ".w" + rule + " button { color: #" + (rule * 4099 % 0xfff).toString(16).padStart(3, "0") + "; margin: " + rule % 7 + "px; }").join("\n")];
  if (/^\/widget-\d+\.js$/.test(path))
    return ["text/javascript", widgetScript(Number(path.match(/\d+/)[0]))];
  if (path === "/components.js")
    return ["text/javascript", components];
  if (path === "/chart.png")
    return ["image/png", pixel];
  if (path === "/brand.ttf")
    return ["font/ttf", font];
  if (path === "/data.json")
    return ["application/json", "{}"];
  return null;
}

const server = http.createServer((request, response) => {
  const url = new URL(request.url, "http://127.0.0.1");
  const found = resource(url.pathname);
  setTimeout(() => {
    if (!found) {
      response.writeHead(404, { "Content-Type": "text/plain" });
      response.end("not found");
      return;
    }
    response.writeHead(200, { "Content-Type": found[0], "Cache-Control": "no-store" });
    response.end(found[1]);
  }, Number(url.searchParams.get("delay") || 0));
});
server.listen(0, "127.0.0.1", () => parentPort.postMessage(server.address().port));
parentPort.on("message", () => server.close(() => process.exit(0)));
`;

const pageTitles = { "widgets.html": "Widgets", "frames.html": "Frames", "components.html": "Components", "slow.html": "Slow part", "late.html": "Late fetches", "light.html": "Light" };
const server = new Worker(serverSource, { eval: true });
const port = await new Promise((resolve) => server.once("message", resolve));
// A fresh address each time, so that no round is a reload of the last.
let visits = 0;
const address = (name) => `http://127.0.0.1:${port}/${name}?visit=${++visits}`;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// An agent's turn between two calls, in which what a call left to do in the
// background (on either side) ends before the next call is timed.
const pause = () => new Promise((resolve) => setTimeout(resolve, 500));

// The milliseconds the call takes, from request to answer, and its answer.
async function timed(server, name, args) {
  await pause();
  const started = performance.now();
  const result = await server.callTool(name, args);
  return [performance.now() - started, result];
}

// Our answer must say the page's address and title, and that it has loaded.
function checkOurs(result, url, title, what) {
  const page = JSON.parse(textOf(result)).page;
  if (page.url !== url || page.title !== title || page.loading !== false)
    throw new Error(`${what} answered ${JSON.stringify(page)} for ${url}`);
  return page;
}

function checkPeer(result, url, title) {
  const text = textOf(result);
  if (!text.includes(url) || !text.includes(title))
    throw new Error(`browser_navigate answered without the page's address and title:\n${text.slice(0, 800)}`);
}

const [corvctl, peer] = await Promise.all([startCorvctl(tool, bundleIdentifier), startPeer()]);
try {
  // The page navigate_page loads into, and the peer's page.
  const homeAddress = address("light.html");
  const home = checkOurs(await corvctl.callTool("new_hidden_page", { url: homeAddress }), homeAddress, "Light", "new_hidden_page");
  await peer.callTool("browser_navigate", { url: address("light.html") });

  const times = {};
  for (const name of Object.keys(pageTitles))
    times[name] = { opened: [], navigated: [], peer: [] };
  // Two rounds to warm up, not counted.
  for (let round = -2; round < rounds; round++) {
    for (const [name, title] of Object.entries(pageTitles)) {
      const taken = {};
      let url = address(name);
      let result;
      [taken.opened, result] = await timed(corvctl, "new_hidden_page", { url });
      const opened = checkOurs(result, url, title, "new_hidden_page");
      await corvctl.callTool("close_page", { pageId: opened.pageId }); // not timed

      url = address(name);
      [taken.navigated, result] = await timed(corvctl, "navigate_page", { pageId: home.pageId, url });
      checkOurs(result, url, title, "navigate_page");

      url = address(name);
      [taken.peer, result] = await timed(peer, "browser_navigate", { url });
      checkPeer(result, url, title);
      if (round >= 0) {
        for (const kind of ["opened", "navigated", "peer"])
          times[name][kind].push(taken[kind]);
      }
    }
  }

  console.log(`opening a page, ${rounds} rounds, median milliseconds (ratio: the peer's time over ours; above 1 is faster than the peer)`);
  console.log(`${"page".padEnd(12)} ${"new_hidden_page".padStart(16)} ${"navigate_page".padStart(14)} ${"browser_navigate".padStart(17)}   ratio new   ratio navigate`);
  const all = { opened: [], navigated: [], peer: [] };
  for (const name of Object.keys(pageTitles)) {
    const medians = {};
    for (const kind of ["opened", "navigated", "peer"]) {
      medians[kind] = median(times[name][kind]);
      all[kind].push(medians[kind]);
    }
    console.log(`${name.padEnd(12)} ${medians.opened.toFixed(1).padStart(16)} ${medians.navigated.toFixed(1).padStart(14)} ${medians.peer.toFixed(1).padStart(17)}   ${(medians.peer / medians.opened).toFixed(2).padStart(8)}x   ${(medians.peer / medians.navigated).toFixed(2).padStart(12)}x`);
  }
  const mean = (values) => values.reduce((sum, value) => sum + value, 0) / values.length;
  const averages = { opened: mean(all.opened), navigated: mean(all.navigated), peer: mean(all.peer) };
  console.log(`${"mean".padEnd(12)} ${averages.opened.toFixed(1).padStart(16)} ${averages.navigated.toFixed(1).padStart(14)} ${averages.peer.toFixed(1).padStart(17)}   ${(averages.peer / averages.opened).toFixed(2).padStart(8)}x   ${(averages.peer / averages.navigated).toFixed(2).padStart(12)}x`);
} finally {
  await corvctl.close();
  peer.close();
  server.postMessage("stop");
}
