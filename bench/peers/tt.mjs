import { chromium } from "playwright-core";
import { readFileSync } from "node:fs";
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: ["--headless=new"] });
const page = await browser.newPage();
await page.goto(`http://127.0.0.1:8766/${process.argv[2] || "giant-page.html"}`);
const cdp = await page.context().newCDPSession(page);
await cdp.send("Profiler.enable"); 
for (const name of ["snapshot", "dom", "content"]) {
  const text = readFileSync(`/tmp/dump/${name}.js`, "utf8");
  if (name === "snapshot") await cdp.send("Profiler.start");
  const t = Date.now();
  const r = await cdp.send("Runtime.evaluate", { expression: text, returnByValue: true, timeout: 120000 });
  console.log(name, Date.now() - t, "ms", JSON.stringify(r.result.value ?? r).length);
  if (name === "snapshot") {
    const { profile } = await cdp.send("Profiler.stop");
    const self = new Map();
    const byId = new Map(profile.nodes.map((n) => [n.id, n]));
    const dt = profile.timeDeltas; const counts = new Map();
    profile.samples.forEach((id, i) => counts.set(id, (counts.get(id) || 0) + (dt[i] || 0)));
    for (const [id, us] of counts) { const n = byId.get(id); const k = n.callFrame.functionName + ":" + n.callFrame.lineNumber; self.set(k, (self.get(k) || 0) + us); }
    console.log([...self].sort((a, b) => b[1] - a[1]).slice(0, 12).map(([k, us]) => `${k} ${(us / 1000).toFixed(0)}ms`).join("\n"));
  }
}
await browser.close();
