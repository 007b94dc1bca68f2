/*
 * Turns a path an agent gave into a folder held open plus a name inside it, or throws when the
 * path is not allowed. The places in a policy are resolved when they are stored, so a path has to
 * be resolved the same way before it is compared with them. A check first makes the path absolute,
 * then compares it with the places, and only then opens the folder and looks at the entry there.
 * Uploads go one step further: the checked file is opened through that held folder and copied into
 * a numbered subfolder of one staging folder.
 */
#include "mcp/filepolicy.h"

#include "platform/systemerror.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <algorithm>
#include <cctype>
#include <optional>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string withoutTrailingSlash(std::string path)
{
    // Stops at one character, so that the root stays "/" and does not become empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

void addPlace(std::vector<std::string>& list, const std::string& resolved)
{
    if (std::find(list.begin(), list.end(), resolved) == list.end())
        list.push_back(resolved);
}

std::string verb(FileUse use)
{
    return use == FileUse::read ? "read" : "write";
}

// "/w/link.pdf", or "/w/link.pdf (which leads to /home/ada/.bashrc)".
std::string shownPath(const std::string& given, const std::string& resolved)
{
    return given == resolved ? given : given + " (which leads to " + resolved + ")";
}

[[noreturn]] void refuseOutside(const FilePolicy& policy, const std::string& tool, const std::string& action, const std::string& shown)
{
    throw FileRefusal(tool + " may not " + action + " " + shown + ": it is outside " + outsidePlacesText(allPlaces(policy)));
}

bool insidePlaces(const FilePolicy& policy, const std::string& resolved)
{
    // Lifts only the limit on places; the check for a regular file still applies.
    if (policy.anyPlace)
        return true;
    for (const std::string& place : allPlaces(policy)) {
        if (isInsideFolder(resolved, place))
            return true;
    }
    return false;
}

std::string kindOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISSOCK(mode))
        return "a socket";
    return "something else";
}

[[noreturn]] void refuseKind(const std::string& tool, FileUse use, const std::string& shown, mode_t mode)
{
    throw FileRefusal(tool + " may not " + verb(use) + " " + shown + ": it is " + kindOf(mode) + ", not a regular file");
}

} // namespace

FilePolicy makeFilePolicy(const std::string& workingDirectory, const std::string& downloadFolder, const std::string& temporaryDirectory, const std::vector<std::string>& extraPlaces, bool anyPlace)
{
    FilePolicy policy;
    policy.workingDirectory = resolvedPath(workingDirectory);
    policy.anyPlace = anyPlace;
    policy.temporaryDirectory = temporaryDirectory;
    policy.workspace = {policy.workingDirectory};
    std::vector<std::string> places = {downloadFolder, temporaryDirectory};
    places.insert(places.end(), extraPlaces.begin(), extraPlaces.end());
    for (const std::string& place : places) {
        // A relative place hangs on the working folder: "out" with "/w" becomes "/w/out", which is
        // then resolved.
        std::string absolute = fs::path(place).is_absolute() ? place : (fs::path(workingDirectory) / place).string();
        addPlace(policy.places, resolvedPath(absolute));
    }
    return policy;
}

void useClientRoots(FilePolicy& policy, const std::vector<std::string>& rootAddresses)
{
    std::vector<std::string> workspace;
    for (const std::string& address : rootAddresses) {
        if (std::optional<std::string> path = pathOfFileAddress(address))
            addPlace(workspace, resolvedPath(*path));
    }
    // Replaces the workspace even when no address gave a path; it is then empty and only
    // policy.places remain. AgentFiles derives its rules from the policy, so policyChanged() has
    // to follow for them to match.
    policy.workspace = std::move(workspace);
}

std::string agentAbsolutePath(const FilePolicy& policy, const std::string& path)
{
    fs::path absolute = fs::path(path).is_absolute() ? fs::path(path) : fs::path(policy.workingDirectory) / path;
    // With "/w" as working folder, "a/../b.pdf/" becomes "/w/b.pdf", and an empty path becomes
    // "/w" itself.
    return withoutTrailingSlash(absolute.lexically_normal().string());
}

