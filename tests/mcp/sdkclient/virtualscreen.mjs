// A virtual screen for the tests and benchmarks that need one: Xvfb on a
// free display, a window manager on it, and what the person would see
// there as xdotool tells it.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

const wait = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

// Waits for a condition that an X client's answer tells (a window appearing,
// the focus moving); there is no event to wait on from here. what: the
// words for the failure, or a function that gives them then.
export async function until(condition, what, seconds = 15) {
  for (const end = Date.now() + seconds * 1000; Date.now() < end; await wait(50)) {
    if (await condition())
      return;
  }
  assert.fail(`${typeof what === "function" ? what() : what} did not happen within ${seconds} seconds`);
}

// A virtual screen of the test's own (Xvfb picks a free display number) with
// a window manager on it: openbox or fluxbox (which writes its settings into
// a home of its own here), or "none" for a bare screen.
export async function startScreen(manager = "openbox") {
  const server = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1400x900x24", "-nolisten", "tcp"], { stdio: ["ignore", "ignore", "ignore", "pipe"] });
  const display = await new Promise((resolve, reject) => {
    let text = "";
    server.stdio[3].on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n"))
        resolve(`:${text.trim()}`);
    });
    server.on("exit", (code) => reject(new Error(`Xvfb exited with ${code}`)));
  });
  const managerHome = mkdtempSync(path.join(tmpdir(), `${manager}-home-`));
  // A manager that ends before it is up (on a busy machine) is started
  // again, a few times. Its output is not read: a manager that writes while
  // it holds the whole screen would wait for a reader that waits for it.
  let managing;
  let starts = 0;
  let ended = "";
  const startManager = () => {
    starts++;
    const started = spawn(manager, manager === "openbox" ? ["--sm-disable"] : [], { env: { ...process.env, DISPLAY: display, HOME: managerHome }, stdio: "ignore" });
    started.exited = false;
    started.on("exit", (code, signal) => {
      started.exited = true;
      ended = `it ended with ${code ?? signal}`;
    });
    managing = started;
  };
  const x = (...args) => {
    const result = spawnSync("xdotool", args, { env: { ...process.env, DISPLAY: display }, encoding: "utf8" });
    return result.status === 0 ? result.stdout.trim() : "";
  };
  // The manager is up once it names itself on the root window.
  if (manager !== "none") {
    startManager();
    await until(() => {
      if (managing.exited && starts < 3)
        startManager();
      return spawnSync("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"], { env: { ...process.env, DISPLAY: display }, encoding: "utf8" }).stdout.includes("window id");
    }, () => `${manager} starting (started ${starts} times${ended ? `; ${ended}` : ""})`, 30);
  }
  return {
    display,
    // The active window, by its title.
    active: () => {
      const id = x("getactivewindow");
      return id ? x("getwindowname", id) : "";
    },
    // The window with the keyboard focus, by its title.
    focused: () => {
      const id = x("getwindowfocus", "-f");
      return id ? x("getwindowname", id) : "";
    },
    // The browser's windows that the person can see, by their titles.
    visible: () => x("search", "--onlyvisible", "--class", "chromium").split("\n").filter(Boolean).map((id) => x("getwindowname", id)).sort(),
    stop: () => {
      managing?.kill();
      server.kill();
      rmSync(managerHome, { recursive: true, force: true });
    },
  };
}

