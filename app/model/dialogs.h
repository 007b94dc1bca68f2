// Dialogs: the alert, confirm, prompt or beforeunload dialog that a page has
// open, until it is settled. An open dialog holds up everything in its page,
// so the tools answer it instead of waiting (see tools/registry.h).
//
// A terminal command never waits on a dialog either: while one runs in a
// page, dialogs that open there are accepted at once (autoAccepting).
#pragma once

#include "app/model/changes.h"
#include "platform/json.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>

struct Dialog {
    std::string type; // "alert", "confirm", "prompt" or "beforeunload"
    std::string message;
    std::string defaultPrompt;
    bool operator==(const Dialog&) const = default;
};

// {"type","message","defaultPrompt"}
platform::JSON dialogJSON(const Dialog& dialog);

class Dialogs {
public:
    explicit Dialogs(Changes& changes);

    void opened(const std::string& pageId, const Dialog& dialog);
    void closed(const std::string& pageId);
    std::optional<Dialog> openIn(const std::string& pageId);

    // While the returned guard lives, dialogs that open in the page are accepted at once.
    struct AutoAccept {
        AutoAccept(Dialogs& dialogs, std::string pageId);
        AutoAccept(const AutoAccept&) = delete;
        AutoAccept& operator=(const AutoAccept&) = delete;
        ~AutoAccept();
        Dialogs& dialogs;
        std::string pageId;
    };
    [[nodiscard]] AutoAccept autoAccepting(const std::string& pageId);
    bool acceptsAtOnce(const std::string& pageId);

private:
    Changes& changes;
    std::mutex mutex;
    std::map<std::string, Dialog> open;
    std::map<std::string, int> autoAcceptors;
};
