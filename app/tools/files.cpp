#include "app/tools/files.h"

#include "platform/log.h"
#include "app/model/filechooser.h"
#include "app/tools/acting.h"
#include "app/tools/answers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

using platform::JSON;

namespace {

// A click that starts a download makes the browser announce it at once;
// a server may take a moment to answer the request first.
constexpr double downloadStartSeconds = 5;
constexpr auto lookAgainInterval = std::chrono::milliseconds(50);
// A click opens a file chooser at once (the page needs the click's user
// activation for it); one that opened none by now opens none.
constexpr double fileChooserSeconds = 2;

std::string fileNameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

JSON downloadAnswer(const ElementState& element, const Download& download)
{
    JSON answer = {{"ok", true}, {"element", elementSummary(element)}};
    if (download.state == DownloadState::inProgress) {
        answer["state"] = "inProgress";
        answer["path"] = download.path;
        answer["receivedBytes"] = std::llround(download.receivedBytes);
        answer["totalBytes"] = std::llround(download.totalBytes);
        return answer;
    }
    std::error_code error;
    uintmax_t bytes = std::filesystem::file_size(download.path, error);
    answer["path"] = download.path;
    answer["bytes"] = error ? std::llround(download.receivedBytes) : static_cast<long long>(bytes);
    answer["filename"] = fileNameOf(download.path);
    answer["url"] = download.url;
    answer["mimeType"] = mediaTypeFor(download.path);
    return answer;
}

// The element a selector names once the page has made it: a file input is
// often added or drawn late. An ID names an element that is already there.
ElementState foundElement(Browser& browser, const PageRecord& page, const ElementTarget& target, cdp::Deadline deadline)
{
    for (;;) {
        try {
            return describeElement(browser, page, target, false, deadline);
        } catch (const ToolError&) {
            if (!target.elementId.empty() || cdp::Clock::now() >= deadline || pageIsGone(browser, page.pageId))
                throw;
            std::this_thread::sleep_for(lookAgainInterval);
        }
    }
}

// The IDs of the page's frames: its main frame's is the page's target ID.
std::set<std::string> framesOf(Browser& browser, const PageRecord& page)
{
    std::set<std::string> frames {page.targetId};
    try {
        for (std::string& frameId : frameIdsOf(browser, page.pageId))
            frames.insert(std::move(frameId));
    } catch (const cdp::Error& error) {
        logMessage(std::string("the frames of the page are not known: ") + error.what());
    }
    return frames;
}

// Another element (a drop zone's button, a label) is clicked as a person
// does, and the file chooser it opens takes the files. whatItIs names it:
// 'sub-4 is a button "Browse"'.
JSON uploadThroughChooser(AppContext& app, const PageRecord& page, const ElementState& found, const std::string& whatItIs, const std::vector<std::string>& paths, cdp::Deadline loadBy)
{
    Browser& browser = app.browser;
    ElementState element = waitUntilActionable(browser, page, byId(found), {}, cdp::after(actionabilitySeconds));
    std::string id = element.element.value("id", std::string("the element"));
    std::optional<FileChooser> chooser;
    Consequences consequences = carryOut(browser, page, [&] {
        chooser = clickForFileChooser(browser, page, centreOf(element), aimAt(element), cdp::after(fileChooserSeconds));
        if (!chooser)
            return;
        if (chooser->backendNodeId == 0)
            throw ToolError("clicking " + id + " opened a file chooser of no file input, which the app cannot give files");
        if (!chooser->multiple && paths.size() > 1)
            throw ToolError("clicking " + id + " opened a file chooser that takes one file; give one path");
        giveFilesToChooser(browser, page, *chooser, paths);
    }, loadBy, quietReactionSeconds);
    JSON answer = actionAnswer(browser, element, consequences);
    if (chooser)
        return answer;
    std::string what = whatItIs + ", not a file input, and clicking it opened no file chooser";
    if (consequences.dialog)
        what += " but a dialog; settle it with handle_dialog";
    else if (consequences.navigated)
        what += "; it opened " + answer.value("page", JSON::object()).value("url", std::string("another page")) + " instead";
    answer.erase("ok");
    answer["error"] = what;
    return answer;
}

} // namespace

