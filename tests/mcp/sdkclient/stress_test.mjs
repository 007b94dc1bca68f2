// Several agents at once in one Linux app: four official MCP clients, each a
// `corvctl mcp` of its own, make 150 mixed calls each on a hidden page of
// their own, while a fifth opens and closes pages and windows throughout, so
// that the browser's events arrive between and during their calls. Every
// call must succeed and see only its own page (each navigation carries the
// agent's mark, and every later read must show it), and afterwards the app's
// pages and windows must keep their rules, as the agents see them and as the
// app's own check (in its log) finds them.
//
// Then twenty agents at once call one page whose scripts never settle: the
// calls wait their turn in that page, and each answers inside the bridge's 30
// seconds with the app's own error, the script's time running out or the
// call's budget running out while it waited (naming the calls ahead of it),
// never with the bridge's time-out.
// Usage: node stress_test.mjs CORVCTL BUNDLE_IDENTIFIER FIXTURES_DIRECTORY
import { connect, startWebServer, stopApp, supportDirectory } from "./harness.mjs";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

const [tool, bundleIdentifier, fixtures] = process.argv.slice(2);
const agentCount = 4;
const callsPerAgent = 150;

async function call(client, name, args) {
  const result = await client.callTool({ name, arguments: args });
  assert.ok(result.structuredContent, `${name}: no structured content in ${JSON.stringify(result).slice(0, 300)}`);
  return result.structuredContent;
}

// An agent's calls on its own page, in a cycle: each navigation leaves the
// agent's mark in the address, and every read until the next must show it.
async function runAgent(client, number, web) {
  const { page } = await call(client, "new_hidden_page", {});
  const pageId = page.pageId;
  let mark = "";
  const failures = [];
  const expect = (condition, what, answer) => {
    if (!condition)
      failures.push(`agent ${number}, ${what}: ${JSON.stringify(answer).slice(0, 300)}`);
  };
  for (let step = 0; step < callsPerAgent; step++) {
    const kind = step % 6;
    if (kind === 0) {
      mark = `?agent=${number}&step=${step}`;
      const answer = await call(client, "navigate_page", { pageId, url: web.address(`${step % 12 ? "first" : "second"}-page.html${mark}`) });
      expect(answer.ok && answer.page?.url.endsWith(mark), "navigate_page", answer);
    } else if (kind === 1) {
      const answer = await call(client, "evaluate_script", { pageId, script: "location.search" });
      expect(answer.ok && answer.result === mark, "evaluate_script sees its own page", answer);
    } else if (kind === 2) {
      const answer = await call(client, "take_snapshot", { pageId });
      expect(answer.ok && answer.pageId === pageId && answer.url.endsWith(mark), "take_snapshot", answer);
    } else if (kind === 3) {
      const answer = await call(client, "list_pages", {});
      const own = answer.pages?.find((listed) => listed.pageId === pageId);
      expect(answer.ok && own?.hidden === true && own.url.endsWith(mark), "list_pages shows its page", answer);
    } else if (kind === 4) {
      const answer = await call(client, "get_page_content", { pageId });
      expect(answer.ok && answer.url.endsWith(mark) && /(First|Second) page/.test(answer.content), "get_page_content", answer);
    } else {
      const result = await client.callTool({ name: "take_screenshot", arguments: { pageId } });
      expect(result.content?.some((item) => item.type === "image") && !result.isError, "take_screenshot", result.structuredContent ?? result);
    }
  }
  await call(client, "close_page", { pageId });
  return failures;
}

// Pages and windows that come and go while the agents work.
async function churn(client, web, done) {
  const failures = [];
  for (let round = 0; !done.value; round++) {
    const opened = await call(client, round % 2 ? "new_hidden_page" : "new_page", { url: web.address("first-page.html") });
    if (!opened.ok)
      failures.push(`opening a page: ${JSON.stringify(opened)}`);
    else if (!(await call(client, "close_page", { pageId: opened.page.pageId })).ok)
      failures.push(`closing ${opened.page.pageId}`);
    if (round % 5 === 0) {
      const window = await call(client, "create_hidden_window", {});
      if (!window.ok || !(await call(client, "close_window", { windowId: window.window.windowId })).ok)
        failures.push(`a hidden window: ${JSON.stringify(window)}`);
    }
  }
  return failures;
}

