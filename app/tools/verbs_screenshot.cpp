// The "screenshot" request: the PNG bytes of the active tab's viewport or of
// its whole document, at full resolution, through the same capture as the
// agent's screenshots (model/screenshots.h), with copies to the Shared
// Screenshots folder and the clipboard on request.
#include "platform/log.h"
#include "app/clipboard.h"
#include "app/model/screenshots.h"
#include "app/tools/answers.h"
#include "app/tools/verbhandlers.h"
#include "platform/platform.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Limits the capture alone; saving and copying come after it and are not counted.
constexpr double captureTimeoutSeconds = 30;

// With every flag off, which is what an empty argument gives, the request captures the viewport
// and makes no copies.
struct ScreenshotFlags {
    bool fullPage = false;
    bool clipboard = false;
    bool shared = false;
};

// Splits the argument at white space. Order and repeats do not matter, but one unknown word
// rejects the whole argument: "--shared --full-page" sets two flags, "--shared now" gives nullopt.
std::optional<ScreenshotFlags> screenshotFlags(const std::string& argument)
{
    ScreenshotFlags flags;
    std::stringstream words(argument);
    for (std::string word; words >> word;) {
        if (word == "--full-page")
            flags.fullPage = true;
        else if (word == "--clipboard")
            flags.clipboard = true;
        else if (word == "--shared")
            flags.shared = true;
        else
            return std::nullopt;
    }
    return flags;
}

// "Screenshot 2025-01-31 at 14.05.09.png", with " (2)" and so on when taken.
std::string sharedScreenshotPath(const std::string& folder)
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    // The stamp takes 33 characters and a closing null for a four-digit year, so 64 bytes leave
    // room.
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "Screenshot %Y-%m-%d at %H.%M.%S", &local);
    std::string path = folder + "/" + stamp + ".png";
    std::error_code error;
    // Counting starts at 2 because the plain name is the first: if that and " (2)" exist, the
    // result ends in " (3)". With the error code passed, a failed check counts as "does not exist"
    // and ends the loop instead of throwing.
    for (int number = 2; std::filesystem::exists(path, error); ++number)
        path = folder + "/" + stamp + " (" + std::to_string(number) + ").png";
    return path;
}

void saveSharedCopy(const std::string& supportDirectory, const std::string& bytes)
{
    std::string folder = supportDirectory + "/Shared Screenshots";
    // Does nothing when the folder is already there, and throws when it cannot be made.
    std::filesystem::create_directories(folder);
    std::string path = sharedScreenshotPath(folder);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing first writes out what is still buffered, so a full disk shows in the stream's state
    // before the check below.
    file.close();
    if (!file)
        throw std::runtime_error("could not save the shared copy at " + path);
    logMessage("saved a shared screenshot at " + path);
}

} // namespace

std::string answerScreenshot(AppContext& app, const std::string& argument)
{
    std::optional<ScreenshotFlags> flags = screenshotFlags(argument);
    if (!flags)
        return errorAnswer("screenshot takes only --full-page, --clipboard and --shared, not '" + argument + "'");
    std::optional<std::vector<std::string>> clipboard;
    // The command is looked up before the capture, so a missing clipboard tool fails early, before
    // a file is saved. It stays empty unless the flag was given, which lets the later test of it
    // alone decide on copying.
    if (flags->clipboard && !(clipboard = clipboardCommand()))
        return errorAnswer("cannot copy to the clipboard: this needs wl-copy (Wayland) or xclip (X11) and a display");

    ScreenshotRequest request;
    request.fullPage = flags->fullPage;
    request.withinAgentLimits = false;
    // Uses focusedPage and not pageThePersonTakes: taking a picture leaves the page under whatever
    // agent rules it has.
    Screenshot screenshot = takeScreenshot(app.browser, focusedPage(app.browser), request, cdp::after(captureTimeoutSeconds));
    std::optional<std::string> bytes = platform::base64Decode(screenshot.data);
    if (!bytes)
        return errorAnswer("the browser gave no image");

    // A failed save throws, so the clipboard is then left alone and the caller gets an error in
    // place of the image.
    if (flags->shared)
        saveSharedCopy(app.supportDirectory, *bytes);
    if (clipboard)
        copyToClipboard(*clipboard, *bytes);
    return *bytes;
}
