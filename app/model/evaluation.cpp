/*
 * Evaluates JavaScript through DevTools and turns the remote object that comes back into JSON, and
 * a thrown exception into an error text or a ToolError. Calls for an isolated world go through
 * inWorld, which takes the context from the page's record in the model or makes the world and
 * records it, and tries once more with a new world after a refusal. The console-like calls first
 * get an object by reference, in a group released when they return, and fetch its content with a
 * second call. The app's own expressions are read straight from the first answer.
 */
#include "app/model/evaluation.h"

#include "app/cdp/page.h"
#include "app/cdp/runtime.h"

#include <atomic>

using platform::JSON;

namespace {

// JSON has no NaN, infinities or big integers: in the main world NaN and the
// infinities become null as in JSON.stringify, -0 becomes 0, and a BigInt its
// text ("10n").
JSON valueOfRemoteObject(const JSON& object)
{
    // Null has a value member too, so it ends here; undefined has neither member and reaches the
    // last line.
    if (object.contains("value"))
        return object["value"];
    if (object.contains("unserializableValue") && object["unserializableValue"].is_string()) {
        std::string text = object["unserializableValue"].get<std::string>();
        if (text == "-0")
            return 0;
        if (object.value("type", "") == "bigint")
            return text;
    }
    return nullptr;
}

// In an isolated world every value JSON cannot hold is described as text.
JSON describedValueOfRemoteObject(const JSON& object)
{
    if (object.contains("value"))
        return object["value"];
    if (object.contains("unserializableValue") && object["unserializableValue"].is_string()) {
        std::string text = object["unserializableValue"].get<std::string>();
        // "NaN" or "-Infinity" is passed on as text, where valueOfRemoteObject would give null.
        return text == "-0" ? JSON(0) : JSON(text);
    }
    if (object.value("type", "") == "undefined")
        return nullptr;
    return object.value("description", JSON());
}

// Awaits the value, then turns it into JSON, describing as text what JSON
// cannot hold; runs with the value as this.
const char* const convertedValueFunction = R"JS(async function () {
  'use strict';
  const value = await this;
  const seen = new WeakSet();
  const describeNode = node => {
    if (node.nodeType === 1) {
      let text = node.localName;
      if (node.id) text += '#' + node.id;
      for (const name of node.classList) text += '.' + name;
      return text;
    }
    if (node.nodeType === 3) return '#text ' + JSON.stringify(node.data.slice(0, 80));
    return node.nodeName;
  };
  const convert = (item, depth) => {
    switch (typeof item) {
    case 'undefined': return null;
    case 'string': case 'boolean': return item;
    case 'number': return Number.isFinite(item) ? (Object.is(item, -0) ? 0 : item) : String(item);
    case 'bigint': return item + 'n';
    case 'symbol': return item.toString();
    case 'function': return 'function ' + (item.name || '(anonymous)');
    }
    if (item === null) return null;
    if (typeof Node === 'function' && item instanceof Node) return describeNode(item);
    if (item instanceof Error) return String(item);
    if (seen.has(item)) return '[circular]';
    if (depth > 32) return '[nested too deeply]';
    if (typeof item.toJSON === 'function') {
      try { return convert(item.toJSON(), depth + 1); } catch (error) { return String(error); }
    }
    const prototype = Object.getPrototypeOf(item);
    const plain = Array.isArray(item) || prototype === Object.prototype || prototype === null || Object.keys(item).length > 0;
    if (!plain) {
      if (item instanceof Map || item instanceof Set) return item.constructor.name + '(' + item.size + ')';
      if (item instanceof RegExp) return String(item);
      return Object.prototype.toString.call(item).slice(8, -1);
    }
    seen.add(item);
    let converted;
    if (Array.isArray(item)) {
      converted = item.map(element => convert(element, depth + 1));
    } else {
      converted = {};
      for (const key of Object.keys(item)) converted[key] = convert(item[key], depth + 1);
    }
    seen.delete(item);
    return converted;
  };
  return convert(value, 0);
})JS";

std::string firstLine(const std::string& text)
{
    // An error's description goes on with its stack trace after the first line. Without a newline,
    // find gives npos and the whole text is kept.
    return text.substr(0, text.find('\n'));
}

std::string newObjectGroup()
{
    // Shared by all threads, so each evaluation has a group of its own and its release cannot drop
    // the objects of another one still running.
    static std::atomic<unsigned long> counter {0};
    return "corvane-" + std::to_string(++counter);
}

// Releases the object group however the evaluation ends.
struct ObjectGroup {
    // A reference, so the transport must outlive the group.
    cdp::Transport& transport;
    std::string sessionId;
    std::string name = newObjectGroup();
    ~ObjectGroup()
    {
        // Destructors are noexcept by default: a cdp::Error let out of here would end the app.
        try {
            cdp::releaseObjectGroup(transport, sessionId, name);
        } catch (const cdp::Error&) {
        }
    }
};

