/*
 * Parses a key text into a KeyPress by looking its parts up in fixed tables. keyPressFor splits
 * off the key after the last plus, resolves the modifiers before it, then tries the key as a
 * modifier, as a named key and as a single character, in that order. Names are matched in any
 * letter case once aliases are replaced. A part that fits nothing ends in an UnknownKey exception,
 * so a returned press always has a resolved key.
 */
#include "app/cdp/keys.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace cdp {

namespace {

// The name is what a key text is matched against, and key is what the page is told. They differ
// for Space alone, whose key is " ". An empty text marks a key that pressKey sends as rawKeyDown.
struct NamedKey {
    std::string_view name;
    std::string_view key;
    std::string_view code;
    int keyCode;
    std::string_view text;
};

constexpr std::array namedKeys = {
    NamedKey {"Enter", "Enter", "Enter", 13, "\r"},
    NamedKey {"Tab", "Tab", "Tab", 9, ""},
    NamedKey {"Escape", "Escape", "Escape", 27, ""},
    NamedKey {"Backspace", "Backspace", "Backspace", 8, ""},
    NamedKey {"Delete", "Delete", "Delete", 46, ""},
    NamedKey {"Insert", "Insert", "Insert", 45, ""},
    NamedKey {"ArrowUp", "ArrowUp", "ArrowUp", 38, ""},
    NamedKey {"ArrowDown", "ArrowDown", "ArrowDown", 40, ""},
    NamedKey {"ArrowLeft", "ArrowLeft", "ArrowLeft", 37, ""},
    NamedKey {"ArrowRight", "ArrowRight", "ArrowRight", 39, ""},
    NamedKey {"Home", "Home", "Home", 36, ""},
    NamedKey {"End", "End", "End", 35, ""},
    NamedKey {"PageUp", "PageUp", "PageUp", 33, ""},
    NamedKey {"PageDown", "PageDown", "PageDown", 34, ""},
    NamedKey {"Space", " ", "Space", 32, " "},
    NamedKey {"F1", "F1", "F1", 112, ""},
    NamedKey {"F2", "F2", "F2", 113, ""},
    NamedKey {"F3", "F3", "F3", 114, ""},
    NamedKey {"F4", "F4", "F4", 115, ""},
    NamedKey {"F5", "F5", "F5", 116, ""},
    NamedKey {"F6", "F6", "F6", 117, ""},
    NamedKey {"F7", "F7", "F7", 118, ""},
    NamedKey {"F8", "F8", "F8", 119, ""},
    NamedKey {"F9", "F9", "F9", 120, ""},
    NamedKey {"F10", "F10", "F10", 121, ""},
    NamedKey {"F11", "F11", "F11", 122, ""},
    NamedKey {"F12", "F12", "F12", 123, ""},
};

struct ModifierKey {
    std::string_view name;
    std::string_view code;
    int keyCode;
    Modifier bit;
};

// The order matters: keyPressFor takes the entry at index 1 as Control when it replaces Meta.
constexpr std::array modifierTable = {
    ModifierKey {"Shift", "ShiftLeft", 16, shiftModifier},
    ModifierKey {"Control", "ControlLeft", 17, controlModifier},
    ModifierKey {"Alt", "AltLeft", 18, altModifier},
    ModifierKey {"Meta", "MetaLeft", 91, metaModifier},
};

// Other names agents use for the same keys.
constexpr std::array<std::pair<std::string_view, std::string_view>, 15> aliases = {{
    {"Esc", "Escape"},
    {"Return", "Enter"},
    {"Del", "Delete"},
    {"Up", "ArrowUp"},
    {"Down", "ArrowDown"},
    {"Left", "ArrowLeft"},
    {"Right", "ArrowRight"},
    {"PgUp", "PageUp"},
    {"PgDn", "PageDown"},
    {"Spacebar", "Space"},
    {"Ctrl", "Control"},
    {"Cmd", "Meta"},
    {"Command", "Meta"},
    {"Option", "Alt"},
    {"Super", "Meta"},
}};

// The printable keys of the US layout: the character, its code and key code,
// and the character with Shift.
struct PrintableKey {
    char plain;
    char shifted;
    std::string_view code;
    int keyCode;
};

// The key code belongs to the physical key, so both characters of an entry share it: ";" and ":"
// are both 186. Letters are worked out in characterKey and need no entries.
constexpr std::array printableKeys = {
    PrintableKey {'`', '~', "Backquote", 192},
    PrintableKey {'1', '!', "Digit1", 49},
    PrintableKey {'2', '@', "Digit2", 50},
    PrintableKey {'3', '#', "Digit3", 51},
    PrintableKey {'4', '$', "Digit4", 52},
    PrintableKey {'5', '%', "Digit5", 53},
    PrintableKey {'6', '^', "Digit6", 54},
    PrintableKey {'7', '&', "Digit7", 55},
    PrintableKey {'8', '*', "Digit8", 56},
    PrintableKey {'9', '(', "Digit9", 57},
    PrintableKey {'0', ')', "Digit0", 48},
    PrintableKey {'-', '_', "Minus", 189},
    PrintableKey {'=', '+', "Equal", 187},
    PrintableKey {'[', '{', "BracketLeft", 219},
    PrintableKey {']', '}', "BracketRight", 221},
    PrintableKey {'\\', '|', "Backslash", 220},
    PrintableKey {';', ':', "Semicolon", 186},
    PrintableKey {'\'', '"', "Quote", 222},
    PrintableKey {',', '<', "Comma", 188},
    PrintableKey {'.', '>', "Period", 190},
    PrintableKey {'/', '?', "Slash", 191},
};

// The editing shortcuts that macOS gives Meta and Linux gives Control.
constexpr std::string_view metaEditingKeys = "ACVXZ";

// This text repeats the names in the tables by hand, so a key added there must be added here too.
const std::string acceptedForms =
    "press_key takes a key name (Enter, Tab, Escape, Backspace, Delete, Insert, ArrowUp, ArrowDown, ArrowLeft, "
    "ArrowRight, Home, End, PageUp, PageDown, Space, F1 to F12), a single character (\"a\", \"7\", \"?\"), or "
    "modifiers joined with \"+\" before either (Shift, Control, Alt, Meta): \"Control+A\", \"Shift+Tab\", \"Meta+V\"";

bool equalsIgnoringCase(std::string_view left, std::string_view right)
{
    // The sizes are compared first because std::equal reads as many characters from right as left
    // has. The casts are needed because std::tolower is undefined for negative values, which bytes
    // of non-ASCII text can be.
    return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

// The name an alias stands for, or the name itself.
std::string_view canonicalName(std::string_view name)
{
    for (const auto& [alias, canonical] : aliases) {
        if (equalsIgnoringCase(name, alias))
            return canonical;
    }
    // The view returned here still points into the caller's text, so it must not outlive it.
    return name;
}

std::optional<ModifierKey> modifierNamed(std::string_view name)
{
    // "cmd" becomes "Meta" here and then finds the entry with bit 4.
    name = canonicalName(name);
    for (const ModifierKey& modifier : modifierTable) {
        if (equalsIgnoringCase(name, modifier.name))
            return modifier;
    }
    return std::nullopt;
}

Key keyOf(const ModifierKey& modifier)
{
    // The text is empty, as a modifier types nothing, and location 1 agrees with the left-hand
    // codes in the table.
    return {std::string(modifier.name), std::string(modifier.code), modifier.keyCode, "", 1, modifier.bit};
}

// The number of bytes of the UTF-8 sequence that begins with the byte; 0 when
// it cannot begin one.
size_t sequenceLength(unsigned char lead)
{
    // The high bits of the first byte give the length: 0xC3, which begins "é", gives 2, while a
    // continuation byte such as 0xA9 gives 0.
    if (lead < 0x80)
        return 1;
    if ((lead & 0xe0) == 0xc0)
        return 2;
    if ((lead & 0xf0) == 0xe0)
        return 3;
    if ((lead & 0xf8) == 0xf0)
        return 4;
    return 0;
}

bool isSingleCharacter(std::string_view text)
{
    if (text.empty())
        return false;
    size_t length = sequenceLength(static_cast<unsigned char>(text[0]));
    // The one sequence must fill the whole text: "ab" has length 1 but size 2 and is refused. So
    // is a letter followed by a separate combining accent, which is two sequences.
    if (length == 0 || length != text.size())
        return false;
    return std::all_of(text.begin() + 1, text.end(), [](char byte) { return (static_cast<unsigned char>(byte) & 0xc0) == 0x80; });
}

// A character as typed on the US layout: the key, and whether Shift makes it.
std::optional<std::pair<Key, bool>> characterKey(std::string_view text)
{
    if (!isSingleCharacter(text))
        return std::nullopt;
    std::string character(text);
    if (text.size() == 1) {
        char c = text[0];
        if (c < ' ' || c == 0x7f)
            return std::nullopt; // control characters have names (Enter, Tab…)
        if (std::isalpha(static_cast<unsigned char>(c))) {
            char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // An ASCII capital letter equals its Windows key code. "a" gives KeyA, 65 and false;
            // "A" gives the same code and key code with true.
            return std::pair {Key {character, std::string("Key") + upper, upper, character}, upper == c};
        }
        for (const PrintableKey& printable : printableKeys) {
            // "?" matches the shifted side of Slash, so it gives key code 191 and true.
            if (c == printable.plain || c == printable.shifted)
                return std::pair {Key {character, std::string(printable.code), printable.keyCode, character}, c == printable.shifted};
        }
    }
    // A space given as a character and everything outside ASCII end up here. They still type
    // themselves, but have no code and key code 0.
    return std::pair {Key {character, "", 0, character}, false};
}

// The character that Shift makes of a character of the US layout; others stay.
char shiftedCharacter(char plain)
{
    if (std::isalpha(static_cast<unsigned char>(plain)))
        return static_cast<char>(std::toupper(static_cast<unsigned char>(plain)));
    for (const PrintableKey& printable : printableKeys) {
        if (plain == printable.plain)
            return printable.shifted;
    }
    return plain;
}

std::optional<Key> namedKey(std::string_view name)
{
    name = canonicalName(name);
    for (const NamedKey& named : namedKeys) {
        // location and modifier keep their zero defaults, which sets a named key apart from what
        // keyOf makes.
        if (equalsIgnoringCase(name, named.name))
            return Key {std::string(named.key), std::string(named.code), named.keyCode, std::string(named.text)};
    }
    return std::nullopt;
}

[[noreturn]] void unknown(std::string_view part, std::string_view text)
{
    // A text that is a single part is quoted once; otherwise the message also quotes the whole
    // text around the failing part.
    std::string message = part == text ? "unknown key \"" + std::string(text) + "\""
                                       : "unknown key \"" + std::string(part) + "\" in \"" + std::string(text) + "\"";
    throw UnknownKey(message + "; " + acceptedForms);
}

} // namespace

KeyPress keyPressFor(std::string_view text)
{
    if (text.empty())
        throw UnknownKey("no key given; " + acceptedForms);
    // The key is the part after the last "+"; "+" itself may be the key ("Control++").
    std::string_view keyPart;
    std::string_view modifierPart;
    // A final plus is the key when it stands alone or follows another plus. "Control++" gives the
    // key "+" and the modifiers "Control". "Control+" does not qualify: it is split at its plus,
    // leaving an empty key that is refused below.
    if (text.back() == '+' && (text.size() == 1 || text[text.size() - 2] == '+')) {
        keyPart = text.substr(text.size() - 1);
        modifierPart = text.substr(0, text.size() > 1 ? text.size() - 2 : 0);
    } else {
        size_t plus = text.rfind('+');
        keyPart = plus == std::string_view::npos ? text : text.substr(plus + 1);
        modifierPart = plus == std::string_view::npos ? std::string_view() : text.substr(0, plus);
    }

    KeyPress press;
    // The size comparison catches a separator with nothing before it. "+A" has an empty modifier
    // part but a key shorter than the text, so the loop runs, finds an empty name and throws. A
    // plain "A" skips the loop.
    if (!modifierPart.empty() || keyPart.size() != text.size()) {
        for (size_t start = 0;;) {
            size_t plus = modifierPart.find('+', start);
            std::string_view name = modifierPart.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
            std::optional<ModifierKey> modifier = modifierNamed(name);
            if (!modifier)
                unknown(name.empty() ? std::string_view("+") : name, text);
            // A modifier named twice, as in "Ctrl+Control+A", is held once, so pressKey does not
            // send a second down for it.
            if (!(press.modifiers & modifier->bit)) {
                press.modifiers |= modifier->bit;
                press.modifierKeys.push_back(keyOf(*modifier));
            }
            if (plus == std::string_view::npos)
                break;
            start = plus + 1;
        }
    }

    // A modifier can itself be the key, as in "Shift" or "Control+Shift". Its own bit is added
    // because the press counts it as in force while it is down.
    if (std::optional<ModifierKey> modifier = modifierNamed(keyPart)) {
        press.key = keyOf(*modifier);
        press.modifiers |= modifier->bit;
        return press;
    }
    if (std::optional<Key> named = namedKey(keyPart)) {
        press.key = *named;
    } else if (std::optional<std::pair<Key, bool>> character = characterKey(keyPart)) {
        auto [key, shifted] = *character;
        // Only letters have codes that begin with "Key", so this tells them from digits, signs and
        // characters without a code.
        bool letter = key.code.starts_with("Key");
        bool commandHeld = press.modifiers & (controlModifier | altModifier | metaModifier);
        if (letter && commandHeld) {
            // "Control+A" means the A key, not Control+Shift+A.
            key.key = key.text = std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(key.key[0]))));
        } else if (shifted) {
            // Only the bit is set, and no Shift key is added to modifierKeys. "A" therefore goes
            // down with modifiers 8, without Shift events around it.
            press.modifiers |= shiftModifier;
        } else if ((press.modifiers & shiftModifier) && key.key.size() == 1) {
            // "Shift+a" types "A", "Shift+1" types "!".
            key.key = key.text = std::string(1, shiftedCharacter(key.key[0]));
        }
        // A letter's key code is its capital, so it can be looked up in either case. "Meta+V" has
        // 86, which is "V": its modifiers go from 4 to 2. "Meta+T" is not in the list and keeps
        // Meta.
        if (letter && (press.modifiers & metaModifier) && metaEditingKeys.find(static_cast<char>(key.keyCode)) != std::string_view::npos) {
            // The macOS editing shortcut, as Linux spells it.
            press.modifiers = (press.modifiers & ~metaModifier) | controlModifier;
            // The key list must change along with the bits, since pressKey sends events from the
            // list and the mask from the bits. Control is appended only if not already held, so
            // "Control+Meta+C" holds it once.
            std::erase_if(press.modifierKeys, [](const Key& held) { return held.modifier == metaModifier; });
            if (std::none_of(press.modifierKeys.begin(), press.modifierKeys.end(), [](const Key& held) { return held.modifier == controlModifier; }))
                press.modifierKeys.push_back(keyOf(modifierTable[1]));
        }
        press.key = key;
    } else {
        unknown(keyPart, text);
    }
    // With Control, Alt or Meta held a key types nothing: it is a shortcut.
    if (press.modifiers & (controlModifier | altModifier | metaModifier))
        press.key.text.clear();
    // With its text cleared, "Control+Enter" goes down as rawKeyDown and types no "\r". Shift
    // alone does not clear it, so "Shift+a" still types "A".
    return press;
}

} // namespace cdp
