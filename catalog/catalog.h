// AgentToolCatalog: the ordered list of tools an agent may call and their
// alternative names. The rest of the system asks it about tools: it checks
// itself against the catalog's rules (validate), filters by agent profile and
// finds a tool by name or alias. The canonical catalog is built into the
// program; exports.h turns a catalog into MCP and function-calling tool lists.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/descriptor.h"

struct AgentToolCatalog {
    // The first catalog rule a catalog breaks. A typed value: callers decide
    // what, if anything, to show.
    struct ValidationError : std::exception {
        enum class Kind {
            duplicateName, // a descriptor repeats an earlier descriptor's name
            invalidName, // the name breaks validName
            invalidVersion, // version below 1
            missingDescription, // empty or only white space
            missingCapabilities,
            missingVisibility,
            unresolvedAlias, // the alias's target is no descriptor's name
            duplicateAlias, // the alias is named like a descriptor or an earlier alias
            unsupportedSchema, // the input or output schema holds an unsupported node
        };

        static ValidationError duplicateName(std::string name) { return { Kind::duplicateName, std::move(name) }; }
        static ValidationError invalidName(std::string name) { return { Kind::invalidName, std::move(name) }; }
        static ValidationError invalidVersion(std::string name) { return { Kind::invalidVersion, std::move(name) }; }
        static ValidationError missingDescription(std::string name) { return { Kind::missingDescription, std::move(name) }; }
        static ValidationError missingCapabilities(std::string name) { return { Kind::missingCapabilities, std::move(name) }; }
        static ValidationError missingVisibility(std::string name) { return { Kind::missingVisibility, std::move(name) }; }
        static ValidationError unresolvedAlias(std::string alias) { return { Kind::unresolvedAlias, std::move(alias) }; }
        static ValidationError duplicateAlias(std::string alias) { return { Kind::duplicateAlias, std::move(alias) }; }
        static ValidationError unsupportedSchema(std::string tool, std::string keyword) { return { Kind::unsupportedSchema, std::move(tool), std::move(keyword) }; }

        ValidationError(Kind kind, std::string name, std::string keyword = {})
            : kind(kind)
            , name(std::move(name))
            , keyword(std::move(keyword))
        {
        }

        // The name of the case, such as "duplicateName"; the error has no message of its own.
        const char* what() const noexcept override;
        friend bool operator==(const ValidationError&, const ValidationError&);

        Kind kind;
        // The descriptor's name, or the alias's for the two alias cases; for
        // unsupportedSchema, the tool.
        std::string name;
        // The unsupported keyword; empty for every other case.
        std::string keyword;
    };

    static constexpr std::int64_t currentVersion = 1;

    // The canonical tools and their aliases, built on first use, once, safely
    // from any thread, and never changed. Not validated when built.
    static const AgentToolCatalog& canonical();

    explicit AgentToolCatalog(std::vector<AgentToolDescriptor> descriptors, std::vector<AgentToolAlias> aliases = {});

    // Throws the first ValidationError met, descriptors before aliases, in
    // catalog order. Changes nothing.
    void validate() const;
    // The descriptors offered in the profile, in catalog order.
    std::vector<AgentToolDescriptor> descriptors(AgentToolVisibility visibleIn) const;
    // The descriptor of that exact name, else the one the first alias of that
    // name points at; aliases resolve in one step, never through another alias.
    std::optional<AgentToolDescriptor> descriptor(std::string_view named) const;

    friend bool operator==(const AgentToolCatalog&, const AgentToolCatalog&) = default;

    std::vector<AgentToolDescriptor> allDescriptors;
    std::vector<AgentToolAlias> aliases;
};

// The tool name rule: not empty, at most 64 user-perceived characters
// (extended grapheme clusters), and only letters, marks and digits of any
// script, "_" and "-".
bool validName(std::string_view name);
