// Loading a page and waiting for its load: the terminal's `corvctl open URL`
// then `corvctl wait` through the Linux app, against a persistent Playwright
// page's goto (waitUntil "load"), both on Debian's Chromium, side by side in
// one run: the rounds alternate between the two, on the same two small pages
// of a local web server, and the medians and their ratio are printed.
// Goal: the app within 1.1x of Playwright.
//
// Usage: node bench/wait_bench.mjs CORVCTL [ROUNDS [BUNDLE_IDENTIFIER]]
// Needs the peers installed: npm ci --prefix bench/peers
import { spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Worker } from "node:worker_threads";

const [tool, roundsText, bundleIdentifier = "app.corvane.browser"] = process.argv.slice(2);
const rounds = Number.parseInt(roundsText ?? "60", 10);
const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "peers", "package.json"));
const { chromium } = require("playwright-core");

// Two small pages, each with a stylesheet and an image, as most pages have,
// served from a thread of their own: corvctl runs synchronously here, so
// that its timing carries nothing of this script's event loop.
const serverSource = `
const http = require("node:http");
const { parentPort } = require("node:worker_threads");
const pages = {
  "/one.html": ["text/html", "<!DOCTYPE html><title>One</title><link rel=stylesheet href=/style.css><h1>One</h1><p>First page.</p><img src=/dot.svg>"],
  "/two.html": ["text/html", "<!DOCTYPE html><title>Two</title><link rel=stylesheet href=/style.css><h1>Two</h1><p>Second page.</p><img src=/dot.svg>"],
  "/style.css": ["text/css", "body { font: 16px sans-serif; } h1 { color: #333; }"],
  "/dot.svg": ["image/svg+xml", "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><circle cx='4' cy='4' r='4'/></svg>"],
};
const server = http.createServer((request, response) => {
  const [type, body] = pages[request.url] || ["text/plain", "not found"];
  response.writeHead(pages[request.url] ? 200 : 404, { "Content-Type": type, "Cache-Control": "no-store" });
  response.end(body);
});
server.listen(0, "127.0.0.1", () => parentPort.postMessage(server.address().port));
parentPort.on("message", () => server.close(() => process.exit(0)));
`;
const server = new Worker(serverSource, { eval: true });
const port = await new Promise((resolve) => server.once("message", resolve));
const address = (name) => `http://127.0.0.1:${port}${name}`;

const home = mkdtempSync(path.join(tmpdir(), "corvctl-wait-bench-"));
const env = { ...process.env, HOME: home };
function corvctl(...args) {
  const run = spawnSync(tool, args, { env, encoding: "utf8" });
  if (run.status !== 0)
    throw new Error(`corvctl ${args.join(" ")}: ${run.stderr}`);
  return run.stdout;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking", "--disable-component-update", "--disable-sync"],
});
try {
  corvctl("tabs"); // starts the app and its browser
  const page = await browser.newPage();
  const app = [];
  const peer = [];
  const roundTrip = [];
  for (let round = -3; round < rounds; round++) { // three rounds to warm up
    const url = address(round % 2 === 0 ? "/one.html" : "/two.html");
    let start = performance.now();
    corvctl("open", url);
    const waited = JSON.parse(corvctl("wait"));
    const appTime = performance.now() - start;
    if (waited.url !== url)
      throw new Error(`the app waited for ${waited.url}, not ${url}`);
    start = performance.now();
    await page.goto(url, { waitUntil: "load" });
    const peerTime = performance.now() - start;
    start = performance.now();
    corvctl("tabs");
    const roundTripTime = performance.now() - start;
    if (round >= 0) {
      app.push(appTime);
      peer.push(peerTime);
      roundTrip.push(roundTripTime);
    }
  }
  const appMedian = median(app);
  const peerMedian = median(peer);
  console.log(`open + wait through the app:       median ${appMedian.toFixed(2)} ms over ${rounds} rounds`);
  console.log(`Playwright goto (waitUntil load):  median ${peerMedian.toFixed(2)} ms over ${rounds} rounds`);
  console.log(`one round trip through the app that asks the browser nothing (tabs): median ${median(roundTrip).toFixed(2)} ms`);
  console.log(`ratio app / Playwright: ${(appMedian / peerMedian).toFixed(2)}x (goal: at most 1.1x)`);
} finally {
  await browser.close();
  const lock = path.join(home, "Library/Containers", bundleIdentifier, "Data/Library/Application Support/Corvane/app.lock");
  if (existsSync(lock)) {
    const pid = Number.parseInt(readFileSync(lock, "utf8"), 10);
    if (pid > 0) {
      process.kill(pid, "SIGTERM");
      for (let waited = 0; waited < 50; waited++) {
        try {
          process.kill(pid, 0);
        } catch {
          break;
        }
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    }
  }
  await server.terminate();
  rmSync(home, { recursive: true, force: true });
}
