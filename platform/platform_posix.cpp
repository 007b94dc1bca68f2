// The parts of the operating-system layer that POSIX systems share.
#include "platform/platform.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

extern char** environ;

namespace platform {

std::string homeDirectory()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

std::string standardizedPath(std::string_view path)
{
    std::filesystem::path absolute(path);
    if (absolute.is_relative()) {
        std::error_code error;
        absolute = std::filesystem::current_path(error) / absolute;
    }
    std::string result = absolute.lexically_normal().string();
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

std::string resolvingSymlinks(std::string_view path)
{
    std::string standardized = standardizedPath(path);
    char resolved[PATH_MAX];
    if (realpath(standardized.c_str(), resolved))
        return resolved;
    return standardized;
}

namespace {

std::vector<char*> argumentVector(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> vector;
    vector.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        vector.push_back(const_cast<char*>(argument.c_str()));
    vector.push_back(nullptr);
    return vector;
}

int waitForExit(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return 127;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

} // namespace

std::optional<int> runInheritingStreams(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv = argumentVector(program, arguments);
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return std::nullopt;
    return waitForExit(child);
}

ProcessOutput runCollectingOutput(const std::string& program, const std::vector<std::string>& arguments)
{
    int ends[2];
    if (pipe(ends) != 0)
        return {127, std::error_code(errno, std::generic_category()).message()};
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    fcntl(ends[1], F_SETFD, FD_CLOEXEC);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    std::vector<char*> argv = argumentVector(program, arguments);
    pid_t child = 0;
    int spawnError = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (spawnError != 0) {
        close(ends[0]);
        return {127, std::error_code(spawnError, std::generic_category()).message()};
    }

    ProcessOutput result;
    std::array<char, 4096> buffer;
    for (;;) {
        ssize_t count = read(ends[0], buffer.data(), buffer.size());
        if (count > 0)
            result.output.append(buffer.data(), static_cast<size_t>(count));
        else if (count == 0 || errno != EINTR)
            break;
    }
    close(ends[0]);
    result.status = waitForExit(child);
    return result;
}

std::string randomUUID()
{
    uuid_t uuid;
    uuid_generate_random(uuid);
    char text[37];
    uuid_unparse_upper(uuid, text);
    return text;
}

namespace {

constexpr std::string_view base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Digit(char character)
{
    size_t position = base64Alphabet.find(character);
    return position == std::string_view::npos ? -1 : static_cast<int>(position);
}

} // namespace

std::string base64Encode(std::string_view bytes)
{
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t index = 0;
    for (; index + 3 <= bytes.size(); index += 3) {
        uint32_t group = uint32_t(uint8_t(bytes[index])) << 16 | uint32_t(uint8_t(bytes[index + 1])) << 8 | uint8_t(bytes[index + 2]);
        text += base64Alphabet[group >> 18 & 63];
        text += base64Alphabet[group >> 12 & 63];
        text += base64Alphabet[group >> 6 & 63];
        text += base64Alphabet[group & 63];
    }
    size_t rest = bytes.size() - index;
    if (rest > 0) {
        uint32_t group = uint32_t(uint8_t(bytes[index])) << 16;
        if (rest == 2)
            group |= uint32_t(uint8_t(bytes[index + 1])) << 8;
        text += base64Alphabet[group >> 18 & 63];
        text += base64Alphabet[group >> 12 & 63];
        text += rest == 2 ? base64Alphabet[group >> 6 & 63] : '=';
        text += '=';
    }
    return text;
}

std::optional<std::string> base64Decode(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;

    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t index = 0; index < text.size(); index += 4) {
        bool last = index + 4 == text.size();
        uint32_t group = 0;
        for (size_t offset = 0; offset < 4; ++offset) {
            char character = text[index + offset];
            int digit = 0;
            if (last && offset >= 4 - padding) {
                if (character != '=')
                    return std::nullopt;
            } else if ((digit = base64Digit(character)) < 0) {
                return std::nullopt;
            }
            group = group << 6 | uint32_t(digit);
        }
        bytes += char(group >> 16 & 0xFF);
        if (!last || padding < 2)
            bytes += char(group >> 8 & 0xFF);
        if (!last || padding < 1)
            bytes += char(group & 0xFF);
    }
    return bytes;
}

} // namespace platform
