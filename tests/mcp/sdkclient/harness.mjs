// What the official MCP client's tests share: a client for `corvctl mcp`
// with a home folder of the test's own, the app's folder in it, stopping the
// app that the server started, and a local web server of fixture pages.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { existsSync, readFileSync } from "node:fs";
import http from "node:http";
import path from "node:path";

export function supportDirectory(home, bundleIdentifier) {
  return path.join(home, "Library/Containers", bundleIdentifier, "Data/Library/Application Support/Corvane");
}

export async function connect(tool, home, work, environment = {}, options = []) {
  const client = new Client({ name: "corvctl-test", version: "1.0.0" });
  const transport = new StdioClientTransport({ command: tool, args: ["mcp", ...options], env: { ...process.env, HOME: home, ...environment }, cwd: work, stderr: "inherit" });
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

// Serves the fixture folder on 127.0.0.1, and files sent as downloads (by
// path: the name the server suggests, its type, its bytes); anything else
// answers 404.
export async function startWebServer(fixtures, downloads = {}) {
  const server = http.createServer((request, response) => {
    const pathname = new URL(request.url, "http://localhost").pathname;
    const download = downloads[pathname];
    if (download) {
      response.writeHead(200, { "Content-Type": download.type, "Content-Disposition": `attachment; filename="${download.suggested}"` });
      response.end(download.body);
      return;
    }
    const name = path.basename(pathname);
    try {
      const body = readFileSync(path.join(fixtures, name));
      response.writeHead(200, { "Content-Type": name.endsWith(".html") ? "text/html; charset=utf-8" : "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404, { "Content-Type": "text/plain" });
      response.end("not found");
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { server, address: (name) => `http://127.0.0.1:${server.address().port}/${name}` };
}
