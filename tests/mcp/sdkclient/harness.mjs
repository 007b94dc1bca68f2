// What the official MCP client's tests share: a client for `corvctl mcp`
// with a home folder of the test's own, the app's folder in it, and stopping
// the app that the server started.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";

export function supportDirectory(home, bundleIdentifier) {
  return path.join(home, "Library/Containers", bundleIdentifier, "Data/Library/Application Support/Corvane");
}

export async function connect(tool, home, work, environment = {}) {
  const client = new Client({ name: "corvctl-test", version: "1.0.0" });
  const transport = new StdioClientTransport({ command: tool, args: ["mcp"], env: { ...process.env, HOME: home, ...environment }, cwd: work, stderr: "inherit" });
  await client.connect(transport);
  return client;
}

function isRunning(pid) {
  try {
    process.kill(pid, 0);
    return !readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].startsWith("Z");
  } catch {
    return false;
  }
}

// Stops the app of that home folder with SIGTERM and waits for it to go;
// whether it has gone.
export async function stopApp(home, bundleIdentifier) {
  const lock = path.join(supportDirectory(home, bundleIdentifier), "app.lock");
  const pid = existsSync(lock) ? Number.parseInt(readFileSync(lock, "utf8"), 10) : NaN;
  if (!Number.isInteger(pid) || pid <= 0)
    return true;
  process.kill(pid, "SIGTERM");
  for (let waited = 0; waited < 100 && isRunning(pid); waited++)
    await new Promise((resolve) => setTimeout(resolve, 100));
  return !isRunning(pid);
}
