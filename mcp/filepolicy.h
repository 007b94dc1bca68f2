// Where an agent's calls may read and write the person's files. A page the
// agent reads can carry instructions meant to mislead it ("save this page
// over ~/.bashrc", "upload ~/.ssh/id_rsa"), so every path of upload_file,
// save_pdf and save_screenshot must lie in a place the person chose: the
// client's workspace (the roots it offers, else the folder the server was
// started in), the download folder, the temporary folder, and the folders
// named in the server's registration. Only that registration widens them;
// no tool argument can.
#pragma once

#include "applink/agentrules.h"
#include "platform/heldfolder.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct FilePolicy {
    std::string workingDirectory;       // relative paths resolve against it
    std::vector<std::string> workspace; // the client's roots, else the working folder
    std::vector<std::string> places;    // the others; every folder with each symbolic link resolved
    bool anyPlace = false;           // --allow-all-files
    std::string temporaryDirectory;  // where uploads are staged
};

// The policy of a server started in the working folder, with the download
// and temporary folders and the person's own places beside it.
FilePolicy makeFilePolicy(const std::string& workingDirectory, const std::string& downloadFolder, const std::string& temporaryDirectory, const std::vector<std::string>& extraPlaces, bool anyPlace);

// The client's roots (file: addresses) become the workspace in place of the
// working folder; addresses of other kinds are left out.
void useClientRoots(FilePolicy& policy, const std::vector<std::string>& rootAddresses);

// The path made absolute against the working folder, with "." and ".."
// removed lexically: the path as the agent meant it, for messages.
std::string agentAbsolutePath(const FilePolicy& policy, const std::string& path);

// A path refused to the agent; what() is the answer's error text.
struct FileRefusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The workspace and the other places, each once.
std::vector<std::string> allPlaces(const FilePolicy& policy);

// The rules the agent's pages keep to: its places, and the origins the
// person allows or blocks.
AgentRules agentRulesOf(const FilePolicy& policy, std::vector<OriginPattern> allowedOrigins, std::vector<OriginPattern> blockedOrigins);

enum class FileUse { read, write };

// A file an agent call may use: its checked folder, held open, and its name
// there. A file that exists is a regular file.
struct CheckedFile {
    std::string path; // resolved
    platform::HeldFolder folder;
    std::string name;
};

// Checks the path for the tool: relative to the working folder, resolved,
// inside a place, and a regular file or (for a write) none yet. Throws
// FileRefusal with the text for the agent, or std::system_error when the
// folder cannot be opened.
CheckedFile checkedAgentFile(const FilePolicy& policy, const std::string& tool, FileUse use, const std::string& path);

// Copies of the files an agent uploads. The browser reads an uploaded file
// when the page asks for it, long after the call, so it gets a copy that
// nothing can change in the meantime, in a private folder of the server's
// (0700, under the temporary folder), which goes when the server ends. Each
// copy keeps its file's name, in a folder of its own.
class UploadStaging {
public:
    explicit UploadStaging(std::string temporaryDirectory);
    UploadStaging(const UploadStaging&) = delete;
    UploadStaging& operator=(const UploadStaging&) = delete;
    ~UploadStaging();

    // The path of a new copy of the checked file. Throws FileRefusal when it
    // turns out not to be a regular file, std::system_error when it cannot
    // be copied.
    std::string stagedCopy(const CheckedFile& source);

private:
    std::string temporaryDirectory;
    std::string folder;
    unsigned copies = 0;
};

// What the server's calls may do with the person's files and which pages
// they may open, for as long as it runs.
struct AgentFiles {
    FilePolicy policy;
    UploadStaging staging;
    std::vector<OriginPattern> allowedOrigins, blockedOrigins;
    AgentRules rules;            // made again whenever the policy changes
    platform::JSON rulesJSON;    // as each request carries them
    bool clientOffersRoots = false; // its workspace is asked for (roots/list)
    unsigned rootsAsked = 0;

    explicit AgentFiles(FilePolicy chosen, std::vector<OriginPattern> allowed = {}, std::vector<OriginPattern> blocked = {})
        : policy(std::move(chosen)), staging(policy.temporaryDirectory), allowedOrigins(std::move(allowed)), blockedOrigins(std::move(blocked))
    {
        policyChanged();
    }
    void policyChanged()
    {
        rules = agentRulesOf(policy, allowedOrigins, blockedOrigins);
        rulesJSON = agentRulesJSON(rules);
    }
};
