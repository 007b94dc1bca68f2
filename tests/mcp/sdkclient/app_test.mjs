// The agent tools end to end: the official MCP client drives `corvctl mcp`,
// which starts the Linux app and its headless Chromium through the tool's own
// launch path, on small fixture pages that a local web server of the test
// serves. One app and browser serve every case of a part.
//
// The cases are tables of calls, run in order (a later row may use a page
// that an earlier one opened): to cover a tool, add its rows. The input
// tools' table runs as a part of its own, in an app of its own, so that its
// waits (an element that never becomes actionable, a click that starts no
// download) pass beside the other part's calls.
// Usage: node app_test.mjs CORVCTL BUNDLE_IDENTIFIER FIXTURES_DIRECTORY input|others
import { answerOf, call, idsInOutline, matches, runRows } from "./calltable.mjs";
import { confinementRows } from "./confinementrows.mjs";
import { deliveryRows } from "./deliveryrows.mjs";
import { connect, startWebServer, stopApp } from "./harness.mjs";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import http from "node:http";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { inflateSync } from "node:zlib";

const [tool, bundleIdentifier, fixtures, part] = process.argv.slice(2);
assert.ok(part === "input" || part === "others", `the part to run is input or others, not ${part}`);

// Files that the server sends as downloads: the name it suggests, its type, its bytes.
const downloads = {
  "/download/report.txt": { suggested: "report.txt", type: "text/plain", body: "quarterly figures\n" },
  "/download/hostile": { suggested: "../../x.sh", type: "application/x-sh", body: "#!/bin/sh\necho hi\n" },
};

const page = (fields) => ({ ok: true, page: fields });

// The element IDs of an enhanced snapshot by accessible name, and their boxes.
const idsByName = (answer) => Object.fromEntries((answer.elements ?? []).map((element) => [element.name, element.id]));
const boxesByName = (answer) => Object.fromEntries((answer.elements ?? []).map((element) => [element.name, element.box]));
const centre = (box) => ({ x: box.x + box.width / 2, y: box.y + box.height / 2 });
const script = (pageId, text) => ({ pageId, script: text });
const element = (fields) => ({ ok: true, element: fields });

