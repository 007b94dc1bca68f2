// Calls that must not wait behind busy pages: while 20 agents' scripts wait
// in one page that never settles them, another agent lists the pages and
// reads a page nobody else uses. Each of those two calls is timed with the
// app idle and then under that load, in one run, and the medians are printed
// side by side. Goal: under load each stays within 100 ms of its idle time.
//
// Every agent is a `corvctl mcp` of its own, as separate clients are, all on
// one app (one home folder).
//
// Usage: node bench/head_of_line_bench.mjs CORVCTL [ROUNDS [BUNDLE_IDENTIFIER]]
import { startCorvctl, textOf } from "./mcpservers.mjs";

const [tool, roundsText, bundleIdentifier] = process.argv.slice(2);
const rounds = Number.parseInt(roundsText ?? "30", 10);
const busyCalls = 20;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function pageIdOf(result) {
  return JSON.parse(textOf(result)).page.pageId;
}

const first = await startCorvctl(tool, bundleIdentifier);
const others = [];
try {
  const busyPage = pageIdOf(await first.callTool("new_hidden_page", {}));
  const freePage = pageIdOf(await first.callTool("new_hidden_page", {}));
  const reader = await startCorvctl(tool, bundleIdentifier, first.home);
  others.push(reader);
  const timedCalls = [
    { what: "list_pages", call: () => reader.callTool("list_pages", {}) },
    { what: "a free page's script", call: () => first.callTool("evaluate_script", { pageId: freePage, script: "document.title" }) },
  ];
  async function medians() {
    const times = timedCalls.map(() => []);
    for (let round = -3; round < rounds; round++) { // three rounds to warm up
      for (const [index, { call }] of timedCalls.entries()) {
        const start = performance.now();
        await call();
        if (round >= 0)
          times[index].push(performance.now() - start);
      }
    }
    return times.map(median);
  }

  const idle = await medians();
  const busy = [];
  for (let agent = 0; agent < busyCalls; agent++)
    busy.push(await startCorvctl(tool, bundleIdentifier, first.home));
  others.push(...busy);
  // Scripts that never settle: each waits out the app's script budget.
  const stuck = busy.map((agent) => agent.callTool("evaluate_script", { pageId: busyPage, script: "new Promise(() => {})" }).catch(() => {}));
  await new Promise((resolve) => setTimeout(resolve, 500)); // every busy call has reached the app
  const loaded = await medians();

  console.log(`median of ${rounds} rounds, idle and while ${busyCalls} calls wait on one page`);
  console.log(`${"call".padEnd(22)} ${"idle ms".padStart(9)} ${"busy ms".padStart(9)} ${"added ms".padStart(9)}`);
  let goalMet = true;
  for (const [index, { what }] of timedCalls.entries()) {
    const added = loaded[index] - idle[index];
    goalMet = goalMet && added <= 100;
    console.log(`${what.padEnd(22)} ${idle[index].toFixed(2).padStart(9)} ${loaded[index].toFixed(2).padStart(9)} ${added.toFixed(2).padStart(9)}`);
  }
  console.log(`goal (each within 100 ms of its idle time): ${goalMet ? "met" : "missed"}`);
  void stuck;
} finally {
  for (const agent of others)
    agent.close();
  await first.close();
}
