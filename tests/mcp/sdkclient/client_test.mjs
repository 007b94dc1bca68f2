// corvctl mcp as the official MCP TypeScript SDK client sees it: the tool list,
// and text, error, image (fitting its output schema or not) and file-saving
// results, each accepted by the client (which checks structured content
// against every tool's output schema, and wants it from every tool that
// declares one), from an app of the test's own. The
// tools in the Linux app are in app_test.mjs.
// Usage: node client_test.mjs CORVCTL BUNDLE_IDENTIFIER
import { connect as connectTool, supportDirectory as supportDirectoryOf } from "./harness.mjs";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { constants, mkdirSync, mkdtempSync, openSync, readFileSync, renameSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import net from "node:net";
import path from "node:path";
import readline from "node:readline";

const [tool, bundleIdentifier] = process.argv.slice(2);
const png = Buffer.from("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==", "base64");

function supportDirectory(home) {
  return supportDirectoryOf(home, bundleIdentifier);
}

// The app's end of the pipe, answering agent requests as the app does.
function startFakeApp(home, answerFor) {
  const support = supportDirectory(home);
  mkdirSync(path.join(support, "responses"), { recursive: true });
  const pipe = path.join(support, "cli.pipe");
  execFileSync("mkfifo", ["-m", "600", pipe]);
  // Read through the event loop, not a blocking read that would hold the process at exit.
  const stream = new net.Socket({ fd: openSync(pipe, constants.O_RDWR | constants.O_NONBLOCK), readable: true, writable: false });
  const requests = [];
  readline.createInterface({ input: stream }).on("line", (line) => {
    const match = /^agent (\S+) --response-file (response_[0-9A-F-]{36}\.json)$/.exec(line);
    assert.ok(match, `unexpected line: ${line}`);
    const request = JSON.parse(Buffer.from(match[1], "base64").toString("utf8"));
    requests.push(request);
    const answerPath = path.join(support, "responses", match[2]);
    writeFileSync(answerPath + ".partial", JSON.stringify(answerFor(request)));
    renameSync(answerPath + ".partial", answerPath);
  });
  return { requests, close: () => stream.destroy() };
}

function connect(home, work) {
  return connectTool(tool, home, work);
}

function appAnswer(request) {
  switch (request.tool) {
  case "list_pages":
    return { ok: true, pages: [{ pageId: "p1", title: "Example Domain", url: "https://example.com/", active: true }] };
  case "navigate_page":
    return { ok: false, error: `no such page: ${request.arguments.pageId}` };
  case "take_screenshot":
  case "save_screenshot":
    // An error member that is not text makes an image answer fail the output schema.
    if (request.arguments.fullPage)
      return { data: png.toString("base64"), mimeType: "image/png", error: null };
    return { data: png.toString("base64"), mimeType: "image/png", width: 1, height: 1 };
  default:
    return { error: `unsupported tool: ${request.tool}` };
  }
}

async function againstAFakeApp() {
  const home = mkdtempSync(path.join(tmpdir(), "corvctl-sdk-"));
  const work = mkdtempSync(path.join(tmpdir(), "corvctl-sdk-work-"));
  const app = startFakeApp(home, appAnswer);
  const client = await connect(home, work);
  try {
    assert.equal(client.getServerVersion().name, "corvane");
    const { tools } = await client.listTools();
    assert.equal(tools.length, 53);
    assert.equal(tools[0].name, "get_active_page");
    assert.equal(tools[52].name, "delete_history_range");
    // The tool that answers with an image declares no output schema, so its
    // results carry no structured content, which some clients would give
    // their model in place of the image.
    assert.deepEqual(tools.filter((listed) => !listed.outputSchema).map((listed) => listed.name), ["take_screenshot"]);

    const pages = await client.callTool({ name: "list_pages", arguments: {} });
    assert.equal(pages.isError, false);
    assert.equal(pages.structuredContent.pages[0].pageId, "p1");
    assert.equal(JSON.parse(pages.content[0].text).pages[0].url, "https://example.com/");

    const failed = await client.callTool({ name: "navigate_page", arguments: { page_id: "p9", url: "https://example.com/" } });
    assert.equal(failed.isError, true);
    assert.equal(JSON.parse(failed.content[0].text).error, "no such page: p9");
    assert.deepEqual(app.requests.at(-1).arguments, { page_id: "p9", pageId: "p9", url: "https://example.com/" });

    const image = await client.callTool({ name: "take_screenshot", arguments: {} });
    assert.equal(image.content[0].type, "image");
    assert.equal(image.content[0].mimeType, "image/png");
    assert.deepEqual(Buffer.from(image.content[0].data, "base64"), png);
    assert.deepEqual(JSON.parse(image.content[1].text), { mimeType: "image/png", width: 1, height: 1 });
    assert.equal(image.structuredContent, undefined);
    assert.equal(image.isError, undefined);

    const unfit = await client.callTool({ name: "take_screenshot", arguments: { fullPage: true } });
    assert.equal(unfit.isError, true);
    assert.equal(unfit.structuredContent, undefined);
    assert.equal(unfit.content[0].type, "image");
    assert.deepEqual(Buffer.from(unfit.content[0].data, "base64"), png);
    assert.deepEqual(JSON.parse(unfit.content[1].text), { mimeType: "image/png", error: null });
    assert.match(unfit.content.at(-1).text, /^browser returned a malformed response: /);

    const saved = await client.callTool({ name: "save_screenshot", arguments: { path: "shot.png" } });
    assert.equal(saved.isError, false);
    assert.deepEqual(saved.structuredContent, { ok: true, path: path.join(work, "shot.png"), bytes: png.length, mimeType: "image/png" });
    assert.deepEqual(readFileSync(path.join(work, "shot.png")), png);
  } finally {
    await client.close();
    app.close();
    rmSync(home, { recursive: true, force: true });
    rmSync(work, { recursive: true, force: true });
  }
}

await againstAFakeApp();
console.log("fake app: tools/list and five kinds of result accepted");
