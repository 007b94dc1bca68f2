// The DOM domain: what only the browser may do to an element, such as giving
// a file input its files.
#pragma once

#include "app/cdp/target.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cdp {

// The file input (a remote object) gets the files, and fires input and change.
void setFileInputFiles(Transport& transport, const std::string& sessionId, const std::string& objectId, const std::vector<std::string>& paths);
// The same for the input a file chooser belongs to, named by its backend node ID.
void setFileInputFilesOfNode(Transport& transport, const std::string& sessionId, int64_t backendNodeId, const std::vector<std::string>& paths);

} // namespace cdp
