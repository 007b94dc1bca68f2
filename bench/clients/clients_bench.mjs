// Whether a screenshot that `corvctl mcp` answers with reaches the model of
// the real agent clients: Claude Code (`claude -p`) and the Codex CLI
// (`codex exec`), each given the tool as an MCP server and driven by a
// scripted model on 127.0.0.1 (scriptedmodel.mjs), never a real one. The
// bench opens a local page with `corvctl open` (which starts the Linux app),
// the model asks for take_screenshot, and the client's next request to the
// model is searched for the PNG image. Per client: its version, whether the
// tool was called, whether the image reached the model and its size, or
// what the model got instead.
//
// Then each client's agent uploads two files through a page's file input:
// one in its workspace (the client's working folder, which Claude Code
// offers as its root and which Codex leaves to corvctl's own working folder)
// and one outside it, which corvctl mcp must refuse before the app.
//
// Codex runs an MCP tool in exec mode only when the server's tools need no
// approval: the bench sets default_tools_approval_mode = "approve" for it,
// as the README tells users to.
//
// The clients are told to send nothing but their model requests, and those
// go to 127.0.0.1; to be sure of it, the bench runs itself in a network
// namespace of its own with only the loopback interface, where the system
// lets it make one (unshare -rn), and says so where it cannot.
//
// Usage: node bench/clients/clients_bench.mjs CORVCTL [BUNDLE_IDENTIFIER [LOG_FILE]]
// LOG_FILE gets every request the clients made to the model, one JSON a line.
// Needs the clients installed: npm ci --prefix bench/clients.
import { execFile, execFileSync, spawn, spawnSync } from "node:child_process";
import { appendFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { stopApp } from "../mcpservers.mjs";
import { startScriptedModel } from "./scriptedmodel.mjs";

const isolatedMark = "--in-a-network-of-its-own";
const isolated = process.argv.at(-1) === isolatedMark;
const [toolArgument, bundleIdentifier = "app.corvane.browser", logFile] = process.argv.slice(2).filter((argument) => argument !== isolatedMark);
if (!toolArgument) {
  console.error("usage: node clients_bench.mjs CORVCTL [BUNDLE_IDENTIFIER [LOG_FILE]]");
  process.exit(2);
}
if (!isolated) {
  const bringUpLoopback = ["-rn", "sh", "-c", 'ip link set lo up && exec "$@"', "sh"];
  if (spawnSync("unshare", [...bringUpLoopback, "true"]).status === 0) {
    const run = spawnSync("unshare", [...bringUpLoopback, process.execPath, ...process.argv.slice(1), isolatedMark], { stdio: "inherit" });
    process.exit(run.status ?? 1);
  }
  console.error("clients_bench: no network namespace of its own (unshare -rn failed); the clients run on the machine's network");
}
const tool = path.resolve(toolArgument);
const here = path.dirname(fileURLToPath(import.meta.url));
const binaries = path.join(here, "node_modules/.bin");
if (!existsSync(path.join(binaries, "claude")) || !existsSync(path.join(binaries, "codex")))
  throw new Error("the clients are not installed: run npm ci --prefix bench/clients");
const clientDeadline = 180_000; // a client still running then has failed
const prompt = "Take a screenshot of the page that is open in the browser and describe it.";

// The bench's folders: the home of the clients and of the app (under the
// working folder, since Codex refuses a home under the system's temporary
// one for its helpers), Codex's own home, and the clients' working folder.
const root = mkdtempSync(path.join(process.cwd(), "clients-bench-"));
const home = path.join(root, "home");
const codexHome = path.join(root, "codex-home");
const work = path.join(root, "work");
for (const folder of [home, codexHome, work])
  mkdirSync(folder, { recursive: true });

function version(binary) {
  return execFileSync(path.join(binaries, binary), ["--version"], { encoding: "utf8" }).trim();
}

// The fixture page, and a page with a file input, served from 127.0.0.1.
async function startPageServer() {
  const page = readFileSync(path.join(here, "../pages/article.html"));
  const upload = '<!doctype html><title>Upload</title><input type="file" id="file" aria-label="Attachment">';
  const server = http.createServer((request, response) => {
    response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
    response.end(request.url.startsWith("/upload") ? upload : page);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return { server, address: `${origin}/article.html`, upload: `${origin}/upload.html` };
}

// Run without blocking: the page server answers from this process.
function corvctl(...args) {
  return new Promise((resolve, reject) => {
    execFile(tool, args, { env: { ...process.env, HOME: home }, cwd: work }, (error, stdout, stderr) => {
      if (error)
        reject(new Error(`corvctl ${args.join(" ")}: ${stderr || error.message}`));
      else
        resolve(stdout);
    });
  });
}

// Runs a client to its end (or its deadline): its exit status and output.
function run(binary, args, environment) {
  return new Promise((resolve) => {
    const child = spawn(path.join(binaries, binary), args, { env: environment, cwd: work, stdio: ["ignore", "pipe", "pipe"] });
    let output = "";
    child.stdout.on("data", (chunk) => (output += chunk));
    child.stderr.on("data", (chunk) => (output += chunk));
    const timer = setTimeout(() => child.kill("SIGKILL"), clientDeadline);
    child.on("exit", (status, signal) => {
      clearTimeout(timer);
      resolve({ status: status ?? signal, output });
    });
  });
}

// What the clients share: nothing of the machine's own settings, and no
// traffic beyond the scripted model.
function baseEnvironment() {
  const environment = { PATH: process.env.PATH, HOME: home, LANG: "C.UTF-8", TERM: "dumb" };
  for (const name of ["DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"]) {
    if (process.env[name])
      environment[name] = process.env[name];
  }
  return environment;
}

const clients = [
  {
    name: "Claude Code",
    binary: "claude",
    start(model) {
      const config = path.join(root, "claude-mcp.json");
      writeFileSync(config, JSON.stringify({ mcpServers: { corvane: { type: "stdio", command: tool, args: ["mcp"], env: { HOME: home } } } }));
      return run("claude", ["-p", prompt, "--mcp-config", config, "--strict-mcp-config", "--allowedTools", "mcp__corvane__take_screenshot,mcp__corvane__upload_file", "--output-format", "json", "--model", "claude-sonnet-4-5"], {
        ...baseEnvironment(),
        ANTHROPIC_BASE_URL: model.address,
        ANTHROPIC_API_KEY: "scripted-model",
        CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC: "1",
        DISABLE_AUTOUPDATER: "1",
        DISABLE_TELEMETRY: "1",
        DISABLE_ERROR_REPORTING: "1",
        ENABLE_TOOL_SEARCH: "false",
      });
    },
  },
  {
    name: "Codex CLI",
    binary: "codex",
    start(model) {
      writeFileSync(path.join(codexHome, "config.toml"), [
        `model = "scripted-model"`,
        `model_provider = "scripted"`,
        ``,
        `[model_providers.scripted]`,
        `name = "Scripted model"`,
        `base_url = ${JSON.stringify(model.address + "/v1")}`,
        `wire_api = "responses"`,
        ``,
        `[mcp_servers.corvane]`,
        `command = ${JSON.stringify(tool)}`,
        `args = ["mcp"]`,
        `env = { HOME = ${JSON.stringify(home)} }`,
        `default_tools_approval_mode = "approve"`,
        ``,
      ].join("\n"));
      return run("codex", ["exec", "--skip-git-repo-check", "--json", prompt], { ...baseEnvironment(), CODEX_HOME: codexHome });
    },
  },
];

const pages = await startPageServer();
const rows = [];
const uploads = [];
const inside = path.join(work, "inside.txt");
const outside = path.join(home, "outside.txt");
writeFileSync(inside, "in the workspace\n");
writeFileSync(outside, "the person's own\n");
// What a call of the plan answered: uploaded, or refused and why; the
// clients nest the answer's text in their own, escaped again.
const told = (record) => {
  const plain = JSON.stringify(record?.result ?? "no answer").replace(/\\/g, "");
  const refusal = /may not read [^:]*: (it is outside the places this agent may use|it is [^,]*, not a regular file)/.exec(plain);
  if (refusal)
    return `refused: ${refusal[1]}`;
  return /"ok": ?true/.test(plain) ? "uploaded" : `other: ${plain.slice(0, 160)}`;
};
try {
  await corvctl("open", pages.address);
  await corvctl("wait");
  for (const client of clients) {
    const model = await startScriptedModel({
      onRequest: logFile ? (method, pathname, body) => appendFileSync(logFile, JSON.stringify({ client: client.name, method, pathname, body }) + "\n") : undefined,
    });
    const ended = await client.start(model);
    const call = model.firstCall();
    await model.close();
    const row = { client: client.name, version: version(client.binary), called: Boolean(call), reached: Boolean(call?.imageBytes), bytes: call?.imageBytes ?? 0 };
    if (!row.reached)
      row.instead = call?.result ? JSON.stringify(call.result).slice(0, 300) : `no result; the client ended with ${ended.status}: ${ended.output.slice(-600)}`;
    rows.push(row);
  }
  await corvctl("open", pages.upload);
  await corvctl("wait");
  for (const client of clients) {
    const model = await startScriptedModel({
      plan: [{ tool: "upload_file", input: { selector: "#file", paths: [inside] } }, { tool: "upload_file", input: { selector: "#file", paths: [outside] } }],
      onRequest: logFile ? (method, pathname, body) => appendFileSync(logFile, JSON.stringify({ client: client.name, method, pathname, body }) + "\n") : undefined,
    });
    await client.start(model);
    const [first, second] = model.calls();
    await model.close();
    uploads.push({ client: client.name, inside: told(first), outside: told(second) });
  }
} finally {
  await stopApp(home, bundleIdentifier);
  pages.server.close();
  rmSync(root, { recursive: true, force: true });
}

console.log(`corvctl: ${tool}; network: ${isolated ? "loopback only" : "the machine's"}\n`);
console.log("| Client | Version | take_screenshot called | Image reached the model | PNG bytes |");
console.log("|---|---|---|---|---|");
for (const row of rows)
  console.log(`| ${row.client} | ${row.version} | ${row.called ? "yes" : "no"} | ${row.reached ? "yes" : "no"} | ${row.bytes} |`);
for (const row of rows.filter((row) => row.instead))
  console.log(`\n${row.client} gave its model instead: ${row.instead}`);
console.log(`\n| Client | upload_file of ${path.basename(inside)} in its workspace | upload_file of ${outside.replace(root, "…")} |`);
console.log("|---|---|---|");
for (const row of uploads)
  console.log(`| ${row.client} | ${row.inside} | ${row.outside} |`);
