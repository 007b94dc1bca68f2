// A warm tool call through `corvctl mcp` (the Linux app on Debian's
// Chromium) against the peer Playwright MCP server's equivalent on the same
// Chromium, side by side in one run: a snapshot (take_snapshot against
// browser_snapshot), a script (evaluate_script against browser_evaluate) and
// a screenshot (take_screenshot against browser_take_screenshot), on the same
// fixture form. Each server first loads the page and answers every call a
// few times; then the rounds alternate between the two, and the medians and
// their ratio are printed. Goal: corvctl at least 2x faster on each. A last
// row, beside the goal, times a screenshot just after a script changed the page.
//
// Usage: node bench/agent_calls_bench.mjs CORVCTL [ROUNDS [BUNDLE_IDENTIFIER]]
// Needs the peers installed: npm ci --prefix bench/peers
import { startCorvctl, startPeer } from "./mcpservers.mjs";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const [tool, roundsText, bundleIdentifier] = process.argv.slice(2);
const rounds = Number.parseInt(roundsText ?? "40", 10);
const page = pathToFileURL(path.join(path.dirname(fileURLToPath(import.meta.url)), "pages", "form.html")).href;

const calls = [
  { what: "snapshot", ours: ["take_snapshot", {}], peers: ["browser_snapshot", {}] },
  { what: "evaluate", ours: ["evaluate_script", { script: "document.title" }], peers: ["browser_evaluate", { function: "() => document.title" }] },
  { what: "screenshot", ours: ["take_screenshot", {}], peers: ["browser_take_screenshot", { type: "png" }] },
  // The same after a script has changed the page, so that the app cannot
  // answer with the frame it last drew but captures the page anew. Shown
  // beside the goal, not counted in it: the script's own call is not timed.
  {
    what: "screenshot after a change",
    ours: ["take_screenshot", {}],
    peers: ["browser_take_screenshot", { type: "png" }],
    before: (round) => [
      ["evaluate_script", { script: `document.body.style.outline = "${1 + (round % 2)}px solid red"` }],
      ["browser_evaluate", { function: `() => { document.body.style.outline = "${1 + (round % 2)}px solid red"; }` }],
    ],
    beside: true,
  },
];

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function timed(server, [name, args]) {
  const start = performance.now();
  await server.callTool(name, args);
  return performance.now() - start;
}

const [ours, peer] = await Promise.all([startCorvctl(tool, bundleIdentifier), startPeer()]);
let goalMet = true;
try {
  await ours.callTool("navigate_page", { url: page });
  await peer.callTool("browser_navigate", { url: page });
  console.log(`warm calls on ${path.basename(page)}, median of ${rounds} rounds each`);
  console.log(`${"call".padEnd(12)} ${"corvctl ms".padStart(11)} ${"peer ms".padStart(9)} ${"peer / corvctl".padStart(15)}`);
  for (const call of calls) {
    const ourTimes = [];
    const peerTimes = [];
    for (let round = -3; round < rounds; round++) { // three rounds to warm up
      const [ourChange, peerChange] = call.before?.(round) ?? [];
      if (ourChange)
        await ours.callTool(...ourChange);
      const ourTime = await timed(ours, call.ours);
      if (peerChange)
        await peer.callTool(...peerChange);
      const peerTime = await timed(peer, call.peers);
      if (round >= 0) {
        ourTimes.push(ourTime);
        peerTimes.push(peerTime);
      }
    }
    const ratio = median(peerTimes) / median(ourTimes);
    if (!call.beside)
      goalMet = goalMet && ratio >= 2;
    const label = call.beside ? `${call.what} (beside the goal)` : call.what;
    console.log(`${label.padEnd(12)} ${median(ourTimes).toFixed(2).padStart(11)} ${median(peerTimes).toFixed(2).padStart(9)} ${(ratio.toFixed(2) + "x").padStart(15)}`);
  }
  console.log(`goal (corvctl at least 2x faster on each): ${goalMet ? "met" : "missed"}`);
} finally {
  await ours.close();
  peer.close();
}
