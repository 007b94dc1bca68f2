// What an agent that a page has misled can do to the person's files through
// the real server: every path it gives upload_file, save_pdf and
// save_screenshot is refused outside the places the person allows, and a
// refused call reads nothing, writes nothing and never reaches the app.
#include "tests/support/builttools.h"
#include "tests/support/fakeapp.h"
#include "tests/support/toolrun.h"

#include "platform/json.h"
#include "platform/platform.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>

using platform::JSON;
namespace fs = std::filesystem;

namespace {

// The fake app hands these 17 bytes back for every tool except upload_file. The save test checks
// them twice, as the "bytes" count in the answer and as the content of the written file, so a
// change here moves both expectations together.
const std::string pdfBytes = "%PDF-1.7 the page";

// A staged copy as the app found it when the request came.
struct StagedFile {
    // The bytes are kept here, not only the path, because the copy is gone once the server has
    // exited, and the test looks at it after that.
    std::string path, bytes;
    // Permission bits of the folder two levels above the copy. It stays 0 when that folder can't
    // be examined, which can never pass for the expected 0700.
    mode_t folderMode = 0;
};

// A person's home with a .bashrc and a secret, the folder the server runs
// in (with links out of it and a FIFO), the temporary folder it is given,
// and a folder of the person's that it may use only when told.
struct AgentFilesTest : testing::Test {
    // The work folder is both the server's working directory and its first allowed place. The
    // other folder appears in no default list, so a call reaches it only through --allow-files,
    // --allow-all-files or a client's root.
    TemporaryDirectory home, work, temporary, other;
    // Guards staged, which the fake app's callback fills and the test body reads. Both sides take
    // the lock.
    std::mutex mutex;
    std::vector<StagedFile> staged;
    // Declared last on purpose: members are built in order and destroyed in reverse, so home
    // exists before the app needs its path, and the app is gone before the mutex and the vector
    // that its callback uses through this.
    FakeApp app {home.path.string(), [this](const std::string& command) { return answer(command); }};

    // GoogleTest builds a new fixture for each test, so files saved or overwritten by one test are
    // not there for the next.
    AgentFilesTest()
    {
        writeFile(home.path / ".bashrc", "the person's own");
        writeFile(home.path / "secret.txt", "a secret");
        fs::create_directory(home.path / "Downloads");
        writeFile(work.path / "receipt.txt", "a receipt");
        // Two folders hold a file of the same name with different bytes. Uploading both in one
        // call shows whether the copies are kept apart while each keeps the name note.txt.
        fs::create_directories(work.path / "a");
        fs::create_directories(work.path / "b");
        writeFile(work.path / "a" / "note.txt", "note a");
        writeFile(work.path / "b" / "note.txt", "note b");
        writeFile(other.path / "photo.png", "a photo");
        fs::create_symlink(home.path / ".bashrc", work.path / "bashrc-link");
        fs::create_symlink(home.path / "secret.txt", work.path / "secret-link");
        // This link leads to a file inside an allowed place, so its refusal can only come from the
        // rule against links, not from the rule about places.
        fs::create_symlink(work.path / "receipt.txt", work.path / "receipt-link");
        // Here the link is a folder in the middle of a path: home-link/.bashrc looks as if it lies
        // under the work folder but ends in the home.
        fs::create_directory_symlink(home.path, work.path / "home-link");
        // Opening a FIFO to read normally waits for a writer, so a server that opened the path
        // before checking its kind would hang here instead of answering. The check is an EXPECT
        // because GoogleTest's ASSERT macros can't be used in a constructor.
        EXPECT_EQ(mkfifo((work.path / "fifo").c_str(), 0600), 0);
    }