// The input and file tools: a checkout form filled by element IDs and sent
// with Enter, keys, pointer and wheel on an input lab page, downloads into the
// download folder that the test gives the app (home/Incoming).
function inputRows(web, home) {
  const receipt = path.join(home, "receipt.txt");
  const photo = path.join(home, "photo.png");
  const incoming = path.join(home, "Incoming");
  return [
    ["a checkout form in the background", "new_page", { url: web.address("checkout.html"), background: true }, page({ title: "Checkout", active: false }), "checkout"],
    ["its controls", "take_enhanced_snapshot", (p) => ({ pageId: p.checkout }), { ok: true }, (answer) => ({ checkoutIds: idsByName(answer) })],
    ["text typed into a field found by its ID", "fill", (p) => ({ pageId: p.checkout, elementId: p.checkoutIds["Full name"], value: "Ada Lovelace" }), (p) => element({ id: p.checkoutIds["Full name"], role: "textbox", name: "Full name" })],
    ["the page saw trusted typing, then change once", "evaluate_script", (p) => script(p.checkout, "const field = document.querySelector('[name=name]'); [field.value, field.dataset.typed, field.dataset.changes]"), { ok: true, result: ["Ada Lovelace", "trusted insertText;", "1"] }],
    ["filled again, the old text replaced", "fill", (p) => ({ pageId: p.checkout, element_id: p.checkoutIds["Full name"], value: "Ada King" }), { ok: true }],
    ["or kept when not clearing", "fill", (p) => ({ pageId: p.checkout, elementId: p.checkoutIds["Full name"], value: ", Countess", clear: false }), { ok: true }],
    ["each fill typed, then changed", "evaluate_script", (p) => script(p.checkout, "const field = document.querySelector('[name=name]'); [field.value, field.dataset.changes]"), { ok: true, result: ["Ada King, Countess", "3"] }],
    ["an email field", "fill", (p) => ({ pageId: p.checkout, elementId: p.checkoutIds.Email, value: "ada@example.com" }), { ok: true, element: { name: "Email" } }],
    ["an option chosen by its visible text", "select_option", (p) => ({ pageId: p.checkout, elementId: p.checkoutIds.Country, values: ["New Zealand"] }), { ok: true, element: { role: "combobox" }, selected: [{ value: "nz", label: "New Zealand" }] }],
    ["an unknown option, with those there are", "select_option", (p) => ({ pageId: p.checkout, elementId: p.checkoutIds.Country, values: ["Mars"] }), { error: /has no option "Mars"; its options are "Choose…" \(""\), "Germany" \("de"\), "France" \("fr"\), "New Zealand" \("nz"\)$/ }],
    ["one value only for a single choice", "select_option", (p) => ({ pageId: p.checkout, elementId: p.checkoutIds.Country, values: ["de", "fr"] }), { error: /takes one option; give one value$/ }],
    ["a checkbox checked by a click", "check", (p) => ({ pageId: p.checkout, elementId: p.checkoutIds["Gift wrap"] }), { ok: true, element: { role: "checkbox", name: "Gift wrap" }, checked: true, changed: true }],
    ["checked again: nothing to do", "check", (p) => ({ pageId: p.checkout, elementId: p.checkoutIds["Gift wrap"] }), { ok: true, checked: true, changed: false }],
    ["a radio button", "check", (p) => ({ pageId: p.checkout, elementId: p.checkoutIds.Express }), { ok: true, element: { role: "radio" }, checked: true, changed: true }],
    ["a radio button is not unchecked", "uncheck", (p) => ({ pageId: p.checkout, elementId: p.checkoutIds.Express }), { error: /is a radio button: it is unchecked by checking another button of its group$/ }],
    ["a file attached", "upload_file", (p) => ({ pageId: p.checkout, elementId: p.checkoutIds.Receipt, paths: [receipt] }), { ok: true, files: ["receipt.txt"] }],
    ["a path that is not absolute", "upload_file", (p) => ({ pageId: p.checkout, elementId: p.checkoutIds.Receipt, paths: ["receipt.txt"] }), { error: "receipt.txt is not an absolute path; give the whole path, from /" }],
    ["no file at all", "upload_file", (p) => ({ pageId: p.checkout, elementId: p.checkoutIds.Receipt, paths: [] }), { error: "paths is empty; give the absolute path of each file to upload" }],
    ["a file outside the places the agent may use", "upload_file", (p) => ({ pageId: p.checkout, elementId: p.checkoutIds.Receipt, paths: ["/nonexistent/receipt.txt"] }), { error: /^upload_file may not read \/nonexistent\/receipt\.txt: it is outside the places this agent may use \(.+\); the person can allow more with corvctl mcp --allow-files DIR \(or --allow-all-files\) in the client's registration$/ }],
    ["a file that is not there", "upload_file", (p) => ({ pageId: p.checkout, elementId: p.checkoutIds.Receipt, paths: [path.join(home, "missing.txt")] }), { error: `cannot upload ${path.join(home, "missing.txt")}: No such file or directory` }],
    ["several files for a single file input", "upload_file", (p) => ({ pageId: p.checkout, elementId: p.checkoutIds.Receipt, paths: [receipt, receipt] }), { error: /takes one file \(it is not marked multiple\); give one path$/ }],
    ["the focus back in the name field", "focus", (p) => ({ pageId: p.checkout, elementId: p.checkoutIds["Full name"] }), { ok: true, element: { name: "Full name" } }],
    ["Enter sends the form", "press_key", (p) => ({ pageId: p.checkout, key: "Enter" }), { ok: true, element: { role: "textbox", name: "Full name" }, navigated: true, page: { title: "Order placed", loading: false } }],
    ["the order as the server got it", "get_page_content", (p) => ({ pageId: p.checkout }), { ok: true, content: /name: Ada King, Countess[^]*email: ada@example\.com[^]*country: nz[^]*gift: yes[^]*shipping: express[^]*receipt: receipt\.txt/ }],
    ["the order as a PDF", "save_pdf", (p) => ({ pageId: p.checkout, path: "order.pdf" }), { ok: true, path: path.join(home, "order.pdf"), mimeType: "application/pdf" }],
    ["and as a full-page screenshot", "save_screenshot", (p) => ({ pageId: p.checkout, path: "order.png", fullPage: true }), { ok: true, path: path.join(home, "order.png"), mimeType: "image/png" }],

    ["an input lab", "new_page", { url: web.address("input-lab.html"), background: true }, page({ title: "Input lab" }), "lab"],
    ["its controls and their boxes", "take_enhanced_snapshot", (p) => ({ pageId: p.lab }), { ok: true }, (answer) => ({ labIds: idsByName(answer), labBoxes: boxesByName(answer) })],
    ["a click at a point names what it hit", "click_at", (p) => ({ pageId: p.lab, ...centre(p.labBoxes.Note) }), (p) => element({ id: p.labIds.Note, role: "textbox", name: "Note" })],
    ["a point outside the view", "click_at", (p) => ({ pageId: p.lab, x: -5, y: 10 }), { error: /^the point \(-5, 10\) is outside the viewport/ }],
    ["characters as keys, to the element with the focus", "press_key", (p) => ({ pageId: p.lab, key: "a" }), (p) => ({ ok: true, key: "a", element: { id: p.labIds.Note, name: "Note" } })],
    ["with Shift", "press_key", (p) => ({ pageId: p.lab, key: "Shift+b" }), { ok: true }],
    ["the page saw trusted keys in a person's order", "evaluate_script", (p) => script(p.lab, "const note = document.getElementById('note'); [note.value, note.dataset.seen.trim()]"), { ok: true, result: ["aB", "keydown keypress input keyup keydown keydown keypress input keyup keyup"] }],
    ["Meta+A selects all, as on a Mac", "press_key", (p) => ({ pageId: p.lab, key: "Meta+A" }), { ok: true }],
    ["Meta+X cuts it", "press_key", (p) => ({ pageId: p.lab, key: "Meta+X" }), { ok: true }],
    ["Tab moves the focus on", "press_key", (p) => ({ pageId: p.lab, key: "Tab" }), { ok: true }],
    ["Meta+V pastes it there", "press_key", (p) => ({ pageId: p.lab, key: "Meta+V" }), { ok: true }],
    ["Meta+Z takes the paste back", "press_key", (p) => ({ pageId: p.lab, key: "Meta+Z" }), { ok: true }],
    ["Meta+Shift+Z does it again", "press_key", (p) => ({ pageId: p.lab, key: "Meta+Shift+Z" }), { ok: true }],
    ["where the text went", "evaluate_script", (p) => script(p.lab, "[document.getElementById('note').value, document.getElementById('area').value, document.activeElement.id]"), { ok: true, result: ["", "aB", "area"] }],
    ["an unknown key, with the forms there are", "press_key", (p) => ({ pageId: p.lab, key: "Control+Hyper" }), { error: /^unknown key "Hyper" in "Control\+Hyper"; press_key takes a key name \(Enter, Tab, /  }],
    ["an editable element", "fill", (p) => ({ pageId: p.lab, elementId: p.labIds.Editor, value: "final text" }), { ok: true, element: { role: "textbox", name: "Editor" } }],
    ["a date is set whole", "fill", (p) => ({ pageId: p.lab, elementId: p.labIds.Due, value: "2025-03-01" }), { ok: true, value: "2025-03-01" }],
    ["a value that is no date", "fill", (p) => ({ pageId: p.lab, elementId: p.labIds.Due, value: "tomorrow" }), { error: /^"tomorrow" does not fit sub-\d+, which takes a date, YYYY-MM-DD$/ }],
    ["a button takes no text", "fill", (p) => ({ pageId: p.lab, selector: "#hover-target", value: "x" }), { error: /^sub-\d+ is a button "Hover me", not a field that takes text; fill takes/ }],
    ["cleared", "clear", (p) => ({ pageId: p.lab, elementId: p.labIds.Area }), { ok: true, element: { name: "Area" } }],
    ["the text typed and cleared", "evaluate_script", (p) => script(p.lab, "[document.getElementById('editor').innerText, document.getElementById('area').value]"), { ok: true, result: ["final text", ""] }],
    ["hovered: mouseenter fires", "hover", (p) => ({ pageId: p.lab, selector: "#hover-target" }), { ok: true, element: { role: "button", name: "Hover me" } }],
    ["as for a person's pointer", "evaluate_script", (p) => script(p.lab, "document.getElementById('hover-target').textContent"), { ok: true, result: "Hovered" }],
    ["a covered element is refused, naming the cover", "click", (p) => ({ pageId: p.lab, selector: "#under" }), { error: /^sub-\d+ is covered by div\.modal-backdrop$/ }],
    ["so is a disabled one", "click", (p) => ({ pageId: p.lab, selector: "#disabled" }), { error: /^sub-\d+ is disabled$/ }],
    ["a click that opens a dialog answers with it", "click", (p) => ({ pageId: p.lab, selector: "#alerting" }), { ok: true, element: { name: "Save" }, dialog: { type: "alert", message: "Saved" } }],
    ["settled", "handle_dialog", (p) => ({ pageId: p.lab }), { ok: true, accepted: true }],
    ["HTML drag and drop", "drag", (p) => ({ pageId: p.lab, selector: "#card", targetSelector: "#dropzone" }), { ok: true, element: { name: "Card" }, dragAndDrop: true }],
    ["dropped with the data the page gave", "evaluate_script", (p) => script(p.lab, "document.getElementById('dropzone').textContent"), { ok: true, result: "dropped: card" }],
    ["a drag that the page follows with the pointer", "drag", (p) => ({ pageId: p.lab, selector: "#handle", targetSelector: "#track" }), { ok: true, dragAndDrop: false }],
    ["a drag to a point outside the view", "drag", (p) => ({ pageId: p.lab, selector: "#handle", x: 5000, y: 10 }), { error: /^the point \(5000, 10\) is outside the viewport/ }],
    ["moved along its track", "evaluate_script", (p) => script(p.lab, "document.getElementById('handle').dataset.at"), { ok: true, result: "140px" }],
    ["the page scrolled by the wheel", "scroll", (p) => ({ pageId: p.lab }), { ok: true, moved: true }],
    ["back up", "scroll", (p) => ({ pageId: p.lab, direction: "up", amount: 100000 }), { ok: true, scrollX: 0, scrollY: 0, moved: true }],
    ["not past the top", "scroll", (p) => ({ pageId: p.lab, direction: "up" }), { ok: true, scrollY: 0, moved: false }],
    ["a list scrolled to its end", "scroll", (p) => ({ pageId: p.lab, selector: "#feed", amount: 400 }), { ok: true, element: { name: "Feed" }, scrollY: 250, moved: true }],
    ["loads more, as the wheel's scrolling tells it", "evaluate_script", (p) => script(p.lab, "document.getElementById('feed').children.length"), { ok: true, result: 20 }],
    ["a field that the page enables in a moment", "evaluate_script", (p) => script(p.lab, "const late = document.createElement('input'); late.id = 'late'; late.disabled = true; document.body.append(late); setTimeout(() => { late.disabled = false; }, 300); 'made'"), { ok: true, result: "made" }],
    ["is waited for, then filled", "fill", (p) => ({ pageId: p.lab, selector: "#late", value: "in time" }), { ok: true }],
    ["a link that opens a page beside it", "click", (p) => ({ pageId: p.lab, selector: "#beside" }), { ok: true, element: { role: "link", name: "Open beside" }, newPage: { title: "Second page" } }],
    ["a click on a link", "click", (p) => ({ pageId: p.lab, selector: "#onward" }), { ok: true, element: { name: "Onward" }, navigated: true, page: { title: "Second page" } }],
    ["an ID of the page left behind", "click", (p) => ({ pageId: p.lab, elementId: p.labIds.Note }), { error: /belongs to an earlier document/ }],

    ["a page of downloads", "new_page", { url: web.address("downloads.html"), background: true }, page({ title: "Downloads" }), "downloads"],
    ["a file downloaded into the download folder", "download_file", (p) => ({ pageId: p.downloads, selector: "#report" }), { ok: true, element: { name: "The report" }, path: path.join(incoming, "report.txt"), bytes: 18, filename: "report.txt", url: web.address("download/report.txt"), mimeType: "text/plain" }],
    // The browser itself turns "../../x.sh" into "_.._x.sh"; the app's own rules are tested in tests/app.
    ["a hostile suggested name lands safely", "download_file", (p) => ({ pageId: p.downloads, selector: "#hostile" }), { ok: true, path: path.join(incoming, "_.._x.sh"), filename: "_.._x.sh" }],
    ["the same name again never overwrites", "download_file", (p) => ({ pageId: p.downloads, selector: "#hostile" }), { ok: true, path: path.join(incoming, "_.._x (1).sh"), filename: "_.._x (1).sh" }],
    ["a click that starts no download", "download_file", (p) => ({ pageId: p.downloads, selector: "#nothing" }), { error: /^clicking sub-\d+ started no download within 5 seconds$/, element: { name: "Does nothing" } }],

    // A drop zone's file inputs are hidden: its button and its label open their choosers.
    ["a drop zone", "new_page", { url: web.address("file-chooser.html"), background: true }, page({ title: "File chooser" }), "chooser"],
    ["files through the button that opens the chooser", "upload_file", (p) => ({ pageId: p.chooser, selector: "#browse", paths: [receipt, photo] }), { ok: true, element: { role: "button", name: "Browse files" }, files: ["receipt.txt", "photo.png"] }],
    ["a chooser of one file refuses two", "upload_file", (p) => ({ pageId: p.chooser, selector: "label", paths: [receipt, photo] }), { error: /^clicking sub-\d+ opened a file chooser that takes one file; give one path$/ }],
    ["one file through the label", "upload_file", (p) => ({ pageId: p.chooser, selector: "label", paths: [photo] }), { ok: true, files: ["photo.png"] }],
    ["the page got each choice once", "evaluate_script", (p) => script(p.chooser, "Array.from(document.querySelectorAll('output'), shown => [shown.textContent, shown.dataset.choices])"), { ok: true, result: [["receipt.txt, photo.png", "1"], ["photo.png", "1"]] }],
    ["a button that opens no chooser", "upload_file", (p) => ({ pageId: p.chooser, selector: "#inert", paths: [receipt] }), { error: /^sub-\d+ is a button "Does nothing", not a file input, and clicking it opened no file chooser$/ }],

    // An answer comes once the animations the action began have finished, whatever else animates.
    ["a page that never stops animating", "new_page", { url: web.address("fading-dialog.html"), background: true }, page({ title: "Fading dialog" }), "fading"],
    ["a click that starts a spinner for good answers", "click", (p) => ({ pageId: p.fading, selector: "#busy" }), { ok: true, element: { name: "Keep busy" } }],
    ["a click that slides a panel in two frames later", "click", (p) => ({ pageId: p.fading, selector: "#slide" }), { ok: true, element: { name: "Open the panel" } }],
    ["the next look sees it in place", "evaluate_script", (p) => script(p.fading, "const shown = getComputedStyle(document.getElementById('panel')); [shown.opacity, shown.transform]"), { ok: true, result: ["1", "none"] }],
    ["a click that fades a dialog in", "click", (p) => ({ pageId: p.fading, selector: "#open" }), { ok: true, element: { name: "Open the dialog" } }],
    ["the next look sees it shown in full", "evaluate_script", (p) => script(p.fading, "const shown = getComputedStyle(document.getElementById('dialog')); [shown.opacity, shown.transform, shown.visibility]"), { ok: true, result: ["1", "none", "visible"] }],
    ["a link that fades the dialog out, then leaves", "click", (p) => ({ pageId: p.fading, selector: "#leave" }), { ok: true, element: { name: "Leave" }, navigated: true, page: { title: "Second page" } }],
  ];
}

// Widgets as third-party libraries build them, on a lab page whose two
// consent frames come from other origins: one from another site (its own
// process), one from another port of this one.
function widgetRows(web, elsewhere) {
  const port = new URL(web.address("")).port;
  const lab = web.address(`widget-lab.html?far=${encodeURIComponent(`http://localhost:${port}/consent-frame.html`)}&near=${encodeURIComponent(elsewhere.address("consent-frame.html"))}`);
  const state = (p, text) => script(p.widgets, text);
  return [
    ["a page of widgets", "new_page", { url: lab, background: true }, page({ title: "Widget lab" }), "widgets"],
    ["one line per control, grids and lists with their rows and items, frames of every origin in place", "take_snapshot", (p) => ({ pageId: p.widgets }),
      { ok: true, snapshot: (text) => !/generic Create account/.test(text) && [
        /^button Create account \[sub-\d+\]$/m, /^ {2}columnheader Age \[sub-\d+\]$/m, /^ row \[sub-\d+\]\n {2}gridcell Grace \[sub-\d+\]\n {2}gridcell 85 \[sub-\d+\]$/m, /^ listitem Banana \[sub-\d+\]$/m,
        /^listitem Gamma \[sub-\d+\]$/m, /^iframe Rich Text Area\n textbox Rich Text Area \[sub-\d+\]: Old text$/m,
        /^iframe Cookie consent\n h2 Cookies\n checkbox Analytics \[sub-\d+\]$/m, /^iframe Near consent\n h2 Cookies\n/m].every((line) => line.test(text)) },
      (answer) => ({ w: idsInOutline(answer.snapshot) })],
    ["a web component's button, its text slotted from the host", "click", (p) => ({ pageId: p.widgets, elementId: p.w["button Create account"] }), { ok: true, element: { role: "button", name: "Create account" } }],
    ["a grid's header", "click", (p) => ({ pageId: p.widgets, elementId: p.w["columnheader Age"] }), { ok: true }],
    ["a suggestion of a list that takes the keys", "click", (p) => ({ pageId: p.widgets, elementId: p.w["listitem Banana"] }), { ok: true }],
    ["each reached the page", "evaluate_script", (p) => state(p, "[document.querySelector('sign-up').dataset.clicks, document.body.dataset.sorted, fruit.value]"), { ok: true, result: ["1", "age", "Banana"] }],
    ["an item of a sortable list dragged to the top", "drag", (p) => ({ pageId: p.widgets, elementId: p.w["listitem Gamma"], targetElementId: p.w["listitem Alpha"] }), { ok: true, dragAndDrop: true }],
    ["stays where it was dropped", "evaluate_script", (p) => state(p, "[document.body.dataset.order, document.body.dataset.dragEvents]"), { ok: true, result: ["Gamma,Alpha,Beta", "dragstart drop"] }],
    ["an editor whose field is a frame's body, typed into", "fill", (p) => ({ pageId: p.widgets, elementId: p.w["Rich Text Area > textbox Rich Text Area"], value: "Hello\nworld" }), { ok: true, element: { role: "textbox" } }],
    ["as the editor's paragraphs", "evaluate_script", (p) => state(p, "document.querySelector('#editor-box iframe').contentDocument.body.innerHTML"), { ok: true, result: "<p>Hello</p><p>world</p>" }],
    ["a checkbox in a frame of another site", "click", (p) => ({ pageId: p.widgets, elementId: p.w["Cookie consent > checkbox Analytics"] }), { ok: true, element: { name: "Analytics" } }],
    ["its text field", "fill", (p) => ({ pageId: p.widgets, elementId: p.w["Cookie consent > textbox Your name"], value: "Ada" }), { ok: true }],
    ["its button", "click", (p) => ({ pageId: p.widgets, elementId: p.w["Cookie consent > button Save choices"] }), { ok: true }],
    ["the frame told its page", "evaluate_script", (p) => state(p, "document.body.dataset.consent"), { ok: true, result: '{"analytics":true,"ads":false,"name":"Ada"}' }],
    ["a checkbox in a frame of another port", "check", (p) => ({ pageId: p.widgets, elementId: p.w["Near consent > checkbox Advertising"] }), { ok: true, checked: true, changed: true }],
    ["and its button", "click", (p) => ({ pageId: p.widgets, elementId: p.w["Near consent > button Save choices"] }), { ok: true }],
    ["that frame told its page too", "evaluate_script", (p) => state(p, "document.body.dataset.consent"), { ok: true, result: '{"analytics":false,"ads":true,"name":""}' }],
    ["a search finds text in both frames", "search_dom", (p) => ({ pageId: p.widgets, query: "Advertising" }), { ok: true, total: 2 }],

    // Components that wrap one control in their shadow root, and a closed shadow root.
    ["a page of form components", "new_page", { url: web.address("form-components.html"), background: true }, page({ title: "Form components" }), "components"],
    ["each component is one line: its control's role and state, the host's name", "take_snapshot", (p) => ({ pageId: p.components }),
      { ok: true, snapshot: /^h1 Form components\ncheckbox Subscribe \[sub-\d+\]\ncheckbox Gift wrap \[sub-\d+\] checked\nswitch Dark mode \[sub-\d+\]\ncombobox Size \[sub-\d+\]: Medium\n options: Small \| Medium \| Large\ntextbox City \[sub-\d+\]\nbutton Secret \[sub-\d+\]\ncheckbox Remember me \[sub-\d+\]$/ },
      (answer) => ({ c: idsInOutline(answer.snapshot) })],
    ["a checkbox named by a label around its host", "check", (p) => ({ pageId: p.components, elementId: p.c["checkbox Subscribe"] }), { ok: true, element: { role: "checkbox", name: "Subscribe" }, checked: true, changed: true }],
    ["one named by its host's aria-label", "uncheck", (p) => ({ pageId: p.components, elementId: p.c["checkbox Gift wrap"] }), { ok: true, checked: false, changed: true }],
    ["a host's selector stands for its control", "check", (p) => ({ pageId: p.components, selector: "#gift" }), (p) => ({ ok: true, element: { id: p.c["checkbox Gift wrap"], role: "checkbox" }, checked: true, changed: true })],
    ["a switch named by its slotted text", "click", (p) => ({ pageId: p.components, elementId: p.c["switch Dark mode"] }), { ok: true, element: { role: "switch", name: "Dark mode" } }],
    ["an option of a wrapped select", "select_option", (p) => ({ pageId: p.components, elementId: p.c["combobox Size"], values: ["Large"] }), { ok: true, selected: [{ value: "l", label: "Large" }] }],
    ["a wrapped text field", "fill", (p) => ({ pageId: p.components, elementId: p.c["textbox City"], value: "Oslo" }), { ok: true, element: { role: "textbox", name: "City" } }],
    ["a button in a closed shadow root, clicked", "click", (p) => ({ pageId: p.components, elementId: p.c["button Secret"] }), { ok: true, element: { role: "button", name: "Secret" } }],
    ["a checkbox in it, checked", "check", (p) => ({ pageId: p.components, elementId: p.c["checkbox Remember me"] }), { ok: true, checked: true, changed: true }],
    ["each component's host saw its change, the closed panel a trusted click", "evaluate_script",
      (p) => script(p.components, "const panel = document.getElementById('panel'); [...document.querySelectorAll('tick-box, toggle-switch, pick-list, text-field')].map((host) => { const control = host.shadowRoot.querySelector('input, select'); return [host.id, host.dataset.changes, control.type === 'checkbox' ? control.checked : control.value]; }).concat([[panel.dataset.clicks, panel.dataset.trusted, panel.dataset.remember]])"),
      // The text field's change: once after the typing, and the browser's own when the focus left.
      { ok: true, result: [["news", "1", true], ["gift", "2", true], ["dark", "1", true], ["size", "1", "l"], ["city", /^[12]$/, "Oslo"], ["1", "true", "true"]] }],
    ["a search finds text in the closed root", "search_dom", (p) => ({ pageId: p.components, query: "Remember me" }), { ok: true, total: 1 }],
  ];
}

// What the saving and downloading rows left on disk.
function checkFiles(home) {
  assert.equal(readFileSync(path.join(home, "order.pdf"), "latin1").slice(0, 5), "%PDF-");
  assert.equal(readFileSync(path.join(home, "order.png"), "latin1").slice(1, 4), "PNG");
  const incoming = path.join(home, "Incoming");
  assert.deepEqual(readdirSync(incoming).sort(), ["_.._x (1).sh", "_.._x.sh", "report.txt"]);
  assert.equal(readFileSync(path.join(incoming, "_.._x.sh"), "utf8"), downloads["/download/hostile"].body);
  assert.equal(readFileSync(path.join(incoming, "report.txt"), "utf8"), downloads["/download/report.txt"].body);
}

// The reading tools on the agent form, opened in the background: element
// IDs that stay the same from one snapshot to the next and that the search
// shares, and the chief errors.
function readingRows(web) {
  const form = web.address("agent-form.html");
  const outline = /^h1 Sign up\ntextbox Name \[sub-\d+\]: Ann\ncheckbox News \[sub-\d+\]\nbutton Send \[sub-\d+\]\nlink Open the second page beside this one \[sub-\d+\]$/;
  const remembered = (answer) => ({ outline: answer.snapshot, send: /button Send \[(sub-\d+)\]/.exec(answer.snapshot)?.[1] });
  return [
    ["an outline with an ID on each control", "take_snapshot", (p) => ({ pageId: p.form }), (p) => ({ ok: true, pageId: p.form, url: form, title: "Agent form", snapshot: outline }), remembered],
    ["the same IDs in the next one", "take_snapshot", (p) => ({ page_id: p.form }), (p) => ({ ok: true, snapshot: p.outline })],
    ["each element's states and box", "take_enhanced_snapshot", (p) => ({ pageId: p.form }), (p) => ({ ok: true, snapshot: p.outline, elements: (list) => list.length === 4
      && matches(list[2], { id: p.send, role: "button", name: "Send", tag: "button", value: null, states: [], box: { x: (x) => x > 0, y: (y) => y > 0, width: (w) => w > 0, height: (h) => h > 0 } }) })],
    ["the search gives the same IDs", "search_dom", (p) => ({ pageId: p.form, query: "form button", mode: "css" }), (p) => ({ ok: true, matches: [{ id: p.send, tag: "button", text: "Send", selector: /button/ }], total: 1 })],
    ["a text search", "search_dom", (p) => ({ pageId: p.form, query: "news" }), { ok: true, matches: [{ id: /^sub-\d+$/, tag: "label", text: "News" }], total: 1 }],
    ["as many as asked for, and how many there are", "search_dom", (p) => ({ pageId: p.form, query: "//input", mode: "xpath", limit: 1 }), { ok: true, matches: [{ tag: "input" }], total: 2 }],
    ["an XPath the browser refuses", "search_dom", (p) => ({ pageId: p.form, query: "//input[", mode: "xpath" }), { error: /'\/\/input\[' is not a valid XPath expression/ }],
    ["the main content as Markdown", "get_page_content", (p) => ({ pageId: p.form }), { ok: true, url: form, title: "Agent form", content: `# Sign up\n\n[Open the second page beside this one](${web.address("second-page.html")})` }],
    ["its links, absolute", "get_page_links", (p) => ({ pageId: p.form }), { ok: true, links: [{ text: "Open the second page beside this one", url: web.address("second-page.html") }] }],
    ["the HTML of a part", "get_dom", (p) => ({ pageId: p.form, selector: "form label" }), { ok: true, html: '<label>Name <input name="name" value="Ann"></label>' }],
    ["or of the whole document", "get_dom", (p) => ({ pageId: p.form }), { ok: true, html: /^<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>Agent form<\/title>[^]*<\/html>$/ }],
    ["a selector that matches nothing", "get_dom", (p) => ({ pageId: p.form, selector: "#missing" }), { error: "no element matches selector: #missing" }],
    ["a removed element leaves the outline", "evaluate_script", (p) => ({ pageId: p.form, script: "document.querySelector('button').remove(); 'removed'" }), { ok: true, result: "removed" }],
    ["the others keep their IDs", "take_snapshot", (p) => ({ pageId: p.form }), (p) => ({ ok: true, snapshot: p.outline.replace(`\nbutton Send [${p.send}]`, "") })],
    ["the removed element's ID is refused", "focus", (p) => ({ pageId: p.form, elementId: p.send }), (p) => ({ error: `element ${p.send} is no longer in the page; take a new snapshot` })],
    ["a screenshot of a page in the background", "take_screenshot", (p) => ({ pageId: p.form }), { ok: true, mimeType: "image/png", width: (w) => w > 0, height: (h) => h > 0 }],
    ["no page of that ID", "take_screenshot", { pageId: "page-999" }, { error: "there is no page page-999; list_pages names the open pages" }],
    ["nor one to read", "take_snapshot", { pageId: "page-999" }, { error: "there is no page page-999; list_pages names the open pages" }],
  ];
}

// Each row: what it shows, the tool, its arguments (or a function of what is
// remembered so far), the answer expected (a subset), and the name under which
// to remember the answer's page ID (or names for members of the answer:
// { name: "window.windowId" }, or a function of the answer that gives what to
// remember).
function callTable(web, home) {
  const form = web.address("agent-form.html");
  return [
    ["the start page is the only page", "list_pages", {}, { ok: true, pages: [{ pageId: "page-1", windowId: "window-1", index: 0, title: "Corvane", active: true, hidden: false, incognito: false, loading: false }] }],
    ["the focused page", "get_active_page", {}, page({ pageId: "page-1", active: true })],
    ["a form opened in the background", "new_page", { url: form, background: true }, page({ url: form, title: "Agent form", index: 1, active: false, loading: false }), "form"],
    ["the person's page keeps the focus", "get_active_page", {}, page({ pageId: "page-1" })],
    ["no earlier page in a new page's history", "navigate_page", (p) => ({ pageId: p.form, action: "back" }), { error: /has no earlier page in its history$/ }],
    ["stopped: a loaded page stays as it is", "navigate_page", (p) => ({ pageId: p.form, action: "stop" }), (p) => page({ pageId: p.form, title: "Agent form", loading: false })],
    ["neither an address nor an action", "navigate_page", (p) => ({ pageId: p.form }), { error: "navigate_page needs a url, or an action: back, forward, reload or stop" }],
    ["the page's DOM is shared", "evaluate_script", (p) => ({ pageId: p.form, script: "document.querySelector('h1').textContent" }), { ok: true, result: "Sign up" }],
    ["the page's globals are not", "evaluate_script", (p) => ({ pageId: p.form, script: "typeof window.pageSecret" }), { ok: true, result: "undefined" }],
    ["the world keeps its own globals", "evaluate_script", (p) => ({ pageId: p.form, script: "let kept = 6; kept * 7" }), { ok: true, result: 42 }],
    ["for the life of the document", "evaluate_script", (p) => ({ pageId: p.form, script: "kept" }), { ok: true, result: 6 }],
    ["promises are awaited, odd values described", "evaluate_script", (p) => ({ pageId: p.form, script: "[await Promise.resolve(1), NaN, document.body, 2n ** 64n]" }), { ok: true, result: [1, "NaN", "body", "18446744073709551616n"] }],
    ["a thrown error", "evaluate_script", (p) => ({ pageId: p.form, script: "throw new RangeError('too far')" }), { error: "RangeError: too far" }],
    ["a call that opens a dialog answers with it", "evaluate_script", (p) => ({ pageId: p.form, script: "window.answer = prompt('Your name?', 'Ann')" }), { ok: true, dialog: { type: "prompt", message: "Your name?", defaultPrompt: "Ann" } }],
    ["calls in the page answer the open dialog", "evaluate_script", (p) => ({ pageId: p.form, script: "1" }), { error: /has a prompt dialog open; settle it with handle_dialog/, dialog: { type: "prompt" } }],
    ["other pages still answer", "get_active_page", {}, page({ pageId: "page-1" })],
    ["the dialog settled", "handle_dialog", (p) => ({ page_id: p.form, promptText: "Bo" }), { ok: true, dialog: { type: "prompt", message: "Your name?" }, accepted: true }],
    ["the page took the answer", "evaluate_script", (p) => ({ pageId: p.form, script: "window.answer" }), { ok: true, result: "Bo" }],
    ["no dialog left to settle", "handle_dialog", (p) => ({ pageId: p.form }), { error: /has no dialog open$/ }],
    ...readingRows(web),
    ["a link that opens a page beside it", "evaluate_script", (p) => ({ pageId: p.form, script: "document.querySelector('#elsewhere').click(); 'clicked'" }), { ok: true, result: "clicked" }],
    ["a hidden page", "new_hidden_page", { url: web.address("first-page.html") }, page({ title: "First page", hidden: true, active: false }), "hidden"],
    ["shown", "show_page", (p) => ({ pageId: p.hidden }), page({ hidden: false, active: true })],
    ["moved to the front", "move_page", (p) => ({ pageId: p.hidden, index: 0 }), page({ index: 0 })],
    ["every page, the one the link opened included", "list_pages", {}, { ok: true, pages: [{ title: "First page", index: 0 }, { pageId: "page-1", index: 1 }, { title: "Agent form", index: 2 }, { url: web.address("second-page.html"), index: 3 }] }],
    ["back in the same page", "navigate_page", (p) => ({ pageId: p.hidden, url: web.address("second-page.html") }), page({ title: "Second page" })],
    ["and back again", "navigate_page", (p) => ({ pageId: p.hidden, action: "back" }), page({ title: "First page", loading: false })],
    ["an address without a scheme gets https://", "navigate_page", (p) => ({ pageId: p.hidden, url: "127.0.0.1:1/" }), { error: /^could not open https:\/\/127\.0\.0\.1:1\/: net::ERR_/ }],
    ["a file outside the agent's places is not opened", "navigate_page", (p) => ({ pageId: p.hidden, url: "file:///etc/passwd" }), { error: /^navigate_page may not open file:\/\/\/etc\/passwd: it is outside the places this agent may use \(/ }],
    ["nor are the browser's own pages", "new_hidden_page", { url: "chrome://settings" }, { error: "new_hidden_page may not open chrome://settings: the browser's own pages are not open to agents" }],
    // A new page is a fresh tab from its first script: one that closes itself as it loads may.
    ["a hidden page that closes itself as it loads", "new_hidden_page", { url: web.address("self-closing.html") }, { error: /^page page-\d+ closed while it loaded$/ }],
    ["a page in the background that does", "new_page", { url: web.address("self-closing.html"), background: true }, { error: /^page page-\d+ closed while it loaded$/ }],
    ["neither is listed", "list_pages", {}, { ok: true, pages: (pages) => pages.every((listed) => !listed.url.endsWith("self-closing.html")) }],
    ["closed", "close_page", (p) => ({ pageId: p.hidden }), (p) => ({ ok: true, pageId: p.hidden })],
    ["nor is it closed again", "close_page", (p) => ({ pageId: p.hidden }), { error: /^there is no page page-\d+; list_pages names the open pages$/ }],
    ["a closed page's ID names no page", "show_page", (p) => ({ pageId: p.hidden }), { error: /^there is no page page-\d+; list_pages names the open pages$/ }],
    ["an incognito page", "new_page", { url: form, incognito: true }, page({ incognito: true, active: true }), "incognito"],
    ["keeps its cookies to itself", "evaluate_script", (p) => ({ pageId: p.incognito, script: "document.cookie = 'secret=1'; document.cookie" }), { ok: true, result: "secret=1" }],
    ["from the other pages of the site", "evaluate_script", (p) => ({ pageId: p.form, script: "document.cookie" }), { ok: true, result: "" }],
    ["invalid arguments are refused", "move_page", { pageId: "page-1", index: -1, extra: true }, { error: "invalid arguments for move_page: $.extra is not allowed; $.index is below 0" }],
    ["a tool the app does not carry out yet", "wait_for", { condition: "load", timeout: 1 }, { error: "unsupported tool: wait_for" }],
  ];
}

// The size that a PNG's or a JPEG's header gives.
function imageSize(bytes) {
  if (bytes.subarray(1, 4).toString("latin1") === "PNG")
    return { type: "image/png", width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
  assert.equal(bytes.readUInt16BE(0), 0xffd8, "neither a PNG nor a JPEG");
  for (let offset = 2; offset + 9 <= bytes.length; offset += 2 + bytes.readUInt16BE(offset + 2)) {
    const marker = bytes[offset + 1];
    if (marker >= 0xc0 && marker <= 0xcf && ![0xc4, 0xc8, 0xcc].includes(marker))
      return { type: "image/jpeg", width: bytes.readUInt16BE(offset + 7), height: bytes.readUInt16BE(offset + 5) };
  }
  assert.fail("a JPEG without a frame header");
}

// A screenshot as the agent gets it: the image, and its size as the answer says.
async function screenshot(client, args) {
  const result = await client.callTool({ name: "take_screenshot", arguments: args });
  const image = result.content.find((item) => item.type === "image");
  assert.ok(image, `no image in ${JSON.stringify(result).slice(0, 300)}`);
  const size = imageSize(Buffer.from(image.data, "base64"));
  const answer = answerOf("take_screenshot", result);
  assert.deepEqual(size, { type: image.mimeType, width: answer.width, height: answer.height });
  return { ...size, scaled: answer.scaled ?? false, base64Length: image.data.length };
}

// Full-page images that an agent's model accepts, scaled down to fit: a page
// far longer than 8000 pixels, and one of random pixels, which no encoding
// brings under 5 MB of Base64 at its own size.
async function largeScreenshots(client, web) {
  for (const [fixture, format, scaledSize] of [["tall-20000.html", "png", (image) => image.height === 8000], ["noise-3000.html", "png", (image) => image.width < 3000], ["noise-3000.html", "jpeg", (image) => image.width < 3000]]) {
    const { page } = await call(client, "new_page", { url: web.address(fixture), background: true });
    const image = await screenshot(client, { pageId: page.pageId, fullPage: true, format });
    const shown = `${fixture} as ${format}: ${JSON.stringify(image)}`;
    assert.ok(image.scaled && scaledSize(image), shown);
    assert.ok(image.width <= 8000 && image.height <= 8000 && image.base64Length < 5_000_000, shown);
    await call(client, "close_page", { pageId: page.pageId });
  }
}

// The colour of a PNG's top-left pixel: the first bytes of its first row,
// which every PNG filter leaves as they are.
function topLeftColour(bytes) {
  const data = [];
  for (let offset = 8; offset < bytes.length; offset += 12 + bytes.readUInt32BE(offset)) {
    if (bytes.toString("latin1", offset + 4, offset + 8) === "IDAT")
      data.push(bytes.subarray(offset + 8, offset + 8 + bytes.readUInt32BE(offset)));
  }
  const pixels = inflateSync(Buffer.concat(data));
  return [...pixels.subarray(1, 4)].join(",");
}

// Each screenshot shows the page as the calls before it left it, the whole
// page as well as the view, and a whole-page capture leaves the view as it was.
async function screenshotsFollowChanges(client, web) {
  const { page } = await call(client, "new_page", { url: web.address("first-page.html"), background: true });
  const pageId = page.pageId;
  const shown = async (fullPage = false) => {
    const result = await client.callTool({ name: "take_screenshot", arguments: { pageId, fullPage } });
    const image = result.content.find((item) => item.type === "image");
    assert.ok(image, `no image in ${JSON.stringify(result).slice(0, 300)}`);
    const { width, height } = answerOf("take_screenshot", result);
    return { colour: topLeftColour(Buffer.from(image.data, "base64")), width, height };
  };
  const first = await shown();
  for (const colour of ["255,255,255", "255,0,0", "0,0,255", "0,128,0"]) {
    if (colour !== "255,255,255")
      await call(client, "evaluate_script", { pageId, script: `document.body.style.background = "rgb(${colour})"` });
    assert.deepEqual(await shown(), { ...first, colour }, `the view after the page turned ${colour}`);
    assert.equal((await shown(true)).colour, colour, `the whole page after it turned ${colour}`);
    assert.deepEqual(await shown(), { ...first, colour }, `the view after a whole-page screenshot, ${colour}`);
  }
  await call(client, "close_page", { pageId });
}

// An agent's session on a form, from start to end, as one story: it finds
// the pages, opens the form in the background, reads it every way there is,
// takes full-page screenshots, runs a script and settles the dialog it opens,
// and the person's page keeps the focus throughout.
async function agentSession(tool, home, web) {
  const agent = await connect(tool, home, home);
  try {
    const { pages } = await call(agent, "list_pages", {});
    const focused = pages.find((page) => page.active && !page.hidden).pageId;
    const address = web.address("long-form.html");
    const { page } = await call(agent, "new_page", { url: address, background: true });
    assert.deepEqual([page.title, page.url, page.active, page.loading], ["Trip request", address, false, false]);
    const pageId = page.pageId;

    const { snapshot } = await call(agent, "take_snapshot", { pageId });
    for (const line of ["h1 Request a trip", "textbox Traveller [sub-", "combobox Destination [sub-", "checkbox Travel insurance [sub-", "button Send request [sub-", "link Write to us [sub-"])
      assert.ok(snapshot.includes(line), `the outline lacks ${line}:\n${snapshot}`);
    const { content } = await call(agent, "get_page_content", { pageId });
    assert.match(content, /^# Request a trip\n\nTell us where you want to go\. We answer within \*\*two days\*\*\.\n\n## Prices\n\n\| Season \| Price \|\n\| --- \| --- \|\n\| Summer \| 900 \|/);
    const { links } = await call(agent, "get_page_links", {pageId });
    assert.deepEqual(links.map((link) => link.text), ["Home", "Help", "Write to us"]);
    const { html } = await call(agent, "get_dom", { pageId, selector: "select" });
    assert.match(html, /^<select name="destination">.*<option selected="">Oslo<\/option>.*<\/select>$/s);
    const found = await call(agent, "search_dom", { pageId, query: "insurance" });
    assert.equal(found.total, 1);
    assert.equal(found.matches[0].text, "Travel insurance");

    const png = await screenshot(agent, { pageId, fullPage: true });
    const jpeg = await screenshot(agent, { pageId, fullPage: true, format: "jpeg" });
    assert.equal(png.type, "image/png");
    assert.equal(jpeg.type, "image/jpeg");
    // The whole document, far longer than the view.
    assert.ok(png.height > 2000 && jpeg.height > 2000, `full-page images ${png.height} and ${jpeg.height} high`);

    const evaluated = await call(agent, "evaluate_script", { pageId, script: "document.querySelector('select').value" });
    assert.deepEqual(evaluated, { ok: true, result: "Oslo" });
    const asked = await call(agent, "evaluate_script", { pageId, script: "window.sure = confirm('Send the request?')" });
    assert.deepEqual(asked.dialog, { type: "confirm", message: "Send the request?", defaultPrompt: "" });
    assert.deepEqual(await call(agent, "handle_dialog", { pageId, accept: false }), { ok: true, dialog: asked.dialog, accepted: false });
    assert.deepEqual(await call(agent, "evaluate_script", { pageId, script: "window.sure" }), { ok: true, result: false });

    assert.equal((await call(agent, "get_active_page", {})).page.pageId, focused);
  } finally {
    await agent.close();
  }
}

// Windows, tab groups, bookmarks and history, after the rows above: the
// pages they opened are in history (the incognito one's visit is not).
function browsingTable(web) {
  const first = web.address("first-page.html");
  const second = web.address("second-page.html");
  const form = web.address("agent-form.html");
  const odd = web.address("quotes-and-sql-title.html");
  const oddTitle = `Bobby "Tables"'); DROP TABLE pages; --`;
  const anHourAgo = new Date(Date.now() - 3600 * 1000).toISOString();
  return [
    ["the first window", "list_windows", {}, { ok: true, windows: [{ windowId: "window-1", active: true, hidden: false, activePageId: /^page-\d+$/, bounds: {} }] }],
    ["a window with a page", "create_window", { url: first }, { ok: true, window: { active: true, hidden: false, bounds: {} }, page: { title: "First page", active: true, index: 0 } }, { window: "window.windowId", windowPage: "page.pageId" }],
    ["listed beside the first, with the focus", "list_windows", {}, (p) => ({ ok: true, windows: [{ windowId: "window-1", active: false }, { windowId: p.window, active: true, pageIds: [p.windowPage], activePageId: p.windowPage }] })],
    ["a hidden window", "create_hidden_window", { url: second }, { ok: true, window: { hidden: true, active: false }, page: { title: "Second page", hidden: true } }, { hiddenWindow: "window.windowId", hiddenPage: "page.pageId" }],
    ["takes no focus", "get_active_page", {}, (p) => page({ pageId: p.windowPage })],
    ["the first window activated", "activate_window", { windowId: "window-1" }, { ok: true, window: { windowId: "window-1", active: true } }],
    ["the hidden one shown", "activate_window", (p) => ({ windowId: p.hiddenWindow }), (p) => ({ ok: true, window: { windowId: p.hiddenWindow, hidden: false, active: true, pageIds: [p.hiddenPage] } })],
    ["closed with its pages", "close_window", (p) => ({ windowId: p.hiddenWindow }), (p) => ({ ok: true, windowId: p.hiddenWindow, closedPageIds: [p.hiddenPage] })],
    ["a closed window is gone", "activate_window", (p) => ({ windowId: p.hiddenWindow }), { error: /^there is no window window-\d+; list_windows names the open windows$/ }],

    ["pages grouped: one moves over from its window, which goes", "group_tabs", (p) => ({ pageIds: [p.form, p.windowPage], title: "Research", color: "#007aff" }), (p) => ({ ok: true, group: { windowId: "window-1", title: "Research", color: "#007AFF", pageIds: [p.form, p.windowPage] } }), { group: "group.groupId" }],
    ["one window left", "list_windows", {}, { ok: true, windows: [{ windowId: "window-1" }] }],
    ["a grouped page says so", "show_page", (p) => ({ pageId: p.form }), (p) => page({ pageId: p.form, windowId: "window-1", groupId: p.group })],
    ["recoloured", "update_tab_group", (p) => ({ groupId: p.group, color: "#ff9500" }), { ok: true, group: { title: "Research", color: "#FF9500" } }],
    ["a color is #RRGGBB", "update_tab_group", (p) => ({ groupId: p.group, color: "orange" }), { error: 'color "orange" is not a hex color; give "#RRGGBB", such as "#007AFF"' }],
    ["listed", "list_tab_groups", { windowId: "window-1" }, (p) => ({ ok: true, groups: [{ groupId: p.group, pageIds: [p.form, p.windowPage] }] })],
    ["a page ungrouped", "ungroup_tabs", (p) => ({ pageIds: [p.windowPage] }), (p) => ({ ok: true, pageIds: [p.windowPage] })],
    ["the group closed with its page", "close_tab_group", (p) => ({ groupId: p.group }), (p) => ({ ok: true, groupId: p.group, closedPageIds: [p.form] })],
    ["no group left", "list_tab_groups", {}, { ok: true, groups: [] }],

    ["a folder", "create_bookmark", { title: "Reading" }, { ok: true, bookmark: { type: "folder", title: "Reading", folder: "", created: /^\d{4}-\d\d-\d\dT[\d:.]+Z$/ } }, { reading: "bookmark.id" }],
    ["a bookmark into a folder made for it", "create_bookmark", { title: "First page", url: first, folder: "Later" }, { ok: true, bookmark: { type: "bookmark", title: "First page", url: first, folder: "Later" } }, { firstMark: "bookmark.id" }],
    ["quotes and SQL kept as text", "create_bookmark", { title: oddTitle, url: odd, folder: "reading" }, { ok: true, bookmark: { title: oddTitle, folder: "Reading" } }],
    ["found by host and title, any case", "search_bookmarks", { query: "127.0.0.1 FIRST" }, { ok: true, bookmarks: [{ title: "First page" }] }],
    ["moved", "move_bookmark", (p) => ({ id: p.firstMark, folder: "Reading" }), { ok: true, bookmark: { title: "First page", folder: "Reading" } }],
    ["a folder does not go into itself", "move_bookmark", (p) => ({ id: p.reading, folder: "Reading" }), { error: /^a folder cannot go into itself/ }],
    ["updated", "update_bookmark", (p) => ({ id: p.firstMark, title: "First page, read" }), { ok: true, bookmark: { title: "First page, read", url: first, folder: "Reading" } }],
    ["in tree order, folders first at each level", "get_bookmarks", {}, { ok: true, bookmarks: [{ title: "Reading", type: "folder" }, { title: oddTitle, folder: "Reading" }, { title: "First page, read", folder: "Reading" }, { title: "Later", type: "folder" }] }],
    ["a folder removed with what it holds", "remove_bookmark", (p) => ({ id: p.reading }), { ok: true, removed: 3 }],

    ["a visit by navigation", "navigate_page", (p) => ({ pageId: p.windowPage, url: odd }), page({ title: oddTitle })],
    ["recorded with its title as text", "get_recent_history", { limit: 1 }, { ok: true, entries: [{ url: odd, title: oddTitle, visitCount: 1, lastVisited: /Z$/ }] }],
    ["found with a typo, words in any order", "search_history", { query: "pgae secnod" }, { ok: true, entries: [{ url: second, title: "Second page" }] }],
    ["incognito visits are not history", "search_history", { query: "agent form" }, { ok: true, entries: [{ url: form, visitCount: 1 }] }],
    // The visits of this part: the page the form's link opened, the hidden page, the hidden window.
    ["deleted by address", "delete_history_url", { url: second }, { ok: true, deleted: 3 }],
    ["gone", "search_history", { query: "second page" }, { ok: true, entries: [] }],
    ["a range needs a bound", "delete_history_range", {}, { error: "give start, end or both: deleting all history takes an explicit range" }],
    ["a malformed bound is named", "delete_history_range", { start: "yesterday" }, { error: /^start "yesterday" / }],
    ["start after end", "delete_history_range", { start: "2026-12-02", end: "2026-12-01" }, { error: 'start "2026-12-02" is after end "2026-12-01"' }],
    ["every visit left is from this hour", "get_recent_history", { limit: 100 }, { ok: true, entries: (entries) => entries.length > 0 }, (answer) => ({ visitsLeft: answer.entries.reduce((sum, entry) => sum + entry.visitCount, 0) })],
    ["deleted by range", "delete_history_range", { start: anHourAgo }, (p) => ({ ok: true, deleted: p.visitsLeft })],
    ["nothing left", "get_recent_history", {}, { ok: true, entries: [] }],
  ];
}

// Two agents at once, each in a hidden page of its own, leave each other and
// the person's focused page alone.
async function twoAgents(tool, home, web) {
  const agents = await Promise.all([connect(tool, home, home), connect(tool, home, home)]);
  try {
    const focused = (await call(agents[0], "get_active_page", {})).page.pageId;
    const work = await Promise.all(agents.map(async (agent, number) => {
      const opened = await call(agent, "new_hidden_page", { url: web.address("first-page.html") });
      const pageId = opened.page.pageId;
      await call(agent, "evaluate_script", { pageId, script: `document.title = 'agent ${number}'; window.mine = ${number}; document.querySelector('h1').textContent = 'Agent ${number} was here'` });
      const { snapshot } = await call(agent, "take_snapshot", { pageId });
      const image = await screenshot(agent, { pageId });
      return { pageId, snapshot, image, answer: await call(agent, "evaluate_script", { pageId, script: "[document.title, window.mine]" }) };
    }));
    assert.notEqual(work[0].pageId, work[1].pageId);
    work.forEach(({ answer, snapshot, image }, number) => {
      assert.deepEqual(answer, { ok: true, result: [`agent ${number}`, number] });
      assert.match(snapshot, new RegExp(`^h1 Agent ${number} was here\n`));
      assert.equal(image.type, "image/png");
    });
    const { pages } = await call(agents[0], "list_pages", {});
    for (const { pageId } of work)
      assert.deepEqual(pages.filter((page) => page.pageId === pageId).map((page) => [page.hidden, page.active]), [[true, false]]);
    assert.equal((await call(agents[1], "get_active_page", {})).page.pageId, focused);
  } finally {
    await Promise.all(agents.map((agent) => agent.close()));
  }
}

// A page whose renderer crashes ends the call waiting in it at once, says
// so until it loads anew, and a load that a crash ends says so too; a page
// that closes itself as it loads is answered at once. The crashes come from
// the terminal (an agent may not open the browser's own pages), in the page
// the agent is waiting on.
async function pagesThatGoAway(client, tool, home, web) {
  const crashed = /^page page-\d+ has crashed; navigate it again/;
  const opened = await call(client, "new_page", { url: web.address("first-page.html") });
  const pageId = opened.page.pageId;
  const waiting = call(client, "evaluate_script", { pageId, script: "new Promise(() => {})" });
  const crashFromTheTerminal = () => spawn(tool, ["open", "chrome://crash"], { env: { ...process.env, HOME: home }, stdio: "ignore" });
  const terminal = crashFromTheTerminal();
  const ended = new Promise((resolve) => terminal.on("exit", resolve));
  const crashedAt = await new Promise((resolve) => terminal.on("spawn", () => resolve(Date.now())));
  const answer = await waiting;
  console.log(`a crash ended the call waiting in the page after ${Date.now() - crashedAt} ms`);
  assert.match(answer.error ?? "", crashed, JSON.stringify(answer));
  await ended;
  const listed = (await call(client, "list_pages", {})).pages.find((page) => page.pageId === pageId);
  assert.equal(listed.crashed, true, JSON.stringify(listed));
  assert.match((await call(client, "take_snapshot", { pageId })).error ?? "", crashed);
  // The agent may not crash it again.
  assert.match((await call(client, "navigate_page", { pageId, url: "chrome://crash" })).error ?? "", /the browser's own pages are not open to agents$/);

  const revived = await call(client, "navigate_page", { pageId, url: web.address("second-page.html") });
  assert.deepEqual([revived.page.title, revived.page.crashed], ["Second page", undefined]);
  assert.equal((await call(client, "take_snapshot", { pageId })).snapshot, "h1 Second page");
  // A load that never answers, ended by a crash.
  const silent = http.createServer(() => {});
  await new Promise((resolve) => silent.listen(0, "127.0.0.1", resolve));
  const asked = new Promise((resolve) => silent.once("request", resolve));
  const loading = call(client, "navigate_page", { pageId, url: `http://127.0.0.1:${silent.address().port}/never` });
  await asked;
  let started = Date.now();
  const second = crashFromTheTerminal();
  const secondEnded = new Promise((resolve) => second.on("exit", resolve));
  const intoCrash = await loading;
  console.log(`a load that a crash ended was answered ${Date.now() - started} ms after the crash began`);
  assert.match(intoCrash.error ?? "", crashed, JSON.stringify(intoCrash));
  await secondEnded;
  silent.closeAllConnections();
  silent.close();
  await call(client, "close_page", { pageId });

  // So does an incognito page, made in a context of its own.
  started = Date.now();
  const closing = await call(client, "new_page", { url: web.address("self-closing.html"), incognito: true, background: true });
  console.log(`a page that closed itself as it loaded was answered after ${Date.now() - started} ms`);
  assert.match(closing.error ?? "", /^page page-\d+ closed while it loaded$/, JSON.stringify(closing));
}

// A page that opens the next alert as soon as one is handled: every dialog
// reaches the agent, in order, none lost and none waited out.
async function dialogsInARow(client, web) {
  const { page } = await call(client, "new_page", { url: web.address("dialog-chain.html"), background: true });
  let answer = await call(client, "click", { pageId: page.pageId, selector: "#start" });
  const started = Date.now();
  const seen = [];
  for (let round = 1; round <= 50; round++) {
    // The page opens the next dialog a moment after the last is handled: a
    // call in between answers the page as it is.
    for (let look = 0; !answer.dialog && look < 20; look++)
      answer = await call(client, "take_snapshot", { pageId: page.pageId });
    assert.equal(answer.dialog?.message, `dialog ${round}`, JSON.stringify(answer));
    seen.push(answer.dialog.message);
    assert.deepEqual(await call(client, "handle_dialog", { pageId: page.pageId }), { ok: true, dialog: answer.dialog, accepted: true });
    answer = {};
  }
  console.log(`50 dialogs in a row, none lost, in ${Date.now() - started} ms`);
  assert.equal(new Set(seen).size, 50);
}

// A page of 200,000 elements is read at once, cut, and answers the next
// call at once; an answer of 10 MB is cut to one message the client takes.
async function giantPagesAndAnswers(client, web) {
  const { page } = await call(client, "new_page", { url: web.address("giant-page.html"), background: true });
  const pageId = page.pageId;
  for (const [name, text] of [["take_snapshot", "snapshot"], ["get_dom", "html"], ["get_page_content", "content"]]) {
    const started = Date.now();
    const answer = await call(client, name, { pageId });
    console.log(`${name} on a page of 200,000 elements answered in ${Date.now() - started} ms`);
    assert.equal(answer.truncated, true, name);
    assert.ok(answer[text].length > 10000 && answer[text].length <= 50001, `${name}: ${answer[text].length} characters`);
    assert.deepEqual(await call(client, "evaluate_script", { pageId, script: "document.getElementsByTagName('*').length > 200000" }), { ok: true, result: true });
  }
  const started = Date.now();
  const result = await client.callTool({ name: "evaluate_script", arguments: { pageId, script: "'x'.repeat(10 * 1024 * 1024)" } });
  console.log(`a 10 MB answer came cut to ${JSON.stringify(result).length} bytes in ${Date.now() - started} ms`);
  assert.ok(JSON.stringify(result).length <= 1_000_000);
  assert.equal(result.structuredContent.truncated, true);
  assert.match(result.structuredContent.result, /^x{100000,}\u2026$/);
  assert.deepEqual(await call(client, "evaluate_script", { pageId, script: "1 + 1" }), { ok: true, result: 2 });
  await call(client, "close_page", { pageId });
}

const home = mkdtempSync(path.join(tmpdir(), "corvctl-sdk-app-"));
// The app's download folder is the one XDG's settings in the test's home name.
process.env.XDG_CONFIG_HOME = path.join(home, ".config");
mkdirSync(process.env.XDG_CONFIG_HOME);
writeFileSync(path.join(process.env.XDG_CONFIG_HOME, "user-dirs.dirs"), 'XDG_DOWNLOAD_DIR="$HOME/Incoming"\n');
writeFileSync(path.join(home, "receipt.txt"), "paid\n");
writeFileSync(path.join(home, "photo.png"), "not really a picture\n");
const web = await startWebServer(fixtures, downloads);
const elsewhere = await startWebServer(fixtures);
const client = await connect(tool, home, home);
let failures = 0;
try {
  const remembered = {};
  const rows = part === "input" ? [...inputRows(web, home), ...widgetRows(web, elsewhere), ...deliveryRows(web, (url) => ["new_page", { url, background: true }])] : [...callTable(web, home), ...browsingTable(web)];
  failures += await runRows(client, rows, remembered);
  if (part === "input") {
    checkFiles(home);
  } else {
    await agentSession(tool, home, web);
    await largeScreenshots(client, web);
    await screenshotsFollowChanges(client, web);
    await twoAgents(tool, home, web);
    await pagesThatGoAway(client, tool, home, web);
    await giantPagesAndAnswers(client, web);
    await dialogsInARow(client, web);
    failures += await confinementRows(tool, home, client);
  }
} finally {
  await client.close();
  await stopApp(home, bundleIdentifier);
  web.server.close();
  elsewhere.server.close();
  rmSync(home, { recursive: true, force: true });
}
assert.equal(failures, 0, `${failures} calls answered otherwise than expected`);
if (part === "input")
  console.log("Linux app: every input call of the table answered as expected; what was saved and downloaded is on disk");
else
  console.log("Linux app: every call of the table answered as expected; an agent's session on a form went through; two agents kept to their own pages");
