#include "mcp/bridge.h"

#include "catalog/argumentaliases.h"
#include "catalog/catalog.h"
#include "catalog/jsonvalue.h"
#include "catalog/schemavalidation.h"
#include "mcp/answerlimit.h"
#include "mcp/toolslist.h"
#include "platform/platform.h"

#include <array>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

using platform::JSON;

namespace {

constexpr double toolTimeout = 30;
constexpr double fileSavingTimeout = 60;
// Room for the JSON-RPC envelope around the result.
constexpr size_t resultEnvelopeBytes = 1024;

JSON errorAnswer(const std::string& message)
{
    return {{"error", message}};
}

bool isFileSavingTool(const std::string& name)
{
    return name == "save_pdf" || name == "save_screenshot";
}

// Every result carries the answer as structured content when it fits the
// tool's output schema, as MCP clients require of tools that declare one; a
// tool that answers with an image declares none (see toolslist.h), and its
// results go without. An answer that does not fit goes without it, marked as
// an error, since the client would refuse the result otherwise: a text answer
// is reported as a malformed answer, while an image answer keeps its image
// and text and gains the first reason as a last text item.
JSON withStructuredContent(const std::string& name, JSON result, const JSON& answer, bool isError)
{
    std::optional<AgentToolDescriptor> descriptor = AgentToolCatalog::canonical().descriptor(name);
    if (!descriptor)
        return result;
    std::vector<std::string> problems;
    try {
        problems = validationErrors(descriptor->outputSchema, JSONValue::fromFoundationValue(answer));
    } catch (const std::exception& error) {
        problems = {error.what()};
    }
    if (problems.empty()) {
        if (!mcpToolAnswersWithImage(descriptor->name))
            result["structuredContent"] = answer;
        return result;
    }
    if (isError)
        return result;
    std::string reason = "browser returned a malformed response: " + problems.front();
    if (result["content"].front()["type"] == "image") {
        result["content"].push_back({{"type", "text"}, {"text", reason}});
        result["isError"] = true;
        return result;
    }
    return {{"content", JSON::array({{{"type", "text"}, {"text", mcpJSONString(errorAnswer(reason))}}})}, {"isError", true}};
}

} // namespace

JSON mcpNormaliseArguments(const JSON& arguments)
{
    JSON normalised = arguments;
    if (!normalised.is_object())
        return normalised;
    for (const auto& [snakeCase, camelCase] : snakeCaseArgumentAliases) {
        std::string snake(snakeCase), camel(camelCase);
        if (!normalised.contains(camel) && normalised.contains(snake))
            normalised[camel] = normalised[snake];
    }
    return normalised;
}

std::string mcpJSONString(const JSON& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_object() || value.is_array())
        return platform::writeJSON(value, platform::JSONLayout::prettySorted);
    return value.dump();
}

JSON mcpAppRequest(const AppLink& link, const std::string& name, const JSON& arguments, double timeoutSeconds, const JSON& confinement)
{
    JSON request = {{"tool", name}, {"arguments", mcpNormaliseArguments(arguments)}};
    if (!confinement.is_null())
        request["confinement"] = confinement;
    std::string command = "agent " + platform::base64Encode(platform::writeJSON(request));
    std::string answer;
    try {
        answer = requestResponseThrowing(link, command, timeoutSeconds);
    } catch (...) {
        return errorAnswer(errorDescription(std::current_exception()));
    }
    std::optional<JSON> object = platform::readJSON(answer);
    if (!object || !object->is_object())
        return errorAnswer("browser returned a malformed response");
    return *object;
}

JSON mcpWriteBase64Result(const JSON& answer, const CheckedFile& file)
{
    if (answer.contains("error"))
        return answer;
    auto data = answer.find("data");
    if (data == answer.end() || !data->is_string())
        return answer;
    std::optional<std::string> bytes = platform::base64Decode(data->get_ref<const std::string&>());
    if (!bytes)
        return answer;

    try {
        file.folder.replaceFile(file.name, *bytes);
    } catch (const std::system_error& error) {
        return errorAnswer("could not write " + file.path + ": " + error.code().message());
    }
    auto mimeType = answer.find("mimeType");
    return {
        {"ok", true},
        {"path", file.path},
        {"bytes", bytes->size()},
        {"mimeType", mimeType != answer.end() && mimeType->is_string() ? *mimeType : JSON("application/octet-stream")},
    };
}

