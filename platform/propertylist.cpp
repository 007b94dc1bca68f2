// Property lists read without a library. The XML reader knows just enough XML
// for property lists (a prolog, comments, CDATA sections, character and
// entity references, empty elements); the binary reader follows the trailer's
// offset table to the top dictionary. Both read the whole top dictionary, so
// a document that breaks off gives nothing rather than a half-read value.
#include "platform/propertylist.h"

#include "platform/platform.h"

#include <charconv>
#include <cstdint>
#include <vector>

namespace platform {

namespace {

// The caller must pass a value that fits UTF-8, as nothing is checked here. U+20AC takes the
// three-byte branch: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
void appendUTF8(std::string& text, char32_t scalar)
{
    if (scalar < 0x80) {
        text += static_cast<char>(scalar);
    } else if (scalar < 0x800) {
        text += static_cast<char>(0xC0 | (scalar >> 6));
        text += static_cast<char>(0x80 | (scalar & 0x3F));
    } else if (scalar < 0x10000) {
        text += static_cast<char>(0xE0 | (scalar >> 12));
        text += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (scalar & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (scalar >> 18));
        text += static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (scalar & 0x3F));
    }
}

// Leaves out the surrogates, which stand for no character alone, and also zero, so a caller that
// accepts U+0000 has to test for it separately.
bool isScalarValue(char32_t value)
{
    return value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

// The XML form.

struct XMLReader {
    std::string_view text;
    // Never goes past the end of the text; startsWith relies on this, since substr throws for a
    // start beyond the end.
    size_t position = 0;

    bool atEnd() const { return position >= text.size(); }
    bool startsWith(std::string_view prefix) const { return text.substr(position).starts_with(prefix); }

    // Searches from the current position and leaves it unchanged when the terminator is missing.
    bool skipPast(std::string_view terminator)
    {
        size_t found = text.find(terminator, position);
        if (found == std::string_view::npos)
            return false;
        position = found + terminator.size();
        return true;
    }

    // Blanks, comments and processing instructions between elements.
    bool skipMiscellany()
    {
        // Goes round again after each comment or instruction, since blanks and further ones may
        // follow. False means that one was left open; reaching the end of the text is a success.
        for (;;) {
            while (!atEnd() && (text[position] == ' ' || text[position] == '\t' || text[position] == '\n' || text[position] == '\r'))
                ++position;
            if (startsWith("<!--")) {
                if (!skipPast("-->"))
                    return false;
            } else if (startsWith("<?")) {
                if (!skipPast("?>"))
                    return false;
            } else {
                return true;
            }
        }
    }

    // <!DOCTYPE ...>, which may quote a ">" or hold an internal subset in brackets.
    bool skipDocumentType()
    {
        int brackets = 0;
        // Starts after the "<!" of the declaration.
        for (position += 2; !atEnd(); ++position) {
            char character = text[position];
            // A quoted literal is jumped over whole, so brackets and ">" inside it do not count.
            if (character == '"' || character == '\'') {
                size_t end = text.find(character, position + 1);
                if (end == std::string_view::npos)
                    return false;
                position = end;
            } else if (character == '[') {
                ++brackets;
            } else if (character == ']') {
                --brackets;
            } else if (character == '>' && brackets == 0) {
                // A ">" within the brackets closes a declaration of the internal subset; only one
                // outside them ends the document type.
                ++position;
                return true;
            }
        }
        return false;
    }
};

struct Tag {
    // A view into the document, valid only as long as its bytes are.
    std::string_view name;
    bool closing = false; // </name>
    bool empty = false;   // <name/>
};

// The slash is included so that "<dict/>" gives the name "dict".
bool isNameEnd(char character)
{
    return character == ' ' || character == '\t' || character == '\n' || character == '\r' || character == '/' || character == '>';
}

// The tag at the reader's "<"; attributes are passed over.
std::optional<Tag> readTag(XMLReader& reader)
{
    std::string_view text = reader.text;
    if (reader.atEnd() || text[reader.position] != '<')
        return std::nullopt;
    Tag tag;
    // Works on its own position and moves the reader only once the tag is complete, so a failed
    // read leaves the reader at the "<".
    size_t position = reader.position + 1;
    if (position < text.size() && text[position] == '/') {
        tag.closing = true;
        ++position;
    }
    size_t nameStart = position;
    while (position < text.size() && !isNameEnd(text[position]))
        ++position;
    tag.name = text.substr(nameStart, position - nameStart);
    // Refuses "<>" and a "<" followed by a blank.
    if (tag.name.empty())
        return std::nullopt;
    for (; position < text.size(); ++position) {
        char character = text[position];
        // Attribute values may contain ">" or "/>", so they are skipped from quote to quote.
        if (character == '"' || character == '\'') {
            size_t end = text.find(character, position + 1);
            if (end == std::string_view::npos)
                return std::nullopt;
            position = end;
        } else if (character == '>') {
            reader.position = position + 1;
            // A slash counts only directly before ">", and not in an end tag, so "</dict/>" is
            // read as a closing tag and not as an empty element.
            return tag;
        } else if (character == '/' && position + 1 < text.size() && text[position + 1] == '>' && !tag.closing) {
            tag.empty = true;
            reader.position = position + 2;
            return tag;
        }
    }
    return std::nullopt;
}

// The reference at the reader's "&", appended to the text.
bool readReference(XMLReader& reader, std::string& text)
{
    size_t end = reader.text.find(';', reader.position);
    if (end == std::string_view::npos)
        return false;
    // The name without "&" and ";": "&amp;" gives "amp".
    std::string_view name = reader.text.substr(reader.position + 1, end - reader.position - 1);
    reader.position = end + 1;
    if (name == "lt")
        text += '<';
    else if (name == "gt")
        text += '>';
    else if (name == "amp")
        text += '&';
    else if (name == "quot")
        text += '"';
    else if (name == "apos")
        text += '\'';
    else if (name.starts_with('#') && name.size() > 1) {
        bool hexadecimal = name[1] == 'x';
        // "#x41" leaves "41" in base 16 and "#65" leaves "65" in base 10; both are "A".
        std::string_view digits = name.substr(hexadecimal ? 2 : 1);
        uint32_t value = 0;
        auto [last, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hexadecimal ? 16 : 10);
        // from_chars stops at the first character that is no digit, so the end must be compared as
        // well, or "#65z" would pass as 65. A number too large for 32 bits shows up as an error.
        if (digits.empty() || error != std::errc() || last != digits.data() + digits.size() || !isScalarValue(value))
            return false;
        appendUTF8(text, value);
    } else {
        return false;
    }
    return true;
}

// The character data of an element up to its end tag, references and CDATA
// sections decoded and line ends made line feeds. An element inside is an error.
std::optional<std::string> readText(XMLReader& reader, std::string_view name)
{
    std::string text;
    while (!reader.atEnd()) {
        char character = reader.text[reader.position];
        if (character == '<') {
            if (reader.startsWith("<![CDATA[")) {
                // 9 is the length of "<![CDATA[".
                size_t start = reader.position + 9;
                if (!reader.skipPast("]]>"))
                    return std::nullopt;
                // skipPast has moved behind the three characters "]]>". With the section at 20,
                // the text starts at 29; a terminator at 34 puts the position at 37, and 37 - 3 -
                // 29 = 5 characters are copied as they stand.
                text.append(reader.text.substr(start, reader.position - 3 - start));
            } else if (reader.startsWith("<!--")) {
                if (!reader.skipPast("-->"))
                    return std::nullopt;
            } else {
                std::optional<Tag> tag = readTag(reader);
                // Any start tag, or an end tag of another name, makes the whole text invalid.
                if (!tag || !tag->closing || tag->name != name)
                    return std::nullopt;
                return text;
            }
        } else if (character == '&') {
            if (!readReference(reader, text))
                return std::nullopt;
        } else if (character == '\r') {
            // A carriage return gives one line feed, and a line feed right after it is swallowed,
            // so "\r\n" does not become two.
            text += '\n';
            ++reader.position;
            if (reader.startsWith("\n"))
                ++reader.position;
        } else {
            text += character;
            ++reader.position;
        }
    }
    // The text ran out before the end tag.
    return std::nullopt;
}

// Everything up to the end tag of the element just opened, nested elements included.
bool skipContent(XMLReader& reader, std::string_view name)
{
    // The open elements are kept in a vector and not by recursion, so deep nesting cannot exhaust
    // the call stack. End tags must match it from the back.
    std::vector<std::string_view> open {name};
    while (!open.empty()) {
        // Character data is passed over unread, so references in a skipped value are not checked.
        size_t next = reader.text.find('<', reader.position);
        if (next == std::string_view::npos)
            return false;
        reader.position = next;
        // A CDATA section or comment may contain what looks like a tag, so both are skipped before
        // readTag is tried.
        if (reader.startsWith("<![CDATA[")) {
            if (!reader.skipPast("]]>"))
                return false;
        } else if (reader.startsWith("<!--")) {
            if (!reader.skipPast("-->"))
                return false;
        } else if (reader.startsWith("<?")) {
            if (!reader.skipPast("?>"))
                return false;
        } else {
            std::optional<Tag> tag = readTag(reader);
            if (!tag)
                return false;
            if (tag->closing) {
                if (tag->name != open.back())
                    return false;
                open.pop_back();
            } else if (!tag->empty) {
                // An empty element has no end tag to wait for and is not pushed.
                open.push_back(tag->name);
            }
        }
    }
    return true;
}

// Fails on stray text as well, since readTag insists on a "<" at the position reached.
std::optional<Tag> nextTag(XMLReader& reader)
{
    if (!reader.skipMiscellany())
        return std::nullopt;
    return readTag(reader);
}

// The members of the dictionary just opened, up to its end tag. A key given
// twice counts with its last value, as in a dictionary built from the list.
bool readDictionary(XMLReader& reader, std::string_view key, std::optional<std::string>& found)
{
    // Each round reads one key and its value. The end tag is accepted only where a key could
    // stand, so a key without a value fails at the closing check below.
    for (;;) {
        std::optional<Tag> keyTag = nextTag(reader);
        if (!keyTag)
            return false;
        if (keyTag->closing)
            return keyTag->name == "dict";
        if (keyTag->name != "key")
            return false;
        // "<key/>" is a key with empty text. It must not go to readText, which would look for an
        // end tag that does not exist.
        std::optional<std::string> name = keyTag->empty ? std::string() : readText(reader, "key");
        std::optional<Tag> valueTag = name ? nextTag(reader) : std::nullopt;
        if (!valueTag || valueTag->closing)
            return false;
        if (valueTag->name == "string") {
            std::optional<std::string> value = valueTag->empty ? std::string() : readText(reader, "string");
            if (!value)
                return false;
            // Reading goes on after a match, both to let a later duplicate win and to check the
            // rest of the dictionary.
            if (*name == key)
                found = std::move(value);
        } else {
            if (!valueTag->empty && !skipContent(reader, valueTag->name))
                return false;
            // A later member of the same name whose value is not text cancels a string found
            // before.
            if (*name == key)
                found.reset();
        }
    }
}

// Takes the document in order: byte order mark, prolog, root, dictionary, end. A match found on
// the way is returned only if everything after it is well-formed too.
std::optional<std::string> xmlPropertyListString(std::string_view bytes, std::string_view key)
{
    XMLReader reader {bytes};
    if (reader.startsWith("\xEF\xBB\xBF")) // a byte order mark
        reader.position = 3;
    // An unclosed comment ends this loop as well; nextTag then meets it again and fails.
    while (reader.skipMiscellany() && reader.startsWith("<!DOCTYPE")) {
        if (!reader.skipDocumentType())
            return std::nullopt;
    }
    std::optional<Tag> root = nextTag(reader);
    if (!root || root->closing)
        return std::nullopt;
    bool inPlist = root->name == "plist";
    // A dictionary may also be the root without a surrounding plist. An empty "<plist/>" stays the
    // top element itself and is refused by the name test.
    std::optional<Tag> top = inPlist && !root->empty ? nextTag(reader) : root;
    if (!top || top->closing || top->name != "dict")
        return std::nullopt;
    std::optional<std::string> found;
    // An empty "<dict/>" has no members to read, and the rest of the document is still checked.
    if (!top->empty && !readDictionary(reader, key, found))
        return std::nullopt;
    if (inPlist) {
        // Exactly one object may stand inside plist, so its end tag has to come next.
        std::optional<Tag> end = nextTag(reader);
        if (!end || !end->closing || end->name != "plist")
            return std::nullopt;
    }
    // Only blanks, comments and instructions may follow the root.
    if (!reader.skipMiscellany() || !reader.atEnd())
        return std::nullopt;
    return found;
}

// The binary form: objects, then a table of their offsets, then a 32-byte
// trailer that gives the sizes of offsets and object references, the number
// of objects, the top object and where the offset table starts.

struct BinaryPropertyList {
    std::string_view bytes;
    // Bytes per entry of the offset table.
    unsigned offsetSize = 0;
    // Bytes per object number inside a dictionary.
    unsigned referenceSize = 0;
    uint64_t objectCount = 0;
    uint64_t offsetTable = 0; // objects lie before it
};

std::optional<uint64_t> bigEndian(std::string_view bytes, uint64_t at, unsigned size)
{
    // Compared by subtraction, because at + size could wrap around for a huge offset taken from
    // the file.
    if (size == 0 || size > 8 || at > bytes.size() || size > bytes.size() - at)
        return std::nullopt;
    uint64_t value = 0;
    // The first byte is the most significant: 01 02 gives 1 * 256 + 2 = 258.
    for (unsigned index = 0; index < size; ++index)
        value = value << 8 | static_cast<uint8_t>(bytes[at + index]);
    return value;
}

struct ObjectHead {
    unsigned kind = 0;
    uint64_t count = 0;    // bytes, UTF-16 units or members, by kind
    uint64_t contents = 0; // where the contents start
};

std::optional<ObjectHead> objectHead(const BinaryPropertyList& list, uint64_t object)
{
    if (object >= list.objectCount)
        return std::nullopt;
    // Objects are named by their number. With two-byte offsets, object 3 has its entry 6 bytes
    // into the table.
    std::optional<uint64_t> offset = bigEndian(list.bytes, list.offsetTable + object * list.offsetSize, list.offsetSize);
    // An object cannot begin in the 8-byte header or at or after the offset table.
    if (!offset || *offset < 8 || *offset >= list.offsetTable)
        return std::nullopt;
    uint8_t marker = static_cast<uint8_t>(list.bytes[*offset]);
    // The upper half of the marker is the kind and the lower half the count: 0x5A is kind 5 with
    // 10 bytes, which start right after the marker.
    ObjectHead head {static_cast<unsigned>(marker >> 4), static_cast<uint64_t>(marker & 0xF), *offset + 1};
    if (head.count == 0xF) { // the count follows as an integer object
        std::optional<uint64_t> countMarker = bigEndian(list.bytes, head.contents, 1);
        // The count must be an integer object of 1, 2, 4 or 8 bytes; the low half of its marker is
        // the power of two.
        if (!countMarker || *countMarker >> 4 != 0x1 || (*countMarker & 0xF) > 3)
            return std::nullopt;
        unsigned size = 1u << (*countMarker & 0xF);
        std::optional<uint64_t> count = bigEndian(list.bytes, head.contents + 1, size);
        if (!count)
            return std::nullopt;
        head.count = *count;
        // Steps over the integer's marker and its bytes. For 5F 10 14 the size is 1 and the count
        // 20, and the contents start 3 bytes after the object's offset.
        head.contents += 1 + size;
    }
    return head;
}

std::optional<std::string> stringObject(const BinaryPropertyList& list, uint64_t object)
{
    std::optional<ObjectHead> head = objectHead(list, object);
    if (!head)
        return std::nullopt;
    uint64_t room = list.offsetTable - head->contents;
    if (head->kind == 0x5) { // ASCII
        if (head->count > room)
            return std::nullopt;
        std::string text(list.bytes.substr(head->contents, head->count));
        // A byte of 0x80 or more is not ASCII, and copied as it is could make the result invalid
        // UTF-8.
        for (char character : text) {
            if (static_cast<unsigned char>(character) >= 0x80)
                return std::nullopt;
        }
        return text;
    }
    if (head->kind == 0x6) { // UTF-16, big-endian
        if (head->count > room / 2)
            return std::nullopt;
        std::string text;
        for (uint64_t index = 0; index < head->count; ++index) {
            char32_t unit = static_cast<char32_t>(*bigEndian(list.bytes, head->contents + 2 * index, 2));
            // A high surrogate is joined with the low one after it: D83D DE00 gives 0x10000 +
            // (0x3D << 10) + 0x200 = 0x1F600. The extra step of the index keeps the low half from
            // being read twice.
            if (unit >= 0xD800 && unit < 0xDC00 && index + 1 < head->count) {
                char32_t low = static_cast<char32_t>(*bigEndian(list.bytes, head->contents + 2 * (index + 1), 2));
                if (low >= 0xDC00 && low < 0xE000) {
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    ++index;
                }
            }
            // A surrogate without its partner is still in the surrogate range here and makes the
            // string invalid. Zero is let through, unlike in an XML reference.
            if (unit != 0 && !isScalarValue(unit))
                return std::nullopt;
            appendUTF8(text, unit);
        }
        return text;
    }
    // Any other kind is not text.
    return std::nullopt;
}

std::optional<std::string> binaryPropertyListString(std::string_view bytes, std::string_view key)
{
    constexpr size_t headerSize = 8, trailerSize = 32;
    // This size test must come first: the fixed reads from the trailer below rely on it and use
    // their results unchecked.
    if (bytes.size() < headerSize + trailerSize || !bytes.starts_with("bplist00"))
        return std::nullopt;
    uint64_t trailer = bytes.size() - trailerSize;
    BinaryPropertyList list {bytes};
    list.offsetSize = static_cast<uint8_t>(bytes[trailer + 6]);
    list.referenceSize = static_cast<uint8_t>(bytes[trailer + 7]);
    list.objectCount = *bigEndian(bytes, trailer + 8, 8);
    uint64_t topObject = *bigEndian(bytes, trailer + 16, 8);
    list.offsetTable = *bigEndian(bytes, trailer + 24, 8);
    // The sizes are tested before the division, which a zero would break. Dividing also avoids an
    // overflow that multiplying a huge count could cause: 100 bytes of table with two-byte offsets
    // allow at most 50 objects.
    if (list.offsetSize < 1 || list.offsetSize > 8 || list.referenceSize < 1 || list.referenceSize > 8
        || list.offsetTable < headerSize || list.offsetTable > trailer
        || list.objectCount == 0 || list.objectCount > (trailer - list.offsetTable) / list.offsetSize)
        return std::nullopt;

    std::optional<ObjectHead> top = objectHead(list, topObject);
    // Kind 0xD is a dictionary; any other top object gives nothing.
    if (!top || top->kind != 0xD || top->count > (list.offsetTable - top->contents) / (2 * list.referenceSize))
        return std::nullopt;
    std::optional<std::string> found;
    for (uint64_t index = 0; index < top->count; ++index) {
        // A dictionary stores all its key references first and then all its value references, both
        // in the same order.
        uint64_t keyReference = *bigEndian(bytes, top->contents + index * list.referenceSize, list.referenceSize);
        std::optional<std::string> name = stringObject(list, keyReference);
        if (!name)
            return std::nullopt; // keys are text
        // The loop does not stop at a match, so a later key that is not text still rejects the
        // list.
        if (*name != key)
            continue;
        // With 3 members and two-byte references, key 1 is at byte 2 of the contents and its value
        // at (3 + 1) * 2 = 8.
        uint64_t valueReference = *bigEndian(bytes, top->contents + (top->count + index) * list.referenceSize, list.referenceSize);
        // A repeated key overwrites the earlier result, and a value that is not text empties it,
        // as in the XML form.
        found = stringObject(list, valueReference);
    }
    return found;
}

} // namespace

std::optional<std::string> propertyListString(std::string_view bytes, std::string_view key)
{
    // Only the short prefix is tested here, so a binary list of a version other than "00" gives
    // nothing and is not tried as XML.
    std::optional<std::string> value = bytes.starts_with("bplist") ? binaryPropertyListString(bytes, key) : xmlPropertyListString(bytes, key);
    // The XML reader copies bytes above 0x7F unchecked, so a document in another encoding is
    // caught here.
    if (value && !isValidUTF8(*value))
        return std::nullopt;
    return value;
}

} // namespace platform
