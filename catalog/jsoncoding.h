// Reading and writing the catalog's types as JSON through nlohmann::json.
// Failures are typed like a keyed decoder's: what went wrong, and the coding
// path (the keys and indices from the document's root) where it did, so a
// caller can tell "inputSchema.object.properties.url" from the root.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

using CodingPath = std::vector<std::string>;

std::string codingPathText(const CodingPath&);

struct JSONDecodingError : std::runtime_error {
    enum class Kind {
        typeMismatch, // a value of the wrong JSON type
        keyNotFound, // a mandatory member is missing
        valueNotFound, // a mandatory member is null
        dataCorrupted, // the right type, but a value the type cannot hold
    };

    JSONDecodingError(Kind, CodingPath, std::string debugDescription);

    Kind kind;
    CodingPath codingPath;
    std::string debugDescription;
};

// Raised when a value has no JSON form, such as a NaN or an infinite number.
struct JSONEncodingError : std::runtime_error {
    JSONEncodingError(CodingPath, std::string debugDescription);

    CodingPath codingPath;
    std::string debugDescription;
};

CodingPath appending(const CodingPath&, std::string component);

// Each of these reads one value at `path` or throws JSONDecodingError.
const nlohmann::json::object_t& decodeObject(const nlohmann::json&, const CodingPath& path);
const nlohmann::json::array_t& decodeArray(const nlohmann::json&, const CodingPath& path);
std::string decodeString(const nlohmann::json&, const CodingPath& path);
bool decodeBoolean(const nlohmann::json&, const CodingPath& path);
double decodeDouble(const nlohmann::json&, const CodingPath& path);
// Accepts whole numbers within signed 64 bits, also when written 3.0 or 1e3.
std::int64_t decodeInteger(const nlohmann::json&, const CodingPath& path);

// A mandatory member: throws keyNotFound when missing, valueNotFound when null.
const nlohmann::json& requiredMember(const nlohmann::json::object_t&, const std::string& key, const CodingPath& objectPath);
// An optional member: nullptr when missing or null.
const nlohmann::json* optionalMember(const nlohmann::json::object_t&, const std::string& key);

// A double as the platform writes it: whole numbers within signed 64 bits as
// integers (60.0 as 60, -0.0 as 0), anything else as the double itself.
nlohmann::json jsonNumber(double);
// The same, refusing NaN and infinities, which JSON cannot write.
nlohmann::json encodeDouble(double, const CodingPath& path);
