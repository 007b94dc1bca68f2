// The ten bookmark and history tools of the agent tool table, by name, each
// a function of the store and the call's arguments.
#pragma once

#include "app/store/store.h"

#include <span>
#include <string_view>

struct StoreTool {
    std::string_view name;
    platform::JSON (*run)(Store& store, const platform::JSON& arguments);
};

std::span<const StoreTool> storeTools();

// The row with that name, or nullptr.
const StoreTool* findStoreTool(std::string_view name);