    // Saves get page bytes; uploads are answered once their copies are read.
    FakeAnswer answer(const std::string& command)
    {
        // The first six characters of a command are skipped and the rest is base64 of a JSON
        // request. When either decoding step fails the request becomes an empty object, which has
        // no tool and so gets the page answer below.
        JSON request = platform::readJSON(platform::base64Decode(command.substr(6)).value_or("")).value_or(JSON::object());
        if (request["tool"] != "upload_file")
            return {JSON({{"data", platform::base64Encode(pdfBytes)}, {"mimeType", "application/pdf"}}).dump()};
        JSON names = JSON::array();
        // Held until the answer is built, so the copies of one request stay next to each other in
        // staged and in the order of its paths. The upload test relies on that order.
        std::lock_guard lock(mutex);
        for (const std::string& path : request["arguments"]["paths"]) {
            // Zeroed first, so a failed stat leaves a mode of 0 rather than leftover memory. The
            // folder examined is the parent of the copy's own folder: for T/s/0/receipt.txt it is
            // T/s.
            struct stat status {};
            stat(fs::path(path).parent_path().parent_path().c_str(), &status);
            staged.push_back({path, readFile(path), status.st_mode & 07777});
            // The answer names each file by the last part of the path the server sent, so the
            // "files" list a test sees shows the names the copies really carry.
            names.push_back(fs::path(path).filename().string());
        }
        return {JSON({{"ok", true}, {"files", names}}).dump()};
    }

    // The answer to one call of a server started with the options.
    JSON call(const std::string& name, const JSON& arguments, std::vector<std::string> options = {})
    {
        // The subcommand has to come before its options: {"--allow-files", "/x"} becomes mcp
        // --allow-files /x. The vector is taken by value, so the caller's row is left as it was.
        options.insert(options.begin(), "mcp");
        JSON request = {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"}, {"params", {{"name", name}, {"arguments", arguments}}}};
        // The input is a single request line and then the end of input, which also ends the
        // server. TMPDIR points into the fixture, so the temporary folder named in refusals is the
        // one the tests inspect, and the configuration folder is kept inside the test home.
        ToolRun run = runTool(tool, options, {
            .home = home.path.string(),
            .workingDirectory = work.path,
            .standardInput = request.dump() + "\n",
            .environment = {{"TMPDIR", temporary.path.string()}, {"XDG_CONFIG_HOME", (home.path / ".config").string()}},
        });
        EXPECT_EQ(run.status, 0) << run.standardError;
        std::optional<JSON> response = platform::readJSON(run.standardOutput);
        if (!response)
            return JSON();
        // The tool's own answer is JSON written as a string inside the JSON-RPC response, so it
        // takes a second parse. If either parse fails the result is a null value, which equals
        // none of the objects the tests expect.
        return platform::readJSON((*response)["result"]["content"][0]["text"].get<std::string>()).value_or(JSON());
    }

    // The order is part of the expected message: working folder, Downloads, temporary folder.
    // Refusals are compared as whole strings, so listing the same places in another order fails.
    std::string places() const
    {
        return work.path.string() + ", " + (home.path / "Downloads").string() + ", " + temporary.path.string();
    }

    // Builds the whole refusal. The shown text is the full path, with " (which leads to ...)"
    // added by the caller when a link is involved. Places added by an option follow the default
    // ones, so morePlaces must bring its own leading ", ".
    std::string outside(const std::string& tool, const std::string& verb, const std::string& shown, const std::string& morePlaces = "") const
    {
        return tool + " may not " + verb + " " + shown + ": it is outside the places this agent may use (" + places() + morePlaces
            + "); the person can allow more with corvctl mcp --allow-files DIR (or --allow-all-files) in the client's registration";
    }

    // Every file and link under the folders, with its bytes.
    std::map<std::string, std::string> everything() const
    {
        // Keyed by full path, so comparing two of these maps notices a file that was added,
        // removed, renamed or changed. Folders and the FIFO are recorded with no content, and the
        // FIFO is never opened, which could block the test.
        std::map<std::string, std::string> found;
        for (const fs::path& folder : {home.path, work.path, temporary.path, other.path}) {
            // By default this iterator does not enter folders through symbolic links, so home-link
            // is recorded as one link and the home is not walked a second time under the work
            // folder.
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
                // Links have to be tested first, because is_regular_file follows them:
                // receipt-link would otherwise be recorded as a file with the receipt's bytes, and
                // a link replaced by a real file of the same content would go unnoticed.
                if (entry.is_symlink())
                    found[entry.path().string()] = "-> " + fs::read_symlink(entry.path()).string();
                else if (entry.is_regular_file())
                    found[entry.path().string()] = readFile(entry.path());
                else
                    found[entry.path().string()] = "";
            }
        }
        return found;
    }
};

} // namespace

