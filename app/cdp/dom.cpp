#include "app/cdp/dom.h"

namespace cdp {

void setFileInputFiles(Transport& transport, const std::string& sessionId, const std::string& objectId, const std::vector<std::string>& paths)
{
    transport.call({"DOM.setFileInputFiles", {{"files", paths}, {"objectId", objectId}}, sessionId}, after(commandSeconds));
}

} // namespace cdp