std::string uploadPathProblem(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return path + " is not an absolute path; give the whole path, from /";
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return "cannot upload " + path + ": " + std::strerror(errno);
    if (!S_ISREG(status.st_mode))
        return "cannot upload " + path + ": " + (S_ISDIR(status.st_mode) ? "it is a folder, not a file" : "it is not a regular file");
    if (access(path.c_str(), R_OK) != 0)
        return "cannot upload " + path + ": " + std::strerror(errno);
    return {};
}

JSON answerUploadFile(AppContext& app, const JSON& arguments)
{
    cdp::Deadline loadBy = cdp::after(app.budgets.load);
    Browser& browser = app.browser;
    PageRecord page = pageOrFocused(browser, stringArgument(arguments, "pageId"));
    std::vector<std::string> paths = arguments.value("paths", std::vector<std::string>());
    if (paths.empty())
        throw ToolError("paths is empty; give the absolute path of each file to upload");
    for (const std::string& path : paths) {
        if (std::string problem = uploadPathProblem(path); !problem.empty())
            throw ToolError(problem);
    }
    // A file input is often drawn by the page as something else (a styled
    // button); it takes its files all the same, so it need not be in view.
    cdp::Deadline readyBy = cdp::after(actionabilitySeconds);
    ElementState element = foundElement(browser, page, elementTarget(arguments), readyBy);
    JSON fileInput = runWhenReady(browser, page, byId(element), [&](const ElementTarget& target, int64_t first) {
        return fileInputScript(target, paths.size(), first);
    }, readyBy);
    JSON answer;
    if (fileInput.contains("notFileInput")) {
        answer = uploadThroughChooser(app, page, element, fileInput.value("notFileInput", ""), paths, loadBy);
        if (answer.contains("error"))
            return answer;
    } else {
        HeldElement input = holdElement(browser, page, byId(element), cdp::after(actionabilitySeconds));
        Consequences consequences = carryOut(browser, page, [&] {
            chooseFiles(browser, input.sessionId, input.objectId, paths);
        }, loadBy, quietReactionSeconds);
        answer = actionAnswer(browser, element, consequences);
    }
    JSON names = JSON::array();
    for (const std::string& path : paths)
        names.push_back(fileNameOf(path));
    answer["files"] = names;
    return answer;
}

JSON answerDownloadFile(AppContext& app, const JSON& arguments)
{
    cdp::Deadline loadBy = cdp::after(app.budgets.load);
    Browser& browser = app.browser;
    PageRecord page = pageOrFocused(browser, stringArgument(arguments, "pageId"));
    ElementState element = waitUntilActionable(browser, page, elementTarget(arguments), {}, cdp::after(actionabilitySeconds));
    uint64_t first = browser.model.nextDownloadNumber();
    cdp::Deadline startBy = cdp::after(downloadStartSeconds);
    Consequences consequences = clickElement(app, page, element, loadBy);

    // The download the click began: one from this page's frames, or from a
    // page the click opened; never one that another page began meanwhile.
    std::optional<Download> download;
    std::set<std::string> frames = framesOf(browser, page);
    if (consequences.newPageId) {
        if (std::optional<PageRecord> opened = browser.model.page(*consequences.newPageId))
            frames.insert(opened->targetId);
    }
    auto begun = [&] {
        for (const Download& candidate : browser.model.downloadsSince(first)) {
            if (frames.contains(candidate.frameId)) {
                download = candidate;
                return true;
            }
        }
        return false;
    };
    if (!consequences.dialog)
        browser.changes.waitUntil(begun, startBy);
    if (!download) {
        JSON answer = actionAnswer(browser, element, consequences);
        std::string what = "clicking " + element.element.value("id", std::string("the element")) + " started no download within " + std::to_string(std::lround(downloadStartSeconds)) + " seconds";
        if (consequences.dialog)
            what = "clicking " + element.element.value("id", std::string("the element")) + " opened a dialog instead of a download; settle it with handle_dialog";
        else if (consequences.navigated)
            what += "; it opened " + answer.value("page", JSON::object()).value("url", std::string("another page")) + " instead";
        answer.erase("ok");
        answer["error"] = what;
        return answer;
    }
    std::string guid = download->guid;
    browser.changes.waitUntil([&] {
        download = browser.model.download(guid);
        return !download || download->state != DownloadState::inProgress;
    }, loadBy);
    if (!download)
        throw ToolError("the download of the file lost track of itself");
    if (download->state == DownloadState::canceled)
        throw ToolError("the download of " + download->url + " did not finish" + (download->failure.empty() ? "" : ": " + download->failure));
    return downloadAnswer(element, *download);
}