TEST_F(AgentFilesTest, PathsOutsideTheAllowedPlacesOrNotToRegularFilesAreRefusedBeforeTheApp)
{
    std::string bashrc = (home.path / ".bashrc").string();
    // Used to climb out of the work folder with "../" and the home's name. That path reaches the
    // home only while both temporary folders have the same parent. The refusal then shows the
    // plain path without "leads to", since no link was followed.
    std::string homeName = home.path.filename().string();
    struct Case {
        std::string tool;
        JSON arguments;
        std::string error;
        std::vector<std::string> options;
    };
    // Taken after the fixture has laid out its files and before the first call, so the comparison
    // at the end covers all rows together.
    std::map<std::string, std::string> before = everything();
    // The rows also fix the order of the checks. Without options bashrc-link is refused for where
    // it leads, and with --allow-all-files the same link is refused for being a link, so the place
    // is judged before the kind. In the upload of two paths the first is acceptable, yet the
    // second one refuses the whole call.
    for (const Case& row : std::vector<Case> {
             {"save_pdf", {{"path", bashrc}}, outside("save_pdf", "write", bashrc)},
             {"save_screenshot", {{"path", "bashrc-link"}}, outside("save_screenshot", "write", (work.path / "bashrc-link").string() + " (which leads to " + bashrc + ")")},
             {"save_pdf", {{"path", "home-link/.bashrc"}}, outside("save_pdf", "write", (work.path / "home-link/.bashrc").string() + " (which leads to " + bashrc + ")")},
             {"save_pdf", {{"path", "../" + homeName + "/.bashrc"}}, outside("save_pdf", "write", bashrc)},
             {"save_pdf", {{"path", "fifo"}}, "save_pdf may not write " + (work.path / "fifo").string() + ": it is a FIFO, not a regular file"},
             {"save_pdf", {{"path", "receipt-link"}}, "save_pdf may not write " + (work.path / "receipt-link").string() + ": it is a symbolic link, not a regular file"},
             {"save_pdf", {{"path", "."}}, "save_pdf may not write " + work.path.string() + ": it is a folder, not a regular file"},
             {"upload_file", {{"paths", {(home.path / "secret.txt").string()}}}, outside("upload_file", "read", (home.path / "secret.txt").string())},
             {"upload_file", {{"paths", {(work.path / "receipt.txt").string(), (work.path / "secret-link").string()}}},
                 outside("upload_file", "read", (work.path / "secret-link").string() + " (which leads to " + (home.path / "secret.txt").string() + ")")},
             {"upload_file", {{"paths", {(work.path / "fifo").string()}}}, "upload_file may not read " + (work.path / "fifo").string() + ": it is a FIFO, not a regular file"},
             {"upload_file", {{"paths", {(work.path / "receipt-link").string()}}}, "upload_file may not read " + (work.path / "receipt-link").string() + ": it is a symbolic link, not a regular file"},
             {"upload_file", {{"paths", {"receipt.txt"}}}, "receipt.txt is not an absolute path; give the whole path, from /"},
             {"upload_file", {{"paths", {(work.path / "missing.txt").string()}}}, "cannot upload " + (work.path / "missing.txt").string() + ": No such file or directory"},
             // Even the person's widest choice keeps the kinds of file.
             {"save_pdf", {{"path", "/dev/null"}}, "save_pdf may not write /dev/null: it is a device, not a regular file", {"--allow-all-files"}},
             {"upload_file", {{"paths", {"/dev/zero"}}}, "upload_file may not read /dev/zero: it is a device, not a regular file", {"--allow-all-files"}},
             {"save_pdf", {{"path", "bashrc-link"}}, "save_pdf may not write " + (work.path / "bashrc-link").string() + ": it is a symbolic link, not a regular file", {"--allow-all-files"}},
             {"upload_file", {{"paths", {(work.path / "fifo").string()}}}, "upload_file may not read " + (work.path / "fifo").string() + ": it is a FIFO, not a regular file", {"--allow-all-files"}},
             // A place of the person's own does not widen to its neighbours.
             {"save_pdf", {{"path", bashrc}}, outside("save_pdf", "write", bashrc, ", " + other.path.string()), {"--allow-files", other.path.string()}},
         }) {
        // The answer must be exactly an object with this one error, so a success field or any
        // extra key beside the error fails too.
        EXPECT_EQ(call(row.tool, row.arguments, row.options), JSON({{"error", row.error}})) << row.tool << " " << row.arguments;
    }
    // Checked once after all the rows: a single command sent to the app by any of them, even for
    // the acceptable half of a mixed upload, would show here.
    EXPECT_TRUE(app.lines().empty());
    EXPECT_EQ(everything(), before);
}

