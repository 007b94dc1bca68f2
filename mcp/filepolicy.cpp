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
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool isInside(const std::string& path, const std::string& place)
{
    return place == "/" || path == place || (path.starts_with(place) && path[place.size()] == '/');
}

void addPlace(std::vector<std::string>& list, const std::string& resolved)
{
    if (std::find(list.begin(), list.end(), resolved) == list.end())
        list.push_back(resolved);
}

std::string placesText(const FilePolicy& policy)
{
    std::vector<std::string> all;
    for (const std::vector<std::string>* list : {&policy.workspace, &policy.places}) {
        for (const std::string& place : *list)
            addPlace(all, place);
    }
    std::string text;
    for (const std::string& place : all)
        text += (text.empty() ? "" : ", ") + place;
    return text;
}

// The path of a file: address ("file:///home/ada/My%20work"), or nothing.
std::optional<std::string> pathOfFileAddress(std::string_view address)
{
    for (std::string_view prefix : {"file://localhost/", "file:///"}) {
        if (!address.starts_with(prefix))
            continue;
        std::string_view encoded = address.substr(prefix.size() - 1);
        std::string path;
        for (size_t index = 0; index < encoded.size(); ++index) {
            if (encoded[index] == '%' && index + 2 < encoded.size() && std::isxdigit(static_cast<unsigned char>(encoded[index + 1])) && std::isxdigit(static_cast<unsigned char>(encoded[index + 2]))) {
                path += static_cast<char>(std::stoi(std::string(encoded.substr(index + 1, 2)), nullptr, 16));
                index += 2;
            } else {
                path += encoded[index];
            }
        }
        return path;
    }
    return std::nullopt;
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
    throw FileRefusal(tool + " may not " + action + " " + shown + ": it is outside the places this agent may use (" + placesText(policy)
        + "); the person can allow more with corvctl mcp --allow-files DIR (or --allow-all-files) in the client's registration");
}

bool insidePlaces(const FilePolicy& policy, const std::string& resolved)
{
    if (policy.anyPlace)
        return true;
    for (const std::vector<std::string>* list : {&policy.workspace, &policy.places}) {
        for (const std::string& place : *list) {
            if (isInside(resolved, place))
                return true;
        }
    }
    return false;
}

// The scheme of an address as the app reads what an agent gives it
// (lower-cased), or nothing for one the app takes as a host and gives
// https:// ("localhost:8080", "example.com/a").
std::optional<std::string> schemeOf(const std::string& address)
{
    size_t colon = address.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(address[0])))
        return std::nullopt;
    std::string scheme;
    for (size_t index = 0; index < colon; ++index) {
        char character = address[index];
        if (!std::isalnum(static_cast<unsigned char>(character)) && character != '+' && character != '-' && character != '.')
            return std::nullopt;
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    }
    static const std::vector<std::string> withoutSlashes = {"about", "data", "javascript", "blob", "mailto", "file", "view-source", "chrome"};
    if (address.compare(colon, 3, "://") != 0 && std::find(withoutSlashes.begin(), withoutSlashes.end(), scheme) == withoutSlashes.end())
        return std::nullopt;
    return scheme;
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
    policy.workingDirectory = resolvedAgentPath(workingDirectory);
    policy.anyPlace = anyPlace;
    policy.temporaryDirectory = temporaryDirectory;
    policy.workspace = {policy.workingDirectory};
    std::vector<std::string> places = {downloadFolder, temporaryDirectory};
    places.insert(places.end(), extraPlaces.begin(), extraPlaces.end());
    for (const std::string& place : places) {
        std::string absolute = fs::path(place).is_absolute() ? place : (fs::path(workingDirectory) / place).string();
        addPlace(policy.places, resolvedAgentPath(absolute));
    }
    return policy;
}

void useClientRoots(FilePolicy& policy, const std::vector<std::string>& rootAddresses)
{
    std::vector<std::string> workspace;
    for (const std::string& address : rootAddresses) {
        if (std::optional<std::string> path = pathOfFileAddress(address))
            addPlace(workspace, resolvedAgentPath(*path));
    }
    policy.workspace = std::move(workspace);
}