// Twenty calls queued on one page whose script never settles; the failures.
async function callsQueuedOnAStuckPage(tool, home, firstClient) {
  const queuedCalls = 20;
  const clients = [];
  for (let number = 0; number < queuedCalls; number++)
    clients.push(await connect(tool, home, home));
  const { page } = await call(firstClient, "new_hidden_page", {});
  const started = Date.now();
  const answers = await Promise.all(clients.map(async (client) => {
    const answer = await call(client, "evaluate_script", { pageId: page.pageId, script: "new Promise(() => {})" });
    return { answer, seconds: (Date.now() - started) / 1000 };
  }));
  const ranOut = /^the script did not finish within \d+ seconds; a promise that never settles, or a loop, keeps it running$/;
  const notStarted = new RegExp(`^not started: (1 call was|\\d+ calls were) ahead of it on page ${page.pageId}, and its \\d+ seconds? ran out while it waited for them$`);
  const failures = answers.filter(({ answer }) => !ranOut.test(answer.error ?? "") && !notStarted.test(answer.error ?? ""))
    .map(({ answer, seconds }) => `after ${seconds} s: ${JSON.stringify(answer)}`);
  const count = (pattern) => answers.filter(({ answer }) => pattern.test(answer.error ?? "")).length;
  console.log(`${queuedCalls} calls on a stuck page: ${count(ranOut)} ran out of script time, ${count(notStarted)} were never started; the last answered after ${Math.max(...answers.map(({ seconds }) => seconds))} s`);
  if (count(notStarted) === 0)
    failures.push("no call was answered without starting");
  await call(firstClient, "close_page", { pageId: page.pageId });
  for (const client of clients)
    await client.close();
  return failures;
}

const home = mkdtempSync(path.join(tmpdir(), "corvctl-sdk-stress-"));
const web = await startWebServer(fixtures);
try {
  const clients = [];
  for (let number = 0; number <= agentCount; number++)
    clients.push(await connect(tool, home, home));
  await call(clients[0], "list_pages", {}); // the app is up before the agents start
  const done = { value: false };
  const churning = churn(clients[agentCount], web, done);
  const results = await Promise.all(clients.slice(0, agentCount).map((client, number) => runAgent(client, number, web)));
  done.value = true;
  const failures = [...results.flat(), ...(await churning)];
  assert.deepEqual(failures, [], `${failures.length} calls went wrong`);

  // The rules, as agents see them: each window's pages at 0, 1, 2, … with an
  // active page among them, and each page in the window that lists it.
  const { windows } = await call(clients[0], "list_windows", {});
  const { pages } = await call(clients[0], "list_pages", {});
  for (const window of windows) {
    const listed = pages.filter((page) => page.windowId === window.windowId);
    assert.deepEqual(listed.map((page) => page.pageId), window.pageIds, `the pages of ${window.windowId}`);
    assert.deepEqual(listed.map((page) => page.index), listed.map((_, index) => index), `the indexes in ${window.windowId}`);
    assert.ok(window.pageIds.length === 0 || window.pageIds.includes(window.activePageId), `${window.windowId}'s active page is its own`);
  }
  assert.equal(pages.length, windows.reduce((count, window) => count + window.pageIds.length, 0), "every page is in one window");

  const queued = await callsQueuedOnAStuckPage(tool, home, clients[0]);
  assert.deepEqual(queued, [], `${queued.length} queued calls went wrong`);
  for (const client of clients)
    await client.close();
} finally {
  web.server.close();
  const stopped = await stopApp(home, bundleIdentifier);
  const log = path.join(supportDirectory(home, bundleIdentifier), "Corvane.log");
  const broken = existsSync(log) ? readFileSync(log, "utf8").split("\n").filter((line) => line.includes("the model breaks a rule")) : [];
  rmSync(home, { recursive: true, force: true });
  assert.ok(stopped, "the app stopped");
  assert.deepEqual(broken, [], "the app's own check of its rules");
}
console.log(`${agentCount} agents x ${callsPerAgent} calls: no errors, no cross-talk, the rules held; queued calls answered in time`);
