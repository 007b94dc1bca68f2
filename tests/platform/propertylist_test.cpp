// The tool's own property list reader against lists that libplist writes, in
// the XML and the binary form, and against hand-written and broken documents.
#include "platform/propertylist.h"

#include <gtest/gtest.h>

#include <plist/plist.h>

#include <cstdlib>
#include <string>

using platform::propertyListString;

namespace {

enum class Form { xml, binary };

// The dictionary written by libplist in the form asked for; libplist frees
// the dictionary.
std::string written(plist_t dictionary, Form form)
{
    char* bytes = nullptr;
    uint32_t length = 0;
    if (form == Form::xml)
        plist_to_xml(dictionary, &bytes, &length);
    else
        plist_to_bin(dictionary, &bytes, &length);
    std::string result(bytes, length);
    std::free(bytes);
    plist_free(dictionary);
    return result;
}

// A dictionary like a bundle's, with values that take each path through the
// readers: references, non-ASCII text (UTF-16 in the binary form, a pair of
// surrogates for the emoji), an empty text, nested containers that hold the
// same key, and values that are not text.
plist_t bundleDictionary()
{
    plist_t nested = plist_new_dict();
    plist_dict_set_item(nested, "CFBundleShortVersionString", plist_new_string("nested"));
    plist_t list = plist_new_array();
    plist_array_append_item(list, plist_new_string("CFBundleShortVersionString"));
    plist_array_append_item(list, plist_new_dict());

    plist_t dictionary = plist_new_dict();
    plist_dict_set_item(dictionary, "Nested", nested);
    plist_dict_set_item(dictionary, "List", list);
    plist_dict_set_item(dictionary, "CFBundleShortVersionString", plist_new_string("2.5.1"));
    plist_dict_set_item(dictionary, "CFBundleIdentifier", plist_new_string("app.corvane.browser"));
    plist_dict_set_item(dictionary, "Marked", plist_new_string("a<b & \"c\" 'd'> ]]> </string>"));
    plist_dict_set_item(dictionary, "Greeting", plist_new_string("Grüße, 日本 😀"));
    plist_dict_set_item(dictionary, "Schlüssel", plist_new_string("key with ü"));
    plist_dict_set_item(dictionary, "Empty", plist_new_string(""));
    plist_dict_set_item(dictionary, "Count", plist_new_uint(3));
    plist_dict_set_item(dictionary, "Flag", plist_new_bool(1));
    plist_dict_set_item(dictionary, "Blob", plist_new_data("\x00\x01", 2));
    return dictionary;
}

} // namespace

TEST(PropertyList, ReadsTopLevelTextInBothForms)
{
    struct Case {
        std::string key;
        std::optional<std::string> value;
    };
    const std::vector<Case> cases {
        {"CFBundleShortVersionString", "2.5.1"},
        {"CFBundleIdentifier", "app.corvane.browser"},
        {"Marked", "a<b & \"c\" 'd'> ]]> </string>"},
        {"Greeting", "Grüße, 日本 😀"},
        {"Schlüssel", "key with ü"},
        {"Empty", ""},
        {"Count", std::nullopt},
        {"Flag", std::nullopt},
        {"Blob", std::nullopt},
        {"Nested", std::nullopt},
        {"List", std::nullopt},
        {"Missing", std::nullopt},
        {"cfbundleidentifier", std::nullopt},
    };
    for (Form form : {Form::xml, Form::binary}) {
        std::string bytes = written(bundleDictionary(), form);
        ASSERT_EQ(bytes.starts_with("bplist00"), form == Form::binary);
        for (const Case& row : cases)
            EXPECT_EQ(propertyListString(bytes, row.key), row.value) << row.key << (form == Form::xml ? " (XML)" : " (binary)");
    }
}

