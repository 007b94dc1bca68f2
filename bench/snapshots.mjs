// Takes one snapshot of each page named on the command line the way each
// agent reads it: the text of `corvctl mcp`'s take_snapshot result and the
// text of the peer Playwright MCP server's browser_snapshot result, both
// after loading the page through the server itself. Prints
// {"<address>": {"ours": text, "peer": text}} as JSON.
//
// Usage: node bench/snapshots.mjs CORVCTL BUNDLE_IDENTIFIER ADDRESS...
// Needs `npm ci --prefix bench/peers` first.
import { startCorvctl, startPeer, textOf } from "./mcpservers.mjs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const [tool, bundleIdentifier, ...addresses] = process.argv.slice(2);
// The pages are files, which the person lets the agent open.
const folders = [...new Set(addresses.filter((address) => address.startsWith("file:")).map((address) => path.dirname(fileURLToPath(address))))];
const [ours, peer] = await Promise.all([startCorvctl(tool, bundleIdentifier, undefined, { allowFiles: folders }), startPeer()]);
const snapshots = {};
try {
  for (const address of addresses) {
    await ours.callTool("navigate_page", { url: address });
    await peer.callTool("browser_navigate", { url: address });
    snapshots[address] = {
      ours: textOf(await ours.callTool("take_snapshot", {})),
      peer: textOf(await peer.callTool("browser_snapshot", {})),
    };
  }
} catch (error) {
  console.error(error.message);
  process.exitCode = 1;
} finally {
  await ours.close();
  peer.close();
}
if (!process.exitCode)
  process.stdout.write(JSON.stringify(snapshots) + "\n");
