#include "app/tools/agent.h"

#include "app/model/confinement.h"
#include "app/tools/answers.h"
#include "app/tools/registry.h"
#include "catalog/argumentaliases.h"
#include "catalog/catalog.h"
#include "catalog/schemavalidation.h"
#include "platform/platform.h"

#include <algorithm>
#include <utility>

using platform::JSON;

namespace {

std::string joined(const std::vector<std::string>& messages)
{
    std::string text;
    for (const std::string& message : messages)
        text += (text.empty() ? "" : "; ") + message;
    return text;
}

// The answer of a call that an open dialog holds up.
JSON dialogAnswer(const std::string& pageId, const Dialog& dialog)
{
    return {
        {"error", "page " + pageId + " has " + (dialog.type == "alert" ? "an " : "a ") + dialog.type + " dialog open; settle it with handle_dialog (accept or dismiss) first"},
        {"dialog", dialogJSON(dialog)},
    };
}

// What a call found of the page it acts on, before it acted.
struct ActedOn {
    std::string pageId;
    uint64_t loadsStarted = 0;
};

// Why the agent's rules kept a page of this call (the page it acted on, a
// page that one opened, a page its answer names) from opening an address
// while it ran, or nothing. A frame kept out counts only when the call
// loaded the page: a page that keeps trying to frame what is refused does
// not fail every call made on it.
std::optional<std::string> refusalDuring(Browser& browser, const std::optional<AgentRules>& rules, uint64_t before, const std::optional<ActedOn>& actedOn, const JSON& answer)
{
    // The page went by itself where the rules do not reach (a step back in
    // its history to a file, a page restored from the browser's cache).
    if (actedOn && rules) {
        std::optional<PageRecord> page = browser.model.page(actedOn->pageId);
        if (std::optional<std::string> refusal = page ? refusalUnder(browser, rules, page->url) : std::nullopt)
            return "page " + page->pageId + " went to " + page->url + ", which this agent may not open: " + *refusal;
    }
    if (browser.openingsRefused.load() == before)
        return std::nullopt;
    std::vector<std::string> pageIds;
    if (actedOn)
        pageIds.push_back(actedOn->pageId);
    if (answer.is_object()) {
        for (const char* member : {"page", "newPage"}) {
            auto found = answer.find(member);
            if (found != answer.end() && found->is_object() && found->value("pageId", JSON()).is_string())
                pageIds.push_back((*found)["pageId"].get<std::string>());
        }
        if (answer.value("pageId", JSON()).is_string())
            pageIds.push_back(answer["pageId"].get<std::string>());
    }
    for (const std::string& pageId : pageIds) {
        std::optional<PageRecord> page = browser.model.page(pageId);
        if (!page || page->lastRefusalNumber <= before)
            continue;
        bool loaded = !actedOn || pageId != actedOn->pageId || page->loadsStarted != actedOn->loadsStarted;
        if (!page->lastRefusalInFrame || loaded)
            return page->lastRefusal;
    }
    return std::nullopt;
}

} // namespace

JSON withoutBridgeTwins(const JSON& arguments)
{
    JSON cleaned = arguments;
    for (const auto& [snakeName, camelName] : snakeCaseArgumentAliases) {
        std::string snakeCase(snakeName), camelCase(camelName);
        auto twin = cleaned.find(snakeCase);
        if (twin == cleaned.end())
            continue;
        if (!cleaned.contains(camelCase))
            cleaned[camelCase] = *twin;
        cleaned.erase(snakeCase);
    }
    return cleaned;
}

