/*
 * Keeps, by page ID, the open dialog, the number of its opening and a count of the commands that
 * want dialogs accepted. The first two maps change together, so a page is in both or in neither.
 */
#include "app/model/dialogs.h"

void Dialogs::opened(const std::string& pageId, const Dialog& dialog)
{
    open[pageId] = dialog;
    openings[pageId] = ++lastOpening;
}

void Dialogs::closed(const std::string& pageId)
{
    open.erase(pageId);
    openings.erase(pageId);
}

uint64_t Dialogs::openingIn(const std::string& pageId) const
{
    auto opening = openings.find(pageId);
    return opening == openings.end() ? 0 : opening->second;
}

std::optional<Dialog> Dialogs::openIn(const std::string& pageId) const
{
    auto dialog = open.find(pageId);
    return dialog == open.end() ? std::nullopt : std::optional(dialog->second);
}

void Dialogs::startAutoAccepting(const std::string& pageId)
{
    ++autoAcceptors[pageId];
}

// Commands may overlap: after two starts the first stop leaves 1 and dialogs are still accepted;
// the second removes the entry, whose presence is what acceptsAtOnce tests.
void Dialogs::stopAutoAccepting(const std::string& pageId)
{
    if (--autoAcceptors[pageId] <= 0)
        autoAcceptors.erase(pageId);
}

bool Dialogs::acceptsAtOnce(const std::string& pageId) const
{
    return autoAcceptors.contains(pageId);
}

std::vector<std::string> Dialogs::pagesWithDialogs() const
{
    std::vector<std::string> list;
    for (const auto& [pageId, dialog] : open)
        list.push_back(pageId);
    return list;
}
