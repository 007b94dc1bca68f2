/*
 * Runs page scripts in a page's frames and keeps track of which frame, session and element numbers
 * belong together. The shared state is the page's record in the browser model: frameInSlot notes a
 * frame's parent there, and runScriptInFrame notes the range of numbers the frame's script gave
 * out. frameOfElement reads those ranges to lead an element back to its frame, while
 * sessionOfFrame and frameOrigin climb the parent links. A caller's copy of the record may lag
 * behind, so the model is asked again where that matters.
 */
#include "app/model/frames.h"

#include "app/cdp/dom.h"
#include "app/cdp/runtime.h"
#include "app/scripts/agentscripts.h"

#include <atomic>
#include <regex>

using platform::JSON;

namespace {

// A string goes out as it is, without the quotes that writing it as JSON would add.
std::string errorText(const JSON& error)
{
    return error.is_string() ? error.get<std::string>() : platform::writeJSON(error);
}

PageRecord currentRecord(Browser& browser, const PageRecord& page)
{
    // The caller's copy serves only when the model no longer has the page.
    std::optional<PageRecord> current = browser.model.page(page.pageId);
    return current ? *current : page;
}

// The session that reaches a frame: its own when it runs in a process of its
// own, else that of the frame around it.
std::string sessionOfFrame(const PageRecord& record, const std::string& frameId)
{
    // Climbs the parent links to the nearest frame with a session: for C inside B, where only B
    // has one, C gets B's. An empty or unknown ID ends the climb with the page's own session.
    for (std::string id = frameId; !id.empty();) {
        if (auto own = record.frameSessions.find(id); own != record.frameSessions.end())
            return own->second;
        auto known = record.frames.find(id);
        if (known == record.frames.end())
            break;
        id = known->second.parentFrameId;
    }
    return record.sessionId;
}

// Empty both for a frame without a parent and for one the record doesn't know, so a climb ends at
// either.
std::string parentOf(const PageRecord& record, const std::string& frameId)
{
    auto known = record.frames.find(frameId);
    return known == record.frames.end() ? std::string() : known->second.parentFrameId;
}

std::string newSlotObjectGroup()
{
    // A name of its own for each lookup keeps the release of one from freeing objects another
    // still uses; the counter is atomic so that two threads can't draw the same number.
    static std::atomic<unsigned long> counter {0};
    return "corvane-frame-" + std::to_string(++counter);
}

// The name a world keeps a script's function under.
std::string keyOf(const ScriptParts& parts)
{
    // Only the function's text is hashed, so calls that differ just in their arguments share one
    // kept function. The quotes make the number a string literal in the script.
    return "'" + std::to_string(std::hash<std::string> {}(parts.function)) + "'";
}

// Runs a page script's expression in the frame's element world. The world
// keeps each script's function once it has run it, so that a call sends
// only the arguments: the functions are long, and sending and compiling
// them again costs more than most scripts take to run.
JSON evaluateScript(Browser& browser, const PageRecord& page, const ScriptFrame& frame, const std::string& expression, cdp::Deadline deadline, bool userGesture)
{
    std::optional<ScriptParts> parts = partsOf(expression);
    // An expression that can't be split into function and arguments is sent whole and not kept.
    if (!parts)
        return evaluateValueInFrame(browser, page, frame, appWorld, expression, deadline, userGesture);
    std::string key = keyOf(*parts);
    // When the function isn't there, as in a new document with a fresh global object, the call
    // answers with a marker instead of failing. Only then is the full text sent, so the usual case
    // takes one evaluation and the first one two.
    std::string call = "(() => { const kept = globalThis.__corvaneScripts && globalThis.__corvaneScripts[" + key + "]; return kept ? kept("
        + parts->arguments + ") : {corvaneScriptNotKept: true}; })()";
    JSON value = evaluateValueInFrame(browser, page, frame, appWorld, call, deadline, userGesture);
    if (value.is_object() && value.contains("corvaneScriptNotKept")) {
        // The assignment's value is the function itself, so one expression both keeps it and calls
        // it.
        std::string keep = "((globalThis.__corvaneScripts = globalThis.__corvaneScripts || {})[" + key + "] = (" + parts->function + "))(" + parts->arguments + ")";
        value = evaluateValueInFrame(browser, page, frame, appWorld, keep, deadline, userGesture);
    }
    return value;
}

} // namespace

void keepPageScript(Browser& browser, const PageRecord& page, const ScriptFrame& frame, const std::string& expression, cdp::Deadline deadline)
{
    std::optional<ScriptParts> parts = partsOf(expression);
    if (!parts)
        return;
    std::string key = keyOf(*parts);
    // A function already kept is left alone, and the arguments in the expression go unused. Ending
    // in true keeps the function from being the value sent back.
    evaluateValueInFrame(browser, page, frame, appWorld, "(() => { const kept = globalThis.__corvaneScripts = globalThis.__corvaneScripts || {}; if (!kept[" + key
        + "]) kept[" + key + "] = (" + parts->function + "); return true; })()", deadline);
}

int64_t nextElementNumber(Browser& browser, const PageRecord& page)
{
    std::optional<PageRecord> current = browser.model.page(page.pageId);
    return current ? current->nextElementNumber : page.nextElementNumber;
}