JSON answerToolCall(AppContext& app, const std::string& tool, const JSON& givenArguments, const std::optional<AgentRules>& rules)
{
    std::optional<AgentToolDescriptor> descriptor = AgentToolCatalog::canonical().descriptor(tool);
    if (!descriptor)
        return {{"error", "unsupported tool: " + tool}};
    JSON arguments = givenArguments.is_null() ? JSON::object() : givenArguments;
    if (arguments.is_object())
        arguments = withoutBridgeTwins(arguments);
    std::vector<std::string> problems;
    try {
        problems = validationErrors(descriptor->inputSchema, JSONValue::fromFoundationValue(arguments));
    } catch (const std::exception& error) {
        problems = {error.what()};
    }
    if (!problems.empty())
        return {{"error", "invalid arguments for " + tool + ": " + joined(problems)}};
    const ToolRow* row = findToolRow(descriptor->name);
    if (!row)
        return {{"error", "unsupported tool: " + tool}};

    Browser& browser = app.browser;
    cdp::Deadline arrived = app.arrived.value_or(cdp::Clock::now());
    auto budgetLeft = [&] { return std::max(0.0, app.budgets.load - std::chrono::duration<double>(cdp::Clock::now() - arrived).count()); };
    if (!waitUntilReady(browser, std::min(app.budgets.ready, budgetLeft()))) {
        std::string failure = startFailureOf(browser);
        return {{"error", failure.empty() ? "the browser is not ready yet; try again in a moment" : "the browser could not start: " + failure}};
    }
    // A call that waited its turn, or for the browser to come up, has that much less time to load a page.
    AppContext call = app;
    call.budgets.load = budgetLeft();
    call.budgets.script = std::min(app.budgets.script, call.budgets.load);
    call.rules = rules;
    std::optional<std::string> pageId = stringArgument(arguments, "pageId");
    try {
        std::optional<ActedOn> actedOn;
        if (row->pageUse == PageUse::inPage) {
            PageRecord page = pageOrFocused(browser, pageId);
            if (std::optional<Dialog> dialog = browser.model.dialogIn(page.pageId))
                return dialogAnswer(page.pageId, *dialog);
            // What the page shows may be out of this agent's reach (another
            // agent's page, the person's own).
            if (std::optional<std::string> refusal = refusalUnder(browser, rules, page.url))
                return {{"error", "page " + page.pageId + " shows " + page.url + ", which this agent may not open: " + *refusal}};
            // The page keeps to this agent's rules from now on.
            confinePage(browser, page.pageId, rules);
            actedOn = ActedOn {page.pageId, page.loadsStarted};
        }
        uint64_t refusedBefore = browser.openingsRefused.load();
        JSON answer = row->handler(call, arguments);
        if (std::optional<std::string> refusal = refusalDuring(browser, rules, refusedBefore, actedOn, answer))
            return {{"error", *refusal}};
        return answer;
    } catch (const ToolError& error) {
        return {{"error", failureText(error)}};
    } catch (const cdp::Error& error) {
        if (error.failure == cdp::Failure::pageCrashed || error.failure == cdp::Failure::pageClosed) {
            std::optional<PageRecord> page = browser.model.pageBySession(error.sessionId);
            std::string name = page ? page->pageId : pageId.value_or("the page");
            if (error.failure == cdp::Failure::pageCrashed)
                return {{"error", crashedPageMessage(name)}};
            return {{"error", "page " + name + " closed before it answered"}};
        }
        if (error.failure == cdp::Failure::heldByDialog) {
            // The call opened a dialog: it is answered with the dialog, which
            // handle_dialog settles.
            if (std::optional<PageRecord> page = browser.model.pageBySession(error.sessionId)) {
                if (std::optional<Dialog> dialog = browser.model.dialogIn(page->pageId))
                    return {{"ok", true}, {"pageId", page->pageId}, {"dialog", dialogJSON(*dialog)}};
            }
        }
        return {{"error", error.what()}};
    } catch (const std::exception& error) {
        // Anything else (an answer of a shape the app did not expect, memory
        // running out) fails this call alone.
        return {{"error", std::string("the app could not carry out ") + tool + ": " + error.what()}};
    }
}

namespace {

// The {"tool","arguments"} object of an agent request, or nothing.
std::optional<JSON> decodedCall(const std::string& argument)
{
    std::optional<std::string> decoded = platform::base64Decode(argument);
    std::optional<JSON> call = decoded ? platform::readJSON(*decoded) : std::nullopt;
    if (!call || !call->is_object() || !call->value("tool", JSON()).is_string())
        return std::nullopt;
    return call;
}

struct Confinement {
    std::optional<AgentRules> rules;
    bool malformed = false;
};

// The agent's rules, from the request's "confinement" member.
Confinement confinementOf(const JSON& call)
{
    auto member = call.find("confinement");
    if (member == call.end() || member->is_null())
        return {};
    std::optional<AgentRules> rules = agentRulesFromJSON(*member);
    return {rules, !rules};
}

} // namespace

std::string toolCallLane(AppContext& app, const std::string& argument)
{
    std::optional<JSON> call = decodedCall(argument);
    if (!call)
        return {};
    std::optional<AgentToolDescriptor> descriptor = AgentToolCatalog::canonical().descriptor((*call)["tool"].get<std::string>());
    const ToolRow* row = descriptor ? findToolRow(descriptor->name) : nullptr;
    if (!row || row->pageUse != PageUse::inPage)
        return {};
    JSON arguments = call->value("arguments", JSON::object());
    std::optional<std::string> pageId = arguments.is_object() ? stringArgument(withoutBridgeTwins(arguments), "pageId") : std::nullopt;
    if (!pageId)
        pageId = app.browser.model.focusedPageId();
    return pageId ? "page " + *pageId : std::string();
}

std::string answerAgent(AppContext& app, const std::string& argument)
{
    std::optional<JSON> call = decodedCall(argument);
    if (!call)
        return errorAnswer("malformed agent request: expected Base64 of {\"tool\":…,\"arguments\":…}");
    // Rules the app cannot read are never taken for none.
    Confinement confinement = confinementOf(*call);
    if (confinement.malformed)
        return errorAnswer("malformed agent request: its confinement is not an object of places, anyFile, allowedOrigins and blockedOrigins");
    return jsonAnswer(answerToolCall(app, (*call)["tool"].get<std::string>(), call->value("arguments", JSON::object()), confinement.rules));
}
