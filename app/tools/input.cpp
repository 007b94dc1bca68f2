#include "app/tools/input.h"

#include "app/cdp/input.h"
#include "app/model/actions.h"
#include "app/tools/answers.h"

using platform::JSON;

JSON answerPressKey(AppContext& app, const JSON& arguments)
{
    Browser& browser = app.browser;
    PageRecord page = pageOrFocused(browser, stringArgument(arguments, "pageId"));
    std::string key = *stringArgument(arguments, "key");
    cdp::KeyPress press;
    try {
        press = cdp::keyPressFor(key);
    } catch (const cdp::UnknownKey& error) {
        throw BrowserError(error.what());
    }
    cdp::Transport& transport = transportOf(browser);
    std::string session = sessionOf(browser, page.pageId);
    // Keys go where the page's focus is, in the background too.
    cdp::emulateFocus(transport, session);
    Consequences consequences = carryOut(browser, page, [&] { cdp::pressKey(transport, session, press); }, cdp::after(app.budgets.load));
    JSON answer = {{"ok", true}, {"key", key}};
    addConsequences(browser, answer, consequences);
    return answer;
}
