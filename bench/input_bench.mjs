// A warm click and a warm fill as an agent makes them: through `corvctl mcp`
// and the Linux app, against the peer Playwright MCP server's browser_click
// and browser_type, both over standard input and output on Debian's
// Chromium, headless, on the same checkout page of a local web server. The
// rounds alternate between the two servers; the medians and their ratio are
// printed. Goal: corvctl at least 2x faster on each.
//
// Usage: node bench/input_bench.mjs CORVCTL [ROUNDS [BUNDLE_IDENTIFIER]]
// Needs the peers installed: npm ci --prefix bench/peers
import { startCorvctl, startPeer, textOf } from "./mcpservers.mjs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Worker } from "node:worker_threads";

const [tool, roundsText, bundleIdentifier = "app.corvane.browser"] = process.argv.slice(2);
const rounds = Number.parseInt(roundsText ?? "20", 10);
const here = path.dirname(fileURLToPath(import.meta.url));
if (!tool) {
  console.error("usage: node bench/input_bench.mjs CORVCTL [ROUNDS [BUNDLE_IDENTIFIER]]");
  process.exit(2);
}

// The checkout page of bench/pages, served from a thread of its own.
const serverSource = `
const http = require("node:http");
const { readFileSync } = require("node:fs");
const { parentPort, workerData } = require("node:worker_threads");
const server = http.createServer((request, response) => {
  response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
  response.end(readFileSync(workerData));
});
server.listen(0, "127.0.0.1", () => parentPort.postMessage(server.address().port));
parentPort.on("message", () => server.close(() => process.exit(0)));
`;
const server = new Worker(serverSource, { eval: true, workerData: path.join(here, "pages/form.html") });
const port = await new Promise((resolve) => server.once("message", resolve));
const address = `http://127.0.0.1:${port}/form.html`;

// The milliseconds one call takes, from request to answer.
async function timed(server, name, args) {
  const started = performance.now();
  await server.callTool(name, args);
  return performance.now() - started;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function found(pattern, text, what) {
  const match = pattern.exec(text);
  if (!match)
    throw new Error(`no ${what} in the snapshot:\n${text}`);
  return match[1];
}

const [corvctl, peer] = await Promise.all([startCorvctl(tool, bundleIdentifier), startPeer()]);
try {
  await corvctl.callTool("navigate_page", { url: address });
  const outline = JSON.parse(textOf(await corvctl.callTool("take_snapshot", {}))).snapshot;
  const ours = {
    click: { elementId: found(/button Cart, 2 items \[(sub-\d+)\]/, outline, "cart button") },
    fill: { elementId: found(/textbox Street \[(sub-\d+)\]/, outline, "street field") },
  };
  await peer.callTool("browser_navigate", { url: address });
  const tree = textOf(await peer.callTool("browser_snapshot", {}));
  const theirs = {
    click: { element: "Cart button", target: found(/button "Cart, 2 items" \[ref=(\w+)\]/, tree, "cart button") },
    fill: { element: "Street field", target: found(/textbox "Street" \[ref=(\w+)\]/, tree, "street field") },
  };

  const times = { corvctl: { click: [], fill: [] }, peer: { click: [], fill: [] } };
  // Three rounds to warm up, not counted.
  for (let round = -3; round < rounds; round++) {
    const value = `${round} Main Street`;
    const taken = {
      corvctl: { click: await timed(corvctl, "click", ours.click), fill: await timed(corvctl, "fill", { ...ours.fill, value }) },
      peer: { click: await timed(peer, "browser_click", theirs.click), fill: await timed(peer, "browser_type", { ...theirs.fill, text: value }) },
    };
    if (round < 0)
      continue;
    for (const server of ["corvctl", "peer"]) {
      for (const action of ["click", "fill"])
        times[server][action].push(taken[server][action]);
    }
  }
  console.log(`warm calls on ${address}, ${rounds} rounds, median milliseconds`);
  for (const action of ["click", "fill"]) {
    const ourMedian = median(times.corvctl[action]);
    const theirMedian = median(times.peer[action]);
    console.log(`${action.padEnd(6)} corvctl mcp ${ourMedian.toFixed(1).padStart(7)}   @playwright/mcp ${theirMedian.toFixed(1).padStart(7)}   ${(theirMedian / ourMedian).toFixed(1)}x faster (goal: 2x)`);
  }
} finally {
  await corvctl.close();
  peer.close();
  server.postMessage("stop");
}