// The execution context of the world in the frame's current document.
int worldContext(Browser& browser, const PageRecord& page, const ScriptFrame& frame, const std::string& world, bool fresh)
{
    // A frame's worlds are kept beside the main frame's, under the frame's ID.
    std::string key = frame.frameId.empty() ? world : world + " " + frame.frameId;
    // The caller's page is a copy that may be out of date: contexts recorded by other calls since,
    // and worlds cleared by a navigation, show only in the model.
    if (!fresh) {
        if (std::optional<PageRecord> current = browser.model.page(page.pageId)) {
            if (auto known = current->worlds.find(key); known != current->worlds.end())
                return known->second;
        }
    }
    // The protocol gives a page's main frame the ID of its target, so the target ID stands in for
    // an empty frame ID.
    int context = cdp::createIsolatedWorld(transportOf(browser), frame.sessionId, frame.frameId.empty() ? page.targetId : frame.frameId, world);
    // This replaces a context that has gone under the same key, so after a retry the next call
    // finds the new one.
    browser.model.changePage(page.pageId, [&](PageDetails& record) {
        record.worlds[key] = context;
        return false;
    });
    return context;
}

// Runs the evaluation in the world, making the world anew once when the
// document it knew has gone.
template<typename Run>
auto inWorld(Browser& browser, const PageRecord& page, const ScriptFrame& frame, const std::string& world, Run run)
{
    // The document can be replaced after the lookup, or before its navigation event has been
    // handled, so a recorded context may no longer exist when run uses it.
    try {
        return run(worldContext(browser, page, frame, world, false));
    } catch (const cdp::Error& error) {
        // Other failures, such as a timeout, are passed on at once: the script may have begun, and
        // a second run could repeat what it did.
        if (error.failure != cdp::Failure::refused)
            throw;
        // The callbacks work out secondsLeft anew on each run, so this attempt gets only the time
        // that remains. A second refusal goes to the caller.
        return run(worldContext(browser, page, frame, world, true));
    }
}


} // namespace

ScriptFrame mainFrameOf(Browser& browser, const PageRecord& page)
{
    // The empty ID marks the main frame for worldContext, which then uses the world's bare name as
    // the key.
    return {"", sessionOf(browser, page.pageId)};
}

int worldContextOf(Browser& browser, const PageRecord& page, const ScriptFrame& frame, const std::string& world)
{
    return worldContext(browser, page, frame, world, false);
}

std::string exceptionMessage(const JSON& details)
{
    JSON exception = details.value("exception", JSON::object());
    if (exception.value("subtype", "") == "error" && exception.value("description", JSON()).is_string())
        return firstLine(exception["description"].get<std::string>());
    // Something other than an Error was thrown: "no" gives its text without quotes, 42 gives "42"
    // and null gives "null".
    if (exception.contains("value")) {
        const JSON& value = exception["value"];
        return value.is_string() ? value.get<std::string>() : platform::writeJSON(value);
    }
    if (exception.value("description", JSON()).is_string())
        return firstLine(exception["description"].get<std::string>());
    // Reached by throw undefined, for instance, whose remote object has neither a value nor a
    // description.
    return details.value("text", "Uncaught exception");
}

Evaluation evaluateLikeConsole(Browser& browser, const std::string& sessionId, const std::string& program, cdp::Deadline deadline)
{
    cdp::Transport& transport = transportOf(browser);
    // Lives until the function returns, so the object from the first call is still held during the
    // second.
    ObjectGroup group {transport, sessionId};
    // The result is asked for by reference, since a promise sent by value would arrive as an empty
    // object and could no longer be awaited.
    cdp::Outcome evaluated = cdp::evaluate(transport, sessionId, {.expression = program, .replMode = true, .returnByValue = false, .userGesture = true, .objectGroup = group.name}, deadline);
    if (evaluated.exceptionDetails)
        return {false, nullptr, exceptionMessage(*evaluated.exceptionDetails)};
    if (!evaluated.result.contains("objectId"))
        return {true, valueOfRemoteObject(evaluated.result), {}};
    // An object: fetched by value, and awaited first when it is a promise.
    cdp::Outcome fetched = cdp::callFunctionOn(transport, sessionId, evaluated.result["objectId"], "async function () { return await this; }", deadline);
    // The await throws what a promise was rejected with, so a rejection appears here although the
    // program itself ran without an exception.
    if (fetched.exceptionDetails)
        return {false, nullptr, exceptionMessage(*fetched.exceptionDetails)};
    return {true, valueOfRemoteObject(fetched.result), {}};
}

JSON evaluateValue(Browser& browser, const std::string& sessionId, const std::string& expression, cdp::Deadline deadline)
{
    cdp::Outcome evaluated = cdp::evaluate(transportOf(browser), sessionId, {.expression = expression}, deadline);
    if (evaluated.exceptionDetails)
        throw ToolError(exceptionMessage(*evaluated.exceptionDetails));
    // A result that JSON cannot hold, such as NaN, comes back as null and not as an error.
    return valueOfRemoteObject(evaluated.result);
}