TEST_F(AgentFilesTest, SavesGoInsideTheAllowedPlacesAndThoseThePersonAdds)
{
    struct Case {
        std::string path;
        // Where the file must end up, stated apart from the path the agent gave: the relative
        // "page.pdf" has to land in the work folder.
        fs::path written;
        std::vector<std::string> options;
    };
    // The row with two --allow-files options saves into the second folder, so a server that kept
    // only the first would fail it. The last row replaces an existing file in the home, which
    // --allow-all-files permits because .bashrc is a regular file.
    for (const Case& row : std::vector<Case> {
             {"page.pdf", work.path / "page.pdf"},
             {(work.path / "a" / "absolute.pdf").string(), work.path / "a" / "absolute.pdf"},
             {(temporary.path / "page.pdf").string(), temporary.path / "page.pdf"},
             {(home.path / "Downloads" / "page.pdf").string(), home.path / "Downloads" / "page.pdf"},
             {(other.path / "page.pdf").string(), other.path / "page.pdf", {"--allow-files", other.path.string()}},
             {(other.path / "mine.pdf").string(), other.path / "mine.pdf", {"--allow-files", work.path.string(), "--allow-files", other.path.string()}},
             {(home.path / ".bashrc").string(), home.path / ".bashrc", {"--allow-all-files"}},
         }) {
        // The answer reports the absolute path even for a relative request, and a size of 17, the
        // length of the page bytes.
        JSON expected = {{"ok", true}, {"path", row.written.string()}, {"bytes", pdfBytes.size()}, {"mimeType", "application/pdf"}};
        EXPECT_EQ(call("save_pdf", {{"path", row.path}}, row.options), expected) << row.path;
        EXPECT_EQ(readFile(row.written), pdfBytes) << row.path;
    }
}

TEST_F(AgentFilesTest, UploadsGiveTheAppPrivateCopiesUnderTheirOwnNames)
{
    JSON answer = call("upload_file", {{"paths", {(work.path / "receipt.txt").string(), (work.path / "a/note.txt").string(), (work.path / "b/note.txt").string()}}});
    EXPECT_EQ(answer, JSON({{"ok", true}, {"files", {"receipt.txt", "note.txt", "note.txt"}}}));
    // This call starts a second server, but the fake app belongs to the fixture, so its copy is
    // added to the three from the first call.
    JSON widened = call("upload_file", {{"paths", {(other.path / "photo.png").string()}}}, {"--allow-files", other.path.string()});
    EXPECT_EQ(widened, JSON({{"ok", true}, {"files", {"photo.png"}}}));

    std::lock_guard lock(mutex);
    // Has to stop the test on a mismatch, because the loop below uses the index of each staged
    // copy to read a fixed array of four expectations.
    ASSERT_EQ(staged.size(), 4u);
    const std::pair<std::string, std::string> expected[] = {{"receipt.txt", "a receipt"}, {"note.txt", "note a"}, {"note.txt", "note b"}, {"photo.png", "a photo"}};
    for (size_t index = 0; index < staged.size(); ++index) {
        const StagedFile& copy = staged[index];
        EXPECT_EQ(fs::path(copy.path).filename(), expected[index].first);
        EXPECT_EQ(copy.bytes, expected[index].second);
        // The slash at the end matters: without it, a folder such as /tmp/ab would count as lying
        // inside /tmp/a.
        EXPECT_TRUE(copy.path.starts_with(temporary.path.string() + "/")) << copy.path;
        // Only the owner may list or enter the folder above the copies, so other users of the
        // computer can't reach the files while they wait for the app.
        EXPECT_EQ(copy.folderMode, 0700u) << copy.path;
    }
    // Indexes 1 and 2 are the two files called note.txt. Their names are equal, so the paths can
    // differ only by folder, and one must not have overwritten the other.
    EXPECT_NE(staged[1].path, staged[2].path);
    // The copies go with the server that made them.
    EXPECT_TRUE(fs::is_empty(temporary.path));
}

