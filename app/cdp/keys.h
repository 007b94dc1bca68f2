// The keys an agent can press: names such as Enter or ArrowUp, single
// characters, and modifiers joined with "+" ("Control+A", "Shift+Tab"), turned
// into what the Input domain needs so that the browser makes the key events a
// person's keyboard would (the US layout's key, code and key code, and the
// text the key types).
//
// An agent that learnt on macOS presses Meta+A, C, V, X or Z for select all,
// copy, paste, cut and undo; on Linux those are Control shortcuts, so they
// are pressed with Control.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cdp {

// The Input domain's modifier bits.
enum Modifier : int {
    altModifier = 1,
    controlModifier = 2,
    metaModifier = 4,
    shiftModifier = 8,
};

struct Key {
    std::string key;  // KeyboardEvent.key: "Enter", "a", "A", "é"
    std::string code; // KeyboardEvent.code: "Enter", "KeyA"; empty off the US layout
    int keyCode = 0;  // the Windows virtual key code; 0 off the US layout
    std::string text; // what pressing it types ("\r" for Enter); empty for none
    int location = 0; // 1 for the left modifier keys
    int modifier = 0; // a modifier key's Modifier bit
    bool operator==(const Key&) const = default;
};

// One press: the modifier keys go down in order, the key goes down and up
// while they are held, and they come up in reverse order.
struct KeyPress {
    std::vector<Key> modifierKeys;
    int modifiers = 0; // the Modifier bits in force while the key is down
    Key key;
    bool operator==(const KeyPress&) const = default;
};

// A key text that names no key; the message says which part and shows the
// accepted forms.
struct UnknownKey : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// The press for a key text; throws UnknownKey.
KeyPress keyPressFor(std::string_view text);

} // namespace cdp
