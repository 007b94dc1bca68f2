// The pipe and the response files, seen through the real tool: when an answer
// counts, when the tool gives up, what it leaves behind, long lines from
// several processes at once, and the writers' lock.
#include "tests/support/fakeapp.h"
#include "tests/support/builttools.h"
#include "tests/support/toolrun.h"
#include "tests/support/watchdog.h"

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// Drives the real tool against a FakeApp in the same home folder and checks both ends: what the
// tool prints and returns, and which lines and answer files turn up on the app's side. The fixture
// has the app running before each test body, so no launch is expected. answerWith swaps the reply
// for the requests that follow, run starts one tool process, and responseFiles lists what is left
// over. Some tests give wait a negative number to shorten the deadline: the tool adds five
// seconds, so -4.7 leaves 0.3.
const std::string timeoutError = "Error: Timed out waiting for the browser response.\n";

struct LinkTest : testing::Test {
    // Must stay above app, whose constructor uses this path. Members are destroyed in reverse
    // order, so the app is gone before the folder.
    TemporaryDirectory home;
    FakeApp app {home.path.string(), [](const std::string&) { return FakeAnswer {R"({"ok":true})"}; }};

    ToolRun run(const std::vector<std::string>& arguments, const std::string& program = tool) { return runTool(program, arguments, {.home = home.path.string()}); }
    void answerWith(FakeAnswer answer)
    {
        // The answer is captured by value because the app keeps the function after this call has
        // returned.
        app.answerWith([answer](const std::string&) { return answer; });
    }
    std::vector<std::string> responseFiles()
    {
        std::vector<std::string> names;
        // The iterator throws when the folder does not exist and gives names in no set order, so
        // callers look only at how many there are. Names ending in .partial are not counted as
        // answers.
        for (const auto& entry : std::filesystem::directory_iterator(app.responseDirectory)) {
            if (!entry.path().filename().string().ends_with(".partial"))
                names.push_back(entry.path().filename().string());
        }
        return names;
    }
};

} // namespace

TEST_F(LinkTest, AnswerIsTakenWhenTheFileHasContentAndTheFileIsRemoved)
{
    for (FakeAnswer answer : {FakeAnswer {"{\"n\":1}"}, FakeAnswer {"{\"n\":2}", 0.4}, FakeAnswer {"{\"n\":3}", 0, false, true}}) {
        answerWith(answer);
        ToolRun result = run({"tabs"});
        EXPECT_EQ(result.status, 0) << result.standardError;
        // Each round has its own number, so an answer left from the round before would show. The
        // tool adds one line feed to the bytes.
        EXPECT_EQ(result.standardOutput, answer.bytes + "\n");
        EXPECT_TRUE(responseFiles().empty());
    }
}

TEST_F(LinkTest, ATimeOutOfZeroOrLessStillSendsTheLineAndFailsAtOnce)
{
    answerWith({"{}", 0, true});
    // -5 plus the five added seconds leaves a deadline of zero.
    ToolRun result = run({"wait", "-5"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, timeoutError);
    app.waitForLines(1); // the tool gave up at once; the app reads the line in its own time
    ASSERT_EQ(app.commands().size(), 1u);
    // The seconds travel as a decimal number, so -5 arrives as -5.0.
    EXPECT_EQ(app.commands()[0], "wait -5.0");
}

TEST_F(LinkTest, NoAnswerBeforeTheDeadlineIsATimeOutAndALateAnswerIsLeftAlone)
{
    answerWith({"{}", 0, true});
    ToolRun silent = run({"wait", "-4.7"}); // gives the app 0.3 seconds
    EXPECT_EQ(silent.status, 1);
    EXPECT_EQ(silent.standardError, timeoutError);
    EXPECT_TRUE(responseFiles().empty());

    answerWith({"{\"late\":true}", 0, false, false, true}); // written only once the tool has given up
    ToolRun late = run({"wait", "-4.8"});
    EXPECT_EQ(late.standardError, timeoutError);
    app.releaseHeldAnswers();
    // The app writes the held answer in its own time, so the count below is right only after this
    // wait.
    app.waitForAnswers(1);
    EXPECT_EQ(responseFiles().size(), 1u);
}

TEST_F(LinkTest, OldUnclaimedAnswersAreClearedBeforeARequest)
{
    std::filesystem::create_directories(app.responseDirectory);
    // One file is old and named like an answer, one is named so but new, and one is old under
    // another name. Only the first meets both conditions for removal.
    std::filesystem::path stale = app.responseDirectory + "/response_00000000-0000-4000-8000-000000000000.json";
    std::filesystem::path recent = app.responseDirectory + "/response_11111111-1111-4111-8111-111111111111.json";
    std::filesystem::path other = app.responseDirectory + "/notes.json";
    for (const auto& path : {stale, recent, other})
        writeFile(path, "{}");
    auto elevenMinutesAgo = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(11);
    // The times are set after the files are written, since writing would make them new again.
    std::filesystem::last_write_time(stale, elevenMinutesAgo);
    std::filesystem::last_write_time(other, elevenMinutesAgo);

    EXPECT_EQ(run({"tabs"}).status, 0);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(recent));
    EXPECT_TRUE(std::filesystem::exists(other));
}

