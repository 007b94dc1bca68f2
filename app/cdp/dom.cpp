#include "app/cdp/dom.h"

namespace cdp {

void setFileInputFiles(Transport& transport, const std::string& sessionId, const std::string& objectId, const std::vector<std::string>& paths)
{
    transport.call({"DOM.setFileInputFiles", {{"files", paths}, {"objectId", objectId}}, sessionId}, after(commandSeconds));
}

void setFileInputFilesOfNode(Transport& transport, const std::string& sessionId, int64_t backendNodeId, const std::vector<std::string>& paths)
{
    transport.call({"DOM.setFileInputFiles", {{"files", paths}, {"backendNodeId", backendNodeId}}, sessionId}, after(commandSeconds));
}

} // namespace cdp