namespace {

// Saves the page where the agent asked, once the path is checked: the
// folder is held open from the check to the write.
JSON savedFile(const AppLink& link, const AgentFiles& files, const std::string& name, const JSON& arguments)
{
    const FilePolicy& policy = files.policy;
    auto path = arguments.find("path");
    if (path == arguments.end() || !path->is_string())
        return errorAnswer(name + " requires path");
    const std::string& given = path->get_ref<const std::string&>();
    std::optional<CheckedFile> target;
    try {
        target.emplace(checkedAgentFile(policy, name, FileUse::write, given));
    } catch (const FileRefusal& refusal) {
        return errorAnswer(refusal.what());
    } catch (const std::system_error& error) {
        return errorAnswer("could not write " + agentAbsolutePath(policy, given) + ": " + error.code().message());
    }
    return mcpWriteBase64Result(mcpAppRequest(link, name, arguments, fileSavingTimeout, files.rulesJSON), *target);
}

// Why the address a page is to open is not for the agent, when it is not:
// told at once, before the app, which keeps to the same rules.
std::optional<std::string> openingRefusal(const AgentRules& rules, const std::string& name, const JSON& arguments)
{
    static const std::set<std::string, std::less<>> opening = {"navigate_page", "new_page", "new_hidden_page", "create_window", "create_hidden_window"};
    auto address = arguments.find("url");
    if (!opening.contains(name) || address == arguments.end() || !address->is_string())
        return std::nullopt;
    const std::string& given = address->get_ref<const std::string&>();
    std::optional<std::string> reason = addressRefusal(rules, given);
    if (!reason)
        return std::nullopt;
    return name + " may not open " + platform::trimmingWhitespace(given) + ": " + *reason;
}

// Gives the app checked copies of the agent's files in place of the files
// themselves; the answer still names the files as the agent gave them.
JSON uploadedFiles(const AppLink& link, AgentFiles& files, const JSON& arguments)
{
    auto paths = arguments.find("paths");
    if (paths == arguments.end() || !paths->is_array())
        return mcpAppRequest(link, "upload_file", arguments, toolTimeout, files.rulesJSON); // the app says what is wrong
    std::vector<CheckedFile> sources;
    for (const JSON& path : *paths) {
        if (!path.is_string())
            return mcpAppRequest(link, "upload_file", arguments, toolTimeout, files.rulesJSON);
        const std::string& given = path.get_ref<const std::string&>();
        if (!given.starts_with('/'))
            return errorAnswer(given + " is not an absolute path; give the whole path, from /");
        try {
            sources.push_back(checkedAgentFile(files.policy, "upload_file", FileUse::read, given));
        } catch (const FileRefusal& refusal) {
            return errorAnswer(refusal.what());
        } catch (const std::system_error& error) {
            return errorAnswer("cannot upload " + agentAbsolutePath(files.policy, given) + ": " + error.code().message());
        }
    }
    JSON copies = JSON::array();
    for (const CheckedFile& source : sources) {
        try {
            copies.push_back(files.staging.stagedCopy(source));
        } catch (const FileRefusal& refusal) {
            return errorAnswer(refusal.what());
        } catch (const std::system_error& error) {
            return errorAnswer("cannot upload " + source.path + ": " + error.code().message());
        }
    }
    JSON staged = arguments;
    staged["paths"] = std::move(copies);
    return mcpAppRequest(link, "upload_file", staged, toolTimeout, files.rulesJSON);
}

} // namespace

JSON mcpCallTool(const AppLink& link, AgentFiles& files, const std::string& name, const JSON& arguments)
{
    JSON normalised = mcpNormaliseArguments(arguments);
    JSON answer;
    if (std::optional<std::string> refusal = openingRefusal(files.rules, name, normalised))
        answer = errorAnswer(*refusal);
    else if (isFileSavingTool(name))
        answer = savedFile(link, files, name, normalised);
    else if (name == "upload_file")
        answer = uploadedFiles(link, files, normalised);
    else
        answer = mcpAppRequest(link, name, normalised, toolTimeout, files.rulesJSON);

    auto data = answer.find("data");
    auto mimeType = answer.find("mimeType");
    if (data != answer.end() && data->is_string() && mimeType != answer.end() && mimeType->is_string()
        && mimeType->get_ref<const std::string&>().starts_with("image/")) {
        JSON described = answer;
        described.erase("data");
        JSON result = {{"content", JSON::array({
                                       {{"type", "image"}, {"data", *data}, {"mimeType", *mimeType}},
                                       {{"type", "text"}, {"text", mcpJSONString(described)}},
                                   })}};
        return withStructuredContent(name, std::move(result), described, false);
    }
    bool isError = answer.contains("error");
    // The result as sent carries the answer as text and as structured content.
    auto resultBytes = [](const JSON& shown, const std::string& text) {
        return platform::writeJSON(JSON(text)).size() + platform::writeJSON(shown).size() + resultEnvelopeBytes;
    };
    std::string text = mcpJSONString(answer);
    if (resultBytes(answer, text) > mcpResultByteLimit) {
        answer = mcpFittedAnswer(answer, mcpResultByteLimit, [&](const JSON& fitted) { return resultBytes(fitted, mcpJSONString(fitted)); });
        text = mcpJSONString(answer);
    }
    JSON result = {{"content", JSON::array({{{"type", "text"}, {"text", std::move(text)}}})}, {"isError", isError}};
    return withStructuredContent(name, std::move(result), answer, isError);
}
