// The agent guide: everything an AI agent needs to drive the browser through
// the terminal commands, printed by `docs`. It is built in, so the guide always
// matches the tool that prints it. Every command, flag and output it names must
// stay true of the commands in this folder.
#include "main/builtintexts.h"

#include "main/output.h"

// A raw string, so quotes, backslashes and line breaks are printed as they stand here; an escape
// such as \n would come out as two characters. The text may hold anything except a closing
// parenthesis followed directly by guide and a quote, which would end it early. It starts right
// after the opening parenthesis and stops at the last full stop, so it has no blank first line and
// no final line break of its own. The figures in it, such as the 15-second wait and the
// 6000-character cap, are typed by hand and do not follow any constant.
const std::string_view agentDocs = R"guide(# corvctl — driving Corvane from the terminal

This guide is written for AI agents. It is complete: everything you need to
control the browser is here, no repo access required.

## What this is

`corvctl` remote-controls **Corvane**, a real macOS WebKit browser with a
visible window. You automate it while a human can see the same window and take
over at any time. Pages behave exactly as they do for a person:
real cookies, real sessions, real rendering.

## Contract

- Every command prints JSON to stdout and exits 0 on success.
- Failures print `{"error":"..."}` (or `Error: ...`, or a `Usage:` line for bad
  arguments) to stderr and exit 1. Always check the exit code.
- If the browser is not running, any command launches it automatically and
  waits (up to ~30s). The very first launch shows a EULA that the human must
  accept.
- Commands act on the active tab; `switch` first to work in another tab.
  There is no parallel-tab control.
- Acknowledgements (`{"ok":true}`) mean "accepted", not
  "page finished loading". Follow any navigation with `wait`.

## Setup (once)

    sudo ln -sf "/Applications/Corvane.app/Contents/Helpers/corvctl" /usr/local/bin/corvctl

## Command reference

### Navigation

| Command | Output |
|---|---|
| `open [--new] <url>` | `{"ok":true}`. Loads the URL in the active tab; `--new` loads it in a new tab. |
| `search <query>` | `{"ok":true}`. Runs a web search in the active tab. |
| `back` / `forward` / `reload` | `{"ok":true}` |
| `wait [seconds]` | Blocks until the page load completes, then `{"ok":true,"url":"...","title":"..."}`. Waits at most 15 seconds by default; pass more to wait longer. On time-out: `{"error":"timeout waiting for page load"}`. |

### Tabs

| Command | Output |
|---|---|
| `new` | `{"ok":true}`. The new tab becomes active. |
| `close` | `{"ok":true}`. Closes the active tab. |
| `tabs` | `{"tabs":[{"index":1,"title":"...","url":"...","active":true},...]}` |
| `switch <index>` | `{"ok":true}`. The index is 1-based, as listed by `tabs`. |

### Reading the page (active tab)

| Command | Output |
|---|---|
| `snapshot` | Plain text: `URL:` and `TITLE:` lines, then `INTERACTIVE (n):` with one line per visible link, button or input, each with a CSS selector usable with `click` and `type`, then `TEXT:` with the page text (capped at 6000 chars). Start here; it's the cheapest way to see a page. |
| `screenshot [--full-page] [--clipboard] [--shared] [path]` | Saves a PNG (default `./screenshot.png`) and prints `{"ok":true,"path":"..."}`. The visible viewport by default; the whole scrollable document with `--full-page`. `--clipboard` also copies the PNG to the system clipboard; `--shared` also drops a copy into the app's Shared Screenshots folder (Settings > Screenshots). |
| `get [url\|current]` | Full JSON `{url,title,html,text,links[],images[],metaTags[]}`. Huge; prefer `snapshot`. With a URL (scheme required) it loads that page offscreen without touching the tabs. |

### Interacting (active tab)

| Command | Output |
|---|---|
| `js <code>` | Evaluates JavaScript; the last expression is the result: `{"ok":true,"result":...}`. Exceptions come back as `{"error":"..."}` with exit 1. The escape hatch for shadow DOM, iframes, scrolling and waiting on elements. |
| `click <selector>` | `document.querySelector(sel).click()` after scrolling the element into view. `{"ok":true}`, or a selector-not-found error. |
| `click --real <selector>` | Posts a genuine mouse event at the element's screen position (counts as a user gesture). Disabled by default: the human enables it in Settings > Security > CLI Automation. Brings the window to the front first. |
| `type <selector> <text>` | Focuses the element, sets its value through the native setter, then fires `input` and `change`. `{"ok":true}`. For key-by-key entry use `js`. |

### Human handoff

| Command | Output |
|---|---|
| `notify <message>` | `{"ok":true}`. Bounces the Dock icon, brings the window to the front and shows the message in an alert on the browser window. |
| `focus` | `{"ok":true}`. Brings the window to the front. |

## The agent loop

    corvctl open --new https://example.com
    corvctl wait
    corvctl snapshot                 # see the page + selectors
    corvctl click 'a#more-info'
    corvctl wait
    corvctl snapshot                 # observe the result

Repeat observe → act → wait → observe. When the text is not enough, take a
`screenshot` and look at it.

## Human handoff (captcha, 2FA, logins)

1. `corvctl notify "Please solve the captcha in the browser, then leave the window open"`
2. Poll every few seconds, for example with `corvctl js 'document.querySelector(".g-recaptcha") === null'`,
   or check with `corvctl wait` or `corvctl snapshot`.
3. Continue as soon as the check passes; don't wait for the human to report back.

## Troubleshooting

- `{"error":"Corvane window not ready (first-run EULA screen?)"}`: the human must accept the EULA once.
- A time-out with no answer: the app may have been quit mid-command. Re-run the
  command; it relaunches the browser.
- `no element matches selector`: the page changed. Re-run `snapshot`.
- Selectors from `snapshot` are `#id` when available, else a `tag:nth-of-type`
  path; both are valid `document.querySelector` input.
- Real clicks that do not land: Corvane needs the macOS Accessibility
  permission (System Settings > Privacy & Security > Accessibility) and a
  frontmost window.
- State (cookies, sessions) lives in the app and persists across commands: be a good guest.)guide";

// The invocation is left unnamed because nothing in it is used: arguments given to the command
// change nothing and are not reported as errors. The function does not contact the browser itself,
// it only hands over built-in text.
void runDocs(const Invocation&)
{
    // Passes the whole guide in one call, as Markdown rather than wrapped in JSON, so a caller
    // should read it as text and not try to parse it.
    printLine(agentDocs);
}