TEST_F(LinkTest, LongLinesFromConcurrentProcessesArriveWhole)
{
    constexpr int processes = 8;
    std::vector<std::string> programs;
    // Each text has its own letter and length, from 100000 to 100007 between the quotes, so mixed
    // or cut lines cannot match. Lines this long are far beyond what a pipe takes in one atomic
    // write.
    for (int index = 0; index < processes; ++index)
        programs.push_back("'" + std::string(100000 + index, static_cast<char>('a' + index)) + "'");

    std::vector<ToolRun> results(processes);
    std::vector<std::thread> threads;
    // index is captured by value because the loop goes on changing it. Each thread writes only its
    // own element of results, which never grows, so no lock is needed.
    for (int index = 0; index < processes; ++index)
        threads.emplace_back([&, index] { results[index] = run({"js", programs[index]}); });
    for (std::thread& thread : threads)
        thread.join();

    for (const ToolRun& result : results)
        EXPECT_EQ(result.status, 0) << result.standardError;
    std::vector<std::string> expected, received = app.commands();
    for (const std::string& program : programs)
        expected.push_back("js " + platform::base64Encode(program));
    // The processes finish in no fixed order, so both lists are sorted before they are compared.
    std::sort(expected.begin(), expected.end());
    std::sort(received.begin(), received.end());
    EXPECT_TRUE(received == expected) << "received " << received.size() << " lines";
}

TEST_F(LinkTest, ALineThatCouldNotBeWrittenWholeIsNeverJoinedToTheNext)
{
    app.stall(true); // the pipe fills and stays full
    // As base64 this is over 133000 characters, more than the pipe takes while nobody reads. Every
    // three letters q become cXFx, which is how the fragment is recognised below.
    ToolRun stuck = run({"js", std::string(100000, 'q')}, quickTool);
    EXPECT_EQ(stuck.status, 1);
    EXPECT_EQ(stuck.standardError, "Error: the app's pipe stayed full; the request could not be delivered whole\n");

    app.stall(false);
    ToolRun next = run({"tabs"});
    EXPECT_EQ(next.status, 0) << next.standardError;
    EXPECT_EQ(next.standardOutput, "{\"ok\":true}\n");
    std::vector<std::string> lines = app.lines();
    // The fragment counts as a line of its own. Had it been joined to the next request, there
    // would be one line here and tabs would be lost in it.
    ASSERT_EQ(lines.size(), 2u);
    // The fragment ends with a response-file clause that names no file: the app refuses it.
    EXPECT_TRUE(lines[0].starts_with("js cXFx") && lines[0].ends_with(" --response-file ") && lines[0].find("response_") == std::string::npos)
        << lines[0].substr(0, 20) << "..." << lines[0].substr(lines[0].size() - 40);
    EXPECT_EQ(commandOf(lines[1]), "tabs");
}

TEST_F(LinkTest, WaitingForAnotherWriterCountsAgainstTheTimeOut)
{
    // A flock lock belongs to the open file, not to the process. O_CLOEXEC keeps the tool from
    // inheriting this descriptor, through which it would share the lock instead of waiting for it.
    int held = open((app.pipePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    {
        // Should the tool wait past its time-out, the lock is let go after a
        // long while and the tool goes on to deliver its line.
        Watchdog watchdog([&] { flock(held, LOCK_UN); });
        ToolRun blocked = run({"wait", "-4.5"}); // half a second
        EXPECT_EQ(blocked.status, 1);
        EXPECT_EQ(blocked.standardError, timeoutError);
    }
    // The tool gave up while still waiting for the lock, so not even part of a line was sent.
    EXPECT_TRUE(app.lines().empty());
    // Closing the only descriptor lets the lock go, and the next run succeeds. It comes after the
    // block above, so the watchdog never unlocks a closed descriptor.
    close(held);
    EXPECT_EQ(run({"tabs"}).status, 0);
}

TEST_F(LinkTest, ALockFileThatCannotBeOpenedIsReported)
{
    // A folder at the lock's path cannot be opened for writing, whatever its permissions. The tool
    // then warns and still delivers the request.
    std::filesystem::create_directories(app.pipePath + ".lock");
    ToolRun result = run({"tabs"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput, "{\"ok\":true}\n");
    EXPECT_EQ(result.standardError, "Warning: could not lock " + app.pipePath + ".lock (open: Is a directory); the request is sent without the lock\n");
}
