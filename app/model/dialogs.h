// Dialogs: the alert, confirm, prompt or beforeunload dialog that a page has
// open, until it is settled. An open dialog holds up everything in its page,
// so the tools answer it instead of waiting (see tools/registry.h).
//
// A terminal command never waits on a dialog either: while one runs in a
// page, dialogs that open there are accepted at once.
//
// The table is the one record of which pages a dialog holds: the DevTools
// connection asks it (through the model) before it sends a call to a page.
#pragma once

#include "platform/json.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct Dialog {
    std::string type; // "alert", "confirm", "prompt" or "beforeunload"
    std::string message;
    std::string defaultPrompt;
    bool operator==(const Dialog&) const = default;
};

// What became of a dialog that opened in a page.
enum class DialogFate {
    acceptAtOnce, // a terminal command runs in the page: the dialog is not recorded
    recorded,     // it holds the page until it is settled
    pageGone,     // the page has closed meanwhile
};

class Dialogs {
public:
    void opened(const std::string& pageId, const Dialog& dialog);
    void closed(const std::string& pageId);
    std::optional<Dialog> openIn(const std::string& pageId) const;
    // Which opening the page's open dialog is (every dialog that opens gets
    // a new number); 0 when none is open.
    uint64_t openingIn(const std::string& pageId) const;

    // While a terminal command runs in the page, dialogs there are accepted at once.
    void startAutoAccepting(const std::string& pageId);
    void stopAutoAccepting(const std::string& pageId);
    bool acceptsAtOnce(const std::string& pageId) const;
    // The pages with a dialog open.
    std::vector<std::string> pagesWithDialogs() const;

private:
    std::map<std::string, Dialog> open;
    std::map<std::string, uint64_t> openings;
    uint64_t lastOpening = 0;
    std::map<std::string, int> autoAcceptors;
};
