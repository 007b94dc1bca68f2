// The widget gauntlet: an agent's tasks on pages built from popular
// third-party widget libraries (a data grid, shadow-DOM web components, a
// rich-text editor in an iframe, a drag-and-drop list, a drop zone, a modal
// that fades in, a frame of another site...), each done through `corvctl
// mcp` and through the peer Playwright MCP server by one shared plan.
// Each task is judged by the page itself: its script reports its state to
// the benchmark's server, never through the tool under test.
//
// Per task and server: passed runs, tool calls, characters the agent read
// (the text of every answer, errors too) and the time from opening the page
// to the last action's answer, medians over the runs. The table goes to
// standard output as Markdown, the whole record to a JSON file.
//
// Usage: node bench/gauntlet/gauntlet_bench.mjs CORVCTL [RUNS [BUNDLE_IDENTIFIER [JSON_FILE]]]
// GAUNTLET_TASKS=name,name runs only those tasks.
// GAUNTLET_SCREEN=openbox (or another window manager, such as fluxbox)
// runs ours twice instead, side by side: with a screen (Xvfb and that
// manager, the app in window mode, every task in a hidden page, the
// person's own page in front) and headless (every task in a hidden page
// too). After each task with the screen, the person's window must still be
// the active one and have the keyboard focus (xdotool).
// Needs the peer and the widget libraries: npm ci --prefix bench/peers and
// npm ci --prefix bench/gauntlet
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { startCorvctl, startPeer, textOf } from "../mcpservers.mjs";
import { findElement, oursDriver, peerDriver } from "./drivers.mjs";
import { startServers } from "./server.mjs";
import { startScreen, until } from "../../tests/mcp/sdkclient/virtualscreen.mjs";
import { tasks as allTasks } from "./tasks.mjs";

const [tool, runsText, bundleIdentifier, jsonFile = "gauntlet-results.json"] = process.argv.slice(2);
const runs = Number.parseInt(runsText ?? "3", 10);
const here = path.dirname(fileURLToPath(import.meta.url));
const callDeadline = 30_000; // a call still unanswered then fails its task
const judgeDeadline = 2_000; // how long the page has to report the goal reached

if (!tool) {
  console.error("usage: node gauntlet_bench.mjs CORVCTL [RUNS [BUNDLE_IDENTIFIER [JSON_FILE]]]");
  process.exit(2);
}
if (!existsSync(path.join(here, "node_modules")))
  throw new Error("the widget libraries are not installed: run npm ci --prefix bench/gauntlet");
const only = process.env.GAUNTLET_TASKS?.split(",").filter(Boolean);
const tasks = only ? allTasks.filter((task) => only.includes(task.name)) : allTasks;

