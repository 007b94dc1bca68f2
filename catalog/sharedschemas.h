// Schema values that many canonical tools share: the result every tool
// returns, the identifiers of pages, windows and snapshot elements, CSS
// selectors, cowork paths and the budget of a child run. Each is built once,
// on first use, and handed out by reference, so every row that names one
// holds the same value with the same description.
#pragma once

#include "catalog/schema.h"

// {"ok": boolean, "error": string}, nothing required, other members allowed.
const AgentJSONSchema& toolResultSchema();
const AgentJSONSchema& pageIdSchema();
const AgentJSONSchema& windowIdSchema();
const AgentJSONSchema& elementIdSchema();
const AgentJSONSchema& selectorSchema();
const AgentJSONSchema& coworkPathSchema();
// The six ceilings of a delegated child run, all required, no others allowed.
const AgentJSONSchema& childBudgetSchema();
