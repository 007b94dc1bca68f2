// An agent's presses reach what they aim at, or fail saying what they reached
// instead: on a page of press targets (press-targets.html) with a cover that
// comes as the pointer arrives, a styled toggle pressed through its label,
// an editable region, a web component's select in its shadow root, a button
// in a closed shadow root, and a consent form in a frame of another site.
// The same rows run headless and with a screen in a hidden page
// (screen_test.mjs), whose window is off the screen; the browser makes the
// presses in both, so the page's listeners find every one trusted. open(url)
// gives the call that opens the page: [tool, arguments]. Where the app
// cannot take a hidden page's window off the screen (no window manager to
// take it from), the page's own events make its presses (browserMade false),
// and they reach the same targets.
import { idsInOutline } from "./calltable.mjs";

export function deliveryRows(web, open, { browserMade = true } = {}) {
  const port = new URL(web.address("")).port;
  const url = web.address(`press-targets.html?far=${encodeURIComponent(`http://localhost:${port}/consent-frame.html`)}`);
  const [tool, args] = open(url);
  const state = (text) => (p) => ({ pageId: p.targets, script: text });
  const on = (name) => (p) => ({ pageId: p.targets, elementId: p.t[name] });
  return [
    ["a page of press targets", tool, args, { ok: true, page: { title: "Press targets" } }, "targets"],
    ["its elements, the frame's too", "take_snapshot", (p) => ({ pageId: p.targets }), { ok: true, snapshot: /^iframe Cookie consent\n h2 Cookies\n checkbox Analytics \[sub-\d+\]$/m }, (answer) => ({ t: idsInOutline(answer.snapshot) })],
    ["a cover that comes over a button as the pointer arrives takes the press: a miss, not ok", "click", on("button Pay now"), { error: /^the press at \(\d+(\.\d)?, \d+(\.\d)?\) landed on div\.overlay, not on sub-\d+$/ }],
    ["the button got no click", "evaluate_script", state("document.body.dataset.paid ?? 'no'"), { ok: true, result: "no" }],
    ["a styled toggle pressed on its label", "click", (p) => ({ pageId: p.targets, selector: ".toggle span" }), { ok: true }],
    ["ticks its checkbox, as a person's press does", "evaluate_script", state("document.body.dataset.dark"), { ok: true, result: "true" }],
    ["a press in an editable region", "click", on("textbox Notes"), { ok: true, element: { role: "textbox", name: "Notes" } }],
    ["leaves the caret there for the keys", "press_key", (p) => ({ pageId: p.targets, key: "!" }), { ok: true, element: { name: "Notes" } }],
    ["which typed into it", "evaluate_script", state("document.getElementById('notes').innerText.trim()"), { ok: true, result: "Dear Ada,!" }],
    ["a web component's select, opened as its button goes down", "click", on("button Choose fruit"), { ok: true }],
    ["shows its options", "take_snapshot", (p) => ({ pageId: p.targets }), { ok: true, snapshot: /option Plum \[sub-\d+\]/ }, (answer) => ({ options: idsInOutline(answer.snapshot) })],
    ["one picked", "click", (p) => ({ pageId: p.targets, elementId: p.options["option Plum"] }), { ok: true, element: { role: "option", name: "Plum" } }],
    ["the component took it", "evaluate_script", state("document.querySelector('pick-fruit').dataset.value"), { ok: true, result: "Plum" }],
    ["a button in a closed shadow root", "click", on("button Closed action"), { ok: true, element: { role: "button", name: "Closed action" } }],
    ["got the press", "evaluate_script", state("document.body.dataset.closedClicked"), { ok: true, result: "yes" }],
    ["a checkbox in a frame of another site", "click", on("Cookie consent > checkbox Analytics"), { ok: true, element: { role: "checkbox", name: "Analytics" } }],
    ["and its button", "click", on("Cookie consent > button Save choices"), { ok: true }],
    ["the frame told its page", "evaluate_script", state("document.body.dataset.consent"), { ok: true, result: '{"analytics":true,"ads":false,"name":""}' }],
    ["every press the page got came from the browser", "evaluate_script", state("(({trusted, untrusted}) => `${trusted > 0 ? 'trusted' : 'none'}, ${untrusted} untrusted`)(JSON.parse(document.body.dataset.presses))"), { ok: true, result: browserMade ? "trusted, 0 untrusted" : /^none, [1-9]\d* untrusted$/ }],
  ];
}