JSON runScriptInFrame(Browser& browser, const PageRecord& page, const ScriptFrame& frame, const PageScript& script, cdp::Deadline deadline, bool userGesture)
{
    // The script numbers new elements from here and reports the number after its last one, so
    // first and end bound a half-open range.
    int64_t first = nextElementNumber(browser, page);
    JSON value = evaluateScript(browser, page, frame, script(first), deadline, userGesture);
    if (!value.is_object())
        throw ToolError("the page script gave no answer; the page may be changing, try again");
    if (auto next = value.find("nextElementNumber"); next != value.end()) {
        if (next->is_number_integer()) {
            int64_t end = next->get<int64_t>();
            browser.model.changePage(page.pageId, [&](PageDetails& record) {
                // Numbers that a frame's document gave out lead back to it.
                if (!frame.frameId.empty() && end > first) {
                    // Runs that follow on are joined: if the frame's last range is 10 to 15 and
                    // this run gave 15 to 18, it becomes 10 to 18. When other numbers were given
                    // out in between, the ends don't meet and a new range is added.
                    if (!record.frameNumbers.empty() && record.frameNumbers.back().frameId == frame.frameId && record.frameNumbers.back().end == first)
                        record.frameNumbers.back().end = end;
                    else
                        record.frameNumbers.push_back({first, end, frame.frameId});
                }
                // A smaller end doesn't pull the count back: with 40 in the record, an end of 35
                // leaves 40.
                record.nextElementNumber = std::max(record.nextElementNumber, end);
                return false;
            });
        }
        value.erase(next);
    }
    // Looked at only after the numbering is kept, so that numbers reported along with an error
    // still count as used.
    if (auto error = value.find("error"); error != value.end())
        throw ToolError(errorText(*error));
    return value;
}

ScriptFrame frameOfElement(Browser& browser, const PageRecord& page, const std::string& elementId)
{
    // Takes the number with or without square brackets and with spaces around it; other text leads
    // to the main frame.
    static const std::regex idPattern(R"(^\s*\[?sub-(\d+)\]?\s*$)");
    std::smatch match;
    PageRecord record = currentRecord(browser, page);
    if (std::regex_match(elementId, match, idPattern)) {
        int64_t number = std::stoll(match[1].str());
        for (const FrameNumbers& numbers : record.frameNumbers) {
            // The end is not part of the range: 10 to 15 holds 14 but not 15. A range whose frame
            // has left the record is passed over.
            if (number >= numbers.first && number < numbers.end && record.frames.contains(numbers.frameId))
                return {numbers.frameId, sessionOfFrame(record, numbers.frameId)};
        }
    }
    return mainFrameOf(browser, page);
}

std::optional<ScriptFrame> frameInSlot(Browser& browser, const PageRecord& page, const ScriptFrame& parent, int slot, cdp::Deadline deadline)
{
    cdp::Transport& transport = transportOf(browser);
    std::string group = newSlotObjectGroup();
    std::string frameId;
    try {
        // A missing list or slot gives undefined rather than a script error; that has no objectId,
        // so the frame ID stays empty and the caller gets nothing.
        JSON element = evaluateObjectInFrame(browser, page, parent, appWorld, "(window.__corvaneFrameSlots || [])[" + std::to_string(slot) + "]", group, deadline);
        if (element.contains("objectId") && element["objectId"].is_string())
            frameId = cdp::frameIdOfElement(transport, parent.sessionId, element["objectId"].get<std::string>());
    } catch (const cdp::Error&) {
        // The frame element went away meanwhile.
    }
    // Done whether or not the lookup worked, through the session that made the handle. A failure
    // doesn't matter here, as the frame ID has already been read.
    try {
        cdp::releaseObjectGroup(transport, parent.sessionId, group);
    } catch (const cdp::Error&) {
    }
    if (frameId.empty())
        return std::nullopt;
    browser.model.changePage(page.pageId, [&](PageDetails& record) {
        // The link must be noted before the session is looked up: without it the climb would stop
        // at the new frame and give the page's session, even when the parent has one of its own.
        record.frames[frameId] = {parent.frameId};
        return false;
    });
    return ScriptFrame {frameId, sessionOfFrame(currentRecord(browser, page), frameId)};
}

cdp::Point frameOrigin(Browser& browser, const PageRecord& page, const std::string& frameId)
{
    PageRecord record = currentRecord(browser, page);
    cdp::Transport& transport = transportOf(browser);
    cdp::Point origin;
    // Each frame's box is told in the viewport of the process that draws the
    // frame around it; those processes' own frames are added up to the top.
    for (std::string id = frameId; !id.empty();) {
        std::string parent = parentOf(record, id);
        // The element that holds a frame is part of the parent's document, so the parent's session
        // is the one to ask.
        std::string session = sessionOfFrame(record, parent);
        cdp::Point corner = cdp::contentCorner(transport, session, cdp::frameOwner(transport, session, id));
        origin.x += corner.x;
        origin.y += corner.y;
        // Up to the frame whose process draws the parent.
        id = parent;
        // Say C lies in B and B in A, and of these A and C have sessions. C's corner is already
        // told in A's viewport, so B is skipped, as adding its corner would count that offset
        // twice; A's corner comes next.
        while (!id.empty() && !record.frameSessions.contains(id))
            id = parentOf(record, id);
    }
    return origin;
}
