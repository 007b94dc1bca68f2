#include "catalog/catalog.h"

#include <set>

#include <utf8proc.h>

#include "catalog/canonicaltools.h"

namespace {

constexpr size_t maximumNameLength = 64;

// Calls `visit` with each scalar of UTF-8 text while it returns true; false
// when the text is not UTF-8 or a visit said stop.
template<class Visit>
bool forEachScalar(std::string_view text, Visit visit)
{
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    auto remaining = static_cast<utf8proc_ssize_t>(text.size());
    while (remaining > 0) {
        utf8proc_int32_t scalar = 0;
        utf8proc_ssize_t length = utf8proc_iterate(bytes, remaining, &scalar);
        if (length < 0 || !visit(scalar))
            return false;
        bytes += length;
        remaining -= length;
    }
    return true;
}

// Letters, marks and digits of any script (general categories L, M and N), "_" and "-".
bool isNameScalar(utf8proc_int32_t scalar)
{
    if (scalar == '_' || scalar == '-')
        return true;
    switch (utf8proc_category(scalar)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
        return true;
    default:
        return false;
    }
}

// Unicode white space and newlines: the space separators, tab, the line and
// paragraph separators and the newline controls (line feed to carriage
// return, next line).
bool isWhiteSpaceOrNewline(utf8proc_int32_t scalar)
{
    if ((scalar >= 0x09 && scalar <= 0x0D) || scalar == 0x85)
        return true;
    utf8proc_category_t category = utf8proc_category(scalar);
    return category == UTF8PROC_CATEGORY_ZS || category == UTF8PROC_CATEGORY_ZL || category == UTF8PROC_CATEGORY_ZP;
}

// Nothing would be left once white space is trimmed from both ends. Text
// that is not UTF-8 is never blank.
bool isBlank(std::string_view text)
{
    return forEachScalar(text, isWhiteSpaceOrNewline);
}

}

bool validName(std::string_view name)
{
    if (name.empty())
        return false;
    size_t clusters = 0;
    utf8proc_int32_t previous = -1;
    utf8proc_int32_t breakState = 0;
    return forEachScalar(name, [&](utf8proc_int32_t scalar) {
        if (!isNameScalar(scalar))
            return false;
        if (previous < 0 || utf8proc_grapheme_break_stateful(previous, scalar, &breakState))
            ++clusters;
        previous = scalar;
        return clusters <= maximumNameLength;
    });
}

const char* AgentToolCatalog::ValidationError::what() const noexcept
{
    switch (kind) {
    case Kind::duplicateName:
        return "duplicateName";
    case Kind::invalidName:
        return "invalidName";
    case Kind::invalidVersion:
        return "invalidVersion";
    case Kind::missingDescription:
        return "missingDescription";
    case Kind::missingCapabilities:
        return "missingCapabilities";
    case Kind::missingVisibility:
        return "missingVisibility";
    case Kind::unresolvedAlias:
        return "unresolvedAlias";
    case Kind::duplicateAlias:
        return "duplicateAlias";
    case Kind::unsupportedSchema:
        return "unsupportedSchema";
    }
    return "ValidationError";
}

bool operator==(const AgentToolCatalog::ValidationError& left, const AgentToolCatalog::ValidationError& right)
{
    return left.kind == right.kind && canonicallyEqual(left.name, right.name) && canonicallyEqual(left.keyword, right.keyword);
}

const AgentToolCatalog& AgentToolCatalog::canonical()
{
    // C++ builds a function-local static once, even when threads race to it.
    static const AgentToolCatalog catalog(makeCanonicalDescriptors(), makeCanonicalAliases());
    return catalog;
}

AgentToolCatalog::AgentToolCatalog(std::vector<AgentToolDescriptor> descriptors, std::vector<AgentToolAlias> aliases)
    : allDescriptors(std::move(descriptors))
    , aliases(std::move(aliases))
{
}

void AgentToolCatalog::validate() const
{
    // Names are the same when canonically equivalent, as everywhere in the catalog.
    std::set<std::string, CanonicalLess> descriptorNames;
    for (const AgentToolDescriptor& descriptor : allDescriptors) {
        if (!descriptorNames.insert(descriptor.name).second)
            throw ValidationError::duplicateName(descriptor.name);
        if (!validName(descriptor.name))
            throw ValidationError::invalidName(descriptor.name);
        if (descriptor.version < 1)
            throw ValidationError::invalidVersion(descriptor.name);
        if (isBlank(descriptor.description))
            throw ValidationError::missingDescription(descriptor.name);
        if (descriptor.requiredCapabilities.empty())
            throw ValidationError::missingCapabilities(descriptor.name);
        if (descriptor.visibility.empty())
            throw ValidationError::missingVisibility(descriptor.name);
        for (const AgentJSONSchema* schema : { &descriptor.inputSchema, &descriptor.outputSchema }) {
            if (std::optional<std::string> keyword = schema->unsupportedKeyword())
                throw ValidationError::unsupportedSchema(descriptor.name, *keyword);
        }
    }

    std::set<std::string, CanonicalLess> aliasNames;
    for (const AgentToolAlias& alias : aliases) {
        if (!descriptorNames.contains(alias.targetName()))
            throw ValidationError::unresolvedAlias(alias.name());
        if (descriptorNames.contains(alias.name()) || !aliasNames.insert(alias.name()).second)
            throw ValidationError::duplicateAlias(alias.name());
    }
}

std::vector<AgentToolDescriptor> AgentToolCatalog::descriptors(AgentToolVisibility visibleIn) const
{
    std::vector<AgentToolDescriptor> visible;
    for (const AgentToolDescriptor& descriptor : allDescriptors) {
        if (descriptor.visibility.contains(visibleIn))
            visible.push_back(descriptor);
    }
    return visible;
}

std::optional<AgentToolDescriptor> AgentToolCatalog::descriptor(std::string_view named) const
{
    auto find = [this](std::string_view name) -> std::optional<AgentToolDescriptor> {
        for (const AgentToolDescriptor& descriptor : allDescriptors) {
            if (canonicallyEqual(descriptor.name, name))
                return descriptor;
        }
        return std::nullopt;
    };
    if (std::optional<AgentToolDescriptor> found = find(named))
        return found;
    // Only the first alias of the name counts, and its target is looked up
    // among descriptors alone.
    for (const AgentToolAlias& alias : aliases) {
        if (canonicallyEqual(alias.name(), named))
            return find(alias.targetName());
    }
    return std::nullopt;
}
