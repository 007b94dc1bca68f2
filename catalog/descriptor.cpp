/*
 * Builds, compares and converts tool descriptors, aliases and deprecation notices to and from JSON
 * trees. A decoder first makes sure the tree is an object, then reads its members one at a time,
 * passing coding paths along so that an error names the place at fault; the first problem throws,
 * so no partly read value escapes. The encoders write the same keys back. Descriptors and aliases
 * share the deprecation functions for their optional notice. No state is kept between calls, and a
 * decoded value may still fail catalog validation.
 */
#include "catalog/descriptor.h"

namespace {

// The element's index becomes the last path component, so an unknown third entry of
// "requiredCapabilities" is reported at "requiredCapabilities.2". One bad element fails the whole
// set; an empty array gives an empty set.
template<class Enumeration>
std::set<Enumeration> decodeSet(const nlohmann::json& tree, const CodingPath& path)
{
    // Repeated members collapse into one.
    std::set<Enumeration> members;
    const nlohmann::json::array_t& array = decodeArray(tree, path);
    for (size_t index = 0; index < array.size(); ++index)
        members.insert(decodeEnumeration<Enumeration>(array[index], appending(path, std::to_string(index))));
    return members;
}

// std::set iterates by enumerator value, so the array comes out in declaration order whatever
// order was read: ["pageRead", "browserControl", "pageRead"] decodes to two members and is written
// back as ["browserControl", "pageRead"].
template<class Enumeration>
nlohmann::json encodeSet(const std::set<Enumeration>& members)
{
    // Starting from an explicit array keeps an empty set as []. A default-constructed json is
    // null, which requiredMember would refuse on reading back.
    nlohmann::json array = nlohmann::json::array();
    for (Enumeration member : members)
        array.push_back(std::string(rawValue(member)));
    return array;
}

// requiredMember takes the object's path and adds the key itself where needed, while decodeString
// takes the member's full path. A missing key is therefore reported at the object, a null or
// non-string value at the key.
std::string decodeStringMember(const nlohmann::json::object_t& object, const std::string& key, const CodingPath& path)
{
    return decodeString(requiredMember(object, key, path), appending(path, key));
}

// A missing key and an explicit null both give nullopt, but a notice that is present and malformed
// throws instead of being dropped.
std::optional<AgentToolDeprecation> decodeOptionalDeprecation(const nlohmann::json::object_t& object, const CodingPath& path)
{
    if (const nlohmann::json* member = optionalMember(object, "deprecation"))
        return decodeAgentToolDeprecation(*member, appending(path, "deprecation"));
    return std::nullopt;
}

}

AgentToolDeprecation::AgentToolDeprecation(std::int64_t sinceVersion, std::optional<std::string> replacement, std::string message)
    : m_sinceVersion(sinceVersion)
    , m_replacement(std::move(replacement))
    , m_message(std::move(message))
{
}

// Text is compared through canonicallyEqual and its optional counterpart, not ==, as in the other
// comparisons below. A new text field should follow suit, or equality would mean different things
// from field to field.
bool operator==(const AgentToolDeprecation& left, const AgentToolDeprecation& right)
{
    return left.m_sinceVersion == right.m_sinceVersion
        && canonicallyEqualOptional(left.m_replacement, right.m_replacement)
        && canonicallyEqual(left.m_message, right.m_message);
}

// deprecation is listed first because members are initialized in declaration order and the class
// declares it ahead of the private names. Nothing checks here that the target exists.
AgentToolAlias::AgentToolAlias(std::string name, std::string targetName, std::optional<AgentToolDeprecation> deprecation)
    : deprecation(std::move(deprecation))
    , m_name(std::move(name))
    , m_targetName(std::move(targetName))
{
}

bool operator==(const AgentToolAlias& left, const AgentToolAlias& right)
{
    return canonicallyEqual(left.m_name, right.m_name)
        && canonicallyEqual(left.m_targetName, right.m_targetName)
        && left.deprecation == right.deprecation;
}

// Stores what it is given: a version of 0 or an empty visibility set is accepted here and refused
// only by validation. Inside the parentheses each name means the parameter, which is left
// moved-from, so a body added later must read the members instead.
AgentToolDescriptor::AgentToolDescriptor(std::string name, std::int64_t version, std::string description,
    AgentJSONSchema inputSchema, AgentJSONSchema outputSchema,
    std::set<AgentCapability> requiredCapabilities, AgentToolRisk risk, AgentToolOrigin origin,
    AgentToolRoute route, std::set<AgentToolVisibility> visibility,
    std::optional<AgentToolDeprecation> deprecation)
    : name(std::move(name))
    , version(version)
    , description(std::move(description))
    , inputSchema(std::move(inputSchema))
    , outputSchema(std::move(outputSchema))
    , requiredCapabilities(std::move(requiredCapabilities))
    , risk(risk)
    , origin(origin)
    , route(route)
    , visibility(std::move(visibility))
    , deprecation(std::move(deprecation))
{
}

// Written out by hand, so a new field must be added here too; otherwise this comparison, and the
// catalog's defaulted one that relies on it, would overlook the difference.
bool operator==(const AgentToolDescriptor& left, const AgentToolDescriptor& right)
{
    return canonicallyEqual(left.name, right.name)
        && left.version == right.version
        && canonicallyEqual(left.description, right.description)
        && left.inputSchema == right.inputSchema
        && left.outputSchema == right.outputSchema
        && left.requiredCapabilities == right.requiredCapabilities
        && left.risk == right.risk
        && left.origin == right.origin
        && left.route == right.route
        && left.visibility == right.visibility
        && left.deprecation == right.deprecation;
}

