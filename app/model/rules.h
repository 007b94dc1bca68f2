// The rules that span the model's pages, windows, groups and dialogs. They
// are judged on a copy of what they span, taken at one moment: the model
// judges its own after every change (model.h), and a test can judge
// contents broken on purpose, one rule at a time.
#pragma once

#include "app/model/groups.h"
#include "app/model/pages.h"
#include "app/model/windows.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// What the rules span.
struct ModelContents {
    std::vector<PageRecord> pages;
    // The pages' indexes: page ID by target ID, and by session ID.
    std::map<std::string, std::string> pageByTarget;
    std::map<std::string, std::string> pageBySession;
    std::vector<WindowRecord> windows;
    std::optional<std::string> focusedWindowId;
    std::vector<GroupRecord> groups;
    std::vector<std::string> pagesWithDialogs;
};

// A rule broken: its name ("a window with pages has an active page") and where.
struct RuleBreak {
    std::string rule;
    std::string detail;
    bool operator==(const RuleBreak&) const = default;
};

// The rules the contents break, once for each place; empty when all hold.
std::vector<RuleBreak> ruleBreaksIn(const ModelContents& contents);
