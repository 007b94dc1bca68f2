#include "app/tools/files.h"

#include "app/cdp/dom.h"
#include "app/tools/acting.h"
#include "app/tools/answers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

using platform::JSON;

namespace {

// A click that starts a download makes the browser announce it at once;
// a server may take a moment to answer the request first.
constexpr double downloadStartSeconds = 5;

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
    for (const std::string& path : paths) {
        if (std::string problem = uploadPathProblem(path); !problem.empty())
            throw BrowserError(problem);
    }
    // A file input is often drawn by the page as something else (a styled
    // button); it takes its files all the same, so it need not be in view.
    ElementState element = describeElement(browser, page, elementTarget(arguments), false, cdp::after(actionabilitySeconds));
    runStep(browser, page, [&](int64_t first) { return fileInputScript(byId(element), paths.size(), first); });
    HeldElement input = holdElement(browser, page, byId(element), cdp::after(actionabilitySeconds));
    Consequences consequences = carryOut(browser, page, [&] {
        cdp::setFileInputFiles(transportOf(browser), input.sessionId, input.objectId, paths);
    }, loadBy, quietReactionSeconds);
    JSON answer = actionAnswer(browser, element, consequences);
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
    uint64_t first = browser.downloads.nextNumber();
    cdp::Deadline startBy = cdp::after(downloadStartSeconds);
    Consequences consequences = clickElement(app, page, element, loadBy);

    // The download the click began: from this page's frames if the browser
    // says so, else the first that began since.
    std::optional<Download> download;
    auto begun = [&] {
        std::vector<Download> downloads = browser.downloads.since(first);
        for (const Download& candidate : downloads) {
            if (candidate.frameId == page.targetId) {
                download = candidate;
                return true;
            }
        }
        if (!downloads.empty())
            download = downloads.front();
        return download.has_value();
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
        download = browser.downloads.find(guid);
        return !download || download->state != DownloadState::inProgress;
    }, loadBy);
    if (!download)
        throw BrowserError("the download of the file lost track of itself");
    if (download->state == DownloadState::canceled)
        throw BrowserError("the download of " + download->url + " did not finish" + (download->failure.empty() ? "" : ": " + download->failure));
    return downloadAnswer(element, *download);
}
