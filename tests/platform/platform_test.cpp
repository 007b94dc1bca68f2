/*
 * Exercises the platform functions against the running system, with real child processes, pipes,
 * signals and temporary files, and checks the text functions with tables of inputs. Process tests
 * start a program and compare its exit status and the text it wrote; outputOf does this over a
 * pipe placed on a chosen descriptor number. File tests work in folders with random names and
 * remove them at the end. The tests rely on Linux features such as /proc.
 */
#include "platform/platform.h"
#include "platform/process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <system_error>

namespace {

// A fresh folder under the system's temporary folder, removed afterwards.
struct Folder {
    // The path is initialised before the constructor's body runs, so the folder created there and
    // the one removed later have the same name.
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("corvctl-platform-" + platform::randomUUID());
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() { std::filesystem::remove_all(path); }
};

std::string contentsOf(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// What the program writes on the pipe given it as the descriptors listed.
std::string outputOf(platform::ProcessPlan plan, int descriptor, std::vector<platform::ChildDescriptor> more = {})
{
    // Both ends are close-on-exec, so the child gets the pipe through the plan's list and does not
    // inherit the reading end.
    int ends[2];
    EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
    // The write end moves to the number asked for. dup3 fails when both numbers are equal, so a
    // pipe that already has that number stays as it is.
    if (descriptor != ends[1]) {
        EXPECT_EQ(dup3(ends[1], descriptor, O_CLOEXEC), descriptor);
        close(ends[1]);
    }
    plan.descriptors.push_back(platform::copyOf(descriptor, descriptor));
    // These come after the pipe, so an entry such as sameAs(STDERR_FILENO, STDOUT_FILENO) finds
    // standard output already in place.
    plan.descriptors.insert(plan.descriptors.end(), more.begin(), more.end());
    pid_t child = platform::startProcess(plan);
    // Our own write end must be closed before reading, or read would wait for ever instead of
    // reporting the end of the output.
    close(descriptor);
    std::string output;
    char buffer[256];
    // The pipe is emptied before the wait: a child with more output than the pipe holds would
    // block in write and not exit.
    for (ssize_t count; (count = read(ends[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<size_t>(count));
    close(ends[0]);
    EXPECT_EQ(platform::waitForExit(child), 0);
    return output;
}

} // namespace

TEST(Base64, EncodesAndDecodesStandardForm)
{
    struct Case {
        std::string bytes, text;
    };
    // One, two and three bytes cover each padding: f is 8 bits, which take two digits and ==,
    // while foo is 24 bits and fills four digits.
    for (const Case& row : std::vector<Case> {
             {"", ""},
             {"f", "Zg=="},
             {"fo", "Zm8="},
             {"foo", "Zm9v"},
             {"#go", "I2dv"},
             {std::string("\xff\xfe\x00\x01", 4), "//4AAQ=="},
             {"\xc3\xa9t\xc3\xa9", "w6l0w6k="},
         }) {
        EXPECT_EQ(platform::base64Encode(row.bytes), row.text);
        EXPECT_EQ(platform::base64Decode(row.text), row.bytes);
    }
}

TEST(Base64, StrictDecodingRefusesAnythingElse)
{
    // The rows have missing, misplaced or surplus padding, whitespace, the - and _ of the URL
    // alphabet, and two encoded texts joined together.
    for (std::string text : {"Zg", "Zg=", "Zm9v\n", " Zm9v", "Zm-v", "Zm_v", "Z===", "Zg==Zg==", "=Zg=", "Zm9v===="})
        EXPECT_EQ(platform::base64Decode(text), std::nullopt) << text;
}

TEST(RandomUUID, IsUpperCaseCanonicalAndFresh)
{
    std::string first = platform::randomUUID();
    // The 4 is the version of a random UUID, and 8, 9, A or B at the start of the fourth group
    // marks the variant.
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}"))) << first;
    EXPECT_NE(first, platform::randomUUID());
}

TEST(Text, LowerCasesEveryScript)
{
    EXPECT_EQ(platform::lowercased("OPEN"), "open");
    EXPECT_EQ(platform::lowercased("Tabs"), "tabs");
    // The result can be shorter than the text: six bytes go in and four come out.
    EXPECT_EQ(platform::lowercased("BAC\u212A"), "back"); // KELVIN SIGN lowers to k
    EXPECT_EQ(platform::lowercased("\xc3\x89T\xc3\x89"), "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(platform::lowercased("A\xff"), "a\xff");
}

TEST(Text, RecognisesWellFormedUTF8)
{
    EXPECT_TRUE(platform::isValidUTF8(""));
    EXPECT_TRUE(platform::isValidUTF8("plain \xe2\x80\x94 dash"));
    EXPECT_FALSE(platform::isValidUTF8("\xff"));
    EXPECT_FALSE(platform::isValidUTF8("\xc0\xaf"));          // overlong solidus
    EXPECT_FALSE(platform::isValidUTF8("\xed\xa0\x80"));      // a surrogate
    // E2 announces a character of three bytes, but the text ends after two.
    EXPECT_FALSE(platform::isValidUTF8("cut \xe2\x80"));
}

TEST(Text, TrimsWhitespaceAndLineBreaksAtBothEnds)
{
    struct Case {
        std::string text, trimmed;
    };
    // Whitespace of several bytes goes as a whole, inner spaces stay, and a byte that is not UTF-8
    // counts as text, so trimming stops there.
    for (const Case& row : std::vector<Case> {
             {"\n  some error\n", "some error"},
             {"\t\r\n a  b \v\f", "a  b"},
             {"\xc2\xa0no-break\xe2\x80\xa8", "no-break"}, // U+00A0, U+2028
             {" \n ", ""},
             {"", ""},
             {" \xff bad \xff ", "\xff bad \xff"},
         })
        EXPECT_EQ(platform::trimmingWhitespace(row.text), row.trimmed) << row.text;
}

TEST(Text, TellsWhereWhitespaceBegins)
{
    // The last literal is split because a hex escape takes every hex digit after it: \xa03 would
    // be read as one number too large for a char.
    for (std::string text : {" 3", "\t3", "\n", "\xc2\xa0" "3"})
        EXPECT_TRUE(platform::startsWithWhitespace(text)) << text;
    for (std::string text : {"", "3 ", "\xff ", "-1"})
        EXPECT_FALSE(platform::startsWithWhitespace(text)) << text;
}

TEST(Text, ReadsSignedIntegersWholeOrNotAtAll)
{
    struct Case {
        std::string text;
        std::optional<int64_t> number;
    };
    // INT64_MIN has no positive counterpart, so reading its digits first and negating afterwards
    // would overflow. One past INT64_MAX gives nothing instead of wrapping round.
    for (const Case& row : std::vector<Case> {
             {"2", 2},
             {"+2", 2},
             {"-0", 0},
             {"-9223372036854775808", INT64_MIN},
             {"9223372036854775807", INT64_MAX},
             {"9223372036854775808", std::nullopt},
             {"+-2", std::nullopt},
             {"-+2", std::nullopt},
             {"", std::nullopt},
             {"+", std::nullopt},
             {" 2", std::nullopt},
             {"2 ", std::nullopt},
             {"0x10", std::nullopt},
             {"two", std::nullopt},
         })
        EXPECT_EQ(platform::signedInteger64(row.text), row.number) << row.text;
}

TEST(Paths, StandardisesLexically)
{
    EXPECT_EQ(platform::standardizedPath("/a/./b/../c/"), "/a/c");
    EXPECT_EQ(platform::standardizedPath("/"), "/");
    std::string relative = platform::standardizedPath("x/y");
    EXPECT_TRUE(relative.starts_with("/") && relative.ends_with("/x/y")) << relative;
}

TEST(Processes, CollectsOutputAndStatus)
{
    platform::ProcessOutput shell = platform::runCollectingOutput("/bin/sh", {"-c", "echo out; echo err >&2; exit 3"});
    EXPECT_EQ(shell.status, 3);
    EXPECT_EQ(shell.output, "out\nerr\n");
    EXPECT_EQ(platform::runCollectingOutput("sh", {"-c", "echo found on the search path"}).output, "found on the search path\n");
    EXPECT_EQ(platform::runInheritingStreams("/bin/sh", {"-c", "exit 4"}), 4);
    // Death by a signal is reported as a shell does it, 128 plus the signal's number: 128 + 15 =
    // 143 for SIGTERM.
    EXPECT_EQ(platform::runCollectingOutput("/bin/sh", {"-c", "kill -TERM $$"}).status, 128 + SIGTERM);
}

TEST(Processes, AProgramThatCannotStartNamesTheCallAndTheReason)
{
    // Collecting output turns a failed start into status 127 with the message as output, while
    // runInheritingStreams throws. A name without a slash is searched for, hence posix_spawnp in
    // its message.
    platform::ProcessOutput missing = platform::runCollectingOutput("/nonexistent/program", {});
    EXPECT_EQ(missing.status, 127);
    EXPECT_EQ(missing.output, "posix_spawn /nonexistent/program: No such file or directory");
    EXPECT_EQ(platform::runCollectingOutput("no-such-program-anywhere", {}).output, "posix_spawnp no-such-program-anywhere: No such file or directory");
    Folder folder;
    std::string text = (folder.path / "text").string();
    // The temporary stream closes the file at the end of this statement. Files made this way have
    // no execute permission, so starting one is refused even for root.
    std::ofstream(text) << "not a program";
    try {
        platform::runInheritingStreams(text, {});
        ADD_FAILURE() << "a file that is not a program started";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::permission_denied);
        EXPECT_EQ(error.what(), "posix_spawn " + text + ": Permission denied");
    }
}

// The first script runs in bash because some shells accept only a single digit after >&.
TEST(Processes, SetsUpTheChildsDescriptorsInOrder)
{
    // A copy onto its own number: plain dup2 would keep its close-on-exec flag
    // and the child would lose it (the trap of the browser's descriptors 3 and 4).
    EXPECT_EQ(outputOf({"/bin/bash", {"-c", "echo to fifty >&50"}}, 50), "to fifty\n");
    // Standard error as the same file as standard output.
    EXPECT_EQ(outputOf({"/bin/sh", {"-c", "echo to error >&2"}}, STDOUT_FILENO, {platform::sameAs(STDERR_FILENO, STDOUT_FILENO)}), "to error\n");

    Folder folder;
    std::ofstream(folder.path / "in") << "input\n";
    // Each command checks one part of the plan: pwd the working directory, echo the environment
    // and cat the file on standard input.
    platform::ProcessPlan plan {"/bin/sh", {"-c", "pwd; echo \"$ONLY\"; cat"}};
    plan.descriptors = {platform::openedFile(STDIN_FILENO, (folder.path / "in").string(), O_RDONLY), platform::openedFile(STDOUT_FILENO, (folder.path / "out").string(), O_WRONLY | O_CREAT)};
    plan.environment = std::vector<std::string> {"ONLY=this"};
    plan.workingDirectory = folder.path.string();
    EXPECT_EQ(platform::waitForExit(platform::startProcess(plan)), 0);
    EXPECT_EQ(contentsOf(folder.path / "out"), folder.path.string() + "\nthis\ninput\n");
}

TEST(Processes, TheChildGetsTheSignalsWeIgnoreBack)
{
    // The tool and the app ignore SIGPIPE; a child left ignoring it too would
    // write on into a closed pipe.
    auto previous = std::signal(SIGPIPE, SIG_IGN);
    // $$ is the shell's own process number, so this reads the signals ignored by the started
    // program and not by grep.
    std::string status = platform::runCollectingOutput("/bin/sh", {"-c", "grep SigIgn /proc/$$/status"}).output;
    // Restored before the assertion, which leaves the test when it fails and would otherwise keep
    // SIGPIPE ignored for later tests.
    std::signal(SIGPIPE, previous);
    ASSERT_TRUE(status.starts_with("SigIgn:")) << status;
    // The label takes seven characters; stoul skips the tab after it and reads the mask as
    // hexadecimal.
    unsigned long ignored = std::stoul(status.substr(7), nullptr, 16);
    // Bit n - 1 stands for signal n, so SIGPIPE, number 13, is bit 12 or 0x1000.
    EXPECT_EQ(ignored & (1ul << (SIGPIPE - 1)), 0u) << status;
}

TEST(Processes, FindsProgramsOnTheSearchPath)
{
    EXPECT_EQ(platform::findOnSearchPath("sh").value_or("").ends_with("/sh"), true);
    EXPECT_EQ(platform::findOnSearchPath("no-such-program-anywhere"), std::nullopt);
}

TEST(Files, ReadingTellsAMissingFileFromOneThatMayNotBeRead)
{
    Folder folder;
    std::filesystem::path secret = folder.path / "secret";
    std::ofstream(secret) << "words";
    EXPECT_EQ(platform::readFile(secret.string()), (platform::FileContents {"words", {}}));
    EXPECT_EQ(platform::readFile((folder.path / "missing").string()).error, std::errc::no_such_file_or_directory);
    // Linux lets a folder be opened for reading and fails only at the read, so the error has to be
    // picked up there too.
    EXPECT_EQ(platform::readFile(folder.path.string()).error, std::errc::is_a_directory);

    ASSERT_EQ(chmod(secret.c_str(), 0), 0);
    if (geteuid() != 0) {
        EXPECT_EQ(platform::readFile(secret.string()), (platform::FileContents {std::nullopt, std::make_error_code(std::errc::permission_denied)}));
        return;
    }
    // Root reads everything: read as nobody, in a child process.
    pid_t child = fork();
    if (child == 0) {
        // The group goes first, since setgid is no longer permitted once the user is not root.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        // _exit skips destructors and exit handlers, so the child neither removes the parent's
        // folder nor writes out the test framework's buffered text again.
        _exit(platform::readFile(secret.string()).error == std::errc::permission_denied ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(Files, AtomicWriteReplacesTheWholeFileAndLeavesNothingElse)
{
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("corvctl-platform-" + platform::randomUUID());
    std::filesystem::create_directories(folder);
    std::string path = (folder / "file.md").string();
    auto contents = [&] {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };

    platform::writeFileAtomically(path, "a longer first version");
    // The second text is shorter, so any remains of the first would show after it.
    platform::writeFileAtomically(path, "second");
    EXPECT_EQ(contents(), "second");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);

    std::filesystem::create_directory(folder / "taken");
    try {
        platform::writeFileAtomically((folder / "taken").string(), "x");
        ADD_FAILURE() << "writing over a folder succeeded";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::is_a_directory);
    }
    EXPECT_THROW(platform::writeFileAtomically((folder / "missing" / "file").string(), "x"), std::system_error);
    // The two entries are file.md and taken: the failed writes left no temporary file and did not
    // create the missing folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
    std::filesystem::remove_all(folder);
}
