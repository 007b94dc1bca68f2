/*
 * Joins what the page scripts answer in separate frames into one outline or one list of matches.
 * Both walks read the main frame first, then go depth first into the frames that its answer names,
 * down to deepestFrame. An outline is built from the inside out: a child's lines and elements are
 * complete before its parent takes them in, and pageOutline cuts the joined text to size at the
 * end. A search instead hands one answer down the walk, and each frame adds to it. A child frame
 * that cannot be reached is passed over, and the rest still counts.
 */
#include "app/model/outline.h"

#include "app/model/closedroots.h"
#include "app/model/frames.h"
#include "app/scripts/agentscripts.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <set>
#include <sstream>

using platform::JSON;

namespace {

struct Outline {
    std::vector<std::string> lines;
    JSON elements = JSON::array();
    bool truncated = false;
};

// Keeps empty lines inside the text, because the frame entries refer to lines by their zero-based
// number. A line break at the very end adds no line.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Shifts a box by its frame's place in the top viewport and rounds to one decimal: x 12.34 moved
// by 100.5 gives 112.84, kept as 112.8.
void moveBox(JSON& element, cdp::Point by)
{
    JSON& box = element["box"];
    if (!box.is_object())
        return;
    box["x"] = std::round((box.value("x", 0.0) + by.x) * 10) / 10;
    box["y"] = std::round((box.value("y", 0.0) + by.y) * 10) / 10;
}

// The frame behind a slot of the parent's answer, or nothing when it cannot
// be reached (it went away, or shows no document yet).
std::optional<ScriptFrame> reachFrame(Browser& browser, const PageRecord& page, const ScriptFrame& parent, const JSON& entry, cdp::Deadline deadline)
{
    try {
        return frameInSlot(browser, page, parent, entry.value("slot", -1), deadline);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Outline outlineOf(Browser& browser, const PageRecord& page, const ScriptFrame& frame, cdp::Point origin, bool enhanced, int depth, cdp::Deadline deadline)
{
    // An error here leaves the function: for a child frame the call one level up catches it and
    // skips the frame, for the main frame it reaches the caller of pageOutline.
    JSON read = readThroughClosedRoots(browser, page, frame, [enhanced](int64_t first) { return enhanced ? enhancedSnapshotScript(first) : snapshotScript(first); }, deadline);
    Outline outline {linesOf(read.value("snapshot", "")), JSON::array(), read.value("truncated", false)};
    for (JSON& element : read.value("elements", JSON::array())) {
        moveBox(element, origin);
        outline.elements.push_back(std::move(element));
    }
    if (depth >= deepestFrame)
        return outline;
    JSON frames = read.value("frames", JSON::array());
    // In page order, so that the numbers go down the page; each frame's
    // lines move the later frames' places on.
    size_t inserted = 0;
    for (auto entry = frames.begin(); entry != frames.end(); ++entry) {
        size_t line = entry->value("line", size_t {0}) + inserted;
        if (line >= outline.lines.size())
            continue;
        std::optional<ScriptFrame> child = reachFrame(browser, page, frame, *entry, deadline);
        if (!child)
            continue;
        Outline inner;
        try {
            // Origins add up: a frame at (30, 40) inside one at (100, 200) starts at (130, 240).
            // The inner call has then moved its boxes all the way, so they must not be moved again
            // when the parent takes them.
            inner = outlineOf(browser, page, *child, {origin.x + entry->value("x", 0.0), origin.y + entry->value("y", 0.0)}, enhanced, depth + 1, deadline);
        } catch (const std::exception&) {
            continue; // it stays a frame that could not be seen into
        }
        // The mark goes only once the frame's content is at hand; a frame skipped above keeps it.
        // The reference must not be used after the insert below, which can move the strings.
        std::string& frameLine = outline.lines[line];
        if (frameLine.ends_with(" cross-origin"))
            frameLine.resize(frameLine.size() - std::string(" cross-origin").size());
        std::string indent(entry->value("depth", 0), ' ');
        for (std::string& innerLine : inner.lines)
            innerLine.insert(0, indent);
        outline.lines.insert(outline.lines.begin() + static_cast<std::ptrdiff_t>(line) + 1, inner.lines.begin(), inner.lines.end());
        inserted += inner.lines.size();
        for (JSON& element : inner.elements)
            outline.elements.push_back(std::move(element));
    }
    return outline;
}

void searchIn(Browser& browser, const PageRecord& page, const ScriptFrame& frame, const std::string& query, const std::string& mode, int limit, int depth, JSON& answer, cdp::Deadline deadline)
{
    // A full answer still needs the frame's total: with limit 20 and 20 matches held, left is 0,
    // the script is asked for 1, and the loop below drops that match.
    int left = limit - static_cast<int>(answer["matches"].size());
    JSON read = readThroughClosedRoots(browser, page, frame, [&](int64_t first) { return searchDOMScript(query, mode, std::max(left, 1), first); }, deadline);
    for (JSON& match : read.value("matches", JSON::array())) {
        if (static_cast<int>(answer["matches"].size()) < limit)
            answer["matches"].push_back(std::move(match));
    }
    answer["total"] = answer.value("total", 0) + read.value("total", 0);
    if (depth >= deepestFrame)
        return;
    for (const JSON& entry : read.value("frames", JSON::array())) {
        std::optional<ScriptFrame> child = reachFrame(browser, page, frame, entry, deadline);
        if (!child)
            continue;
        try {
            searchIn(browser, page, *child, query, mode, limit, depth + 1, answer, deadline);
        } catch (const cdp::Error&) {
            // A frame that went away meanwhile has nothing to find.
        }
    }
}

} // namespace

JSON pageOutline(Browser& browser, const PageRecord& page, bool enhanced, cdp::Deadline deadline)
{
    Outline outline = outlineOf(browser, page, mainFrameOf(browser, page), {}, enhanced, 0, deadline);
    // The whole outline keeps to the length of one answer, in whole lines.
    std::string snapshot;
    bool truncated = outline.truncated;
    std::set<std::string> written;
    static const std::regex idPattern(R"(\[(sub-\d+)\])");
    for (const std::string& line : outline.lines) {
        // The 1 is for the line break. The first line that does not fit ends the snapshot, even if
        // a shorter one after it would.
        if (snapshot.size() + line.size() + 1 > agentTextLimit) {
            truncated = true;
            break;
        }
        if (!snapshot.empty())
            snapshot += '\n';
        snapshot += line;
        if (std::smatch match; std::regex_search(line, match, idPattern))
            written.insert(match[1].str());
    }
    JSON answer = {{"snapshot", snapshot}};
    if (enhanced) {
        JSON elements = JSON::array();
        // An element is given only when its ID was found in a line that was kept, so that cutting
        // the text cuts the elements with it.
        for (JSON& element : outline.elements) {
            if (written.contains(element.value("id", "")))
                elements.push_back(std::move(element));
        }
        answer["elements"] = std::move(elements);
    }
    if (truncated)
        answer["truncated"] = true;
    return answer;
}

void prepareOutline(Browser& browser, const std::string& pageId, double seconds)
{
    std::optional<PageRecord> page = browser.model.page(pageId);
    if (!page || page->sessionId.empty())
        return;
    try {
        // Finding the main frame is inside the try as well, since the page can go away at any
        // moment after its record was copied.
        keepPageScript(browser, *page, mainFrameOf(browser, *page), snapshotScript(), cdp::after(seconds));
    } catch (const std::exception&) {
        // The agent's own snapshot makes the world when it comes.
    }
}

JSON searchPage(Browser& browser, const PageRecord& page, const std::string& query, const std::string& mode, int limit, cdp::Deadline deadline)
{
    // searchIn takes the size of "matches" before it reads anything, so the array has to be there
    // from the start.
    JSON answer = {{"matches", JSON::array()}, {"total", 0}};
    searchIn(browser, page, mainFrameOf(browser, page), query, mode, limit, 0, answer, deadline);
    return answer;
}
