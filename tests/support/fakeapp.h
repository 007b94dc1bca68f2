// A stand-in for the app's end of the link, for tests of the tool alone: it
// owns the pipe under a temporary home folder, records every line it reads and
// answers each request with bytes the test chooses.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct FakeAnswer {
    std::string bytes;         // what the answer file holds
    double delaySeconds = 0;   // how long the app takes before answering
    bool never = false;        // the app never answers
    bool emptyFileFirst = false; // an empty answer file appears before the real one
    bool held = false;         // written only once the test releases held answers
};

using FakeResponder = std::function<FakeAnswer(const std::string& command)>;

struct FakeApp {
    std::string supportDirectory;
    std::string pipePath;
    std::string responseDirectory;

    // Creates the pipe at once, or only once the file at waitForFile exists
    // (to stand for an app that a launcher starts).
    FakeApp(const std::string& home, FakeResponder responder, std::string waitForFile = {});
    FakeApp(const FakeApp&) = delete;
    FakeApp& operator=(const FakeApp&) = delete;
    ~FakeApp();

    // Answers every later request with the responder. It runs on the fake
    // app's own thread, ordered with the test's only through the tool's
    // process, so it keeps copies of what it answers with, and the test
    // learns what the app was sent from lines() and commands().
    void answerWith(FakeResponder responder);

    // The lines read so far, each without its line feed.
    std::vector<std::string> lines();
    // The command of each line: the text before the last " --response-file ".
    std::vector<std::string> commands();

    // Stops reading the pipe, so that it fills up, or reads on.
    void stall(bool stalled);
    // Lets every held answer be written.
    void releaseHeldAnswers();
    // Returns once this many lines have been read in all.
    void waitForLines(size_t count);
    // Returns once this many answers have been written in all.
    void waitForAnswers(size_t count);

private:
    void openPipe();
    void run(std::string waitForFile);
    void answer(std::string responseName, FakeAnswer answer);

    std::mutex mutex;
    std::condition_variable changed;
    FakeResponder responder;
    std::vector<std::string> received;
    size_t answersWritten = 0;
    bool released = false;
    std::atomic<bool> stalled {false};
    std::vector<std::thread> answerers;
    std::atomic<bool> stopping {false};
    int readEnd = -1;
    int keepOpen = -1;
    std::thread reader;
};

// The command part of a request line.
std::string commandOf(const std::string& line);

// The bundle identifier the tests' tools are built with.
extern const char* const testBundleIdentifier;