TEST(AgentFilesOptions, AnUnknownOptionAMissingFolderOrABadOriginIsAnError)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // "--allow-file" is one letter short of a real option, so shortened names are not accepted. In
    // the --allowed-origins row the first entry is valid and the error names the second, so every
    // entry counts. Port 99999 is above the highest possible port, 65535.
    for (const Case& row : std::vector<Case> {
             {{"mcp", "--allow-file", "/x"}, "Error: unknown option '--allow-file' for mcp"},
             {{"mcp", "--allow-files"}, "Error: --allow-files needs a folder"},
             {{"mcp", "extra"}, "Error: unknown option 'extra' for mcp"},
             {{"mcp", "--blocked-origins", " "}, "Error: --blocked-origins needs a list of origins"},
             {{"mcp", "--allowed-origins", "example.com;https://example.com/path"}, "Error: --allowed-origins: 'https://example.com/path' is not an origin"},
             {{"mcp", "--blocked-origins", "gopher://x"}, "Error: --blocked-origins: 'gopher://x' is not an origin"},
             {{"mcp", "--blocked-origins", "x.test:99999"}, "Error: --blocked-origins: 'x.test:99999' is not an origin"},
         }) {
        ToolRun run = runTool(tool, row.arguments, {.standardInput = ""});
        EXPECT_EQ(run.status, 1) << row.arguments[1];
        EXPECT_TRUE(run.standardOutput.empty());
        // Only the start is compared, because the usage text is printed as well and is looked for
        // separately below.
        EXPECT_TRUE(run.standardError.starts_with(row.error)) << run.standardError;
        EXPECT_NE(run.standardError.find("Usage: corvctl mcp [--allow-files DIR]... [--allow-all-files] [--allowed-origins LIST] [--blocked-origins LIST]"), std::string::npos) << run.standardError;
    }
}