std::string resolvedAgentPath(const std::string& absolutePath)
{
    fs::path whole(absolutePath);
    std::vector<fs::path> components(whole.begin(), whole.end());
    for (size_t existing = components.size(); existing > 0; --existing) {
        fs::path prefix, rest;
        for (size_t index = 0; index < components.size(); ++index)
            (index < existing ? prefix : rest) /= components[index];
        char real[PATH_MAX];
        if (realpath(prefix.c_str(), real))
            return withoutTrailingSlash((fs::path(real) / rest).lexically_normal().string());
    }
    return withoutTrailingSlash(fs::path(absolutePath).lexically_normal().string());
}

std::string agentAbsolutePath(const FilePolicy& policy, const std::string& path)
{
    fs::path absolute = fs::path(path).is_absolute() ? fs::path(path) : fs::path(policy.workingDirectory) / path;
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
        resolved = resolvedAgentPath(given);
        name = fs::path(resolved).filename().string();
    } else {
        resolved = withoutTrailingSlash((fs::path(resolvedAgentPath(fs::path(given).parent_path().string())) / name).string());
    }
    auto allowed = [&](const std::string& candidate) { return insidePlaces(policy, candidate); };
    if (!allowed(resolved))
        refuseOutside(policy, tool, verb(use), shownPath(given, resolved));
    if (name.empty()) // the root
        refuseKind(tool, use, given, S_IFDIR);

    platform::HeldFolder folder = platform::HeldFolder::open(fs::path(resolved).parent_path().string());
    std::optional<struct stat> status = folder.entryStatus(name);
    if (status && S_ISLNK(status->st_mode)) {
        std::string leadsTo = resolvedAgentPath(resolved);
        if (!allowed(leadsTo))
            refuseOutside(policy, tool, verb(use), shownPath(given, leadsTo));
    }
    if (status && !S_ISREG(status->st_mode))
        refuseKind(tool, use, shownPath(given, resolved), status->st_mode);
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
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
}

std::string UploadStaging::stagedCopy(const CheckedFile& source)
{
    platform::OwnedDescriptor file = source.folder.openForReading(source.name);
    struct stat status {};
    if (fstat(file.get(), &status) != 0)
        platform::throwSystemError("fstat " + source.path);
    if (!S_ISREG(status.st_mode))
        refuseKind("upload_file", FileUse::read, source.path, status.st_mode);

    if (folder.empty()) {
        std::string pattern = (fs::path(resolvedAgentPath(temporaryDirectory)) / "corvctl-uploads-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            platform::throwSystemError("mkdtemp " + pattern);
        folder = pattern;
    }
    std::string copyFolder = std::to_string(++copies);
    platform::HeldFolder staging = platform::HeldFolder::open(folder).makeFolder(copyFolder);
    staging.copyInto(source.name, file);
    return (fs::path(folder) / copyFolder / source.name).string();
}

void checkAgentAddress(const FilePolicy& policy, const std::string& tool, const std::string& address)
{
    std::string trimmed = address;
    trimmed.erase(0, trimmed.find_first_not_of(" \t\r\n"));
    trimmed.erase(trimmed.find_last_not_of(" \t\r\n") + 1);
    std::optional<std::string> scheme = schemeOf(trimmed);
    if (!scheme)
        return;
    static const std::vector<std::string> internal = {
        "chrome", "chrome-extension", "chrome-untrusted", "chrome-search", "devtools", "view-source", "filesystem",
    };
    bool blankPage = *scheme == "about" && (trimmed == "about:blank" || trimmed == "about:srcdoc");
    if (std::find(internal.begin(), internal.end(), *scheme) != internal.end() || (*scheme == "about" && !blankPage))
        throw FileRefusal(tool + " may not open " + trimmed + ": the browser's own pages are not open to agents");
    if (*scheme != "file")
        return;
    std::optional<std::string> path = pathOfFileAddress(trimmed);
    if (!path)
        throw FileRefusal(tool + " may not open " + trimmed + ": only files on this computer (file:///…) can be opened, in the places this agent may use");
    std::string cut = path->substr(0, path->find_first_of("?#"));
    std::string resolved = resolvedAgentPath(cut);
    if (!insidePlaces(policy, resolved))
        refuseOutside(policy, tool, "open", cut == resolved ? trimmed : trimmed + " (which leads to " + resolved + ")");
}
