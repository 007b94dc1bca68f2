// Frames of other origins inside a page. The page scripts run in the app's
// isolated world of the main frame, which reaches same-origin frames through
// the DOM but not the others: each of those is kept by the script under a
// slot number, and the app finds the frame behind it and runs the scripts in
// that frame's own world too, through the page's session or, for a frame in
// a process of its own, the frame's session. Element numbers come from one
// count for the whole page: the numbers a frame's document gives out are
// noted as that frame's, so that an element ID leads to its frame again.
#pragma once

#include "app/cdp/input.h"
#include "app/model/evaluation.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Frames inside frames inside frames: the app reaches no deeper.
constexpr int deepestFrame = 8;

// Makes a script's expression from the number where a new document's
// element numbering starts (snapshotScript, searchDOMScript, …).
using PageScript = std::function<std::string(int64_t firstElementNumber)>;

// Where the page's element numbering stands now (a copy of the record may be old).
int64_t nextElementNumber(Browser& browser, const PageRecord& page);

// Runs the page script in the frame's element world and gives its JSON
// value, with "nextElementNumber" taken out (and kept in the page's record).
// A script that answers {"error": text}, or throws, fails with ToolError(text).
// With userGesture, it runs as a person's gesture.
platform::JSON runScriptInFrame(Browser& browser, const PageRecord& page, const ScriptFrame& frame, const PageScript& script, cdp::Deadline deadline, bool userGesture = false);

// Keeps the script's function in the frame's element world without running
// it, for the calls to come.
void keepPageScript(Browser& browser, const PageRecord& page, const ScriptFrame& frame, const std::string& expression, cdp::Deadline deadline);

// The frame whose document gave out the element ID ("sub-12"): the main
// frame for any number no other frame gave out.
ScriptFrame frameOfElement(Browser& browser, const PageRecord& page, const std::string& elementId);

// The frame shown by the frame element that a script in parent kept under
// the slot number; nothing when that frame has gone or shows no document.
std::optional<ScriptFrame> frameInSlot(Browser& browser, const PageRecord& page, const ScriptFrame& parent, int slot, cdp::Deadline deadline);

// Where the frame draws its document, in the top viewport's CSS pixels.
cdp::Point frameOrigin(Browser& browser, const PageRecord& page, const std::string& frameId);