CheckedFile checkedAgentFile(const FilePolicy& policy, const std::string& tool, FileUse use, const std::string& path)
{
    std::string given = agentAbsolutePath(policy, path);
    // The last name stays as given, so that a symbolic link there is seen
    // as one; a path that ends in "." or ".." names a folder.
    std::string name = fs::path(given).filename().string();
    std::string resolved;
    if (name.empty() || name == "." || name == "..") {
        resolved = resolvedPath(given);
        name = fs::path(resolved).filename().string();
    } else {
        // Only the parent is resolved: if /w/link leads to /data, "/w/link/a.pdf" becomes
        // "/data/a.pdf".
        resolved = withoutTrailingSlash((fs::path(resolvedPath(fs::path(given).parent_path().string())) / name).string());
    }
    auto allowed = [&](const std::string& candidate) { return insidePlaces(policy, candidate); };
    if (!allowed(resolved))
        refuseOutside(policy, tool, verb(use), shownPath(given, resolved));
    // The root can get this far when any place is allowed, but it has no entry name to look up, so
    // its kind is passed by hand.
    if (name.empty()) // the root
        refuseKind(tool, use, given, S_IFDIR);

    platform::HeldFolder folder = platform::HeldFolder::open(fs::path(resolved).parent_path().string());
    std::optional<struct stat> status = folder.entryStatus(name);
    // A link as last name is refused wherever it leads, since it is not a regular file. This
    // branch only picks the message: a target outside the places is named, while one inside falls
    // through to "a symbolic link".
    if (status && S_ISLNK(status->st_mode)) {
        std::string leadsTo = resolvedPath(resolved);
        if (!allowed(leadsTo))
            refuseOutside(policy, tool, verb(use), shownPath(given, leadsTo));
    }
    if (status && !S_ISREG(status->st_mode))
        refuseKind(tool, use, shownPath(given, resolved), status->st_mode);
    // A missing file is fine for a write, which creates it; a read reports it as a system error,
    // like a folder that cannot be opened.
    if (!status && use == FileUse::read)
        throw std::system_error(ENOENT, std::generic_category(), "fstatat " + name);
    return {resolved, std::move(folder), name};
}

UploadStaging::UploadStaging(std::string temporaryDirectory)
    : temporaryDirectory(std::move(temporaryDirectory))
{
}

UploadStaging::~UploadStaging()
{
    if (!folder.empty()) {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
}

std::string UploadStaging::stagedCopy(const CheckedFile& source)
{
    platform::OwnedDescriptor file = source.folder.openForReading(source.name);
    struct stat status {};
    // The entry may have changed since checkedAgentFile looked at it, so the kind is checked again
    // on the open descriptor, the same one that is copied from.
    if (fstat(file.get(), &status) != 0)
        platform::throwSystemError("fstat " + source.path);
    if (!S_ISREG(status.st_mode))
        refuseKind("upload_file", FileUse::read, source.path, status.st_mode);

    if (folder.empty()) {
        // Made at the first upload only. mkdtemp fills in the X's in place, so folder is set after
        // it succeeds; after a failure it stays empty and the next upload tries again.
        std::string pattern = (fs::path(resolvedPath(temporaryDirectory)) / "corvctl-uploads-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            platform::throwSystemError("mkdtemp " + pattern);
        folder = pattern;
    }
    // Two sources both named a.pdf become 1/a.pdf and 2/a.pdf, so neither replaces the other.
    std::string copyFolder = std::to_string(++copies);
    platform::HeldFolder staging = platform::HeldFolder::open(folder).makeFolder(copyFolder);
    staging.copyInto(source.name, file);
    return (fs::path(folder) / copyFolder / source.name).string();
}

std::vector<std::string> allPlaces(const FilePolicy& policy)
{
    std::vector<std::string> all;
    // The workspace comes first, and a folder in both lists keeps that earlier position.
    for (const std::vector<std::string>* list : {&policy.workspace, &policy.places}) {
        for (const std::string& place : *list)
            addPlace(all, place);
    }
    return all;
}

AgentRules agentRulesOf(const FilePolicy& policy, std::vector<OriginPattern> allowedOrigins, std::vector<OriginPattern> blockedOrigins)
{
    return {allPlaces(policy), policy.anyPlace, std::move(allowedOrigins), std::move(blockedOrigins)};
}
