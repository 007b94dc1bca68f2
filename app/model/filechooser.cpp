/*
 * Turns a click into a file chooser that the app answers itself. Interception is switched on, the
 * click is made, and the page's record is watched until its count of opened choosers changes. The
 * chooser taken from there names the input node that giveFilesToChooser later hands the paths to.
 */
#include "app/model/filechooser.h"

#include "app/cdp/dom.h"
#include "app/cdp/page.h"
#include "platform/log.h"

std::optional<FileChooser> clickForFileChooser(Browser& browser, const PageRecord& page, Point point, const PressAim& aim, cdp::Deadline deadline)
{
    cdp::Transport& transport = transportOf(browser);
    std::string session = sessionOf(browser, page.pageId);
    std::optional<PageRecord> before = browser.model.page(page.pageId);
    // Read before the click, since the record may still hold an earlier chooser: with 2 opened
    // before, only another count, such as 3, means a new one.
    uint64_t openedBefore = before ? before->fileChoosersOpened : 0;
    // The browser must not keep the person's choosers from them once the
    // app is done: stopping is posted, so it passes a dialog the click opened.
    auto stopIntercepting = [&] {
        // A cdp::Error is only logged, so that it neither replaces the exception being rethrown
        // below nor loses a chooser already found.
        try {
            cdp::postStopInterceptingFileChoosers(transport, session);
        } catch (const cdp::Error& error) {
            logMessage(std::string("could not stop intercepting file choosers: ") + error.what());
        }
    };
    std::optional<FileChooser> chooser;
    cdp::interceptFileChoosers(transport, session);
    try {
        Press press = clickAt(browser, page, point, aim);
        bool inPlace = true;
        browser.changes.waitUntil([&] {
            std::optional<PageRecord> current = browser.model.page(page.pageId);
            if (current && current->fileChoosersOpened != openedBefore)
                chooser = current->fileChooser;
            // Still true after the wait only when time ran out with the page there and no dialog.
            inPlace = current && !browser.model.dialogIn(page.pageId);
            return !inPlace || chooser;
        }, deadline);
        // No chooser: the press may have missed the element.
        if (!chooser && inPlace)
            confirmPress(browser, page, press);
    } catch (...) {
        stopIntercepting();
        throw;
    }
    stopIntercepting();
    return chooser;
}

void giveFilesToChooser(Browser& browser, const PageRecord& page, const FileChooser& chooser, const std::vector<std::string>& paths)
{
    cdp::setFileInputFilesOfNode(transportOf(browser), sessionOf(browser, page.pageId), chooser.backendNodeId, paths);
}
