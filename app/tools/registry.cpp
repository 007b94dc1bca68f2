#include "app/tools/registry.h"

#include <array>

namespace {

// No tool is carried out yet: every call answers "unsupported tool".
constexpr std::array<ToolRow, 0> rows {};

} // namespace

std::span<const ToolRow> toolRows()
{
    return rows;
}

const ToolRow* findToolRow(std::string_view name)
{
    for (const ToolRow& row : rows) {
        if (row.name == name)
            return &row;
    }
    return nullptr;
}