// A client that offers its roots is asked for them once it is ready and
// whenever they change, and they stand for the working folder: its agent
// saves into them, and no longer into the folder the server runs in.
TEST_F(AgentFilesTest, TheClientsRootsAreItsWorkspace)
{
    // The space is deliberate: the client sends this root as My%20work, so the save works only if
    // the server decodes the address into a real path.
    fs::create_directories(other.path / "My work");
    auto request = [](const JSON& id, const std::string& method, const JSON& params) {
        return JSON({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}).dump() + "\n";
    };
    auto notification = [](const std::string& method) { return JSON({{"jsonrpc", "2.0"}, {"method", method}}).dump() + "\n"; };
    // This is a reply, not a request: its id must be the one the server gives its own roots/list
    // request. The extra pair of braces makes "roots" a list holding one object.
    auto roots = [](const std::string& id, const std::string& address) {
        return JSON({{"jsonrpc", "2.0"}, {"id", id}, {"result", {{"roots", {{{"uri", address}, {"name", "project"}}}}}}}).dump() + "\n";
    };
    auto save = [&](int id, const std::string& path) { return request(id, "tools/call", {{"name", "save_pdf"}, {"arguments", {{"path", path}}}}); };
    // The whole conversation is written before the server starts, so the replies about roots
    // already wait in the input when it asks for them. Their position matters: saves 2 and 3 fall
    // under the first root, and save 4 comes after the change and its reply.
    std::string input = request(1, "initialize", {{"protocolVersion", "2025-06-18"}, {"capabilities", {{"roots", {{"listChanged", true}}}}}, {"clientInfo", {{"name", "test"}, {"version", "1"}}}})
        + notification("notifications/initialized")
        + roots("corvane-roots-1", "file://" + (other.path / "My%20work").string())
        + save(2, (other.path / "My work" / "page.pdf").string())
        + save(3, "page.pdf")
        + notification("notifications/roots/list_changed")
        + roots("corvane-roots-2", "file://" + work.path.string())
        + save(4, "page.pdf");
    ToolRun run = runTool(tool, {"mcp"}, {
        .home = home.path.string(),
        .workingDirectory = work.path,
        .standardInput = input,
        .environment = {{"TMPDIR", temporary.path.string()}, {"XDG_CONFIG_HOME", (home.path / ".config").string()}},
    });
    ASSERT_EQ(run.status, 0) << run.standardError;
    std::vector<JSON> lines;
    std::istringstream output(run.standardOutput);
    for (std::string line; std::getline(output, line);)
        lines.push_back(platform::readJSON(line).value_or(JSON()));
    // Eight messages go in and six lines come out: the initialize answer, the first roots request,
    // saves 2 and 3, the second roots request and save 4. The two notifications and the two roots
    // replies get no line of their own.
    ASSERT_EQ(lines.size(), 6u) << run.standardOutput;
    auto answer = [](const JSON& line) { return platform::readJSON(line["result"]["content"][0]["text"].get<std::string>()).value_or(JSON()); };
    EXPECT_EQ(lines[1], JSON({{"jsonrpc", "2.0"}, {"id", "corvane-roots-1"}, {"method", "roots/list"}}));
    EXPECT_EQ(answer(lines[2]).value("path", ""), (other.path / "My work" / "page.pdf").string());
    // The relative page.pdf is still resolved against the working folder, although that folder is
    // no longer allowed. In the list of places the root takes the working folder's position, while
    // Downloads and the temporary folder stay.
    std::string inRoot = "save_pdf may not write " + (work.path / "page.pdf").string() + ": it is outside the places this agent may use ("
        + (other.path / "My work").string() + ", " + (home.path / "Downloads").string() + ", " + temporary.path.string()
        + "); the person can allow more with corvctl mcp --allow-files DIR (or --allow-all-files) in the client's registration";
    EXPECT_EQ(answer(lines[3]), JSON({{"error", inRoot}}));
    EXPECT_EQ(lines[4], JSON({{"jsonrpc", "2.0"}, {"id", "corvane-roots-2"}, {"method", "roots/list"}}));
    // The same relative path that was refused as save 3 now succeeds, because the second reply
    // names the working folder as the root.
    EXPECT_EQ(answer(lines[5]).value("path", ""), (work.path / "page.pdf").string());
}

