/*
 * Builds a fixed set of schemas on demand and hands out const references to them. The accessors
 * take no input and do not call each other, so they can be called in any order. A reference stays
 * good until static objects are destroyed at program exit; a caller who needs a variant has to
 * copy the schema and change the copy.
 */
#include "catalog/sharedschemas.h"

// Function-local statics: built once, safely, whichever thread asks first.

const AgentJSONSchema& toolResultSchema()
{
    // The empty list leaves both members optional, and the final true lets a tool add members of
    // its own. If present, ok and error must still have the declared types.
    static const AgentJSONSchema schema = AgentJSONSchema::object(
        { { "ok", AgentJSONSchema::boolean("Whether the operation succeeded.") },
            { "error", AgentJSONSchema::string("A structured failure message when the operation did not succeed.") } },
        {}, true);
    return schema;
}

const AgentJSONSchema& pageIdSchema()
{
    static const AgentJSONSchema schema = AgentJSONSchema::string("Stable page ID from list_pages. Omit to use the focused page.");
    return schema;
}

const AgentJSONSchema& windowIdSchema()
{
    static const AgentJSONSchema schema = AgentJSONSchema::string("Stable window ID from list_windows. Omit to use the focused window.");
    return schema;
}

const AgentJSONSchema& elementIdSchema()
{
    static const AgentJSONSchema schema = AgentJSONSchema::string("Element ID (for example sub-12) returned by take_snapshot.");
    return schema;
}

const AgentJSONSchema& selectorSchema()
{
    static const AgentJSONSchema schema = AgentJSONSchema::string("CSS selector, or omit when elementId from a snapshot is supplied.");
    return schema;
}

const AgentJSONSchema& coworkPathSchema()
{
    static const AgentJSONSchema schema = AgentJSONSchema::string("Path relative to the user-approved cowork folder.");
    return schema;
}

const AgentJSONSchema& childBudgetSchema()
{
    // Every name stands twice, as a property and as required, and the two lists must be kept in
    // step. A name only among the properties would be optional. A name only in the required list
    // could never be satisfied: absent it "is required", present it "is not allowed". The number
    // after each description is the minimum, so 0 tool calls is a valid budget, but 0 steps gives
    // "$.maximumSteps is below 1".
    static const AgentJSONSchema schema = AgentJSONSchema::object(
        { { "maximumProviderCostMicrounits", AgentJSONSchema::integer("Child provider-cost ceiling in currency microunits.", 0) },
            { "maximumElapsedMilliseconds", AgentJSONSchema::integer("Child wall-clock ceiling in milliseconds.", 1) },
            { "maximumSteps", AgentJSONSchema::integer("Maximum child model turns.", 1) },
            { "maximumToolCalls", AgentJSONSchema::integer("Maximum child tool invocations.", 0) },
            { "maximumOutputBytes", AgentJSONSchema::integer("Maximum retained model and tool-result bytes.", 0) },
            { "maximumChildCreatedPages", AgentJSONSchema::integer("Maximum hidden Pages this child may create.", 0) } },
        { "maximumProviderCostMicrounits", "maximumElapsedMilliseconds", "maximumSteps", "maximumToolCalls",
            "maximumOutputBytes", "maximumChildCreatedPages" });
    return schema;
}