// Reads sinceVersion, then replacement, then message, so of several faults the earliest in that
// order is thrown. The replacement may be absent, but a value that is not a string still throws.
AgentToolDeprecation decodeAgentToolDeprecation(const nlohmann::json& tree, const std::vector<std::string>& codingPath)
{
    const nlohmann::json::object_t& object = decodeObject(tree, codingPath);
    std::int64_t sinceVersion = decodeInteger(requiredMember(object, "sinceVersion", codingPath), appending(codingPath, "sinceVersion"));
    std::optional<std::string> replacement;
    if (const nlohmann::json* member = optionalMember(object, "replacement"))
        replacement = decodeString(*member, appending(codingPath, "replacement"));
    return AgentToolDeprecation(sinceVersion, std::move(replacement), decodeStringMember(object, "message", codingPath));
}

// The nested notice extends the path: an alias whose notice lacks its message is reported at
// "deprecation", and one with a text sinceVersion at "deprecation.sinceVersion".
AgentToolAlias decodeAgentToolAlias(const nlohmann::json& tree, const std::vector<std::string>& codingPath)
{
    const nlohmann::json::object_t& object = decodeObject(tree, codingPath);
    std::string name = decodeStringMember(object, "name", codingPath);
    std::string targetName = decodeStringMember(object, "targetName", codingPath);
    return AgentToolAlias(std::move(name), std::move(targetName), decodeOptionalDeprecation(object, codingPath));
}

// Members go into locals first because C++ does not fix the order in which function arguments are
// evaluated. This way the error for a tree with several faults is predictable: with both version
// and risk wrong, version is reported.
AgentToolDescriptor decodeAgentToolDescriptor(const nlohmann::json& tree, const std::vector<std::string>& codingPath)
{
    const nlohmann::json::object_t& object = decodeObject(tree, codingPath);
    // The return type is spelled out because plain auto would drop the reference and copy the
    // member's whole subtree.
    auto member = [&](const std::string& key) -> const nlohmann::json& { return requiredMember(object, key, codingPath); };
    auto pathOf = [&](const std::string& key) { return appending(codingPath, key); };

    std::string name = decodeStringMember(object, "name", codingPath);
    std::int64_t version = decodeInteger(member("version"), pathOf("version"));
    std::string description = decodeStringMember(object, "description", codingPath);
    AgentJSONSchema inputSchema = decodeAgentJSONSchema(member("inputSchema"), pathOf("inputSchema"));
    AgentJSONSchema outputSchema = decodeAgentJSONSchema(member("outputSchema"), pathOf("outputSchema"));
    std::set<AgentCapability> requiredCapabilities = decodeSet<AgentCapability>(member("requiredCapabilities"), pathOf("requiredCapabilities"));
    AgentToolRisk risk = decodeEnumeration<AgentToolRisk>(member("risk"), pathOf("risk"));
    AgentToolOrigin origin = decodeEnumeration<AgentToolOrigin>(member("origin"), pathOf("origin"));
    AgentToolRoute route = decodeEnumeration<AgentToolRoute>(member("route"), pathOf("route"));
    std::set<AgentToolVisibility> visibility = decodeSet<AgentToolVisibility>(member("visibility"), pathOf("visibility"));
    return AgentToolDescriptor(std::move(name), version, std::move(description), std::move(inputSchema), std::move(outputSchema),
        std::move(requiredCapabilities), risk, origin, route, std::move(visibility), decodeOptionalDeprecation(object, codingPath));
}

// An absent replacement gets no key at all, which optionalMember reads back as nullopt.
nlohmann::json encodeAgentToolDeprecation(const AgentToolDeprecation& deprecation)
{
    nlohmann::json tree = nlohmann::json::object();
    tree["sinceVersion"] = deprecation.sinceVersion();
    if (deprecation.replacement())
        tree["replacement"] = *deprecation.replacement();
    tree["message"] = deprecation.message();
    return tree;
}

nlohmann::json encodeAgentToolAlias(const AgentToolAlias& alias)
{
    nlohmann::json tree = nlohmann::json::object();
    tree["name"] = alias.name();
    tree["targetName"] = alias.targetName();
    if (alias.deprecation)
        tree["deprecation"] = encodeAgentToolDeprecation(*alias.deprecation);
    return tree;
}

// Must stay in step with decodeAgentToolDescriptor: a key renamed on one side only would make
// encoded descriptors unreadable.
nlohmann::json encodeAgentToolDescriptor(const AgentToolDescriptor& descriptor)
{
    nlohmann::json tree = nlohmann::json::object();
    tree["name"] = descriptor.name;
    tree["version"] = descriptor.version;
    tree["description"] = descriptor.description;
    // The path starts at the field's name, so a failure inside a schema can be told apart from one
    // in the other schema.
    tree["inputSchema"] = encodeAgentJSONSchema(descriptor.inputSchema, { "inputSchema" });
    tree["outputSchema"] = encodeAgentJSONSchema(descriptor.outputSchema, { "outputSchema" });
    tree["requiredCapabilities"] = encodeSet(descriptor.requiredCapabilities);
    // A value outside the enumeration's table would give an empty string here, which
    // decodeEnumeration refuses because no case has an empty raw value.
    tree["risk"] = std::string(rawValue(descriptor.risk));
    tree["origin"] = std::string(rawValue(descriptor.origin));
    tree["route"] = std::string(rawValue(descriptor.route));
    tree["visibility"] = encodeSet(descriptor.visibility);
    if (descriptor.deprecation)
        tree["deprecation"] = encodeAgentToolDeprecation(*descriptor.deprecation);
    return tree;
}
