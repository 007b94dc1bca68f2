// The gauntlet's web servers. The main one, on 127.0.0.1, serves the task
// pages (pages/), the widget libraries straight out of node_modules (/lib/),
// the judge's mailbox (/report) and the little back ends a page talks to (a
// pet store for the API console, an upload target for the drop zone). The
// second one serves the same files on another port and is addressed as
// `localhost`, so that a frame from it is of another site and Chromium puts
// it in a process of its own. Both listen on 127.0.0.1 only.
//
// Every page reports its own state: its script POSTs the state as JSON to
// /report?run=ID whenever a widget's callback says it changed, and the judge
// reads the last report of a run. The tool under test never carries it.
import { EventEmitter } from "node:events";
import { createReadStream, existsSync, statSync } from "node:fs";
import http from "node:http";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const roots = { "/lib/": path.join(here, "node_modules"), "/files/": path.join(here, "files"), "/": path.join(here, "pages") };
const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8", ".json": "application/json", ".svg": "image/svg+xml", ".png": "image/png",
  ".woff2": "font/woff2", ".woff": "font/woff", ".txt": "text/plain; charset=utf-8", ".map": "application/json",
};
const pets = { 7: { id: 7, name: "Biscuit", kind: "dog" }, 8: { id: 8, name: "Mochi", kind: "cat" } };

function readBody(request) {
  return new Promise((resolve) => {
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => resolve(Buffer.concat(chunks)));
  });
}

function answerJSON(response, status, value) {
  response.writeHead(status, { "content-type": "application/json", "access-control-allow-origin": "*" });
  response.end(JSON.stringify(value));
}

function serveFile(url, response) {
  const prefix = Object.keys(roots).find((root) => url.pathname.startsWith(root));
  const root = roots[prefix];
  const file = path.join(root, decodeURIComponent(url.pathname.slice(prefix.length)));
  if (!file.startsWith(root) || !existsSync(file) || !statSync(file).isFile()) {
    response.writeHead(404, { "content-type": "text/plain" });
    response.end("not found");
    return;
  }
  response.writeHead(200, { "content-type": types[path.extname(file)] ?? "application/octet-stream", "cache-control": "no-store" });
  createReadStream(file).pipe(response);
}

// Both servers, with the store of reports they share. reports.get(run) is
// the list of states a run's page (and its frames) reported, in order.
export async function startServers() {
  const reports = new Map();
  const uploads = [];
  const news = new EventEmitter();

  async function handle(request, response) {
    const url = new URL(request.url, "http://127.0.0.1");
    if (request.method === "OPTIONS") {
      response.writeHead(204, { "access-control-allow-origin": "*", "access-control-allow-headers": "content-type" });
      response.end();
      return;
    }
    if (url.pathname === "/report" && request.method === "POST") {
      const run = url.searchParams.get("run") ?? "";
      const state = JSON.parse((await readBody(request)).toString("utf8") || "{}");
      if (!reports.has(run))
        reports.set(run, []);
      reports.get(run).push(state);
      news.emit(run);
      answerJSON(response, 200, { ok: true });
      return;
    }
    if (url.pathname === "/upload" && request.method === "POST") {
      const body = await readBody(request);
      uploads.push({ run: url.searchParams.get("run"), bytes: body.length, type: request.headers["content-type"] });
      answerJSON(response, 200, { stored: true });
      return;
    }
    if (url.pathname === "/favicon.ico") {
      response.writeHead(204);
      response.end();
      return;
    }
    const pet = url.pathname.match(/^\/api\/pets\/(\d+)$/);
    if (pet) {
      const found = pets[pet[1]];
      answerJSON(response, found ? 200 : 404, found ?? { error: "no such pet" });
      return;
    }
    serveFile(url, response);
  }

  const listen = (server) => new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server.address().port)));
  const main = http.createServer((request, response) => handle(request, response).catch((error) => answerJSON(response, 500, { error: String(error) })));
  const other = http.createServer((request, response) => handle(request, response).catch((error) => answerJSON(response, 500, { error: String(error) })));
  const [mainPort, otherPort] = await Promise.all([listen(main), listen(other)]);
  // The last state a run's pages reported (by their own count, since two
  // reports may cross on the way), or undefined.
  const lastState = (run) => (reports.get(run) ?? []).reduce((last, state) => (!last || state.sequence >= last.sequence ? state : last), undefined);

  return {
    lastState,
    // The run's last state once accept(state) is true, or its last state
    // when the given time has passed without that.
    settled(run, accept, milliseconds) {
      return new Promise((resolve) => {
        const check = () => {
          const state = lastState(run);
          if (state && accept(state)) {
            finish();
            resolve(state);
          }
        };
        const timer = setTimeout(() => {
          finish();
          resolve(lastState(run));
        }, milliseconds);
        const finish = () => {
          clearTimeout(timer);
          news.off(run, check);
        };
        news.on(run, check);
        check();
      });
    },
    origin: `http://127.0.0.1:${mainPort}`,
    otherOrigin: `http://localhost:${otherPort}`,
    reports,
    uploads,
    close() {
      main.closeAllConnections?.();
      other.closeAllConnections?.();
      main.close();
      other.close();
    },
  };
}
