// A warm click and a warm fill as an agent makes them: through `corvctl mcp`
// and the Linux app, against the peer Playwright MCP server's browser_click
// and browser_type, both over standard input and output on Debian's
// Chromium, headless, on the same checkout page of a local web server. The
// rounds alternate between the two servers; the medians and their ratio are
// printed. Goal: corvctl at least 2x faster on each.
//
// Usage: node bench/input_bench.mjs CORVCTL [ROUNDS [BUNDLE_IDENTIFIER]]
// Needs the peers installed: npm ci --prefix bench/peers
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Worker } from "node:worker_threads";

const [tool, roundsText, bundleIdentifier = "app.corvane.browser"] = process.argv.slice(2);
const rounds = Number.parseInt(roundsText ?? "20", 10);
const here = path.dirname(fileURLToPath(import.meta.url));
const peerServer = path.join(here, "peers/node_modules/@playwright/mcp/cli.js");
if (!tool || !existsSync(peerServer)) {
  console.error("usage: node bench/input_bench.mjs CORVCTL [ROUNDS]; the peer first: npm ci --prefix bench/peers");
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

// A client for an MCP server over standard input and output: one JSON-RPC
// message a line.
function startServer(command, args, env) {
  const child = spawn(command, args, { env, stdio: ["pipe", "pipe", "inherit"] });
  const waiting = new Map();
  let pending = "";
  let lastId = 0;
  child.stdout.setEncoding("utf8");
  child.stdout.on("data", (chunk) => {
    pending += chunk;
    for (let end; (end = pending.indexOf("\n")) >= 0;) {
      const line = pending.slice(0, end).trim();
      pending = pending.slice(end + 1);
      if (!line) continue;
      const message = JSON.parse(line);
      waiting.get(message.id)?.(message);
      waiting.delete(message.id);
    }
  });
  const request = (method, params) => new Promise((resolve) => {
    const id = ++lastId;
    waiting.set(id, resolve);
    child.stdin.write(JSON.stringify({ jsonrpc: "2.0", id, method, params }) + "\n");
  });
  return {
    async start() {
      await request("initialize", { protocolVersion: "2025-06-18", capabilities: {}, clientInfo: { name: "corvctl-bench", version: "1" } });
      child.stdin.write(JSON.stringify({ jsonrpc: "2.0", method: "notifications/initialized" }) + "\n");
    },
    // The answer's text; a failed call stops the benchmark.
    async call(name, args) {
      const answer = await request("tools/call", { name, arguments: args });
      if (answer.error || answer.result.isError)
        throw new Error(`${name}: ${JSON.stringify(answer.error ?? answer.result)}`);
      return answer.result.content.filter((item) => item.type === "text").map((item) => item.text).join("\n");
    },
    // The milliseconds one call takes, from request to answer.
    async time(name, args) {
      const started = performance.now();
      await this.call(name, args);
      return performance.now() - started;
    },
    stop() {
      child.stdin.end();
      child.kill();
    },
  };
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

const home = mkdtempSync(path.join(tmpdir(), "corvctl-input-bench-"));
const outputs = mkdtempSync(path.join(tmpdir(), "peer-input-bench-"));
const corvctl = startServer(tool, ["mcp"], { ...process.env, HOME: home });
const peer = startServer(process.execPath, [peerServer, "--headless", "--executable-path", "/usr/bin/chromium",
  "--no-sandbox", "--isolated", "--output-dir", outputs], process.env);
try {
  await corvctl.start();
  await peer.start();

  await corvctl.call("navigate_page", { url: address });
  const outline = JSON.parse(await corvctl.call("take_snapshot", {})).snapshot;
  const ours = {
    click: { elementId: found(/button Cart, 2 items \[(sub-\d+)\]/, outline, "cart button") },
    fill: { elementId: found(/textbox Street \[(sub-\d+)\]/, outline, "street field") },
  };
  await peer.call("browser_navigate", { url: address });
  const tree = await peer.call("browser_snapshot", {});
  const theirs = {
    click: { element: "Cart button", target: found(/button "Cart, 2 items" \[ref=(\w+)\]/, tree, "cart button") },
    fill: { element: "Street field", target: found(/textbox "Street" \[ref=(\w+)\]/, tree, "street field") },
  };

  const times = { corvctl: { click: [], fill: [] }, peer: { click: [], fill: [] } };
  // Three rounds to warm up, not counted.
  for (let round = -3; round < rounds; round++) {
    const value = `${round} Main Street`;
    const taken = {
      corvctl: { click: await corvctl.time("click", ours.click), fill: await corvctl.time("fill", { ...ours.fill, value }) },
      peer: { click: await peer.time("browser_click", theirs.click), fill: await peer.time("browser_type", { ...theirs.fill, text: value }) },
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
  corvctl.stop();
  peer.stop();
  // The app that corvctl started stops with SIGTERM.
  const lock = path.join(home, "Library/Containers", bundleIdentifier, "Data/Library/Application Support/Corvane/app.lock");
  const pid = existsSync(lock) ? Number.parseInt(readFileSync(lock, "utf8"), 10) : NaN;
  if (Number.isInteger(pid) && pid > 0) {
    process.kill(pid, "SIGTERM");
    for (let waited = 0; waited < 100; waited++) {
      try {
        process.kill(pid, 0);
      } catch {
        break;
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  server.postMessage("stop");
  rmSync(home, { recursive: true, force: true });
  rmSync(outputs, { recursive: true, force: true });
}
