/*
 * Builds the scripts that click and type in a page, and runs scripts through the app. clickJS and
 * typeJS only assemble text from fixed pieces and JSON literals; runJS encodes a script, sends it
 * and hands back an answer known to be an object without an error.
 */
#include "main/pagescripts.h"

#include "main/output.h"
#include "platform/platform.h"

platform::JSON runJS(const AppLink& link, const std::string& script, double timeoutSeconds)
{
    std::string answer = requestResponse(link, "js " + b64(script), timeoutSeconds);
    std::optional<platform::JSON> object = platform::readJSON(answer);
    if (!object || !object->is_object())
        fail("Error: malformed response: " + (platform::isValidUTF8(answer) ? answer : std::string()));
    if (object->contains("error"))
        fail(answer);
    return *object;
}

namespace {

// Selectors and values enter the programs only as JSON string literals, which
// are also JavaScript string literals: nothing typed can change the program.
constexpr std::string_view findElement = "var el = document.querySelector(";
// The selector literal is used twice, for the query and for the message. elementLookup ends after
// the second, so the next piece must start by closing Error(.
constexpr std::string_view throwWhenMissing = ");\nif (!el) throw new Error('no element matches selector: ' + ";
constexpr std::string_view clickElement = ");\nel.scrollIntoView({block: 'center'});\nel.click();\n'clicked'";
// Calls the prototype's setter because page frameworks may replace value on the element itself and
// miss a plain assignment.
constexpr std::string_view setValue = ");\nel.focus();\nif (el.tagName === 'INPUT' || el.tagName === 'TEXTAREA') {\n"
                                      "    var proto = el.tagName === 'TEXTAREA' ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;\n"
                                      "    Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, ";
constexpr std::string_view assignValue = ");\n} else {\n    el.value = ";
// Setting a value from a script fires no events, so both are sent by hand.
constexpr std::string_view fireEvents = ";\n}\nel.dispatchEvent(new Event('input', {bubbles: true}));\n"
                                        "el.dispatchEvent(new Event('change', {bubbles: true}));\n'typed'";

std::string elementLookup(const std::string& selector)
{
    std::string literal = platform::jsonLiteral(selector);
    return std::string(findElement) + literal + std::string(throwWhenMissing) + literal;
}

} // namespace

std::string clickJS(const std::string& selector)
{
    return elementLookup(selector) + std::string(clickElement);
}

std::string typeJS(const std::string& selector, const std::string& value)
{
    std::string literal = platform::jsonLiteral(value);
    return elementLookup(selector) + std::string(setValue) + literal + std::string(assignValue) + literal + std::string(fireEvents);
}
