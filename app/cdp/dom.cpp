/*
 * Sends DOM commands in a page's session and picks the needed values out of the answers. Elements
 * are named by objectId or by backendNodeId; resolveNode turns the second into the first within a
 * chosen execution context. Members missing from an answer become an empty string, zero, an empty
 * list or a default Point, so callers must check for these.
 */
#include "app/cdp/dom.h"

using platform::JSON;

namespace cdp {

void setFileInputFiles(Transport& transport, const std::string& sessionId, const std::string& objectId, const std::vector<std::string>& paths)
{
    transport.call({"DOM.setFileInputFiles", {{"files", paths}, {"objectId", objectId}}, sessionId}, after(commandSeconds));
}

std::string frameIdOfElement(Transport& transport, const std::string& sessionId, const std::string& objectId)
{
    JSON described = transport.call({"DOM.describeNode", {{"objectId", objectId}}, sessionId}, after(commandSeconds));
    // Empty when the node's description names no frame.
    return described.value("node", JSON::object()).value("frameId", "");
}

std::vector<int64_t> closedShadowRoots(Transport& transport, const std::string& sessionId, const std::string& objectId)
{
    // Depth 0 describes the element alone, with its shadow roots.
    JSON described = transport.call({"DOM.describeNode", {{"objectId", objectId}, {"depth", 0}, {"pierce", true}}, sessionId}, after(commandSeconds));
    std::vector<int64_t> roots;
    for (const JSON& root : described.value("node", JSON::object()).value("shadowRoots", JSON::array())) {
        // Open and browser-made roots are skipped. Zero stands for a missing identifier, so such a
        // root is left out too.
        if (root.value("shadowRootType", "") == "closed" && root.value("backendNodeId", int64_t {0}) != 0)
            roots.push_back(root["backendNodeId"].get<int64_t>());
    }
    return roots;
}

std::string resolveNode(Transport& transport, const std::string& sessionId, int64_t backendNodeId, int contextId, const std::string& objectGroup)
{
    // The object group lets the caller release the resolved objects together later.
    JSON resolved = transport.call({"DOM.resolveNode", {{"backendNodeId", backendNodeId}, {"executionContextId", contextId}, {"objectGroup", objectGroup}}, sessionId}, after(commandSeconds));
    return resolved.value("object", JSON::object()).value("objectId", "");
}

int frameOwner(Transport& transport, const std::string& sessionId, const std::string& frameId)
{
    JSON owner = transport.call({"DOM.getFrameOwner", {{"frameId", frameId}}, sessionId}, after(commandSeconds));
    // Zero means that the answer named no owner element.
    return owner.value("backendNodeId", 0);
}

Point contentCorner(Transport& transport, const std::string& sessionId, int backendNodeId)
{
    JSON model = transport.call({"DOM.getBoxModel", {{"backendNodeId", backendNodeId}}, sessionId}, after(commandSeconds));
    JSON content = model.value("model", JSON::object()).value("content", JSON::array());
    // The content box comes as four corners, x before y, starting at the top left. From 10, 20,
    // 110, 20, 110, 70, 10, 70 only the first pair is used, giving the point 10, 20.
    if (content.size() < 2 || !content[0].is_number() || !content[1].is_number())
        return {};
    return {content[0].get<double>(), content[1].get<double>()};
}

void setFileInputFilesOfNode(Transport& transport, const std::string& sessionId, int64_t backendNodeId, const std::vector<std::string>& paths)
{
    transport.call({"DOM.setFileInputFiles", {{"files", paths}, {"backendNodeId", backendNodeId}}, sessionId}, after(commandSeconds));
}

} // namespace cdp
