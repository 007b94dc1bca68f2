// The keys press_key understands, and the error for those it does not.
#include "app/cdp/keys.h"

#include <gtest/gtest.h>

using namespace cdp;

namespace {

// One row: the text given to keyPressFor and what must come out. A modifier bit can be set with
// nothing held: "A" has the Shift bit but no Shift key to press, while "Shift+a" has both.
struct KeyCase {
    std::string text;
    std::string key;
    std::string code;
    // It is 0, with an empty code, for a character with no key of its own in the table, such as
    // "é".
    int keyCode;
    // What the press types. It is empty for keys that type nothing and whenever Control, Alt or
    // Meta is held, so "Control+A" types nothing while "Shift+1" types "!".
    std::string typed;
    int modifiers;
    std::vector<std::string> held; // the modifier keys, in the order they go down
};

std::vector<std::string> heldKeys(const KeyPress& press)
{
    std::vector<std::string> names;
    for (const Key& key : press.modifierKeys)
        names.push_back(key.key);
    return names;
}

} // namespace

// Case counts only for a lone character: "A" implies Shift, but "Control+A" gives "a" without it.
// In "Control++" the last plus is the key, and it brings the Shift bit because it is the shifted
// Equal key. "Meta+Shift+Z" holds Shift before Control, as the Control that replaces Meta is added
// last, whereas "ctrl+shift+z" keeps the written order.
TEST(Keys, NamesCharactersAndModifiers)
{
    const KeyCase cases[] = {
        {"Enter", "Enter", "Enter", 13, "\r", 0, {}},
        {"enter", "Enter", "Enter", 13, "\r", 0, {}},
        {"Return", "Enter", "Enter", 13, "\r", 0, {}},
        {"Tab", "Tab", "Tab", 9, "", 0, {}},
        {"Esc", "Escape", "Escape", 27, "", 0, {}},
        {"Backspace", "Backspace", "Backspace", 8, "", 0, {}},
        {"ArrowLeft", "ArrowLeft", "ArrowLeft", 37, "", 0, {}},
        {"PageDown", "PageDown", "PageDown", 34, "", 0, {}},
        {"F12", "F12", "F12", 123, "", 0, {}},
        {"Space", " ", "Space", 32, " ", 0, {}},
        {"a", "a", "KeyA", 65, "a", 0, {}},
        {"A", "A", "KeyA", 65, "A", shiftModifier, {}},
        {"7", "7", "Digit7", 55, "7", 0, {}},
        {"?", "?", "Slash", 191, "?", shiftModifier, {}},
        {"é", "é", "", 0, "é", 0, {}},
        {"Shift+a", "A", "KeyA", 65, "A", shiftModifier, {"Shift"}},
        {"Shift+1", "!", "Digit1", 49, "!", shiftModifier, {"Shift"}},
        {"Shift+Tab", "Tab", "Tab", 9, "", shiftModifier, {"Shift"}},
        {"Control+A", "a", "KeyA", 65, "", controlModifier, {"Control"}},
        {"ctrl+shift+z", "z", "KeyZ", 90, "", controlModifier | shiftModifier, {"Control", "Shift"}},
        {"Alt+ArrowLeft", "ArrowLeft", "ArrowLeft", 37, "", altModifier, {"Alt"}},
        {"Control++", "+", "Equal", 187, "", controlModifier | shiftModifier, {"Control"}},
        {"+", "+", "Equal", 187, "+", shiftModifier, {}},
        {"Shift", "Shift", "ShiftLeft", 16, "", shiftModifier, {}},
        // The macOS editing shortcuts are Control shortcuts here.
        {"Meta+A", "a", "KeyA", 65, "", controlModifier, {"Control"}},
        {"Meta+c", "c", "KeyC", 67, "", controlModifier, {"Control"}},
        {"Cmd+V", "v", "KeyV", 86, "", controlModifier, {"Control"}},
        {"Meta+X", "x", "KeyX", 88, "", controlModifier, {"Control"}},
        {"Meta+Shift+Z", "z", "KeyZ", 90, "", controlModifier | shiftModifier, {"Shift", "Control"}},
        // Other Meta shortcuts stay Meta.
        {"Meta+B", "b", "KeyB", 66, "", metaModifier, {"Meta"}},
        {"Meta+ArrowLeft", "ArrowLeft", "ArrowLeft", 37, "", metaModifier, {"Meta"}},
    };
    for (const KeyCase& test : cases) {
        // The checks below print only the differing values, so the trace is what names the failing
        // row.
        SCOPED_TRACE(test.text);
        KeyPress press = keyPressFor(test.text);
        EXPECT_EQ(press.key.key, test.key);
        EXPECT_EQ(press.key.code, test.code);
        EXPECT_EQ(press.key.keyCode, test.keyCode);
        EXPECT_EQ(press.key.text, test.typed);
        EXPECT_EQ(press.modifiers, test.modifiers);
        EXPECT_EQ(heldKeys(press), test.held);
    }
}

TEST(Keys, UnknownKeysNameThePartAndTheAcceptedForms)
{
    // Each start ends at the semicolon, before the list of accepted forms. The part at fault is
    // quoted alone, and the full text is added only when it has more parts: "A+B" blames "A",
    // which is no modifier, and "Control++Shift" blames the "+" standing where a modifier should.
    const std::pair<std::string, std::string> cases[] = {
        {"Foo", "unknown key \"Foo\";"},
        {"Control+Foo", "unknown key \"Foo\" in \"Control+Foo\";"},
        {"Hyper+A", "unknown key \"Hyper\" in \"Hyper+A\";"},
        {"A+B", "unknown key \"A\" in \"A+B\";"},
        {"Control++Shift", "unknown key \"+\" in \"Control++Shift\";"},
        {"ab", "unknown key \"ab\";"},
        {"\n", "unknown key \"\n\";"},
        {"", "no key given;"},
    };
    for (const auto& [text, start] : cases) {
        SCOPED_TRACE(text);
        try {
            keyPressFor(text);
            // Reached only if keyPressFor returns, so a key wrongly accepted fails the test
            // instead of passing unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const UnknownKey& error) {
            std::string message = error.what();
            EXPECT_TRUE(message.starts_with(start)) << message;
            EXPECT_NE(message.find("\"Control+A\", \"Shift+Tab\""), std::string::npos) << message;
        }
    }
}