Evaluation evaluateInWorld(Browser& browser, const PageRecord& page, const std::string& world, const std::string& program, cdp::Deadline deadline)
{
    cdp::Transport& transport = transportOf(browser);
    std::string sessionId = sessionOf(browser, page.pageId);
    ObjectGroup group {transport, sessionId};
    cdp::Outcome evaluated = inWorld(browser, page, mainFrameOf(browser, page), world, [&](int context) {
        // The time limit is given twice: syncTimeoutSeconds has the browser stop the script, while
        // deadline bounds the wait for the answer.
        return cdp::evaluate(transport, sessionId, {
            .expression = program,
            .contextId = context,
            .replMode = true,
            .returnByValue = false,
            .userGesture = true,
            .objectGroup = group.name,
            .syncTimeoutSeconds = cdp::secondsLeft(deadline),
        }, deadline);
    });
    if (evaluated.exceptionDetails)
        return {false, nullptr, exceptionMessage(*evaluated.exceptionDetails)};
    if (!evaluated.result.contains("objectId"))
        return {true, describedValueOfRemoteObject(evaluated.result), {}};
    // The conversion runs in the page, where the object's content can still be read. It takes an
    // object out of its seen set once that object is converted, so only an object inside itself
    // becomes "[circular]": with the same object o twice, [o, o] is written out in full both
    // times.
    cdp::Outcome converted = cdp::callFunctionOn(transport, sessionId, evaluated.result["objectId"], convertedValueFunction, deadline);
    if (converted.exceptionDetails)
        return {false, nullptr, exceptionMessage(*converted.exceptionDetails)};
    return {true, describedValueOfRemoteObject(converted.result), {}};
}

JSON evaluateValueInWorld(Browser& browser, const PageRecord& page, const std::string& world, const std::string& expression, cdp::Deadline deadline)
{
    return evaluateValueInFrame(browser, page, mainFrameOf(browser, page), world, expression, deadline);
}

namespace {

// The app's own scripts are stopped by the browser when the app stops
// waiting for them, so that the page is free for the next call; one
// stopped so is a call that did not answer in time.
void throwScriptFailure(const JSON& exceptionDetails, const std::string& sessionId)
{
    // A stopped script is reported as an exception like any other, and only its message tells the
    // two apart. Both paths throw, so callers reach their result only when there was no exception.
    std::string message = exceptionMessage(exceptionDetails);
    if (message.find("Execution was terminated") != std::string::npos)
        throw cdp::Error(cdp::Failure::timedOut, "the page's script did not end in time", sessionId);
    throw ToolError(message);
}

} // namespace

JSON evaluateValueInFrame(Browser& browser, const PageRecord& page, const ScriptFrame& frame, const std::string& world, const std::string& expression, cdp::Deadline deadline, bool userGesture)
{
    // The evaluation goes to the frame's session and not the page's, because a frame in a process
    // of its own has contexts that the page's session does not know.
    cdp::Outcome evaluated = inWorld(browser, page, frame, world, [&](int context) {
        return cdp::evaluate(transportOf(browser), frame.sessionId, {.expression = expression, .contextId = context, .userGesture = userGesture, .syncTimeoutSeconds = cdp::secondsLeft(deadline)}, deadline);
    });
    if (evaluated.exceptionDetails)
        throwScriptFailure(*evaluated.exceptionDetails, frame.sessionId);
    return valueOfRemoteObject(evaluated.result);
}

JSON evaluateObjectInWorld(Browser& browser, const PageRecord& page, const std::string& world, const std::string& expression, const std::string& objectGroup, cdp::Deadline deadline)
{
    return evaluateObjectInFrame(browser, page, mainFrameOf(browser, page), world, expression, objectGroup, deadline);
}

JSON evaluateObjectInFrame(Browser& browser, const PageRecord& page, const ScriptFrame& frame, const std::string& world, const std::string& expression, const std::string& objectGroup, cdp::Deadline deadline)
{
    // The object stays in the caller's group, and the caller must release it. An ObjectGroup here
    // would free the object on return, before its ID could be used.
    cdp::Outcome evaluated = inWorld(browser, page, frame, world, [&](int context) {
        return cdp::evaluate(transportOf(browser), frame.sessionId, {.expression = expression, .contextId = context, .returnByValue = false, .objectGroup = objectGroup, .syncTimeoutSeconds = cdp::secondsLeft(deadline)}, deadline);
    });
    if (evaluated.exceptionDetails)
        throwScriptFailure(*evaluated.exceptionDetails, frame.sessionId);
    // Handed on as the protocol gives it: an expression with a plain value has no objectId, so the
    // caller must check for one, as holdElement does.
    return evaluated.result;
}
