// The Browser domain: the browser's windows, downloads, and closing the browser.
#pragma once

#include "app/cdp/target.h"

#include <string>

namespace cdp {

// Restores the window of the target when it is minimised.
void restoreWindowOf(Transport& transport, const std::string& targetId);

// Downloads in the browser context (empty: the default one) go into the
// folder, each under the browser's own name for it (its guid), and the
// browser reports them (Browser.downloadWillBegin, Browser.downloadProgress).
void allowDownloads(Transport& transport, const std::string& folder, const std::string& browserContextId = {});

// Asks the browser to close; gives up after the seconds.
void closeBrowser(Transport& transport, double seconds);

} // namespace cdp
