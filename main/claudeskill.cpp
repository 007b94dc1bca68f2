// The Claude Code skill that `install-skill` writes: a short pointer that lets
// Claude find the browser on its own and sends it to `corvctl docs` for the rest.
#include "main/builtintexts.h"

// The text starts right after the opening parenthesis, so the front matter's "---" is the very
// first thing in the file, where it has to be to be recognised. Only )skill" ends the literal,
// which leaves quotes, parentheses and backticks free to use. The extern declaration in
// builtintexts.h gives this const external linkage; without that include, runInstallSkill could
// not link to it. The examples use words and options that the handlers in commands.cpp accept, so
// a change there must be carried over here, and a copy already written stays as it is until
// `install-skill` is run again.
const std::string_view claudeSkill = R"skill(---
name: browser
description: Drive a real macOS browser window (Corvane) from the terminal with corvctl — open pages, read them with snapshot, click/type/run JavaScript, screenshot, and hand off to a human for captchas or logins. Use when a task needs a real browser: checking a live page, filling a form, working behind a login, or verifying a deployed site.
---

# Corvane

`corvctl` drives a real macOS browser window. Every command prints JSON to
stdout and exits 0 on success; errors print `{"error":"..."}` to stderr and
exit 1. The app launches automatically if it isn't running.

## Read the real docs first

```sh
corvctl docs
```

That prints the full agent guide: every command, its JSON schema and the usual
patterns. It ships with the tool and is the source of truth; this skill is only
the pointer.

## The loop

```sh
corvctl open --new https://example.com
corvctl wait
corvctl snapshot                 # title, text, CSS selectors
corvctl click '#more-info' && corvctl wait
corvctl snapshot                 # observe what changed
```

`snapshot` is the cheap way to see a page: a compact outline with selectors for
everything interactive instead of raw HTML. Use `get` only when you need the
full page JSON.

Interacting: `click <selector>`, `type <selector> <text>`, `js <code>`.

## Hand off to the human

At a captcha, a login or 2FA, don't guess: ask.

```sh
corvctl notify "Please solve the captcha, then leave the window open"
```

Then poll until the human is done (`corvctl docs` shows how). It is a real
window that a person can take over and hand back.

## Notes

- Commands act on the ACTIVE tab. `corvctl tabs` lists them (1-based "index");
  `corvctl switch <index>` targets another.
- `corvctl wait [seconds]` blocks until the page loads. Use it after anything
  that navigates and before a snapshot.
- You share a person's real browser, with real cookies and sessions.
  Be a good guest.)skill";