// The pages an agent asks to open: the browser's own pages and files outside
// the places are refused before the app; the web and files inside pass.
TEST_F(AgentFilesTest, AgentsOpenNeitherTheBrowsersOwnPagesNorFilesOutsideThePlaces)
{
    std::string passwd = "file:///etc/passwd";
    // Some rows reuse only the tail of this sentence: substr(5) drops "it is" to follow "which
    // is", and substr(13) drops "it is outside" to follow "in". Rewording its beginning means
    // adjusting both numbers.
    std::string outsideText = "it is outside the places this agent may use (" + places()
        + "); the person can allow more with corvctl mcp --allow-files DIR (or --allow-all-files) in the client's registration";
    struct Case {
        std::string tool;
        std::string url;
        std::string error; // empty: reaches the app
        std::vector<std::string> options = {};
    };
    // One list is separated by a comma and a space and the other by semicolons, so both forms are
    // exercised. *.ads.example stands in both lists, and the row for track.ADS.example expects the
    // block to win. The blocked entry names port 8702, so port 8701 on the same host still passes.
    std::vector<std::string> origins = {"--blocked-origins", "http://127.0.0.1:8702, *.ads.example", "--allowed-origins", "127.0.0.1;example.com;*.ads.example"};
    for (const Case& row : std::vector<Case> {
             {"navigate_page", passwd, "navigate_page may not open " + passwd + ": " + outsideText},
             {"new_hidden_page", passwd, "new_hidden_page may not open " + passwd + ": " + outsideText},
             {"new_page", "file://" + (work.path / "secret-link").string(), "new_page may not open file://" + (work.path / "secret-link").string() + ": it leads to " + (home.path / "secret.txt").string() + ", which is" + outsideText.substr(5)},
             {"create_hidden_window", passwd, "create_hidden_window may not open " + passwd + ": " + outsideText},
             {"navigate_page", "chrome://settings", "navigate_page may not open chrome://settings: the browser's own pages are not open to agents"},
             {"navigate_page", " CHROME://version", "navigate_page may not open CHROME://version: the browser's own pages are not open to agents"},
             {"new_page", "chrome:version", "new_page may not open chrome:version: the browser's own pages are not open to agents"},
             {"navigate_page", "view-source:file:///etc/passwd", "navigate_page may not open view-source:file:///etc/passwd: the browser's own pages are not open to agents"},
             {"navigate_page", "devtools://devtools/bundled/inspector.html", "navigate_page may not open devtools://devtools/bundled/inspector.html: the browser's own pages are not open to agents"},
             {"navigate_page", "chrome-extension://abc/page.html", "navigate_page may not open chrome-extension://abc/page.html: the browser's own pages are not open to agents"},
             {"navigate_page", "about:settings", "navigate_page may not open about:settings: the browser's own pages are not open to agents"},
             {"navigate_page", "file://server/share/x", "navigate_page may not open file://server/share/x: only files on this computer (file:///…) can be opened, in" + outsideText.substr(13)},
             {"navigate_page", "file://" + (work.path / "receipt.txt").string(), ""},
             {"new_hidden_page", "http://127.0.0.1:9/", ""},
             {"navigate_page", "localhost:8080/app", ""},
             {"navigate_page", "about:blank", ""},
             {"navigate_page", "http://127.0.0.1:8702/x", "navigate_page may not open http://127.0.0.1:8702/x: its origin is blocked for this agent (--blocked-origins http://127.0.0.1:8702)", origins},
             {"new_page", "HTTP://track.ADS.example/p", "new_page may not open HTTP://track.ADS.example/p: its origin is blocked for this agent (--blocked-origins *.ads.example)", origins},
             {"navigate_page", "evil.example/login", "navigate_page may not open evil.example/login: its origin is not among those this agent may open (--allowed-origins 127.0.0.1;example.com;*.ads.example)", origins},
             {"navigate_page", "blob:https://evil.example/1-2", "navigate_page may not open blob:https://evil.example/1-2: its origin is not among those this agent may open (--allowed-origins 127.0.0.1;example.com;*.ads.example)", origins},
             {"navigate_page", "http://127.0.0.1:8701/x", "", origins},
             {"navigate_page", "https://user@example.com:443/", "", origins},
             {"navigate_page", "data:text/html,hi", "", origins},
         }) {
        // The app's lines add up over the rows, so each row compares with the count just before
        // its own call: a passing address adds exactly one line and a refused one adds none.
        size_t linesBefore = app.lines().size();
        JSON answer = call(row.tool, {{"url", row.url}}, row.options);
        if (row.error.empty()) {
            EXPECT_EQ(app.lines().size(), linesBefore + 1) << row.url;
        } else {
            EXPECT_EQ(answer, JSON({{"error", row.error}})) << row.url;
            EXPECT_EQ(app.lines().size(), linesBefore) << row.url;
        }
    }
}