TEST(PropertyList, ReadsHandWrittenXML)
{
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
    struct Case {
        std::string document;
        std::optional<std::string> version;
    };
    for (const Case& row : std::vector<Case> {
             {header + "<plist version=\"1.0\"><dict><key>V</key><string>1.0</string></dict></plist>\n", "1.0"},
             {"\xEF\xBB\xBF<plist><dict>\r\n\t<key>V</key>\r\n\t<string>1.0</string>\r\n</dict></plist>", "1.0"},
             {"<dict><key>V</key><string>bare</string></dict>", "bare"},
             {"<!-- made by hand --><plist version='1.0'><dict><!-- v --><key>V</key><!-- next --><string>1<!-- x -->.<![CDATA[<2>]]></string></dict></plist>", "1.<2>"},
             {"<!DOCTYPE plist [ <!ENTITY x \"y>\"> ]><plist><dict><key>V</key><string>&#49;&#x2E;&#x1F600;&amp;&lt;&gt;&quot;&apos;</string></dict></plist>", "1.😀&<>\"'"},
             {"<plist><dict><key>V</key><string/></dict></plist>", ""},
             {"<plist><dict><key>V</key><string>two\r\nlines</string></dict></plist>", "two\nlines"},
             {"<plist><dict><key>V</key><string>1</string><key>V</key><string>2</string></dict></plist>", "2"},
             {"<plist><dict><key>V</key><string>1</string><key>V</key><integer>2</integer></dict></plist>", std::nullopt},
             {"<plist><dict><key>A</key><array><string>x</string><dict/><array><true/></array></array><key>V</key><string>after</string></dict></plist>", "after"},
             {"<plist><dict><key/><string>unnamed</string><key>V</key><string>named</string></dict></plist>", "named"},
             {"<plist><dict/></plist>", std::nullopt},
             // broken or not a dictionary at the top
             {"", std::nullopt},
             {"not a property list", std::nullopt},
             {"<plist><array><string>V</string></array></plist>", std::nullopt},
             {"<plist><dict><key>V</key><string>1.0</string></dict>", std::nullopt},
             {"<plist><dict><key>V</key><string>1.0</string>", std::nullopt},
             {"<plist><dict><key>V</key><string>1.0</dict></plist>", std::nullopt},
             {"<plist><dict><key>V</key><string>1<b/>0</string></dict></plist>", std::nullopt},
             {"<plist><dict><key>V</key><string>&nbsp;</string></dict></plist>", std::nullopt},
             {"<plist><dict><key>V</key><string>&#xD800;</string></dict></plist>", std::nullopt},
             {"<plist><dict><key>V</key><string>&#0;</string></dict></plist>", std::nullopt},
             {"<plist><dict><key>V</key><string>\xff</string></dict></plist>", std::nullopt},
             {"<plist><dict><string>V</string><string>1.0</string></dict></plist>", std::nullopt},
             {"<plist><dict><key>V</key></dict></plist>", std::nullopt},
             {"<plist><dict><key>A</key><array><string>x</array></string><key>V</key><string>1</string></dict></plist>", std::nullopt},
             {"<plist><dict><key>V</key><string>1.0</string></dict></plist> trailing", std::nullopt},
             {"<plist><dict><key>V</key><string>1.0</string></dict></plist><!-- open", std::nullopt},
         }) {
        EXPECT_EQ(propertyListString(row.document, "V"), row.version) << row.document;
    }
}

TEST(PropertyList, BrokenBinaryListsGiveNothing)
{
    plist_t dictionary = plist_new_dict();
    plist_dict_set_item(dictionary, "V", plist_new_string("1.0"));
    const std::string good = written(dictionary, Form::binary);
    ASSERT_EQ(propertyListString(good, "V"), "1.0");

    auto changed = [&](size_t fromEnd, char value) {
        std::string bytes = good;
        bytes[bytes.size() - fromEnd] = value;
        return bytes;
    };
    // The trailer's last 32 bytes: sizes at 26 and 25 from the end, then the
    // object count, the top object and the offset table's place, 8 bytes each.
    for (const std::string& bytes : {
             good.substr(0, good.size() - 1),
             good.substr(0, 39),
             std::string("bplist00"),
             changed(26, 0),          // offsets of no bytes
             changed(26, 9),          // offsets wider than 8 bytes
             changed(25, 0),          // references of no bytes
             changed(17, 9),          // more objects than the offset table holds
             changed(9, 7),           // a top object beyond the last
             changed(1, 0),           // the offset table inside the header
             changed(1, char(0x7f)),  // the offset table inside the trailer
         }) {
        EXPECT_EQ(propertyListString(bytes, "V"), std::nullopt);
    }
}
