#include "app/model/dialogs.h"

platform::JSON dialogJSON(const Dialog& dialog)
{
    return {{"type", dialog.type}, {"message", dialog.message}, {"defaultPrompt", dialog.defaultPrompt}};
}

Dialogs::Dialogs(Changes& changes)
    : changes(changes)
{
}

void Dialogs::opened(const std::string& pageId, const Dialog& dialog)
{
    {
        std::lock_guard lock(mutex);
        open[pageId] = dialog;
    }
    changes.announce();
}

void Dialogs::closed(const std::string& pageId)
{
    {
        std::lock_guard lock(mutex);
        if (open.erase(pageId) == 0)
            return;
    }
    changes.announce();
}

std::optional<Dialog> Dialogs::openIn(const std::string& pageId)
{
    std::lock_guard lock(mutex);
    auto dialog = open.find(pageId);
    return dialog == open.end() ? std::nullopt : std::optional(dialog->second);
}

Dialogs::AutoAccept::AutoAccept(Dialogs& dialogs, std::string pageId)
    : dialogs(dialogs)
    , pageId(std::move(pageId))
{
    std::lock_guard lock(dialogs.mutex);
    ++dialogs.autoAcceptors[this->pageId];
}

Dialogs::AutoAccept::~AutoAccept()
{
    std::lock_guard lock(dialogs.mutex);
    if (--dialogs.autoAcceptors[pageId] <= 0)
        dialogs.autoAcceptors.erase(pageId);
}

Dialogs::AutoAccept Dialogs::autoAccepting(const std::string& pageId)
{
    return {*this, pageId};
}

bool Dialogs::acceptsAtOnce(const std::string& pageId)
{
    std::lock_guard lock(mutex);
    return autoAcceptors.contains(pageId);
}
