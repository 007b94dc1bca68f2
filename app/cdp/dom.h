// The DOM domain: what only the browser may do to an element, such as giving
// a file input its files.
#pragma once

#include "app/cdp/input.h"
#include "app/cdp/target.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cdp {

// The file input (a remote object) gets the files, and fires input and change.
void setFileInputFiles(Transport& transport, const std::string& sessionId, const std::string& objectId, const std::vector<std::string>& paths);
// The same for the input a file chooser belongs to, named by its backend node ID.
void setFileInputFilesOfNode(Transport& transport, const std::string& sessionId, int64_t backendNodeId, const std::vector<std::string>& paths);

// The frame that a frame element (a remote object) shows; empty when it
// shows none.
std::string frameIdOfElement(Transport& transport, const std::string& sessionId, const std::string& objectId);

// The backend node IDs of the element's (a remote object's) closed shadow
// roots, which no page script can reach: none for most elements.
std::vector<int64_t> closedShadowRoots(Transport& transport, const std::string& sessionId, const std::string& objectId);

// The node as a remote object of the execution context (an isolated world,
// say), kept in the object group; its object ID.
std::string resolveNode(Transport& transport, const std::string& sessionId, int64_t backendNodeId, int contextId, const std::string& objectGroup);

// The element that holds the frame, in the document of the frame around it
// (asked through the session that reaches that document).
int frameOwner(Transport& transport, const std::string& sessionId, const std::string& frameId);

// The top-left corner of the element's content box, in the viewport of the
// frame whose process draws it (its session's).
Point contentCorner(Transport& transport, const std::string& sessionId, int backendNodeId);

} // namespace cdp