function median(values) {
  if (!values.length)
    return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// A server whose calls fail when they have gone unanswered too long.
function withDeadline(server) {
  return {
    callTool: (name, args) => Promise.race([
      server.callTool(name, args),
      new Promise((_, reject) => setTimeout(() => reject(new Error(`${name}: no answer in ${callDeadline / 1000} s`)), callDeadline).unref()),
    ]),
  };
}

function describeStep(step) {
  const target = (alternatives) => alternatives.map(([role, pattern]) => `${role} ${pattern}`).join(" or ");
  switch (step.do) {
  case "snapshot": return "snapshot";
  case "press": return `press ${step.key}`;
  case "read": return `read ${target(step.target)}`;
  case "drag": return `drag ${target(step.target)} to ${target(step.to)}`;
  case "fill": return `fill ${target(step.target)} with "${step.text}"`;
  case "type": return `type "${step.text}" in ${target(step.target)}`;
  case "select": return `select "${step.value}" in ${target(step.target)}`;
  case "upload": return `upload ${path.basename(step.file)} through ${target(step.target)}`;
  default: return `${step.do} ${target(step.target)}`;
  }
}

// One step of a plan against the last snapshot (lines) and the snapshot
// the last answer carried, if any; gives both as they are after the step.
async function perform(driver, step, lines, carried) {
  if (step.do === "snapshot")
    return { lines: carried ?? await driver.snapshot(), carried: undefined };
  if (step.do === "press")
    return { lines, carried: driver.carriedSnapshot(await driver.press(step.key)) };
  if (!lines)
    throw new Error("no snapshot taken yet");
  const element = findElement(lines, step.target, { toActOn: step.do !== "read" });
  if (step.do === "read")
    return { lines, carried };
  let answer;
  if (step.do === "drag")
    answer = await driver.drag(element, findElement(lines, step.to));
  else if (step.do === "fill" || step.do === "type")
    answer = await driver[step.do](element, step.text);
  else if (step.do === "select")
    answer = await driver.select(element, step.value);
  else if (step.do === "upload")
    answer = await driver.upload(element, step.file);
  else
    answer = await driver[step.do](element);
  return { lines, carried: driver.carriedSnapshot(answer) };
}

// One task through one driver: the plan's steps, then the page's word.
async function attempt(driver, task, run, servers) {
  const runId = `${task.name}-${driver.name}-${run}`;
  const url = `${servers.origin}/${task.page}?run=${encodeURIComponent(runId)}&frame=${encodeURIComponent(servers.otherOrigin)}`;
  const before = { ...driver.meter };
  // What each step cost, for a reader who wants to see where the time went.
  const steps = [];
  const record = (what, since) => steps.push({
    step: what,
    milliseconds: Math.round(performance.now() - since),
    calls: driver.meter.calls - before.calls,
    characters: driver.meter.characters - before.characters,
  });
  const start = performance.now();
  let current = "open";
  let stepNumber = 0;
  let view = { lines: undefined, carried: undefined }; // what the agent has seen
  let failure;
  let since = start;
  try {
    view.carried = driver.carriedSnapshot(await driver.open(url));
    record(current, since);
    for (const step of task.plan) {
      stepNumber++;
      current = describeStep(step);
      since = performance.now();
      view = await perform(driver, step, view.lines, view.carried);
      record(current, since);
    }
  } catch (error) {
    record(current, since);
    failure = `step ${stepNumber} (${current}): ${error.message.replace(/\s+/g, " ").slice(0, 300)}`;
  }
  const end = performance.now();
  if (!failure) {
    const judgement = (reported) => task.judge(reported, servers);
    const reported = await servers.settled(runId, (one) => judgement(one) === true, judgeDeadline);
    const verdict = reported ? judgement(reported) : "the page reported nothing";
    if (verdict !== true)
      failure = `the page disagrees: ${verdict}`;
  }
  return {
    passed: !failure,
    failure,
    pageState: servers.lastState(runId),
    // The snapshot a failed step looked in, as far as the parser read it.
    lastSnapshot: failure && view.lines ? view.lines.map((line) => line.line).join("\n").slice(0, 2000) : undefined,
    steps, // calls and characters as counted after each step, from the start
    calls: driver.meter.calls - before.calls,
    characters: driver.meter.characters - before.characters,
    milliseconds: end - start,
  };
}

function summarize(attempts) {
  const passed = attempts.filter((one) => one.passed).length;
  // The most frequent failure stands for the task's.
  const failures = attempts.filter((one) => !one.passed).map((one) => one.failure);
  const failure = failures.sort((a, b) => failures.filter((f) => f === b).length - failures.filter((f) => f === a).length)[0];
  return {
    passed,
    runs: attempts.length,
    calls: median(attempts.map((one) => one.calls)),
    characters: median(attempts.map((one) => one.characters)),
    milliseconds: median(attempts.map((one) => one.milliseconds)),
    failure,
    attempts,
  };
}

// The two sides: ours and the peer, or ours with a screen and headless.
// Their slots keep the names ours and peer; labels names them in the table.
const screenManager = process.env.GAUNTLET_SCREEN;
const labels = screenManager ? { ours: `screen (${screenManager})`, peer: "headless" } : { ours: "ours", peer: "peer" };
const servers = await startServers();
// The upload task's files, as a person would let the agent use them.
const allowFiles = [path.join(here, "files")];
const screen = screenManager ? await startScreen(screenManager) : undefined;
const [ourServer, peerServer] = await Promise.all(screen
  ? [startCorvctl(tool, bundleIdentifier, undefined, { settings: { windowMode: "window" }, environment: { DISPLAY: screen.display }, allowFiles }), startCorvctl(tool, bundleIdentifier, undefined, { settings: { windowMode: "headless" }, allowFiles })]
  : [startCorvctl(tool, bundleIdentifier, undefined, { allowFiles }), startPeer()]);
const drivers = screen
  ? [oursDriver(withDeadline(ourServer), { name: "ours", hiddenPages: true }), oursDriver(withDeadline(peerServer), { name: "peer", hiddenPages: true })]
  : [oursDriver(withDeadline(ourServer)), peerDriver(withDeadline(peerServer))];
const results = tasks.map((task) => ({ task, attempts: { ours: [], peer: [] } }));
const started = performance.now();
// With a screen: the person's own page, in front with the focus, and
// whether each task left it so.
let personsWindow;
const personKept = () => screen.active() === personsWindow && screen.focused() === personsWindow;
try {
  if (screen) {
    const opened = JSON.parse(textOf(await ourServer.callTool("new_page", { url: `${servers.origin}/warm-up.html` })));
    await ourServer.callTool("show_page", { pageId: opened.page.pageId });
    personsWindow = `${opened.page.title} - Chromium`;
    await until(personKept, "the person's page coming to the front with the focus");
  }
  // The first call starts the app (ours) or the browser (the peer's): both
  // warm up on a page of their own before any task is timed.
  for (const driver of drivers) {
    await driver.open(`${servers.origin}/warm-up.html`);
    await driver.snapshot();
  }
  for (let run = 1; run <= runs; run++) {
    for (const result of results) {
      // Which server goes first alternates between runs.
      const order = run % 2 ? drivers : [...drivers].reverse();
      for (const driver of order) {
        const outcome = await attempt(driver, result.task, run, servers);
        if (screen && driver.name === "ours") {
          outcome.personKept = personKept();
          if (!outcome.personKept)
            outcome.screenAfter = { active: screen.active(), focused: screen.focused(), visible: screen.visible() };
        }
        result.attempts[driver.name].push(outcome);
        console.error(`run ${run} ${result.task.name.padEnd(18)} ${labels[driver.name].padEnd(4)} ${outcome.passed ? "pass" : "FAIL"} ${outcome.calls} calls ${outcome.characters} chars ${outcome.milliseconds.toFixed(0)} ms${outcome.failure ? `  ${outcome.failure}` : ""}${outcome.screenAfter ? `  the person's window lost the front: ${JSON.stringify(outcome.screenAfter)}` : ""}`);
      }
    }
  }
} finally {
  await ourServer.close();
  await peerServer.close();
  servers.close();
  screen?.stop();
}

const rows = results.map(({ task, attempts }) => ({
  name: task.name,
  library: task.library,
  goal: task.goal,
  ours: summarize(attempts.ours),
  peer: summarize(attempts.peer),
}));

// Medians over tasks, for every task and for those both servers passed in
// every run (where the two did the same work).
function overTasks(selected) {
  const side = (name) => ({
    passed: selected.filter((row) => row[name].passed === row[name].runs).length,
    calls: median(selected.map((row) => row[name].calls)),
    characters: median(selected.map((row) => row[name].characters)),
    milliseconds: median(selected.map((row) => row[name].milliseconds)),
  });
  const ours = side("ours");
  const peer = side("peer");
  return {
    tasks: selected.length,
    ours,
    peer,
    charactersOursOverPeer: ours.characters / peer.characters,
    timeOursOverPeer: ours.milliseconds / peer.milliseconds,
    medianTaskCharactersOursOverPeer: median(selected.map((row) => row.ours.characters / row.peer.characters)),
    medianTaskTimeOursOverPeer: median(selected.map((row) => row.ours.milliseconds / row.peer.milliseconds)),
  };
}
const summary = {
  allTasks: overTasks(rows),
  tasksBothPassed: overTasks(rows.filter((row) => row.ours.passed === row.ours.runs && row.peer.passed === row.peer.runs)),
};

// What each kind of call costs, over every step of every attempt: opening
// the task's page, a snapshot, and an action (its first word: click, fill…).
function stepKind(step) {
  return step.step === "open" || step.step === "snapshot" ? step.step : step.step.split(" ")[0];
}
function callCosts(name) {
  const byKind = {};
  for (const row of rows) {
    for (const one of row[name].attempts) {
      for (const step of one.steps ?? [])
        (byKind[stepKind(step)] ??= []).push(step.milliseconds);
    }
  }
  return byKind;
}
const costs = { ours: callCosts("ours"), peer: callCosts("peer") };
summary.callMilliseconds = Object.fromEntries(Object.keys(costs.peer).filter((kind) => costs.ours[kind]).map((kind) => [kind, {
  ours: median(costs.ours[kind]), peer: median(costs.peer[kind]), oursCount: costs.ours[kind].length, peerCount: costs.peer[kind].length,
}]));

const cell = (side) => [`${side.passed}/${side.runs}`, side.calls, side.characters, side.milliseconds.toFixed(0)];
const lines = [];
const [one, other] = [labels.ours, labels.peer];
lines.push(screen
  ? `## Widget gauntlet: corvctl mcp with a screen (Xvfb, ${screenManager}, every task in a hidden page) against headless, median of ${runs} runs`
  : `## Widget gauntlet: corvctl mcp (ours) against the Playwright MCP server (peer), median of ${runs} runs`);
lines.push("");
lines.push(`| task | library | ${one} pass | ${one} calls | ${one} chars | ${one} ms | ${other} pass | ${other} calls | ${other} chars | ${other} ms |`);
lines.push("| --- | --- | --- | ---: | ---: | ---: | --- | ---: | ---: | ---: |");
for (const row of rows)
  lines.push(`| ${row.name} | ${row.library} | ${cell(row.ours).join(" | ")} | ${cell(row.peer).join(" | ")} |`);
lines.push("");
lines.push(`| over tasks (medians) | tasks | ${one} passed | ${other} passed | ${one} calls | ${other} calls | ${one} chars | ${other} chars | chars ${one}/${other} | ${one} ms | ${other} ms | time ${one}/${other} |`);
lines.push("| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |");
for (const [what, over] of [["all tasks", summary.allTasks], ["tasks both passed", summary.tasksBothPassed]]) {
  lines.push(`| ${what} | ${over.tasks} | ${over.ours.passed} | ${over.peer.passed} | ${over.ours.calls} | ${over.peer.calls} | ${over.ours.characters} | ${over.peer.characters} | ${over.charactersOursOverPeer.toFixed(2)} | ${over.ours.milliseconds.toFixed(0)} | ${over.peer.milliseconds.toFixed(0)} | ${over.timeOursOverPeer.toFixed(2)} |`);
}
lines.push("");
lines.push(`| call (median over every step) | ${one} ms | ${other} ms | ${one}/${other} |`);
lines.push("| --- | ---: | ---: | ---: |");
for (const [kind, cost] of Object.entries(summary.callMilliseconds))
  lines.push(`| ${kind} | ${cost.ours.toFixed(0)} | ${cost.peer.toFixed(0)} | ${(cost.ours / cost.peer).toFixed(2)} |`);
lines.push("");
lines.push("An attempt that fails stops at its failing step: on \"all tasks\" the failing server's calls, characters and time are cut short. Compare on \"tasks both passed\".");
lines.push("");
lines.push("Failures (the most frequent per task and server):");
lines.push("");
for (const row of rows) {
  for (const name of ["ours", "peer"]) {
    if (row[name].failure)
      lines.push(`- ${row.name}, ${labels[name]} (${row[name].runs - row[name].passed}/${row[name].runs} failed): ${row[name].failure}`);
  }
}
if (screen) {
  const kept = rows.flatMap((row) => row.ours.attempts).filter((attempt) => attempt.personKept).length;
  const all = rows.flatMap((row) => row.ours.attempts).length;
  lines.push("");
  lines.push(`The person's window was the active window with the keyboard focus after ${kept} of ${all} tasks with the screen.`);
}
console.log(lines.join("\n"));

const libraries = JSON.parse(readFileSync(path.join(here, "package.json"), "utf8")).dependencies;
const peerVersion = JSON.parse(readFileSync(path.join(here, "..", "peers", "package.json"), "utf8")).dependencies["@playwright/mcp"];
writeFileSync(jsonFile, JSON.stringify({
  runs,
  seconds: (performance.now() - started) / 1000,
  libraries,
  peer: screen ? undefined : `@playwright/mcp ${peerVersion}`,
  sides: labels,
  tasks: rows,
  summary,
}, null, 2) + "\n");
console.error(`written: ${path.resolve(jsonFile)}`);
