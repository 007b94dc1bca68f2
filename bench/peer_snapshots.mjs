// Takes the peer Playwright MCP server's snapshot of each page named on the
// command line and prints {"<address>": <the text of its snapshot answer>}
// as JSON. The server runs as an agent client would run it: over standard
// input and output, headless, on Debian's Chromium, with a profile in memory.
// Needs `npm ci --prefix bench/peers` first.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const server = fileURLToPath(new URL('peers/node_modules/@playwright/mcp/cli.js', import.meta.url));
if (!existsSync(server)) {
  console.error('the peer is not installed: run npm ci --prefix bench/peers');
  process.exit(1);
}
// The server keeps copies of what it answers in an output folder: a
// temporary one, removed at the end.
const outputs = mkdtempSync(join(tmpdir(), 'peer-snapshots-'));
process.on('exit', () => rmSync(outputs, {recursive: true, force: true}));
const peer = spawn(process.execPath, [server, '--headless', '--executable-path', '/usr/bin/chromium',
  '--no-sandbox', '--isolated', '--allow-unrestricted-file-access', '--output-dir', outputs],
  {stdio: ['pipe', 'pipe', 'inherit']});

const waiting = new Map();
let pending = '';
let lastId = 0;
peer.stdout.setEncoding('utf8');
peer.stdout.on('data', (chunk) => {
  pending += chunk;
  for (let end; (end = pending.indexOf('\n')) >= 0;) {
    const line = pending.slice(0, end).trim();
    pending = pending.slice(end + 1);
    if (!line) continue;
    const message = JSON.parse(line);
    if (waiting.has(message.id)) {
      waiting.get(message.id)(message);
      waiting.delete(message.id);
    }
  }
});
peer.on('exit', (code) => {
  if (waiting.size) {
    console.error('the peer stopped with status ' + code);
    process.exit(1);
  }
});

function request(method, params) {
  return new Promise((resolve) => {
    const id = ++lastId;
    waiting.set(id, resolve);
    peer.stdin.write(JSON.stringify({jsonrpc: '2.0', id, method, params}) + '\n');
  });
}

async function callTool(name, args) {
  const answer = await request('tools/call', {name, arguments: args});
  if (answer.error || answer.result.isError) throw new Error(name + ': ' + JSON.stringify(answer.error || answer.result));
  return answer.result.content.filter(item => item.type === 'text').map(item => item.text).join('\n');
}

await request('initialize', {protocolVersion: '2025-06-18', capabilities: {}, clientInfo: {name: 'corvctl-bench', version: '1'}});
peer.stdin.write(JSON.stringify({jsonrpc: '2.0', method: 'notifications/initialized'}) + '\n');
const snapshots = {};
try {
  for (const address of process.argv.slice(2)) {
    await callTool('browser_navigate', {url: address});
    snapshots[address] = await callTool('browser_snapshot', {});
  }
} catch (error) {
  console.error(error.message);
  peer.kill();
  process.exit(1);
}
process.stdout.write(JSON.stringify(snapshots) + '\n');
peer.stdin.end();
peer.kill();
