// Reading request lines: where the response name is, which names the app
// accepts, and lines that arrive in pieces.
#include "app/host/commandpipe.h"
#include "app/model/navigation.h"
#include "app/host/requestline.h"

#include <gtest/gtest.h>

// The second row holds the marker twice: the earlier one stays in the arguments, so an argument
// may itself contain the marker's text. A line without the marker gives no request at all, even
// when its command is known.
TEST(RequestLine, TheResponseNameIsAfterTheLastMarker)
{
    struct Case {
        std::string line;
        std::optional<RequestLine> request;
    };
    for (const Case& row : std::vector<Case> {
             {"tabs --response-file response_A.json", RequestLine {"tabs", "", "response_A.json"}},
             {"notify a --response-file b --response-file response_A.json", RequestLine {"notify", "a --response-file b", "response_A.json"}},
             {"open --new https://example.org/?q=a b --response-file r", RequestLine {"open", "--new https://example.org/?q=a b", "r"}},
             {"tabs", std::nullopt},
         }) {
        EXPECT_EQ(parseRequestLine(row.line), row.request) << row.line;
    }
}

TEST(RequestLine, AcceptsOnlyPlainResponseNamesWithAUUID)
{
    struct Case {
        std::string name;
        bool accepted;
    };
    // The rows differ from the accepted form in one place each: a digit short, one too many, a
    // wrong separator, a letter that is not hexadecimal, or text around the name. Case does not
    // matter, but the whole string has to match, so a path or a trailing space is refused.
    for (const Case& row : std::vector<Case> {
             {"response_0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.json", true},
             {"response_0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0.json", true},
             {"response_0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F.json", false},
             {"response_0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0G.json", false},
             {"response_0F1E2D3C_4B5A-6978-8796-A5B4C3D2E1F0.json", false},
             {"response_0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1FZ.json", false},
             {"../response_0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.json", false},
             {"response_0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.json/x", false},
             {"response_0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.json ", false},
             {"", false},
         }) {
        EXPECT_EQ(isAcceptedResponseName(row.name), row.accepted) << row.name;
    }
}

TEST(LineBuffer, JoinsPiecesIntoLinesAndDropsOverlongOnes)
{
    // One buffer serves every call below, so the order of the calls is part of the test.
    LineBuffer buffer;
    EXPECT_EQ(takeLines(buffer, "js AAAA"), std::vector<std::string> {});
    // The newline completes the line begun by the call before, and "tabs" is held back until the
    // next call brings its end.
    EXPECT_EQ(takeLines(buffer, "BBBB --response-file r\ntabs"), std::vector<std::string> {"js AAAABBBB --response-file r"});
    EXPECT_EQ(takeLines(buffer, " --response-file s\n\nnew\n"), (std::vector<std::string> {"tabs --response-file s", "", "new"}));

    std::string overlong(longestLine + 1, 'x');
    EXPECT_EQ(takeLines(buffer, overlong), std::vector<std::string> {});
    // The rest of the overlong line is dropped up to its newline, and the line after it comes out
    // whole.
    EXPECT_EQ(takeLines(buffer, "still the same line\nback --response-file t\n"), std::vector<std::string> {"back --response-file t"});
}

TEST(Navigation, AddressesWithoutASchemeAreTakenAsWebAddresses)
{
    struct Case {
        std::string typed, address;
    };
    // In "localhost:8080/x" the text before the colon is a host and not a scheme, so it still gets
    // https.
    for (const Case& row : std::vector<Case> {
             {"example.org/a", "https://example.org/a"},
             {"localhost:8080/x", "https://localhost:8080/x"},
             {"  http://example.org  ", "http://example.org"},
             {"file:///tmp/page.html", "file:///tmp/page.html"},
             {"about:blank", "about:blank"},
             {"data:text/html,<p>hi", "data:text/html,<p>hi"},
             {"", ""},
         }) {
        EXPECT_EQ(addressFromUserInput(row.typed), row.address) << row.typed;
    }
}

TEST(Navigation, FileAddressesEncodeEachPartOfThePath)
{
    EXPECT_EQ(fileAddress("/opt/Corvane.app/Contents/Resources/start.html"), "file:///opt/Corvane.app/Contents/Resources/start.html");
    // The # has to become %23, or it would start a fragment and cut the path short.
    EXPECT_EQ(fileAddress("/home/ann/My Apps/caf\xc3\xa9#1.html"), "file:///home/ann/My%20Apps/caf%C3%A9%231.html");
}
