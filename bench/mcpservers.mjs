// The two MCP servers the benchmarks compare, each run as an agent client
// runs it, over standard input and output with one JSON object a line:
// `corvctl mcp` with a home folder of its own (its first call starts the
// Linux app) and the peer Playwright MCP server, headless on Debian's
// Chromium with a profile in memory. Needs `npm ci --prefix bench/peers`.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const peerServer = fileURLToPath(new URL("peers/node_modules/@playwright/mcp/cli.js", import.meta.url));

// A server on the other end of a child process's standard input and output.
function startServer(command, args, options) {
  const child = spawn(command, args, { ...options, stdio: ["pipe", "pipe", "inherit"] });
  const waiting = new Map();
  let pending = "";
  let lastId = 0;
  child.stdout.setEncoding("utf8");
  child.stdout.on("data", (chunk) => {
    pending += chunk;
    for (let end; (end = pending.indexOf("\n")) >= 0;) {
      const line = pending.slice(0, end).trim();
      pending = pending.slice(end + 1);
      if (!line)
        continue;
      const message = JSON.parse(line);
      if (waiting.has(message.id)) {
        waiting.get(message.id)(message);
        waiting.delete(message.id);
      }
    }
  });
  child.on("exit", (code) => {
    for (const resolve of waiting.values())
      resolve({ error: { message: `${command} stopped with status ${code}` } });
    waiting.clear();
  });

  function request(method, params) {
    return new Promise((resolve) => {
      const id = ++lastId;
      waiting.set(id, resolve);
      child.stdin.write(JSON.stringify({ jsonrpc: "2.0", id, method, params }) + "\n");
    });
  }

  return {
    async initialize() {
      await request("initialize", { protocolVersion: "2025-06-18", capabilities: {}, clientInfo: { name: "corvctl-bench", version: "1" } });
      child.stdin.write(JSON.stringify({ jsonrpc: "2.0", method: "notifications/initialized" }) + "\n");
    },
    // The tool's result; throws when it is an error.
    async callTool(name, args) {
      const answer = await request("tools/call", { name, arguments: args });
      if (answer.error || answer.result.isError)
        throw new Error(`${name}: ${JSON.stringify(answer.error || answer.result).slice(0, 500)}`);
      return answer.result;
    },
    close() {
      child.stdin.end();
      child.kill();
    },
  };
}

// The text items of a tool result, as the agent reads them.
export function textOf(result) {
  return result.content.filter((item) => item.type === "text").map((item) => item.text).join("\n");
}

export async function startPeer() {
  if (!existsSync(peerServer))
    throw new Error("the peer is not installed: run npm ci --prefix bench/peers");
  // The server keeps copies of what it answers in an output folder: a
  // temporary one, removed when it stops.
  const outputs = mkdtempSync(path.join(tmpdir(), "peer-mcp-"));
  const server = startServer(process.execPath, [peerServer, "--headless", "--executable-path", "/usr/bin/chromium",
    "--no-sandbox", "--isolated", "--allow-unrestricted-file-access", "--output-dir", outputs], {});
  await server.initialize();
  const close = server.close;
  server.close = () => {
    close();
    rmSync(outputs, { recursive: true, force: true });
  };
  return server;
}

// corvctl mcp with a home folder of its own; closing it also stops the app
// that its first call started. Several agents of one app share a home: give
// the others the first one's (server.home); closing any of those stops
// nothing.
function isRunning(pid) {
  try {
    process.kill(pid, 0);
    return !readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].startsWith("Z");
  } catch {
    return false;
  }
}

// Stops the app of that home folder, and waits (a few seconds at most) for
// it to go before its folder is removed.
export async function stopApp(home, bundleIdentifier) {
  const lock = path.join(home, "Library/Containers", bundleIdentifier, "Data/Library/Application Support/Corvane/app.lock");
  const pid = existsSync(lock) ? Number.parseInt(readFileSync(lock, "utf8"), 10) : NaN;
  if (!(pid > 0) || !isRunning(pid))
    return;
  process.kill(pid, "SIGTERM");
  for (let waited = 0; waited < 50 && isRunning(pid); waited++)
    await new Promise((resolve) => setTimeout(resolve, 100));
}

// With settings, the app of a fresh home starts with those in its
// settings.json; environment adds to the server's (and so the app's).
// allowFiles: folders outside the server's home that its agent may use, as a
// person would register them (--allow-files).
export async function startCorvctl(tool, bundleIdentifier = "app.corvane.browser", sharedHome = undefined, { settings, environment = {}, allowFiles = [], rules = [] } = {}) {
  const options = ["mcp", ...allowFiles.flatMap((folder) => ["--allow-files", folder]), ...rules];
  if (sharedHome) {
    const server = startServer(path.resolve(tool), options, { env: { ...process.env, HOME: sharedHome }, cwd: sharedHome });
    await server.initialize();
    server.home = sharedHome;
    return server;
  }
  const home = mkdtempSync(path.join(tmpdir(), "corvctl-bench-"));
  if (settings) {
    const support = path.join(home, "Library/Containers", bundleIdentifier, "Data/Library/Application Support/Corvane");
    mkdirSync(support, { recursive: true });
    writeFileSync(path.join(support, "settings.json"), JSON.stringify(settings));
  }
  const server = startServer(path.resolve(tool), options, { env: { ...process.env, ...environment, HOME: home }, cwd: home });
  await server.initialize();
  server.home = home;
  const close = server.close;
  server.close = async () => {
    close();
    await stopApp(home, bundleIdentifier);
    rmSync(home, { recursive: true, force: true });
  };
  return server;
}
