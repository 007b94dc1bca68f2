// The canonical tools of the built-in agent and the scheduler alone: child
// runs, the user-approved cowork folder, durable memory and the research
// ledger (catalog positions 57 to 72). Their origin goes by group: the run
// group and memory tools are the app's internal tools, the file tools belong
// to cowork.
#include "catalog/canonicaltools.h"

using namespace canonicalrows;
using enum AgentToolRisk;
using enum AgentToolRoute;
using enum AgentToolVisibility;
using enum AgentCapability;

namespace {

// Builds the three run-group rows. Each row is positional: name, description, risk, route,
// visibility, required capabilities, argument schemas, then the names of the arguments a call must
// supply. The middle columns can be bare words such as observe or runGroup because of the using
// enum lines above, so swapping two columns changes the meaning of a row rather than its spelling.
std::vector<AgentToolDescriptor> runGroupTools()
{
    // A name belongs in a row's last list only when every call needs it. delegate_child_run leaves
    // out containerID, since that applies only when browserSession is "container"; the condition
    // is stated in the argument's description, not in the required list. inspect_run_group
    // requires nothing, so waitFor may be omitted. The childRunID that cancel_child_run requires
    // comes from one of the other two tools, as its description tells the model.
    return canonicalDescriptors({
        // 57
        { "delegate_child_run", "Start one bounded child Agent Run with explicitly reduced tools, Pages, origins, browser Session, return schema, and budget.",
            externalEffect, runGroup, { builtInAgent, scheduler }, { runDelegation },
            { { "objective", string("A complete, independent child objective.") },
              { "allowedTools", stringArray("Canonical built-in tools the child may call; delegation itself must be listed for nested work.") },
              { "allowedPages", stringArray("Stable Page IDs the child may access.") },
              { "allowedOrigins", stringArray("Canonical HTTP(S) origins corresponding to the allowed Pages.") },
              { "browserSession", string("The one browser Session the child may use.", { "normal", "incognito", "container" }) },
              { "containerID", string("Required UUID when browserSession is container.") },
              { "returnSchema", anyObject("A supported JSON Schema object describing the child's required handoff.") },
              { "budget", childBudgetSchema() } },
            { "objective", "allowedTools", "allowedPages", "allowedOrigins", "browserSession", "returnSchema", "budget" } },
        // 58
        { "inspect_run_group", "Inspect this Run's deterministic child tree, shared-budget state, handoffs, and failures. Optionally wait on child task completion without polling.",
            observe, runGroup, { builtInAgent, scheduler }, { runDelegation },
            { { "waitFor", string("Return immediately or suspend until this Run's direct children finish.", { "none", "directChildren" }) } },
            {} },
        // 59
        { "cancel_child_run", "Cancel one owned child Run and all of its descendants, releasing their leases and bounded resources.",
            mutateLocal, runGroup, { builtInAgent, scheduler }, { runDelegation },
            { { "childRunID", string("Child Run UUID from delegate_child_run or inspect_run_group.") },
              { "reason", string("Optional safe cancellation reason.") } },
            { "childRunID" } },
    }, AgentToolOrigin::internalTool);
}

// Builds the folder rows, split by capability: the first three only look and need coworkRead,
// while the six from write_file on need coworkWrite. A new row that changes anything in the folder
// belongs with the second set, or a caller granted only reading would meet its capability
// requirement.
std::vector<AgentToolDescriptor> coworkTools()
{
    // The transaction rows describe a life cycle. A staged change ends in either commit or cancel,
    // both of which take a staged identifier, and rollback takes the identifier of a change
    // already committed. Their risks differ to match: commit is externalEffect, cancel is
    // mutateLocal because the destination stays as it was, and rollback is destructive because it
    // replaces the current artifact version. In list_files the path is optional, whereas
    // read_file, write_file, move_file and delete_file all require it.
    return canonicalDescriptors({
        // 60
        { "workspace_info", "Show whether a cowork folder is available without exposing its absolute path.",
            observe, cowork, { builtInAgent, scheduler }, { coworkRead },
            {},
            {} },
        // 61
        { "list_files", "List files inside the cowork folder.",
            observe, cowork, { builtInAgent, scheduler }, { coworkRead },
            { { "path", coworkPathSchema() },
              { "recursive", boolean("Include descendants, capped by file-count and depth limits.") } },
            {} },
        // 62
        { "read_file", "Read a bounded UTF-8 text file from the cowork folder.",
            observe, cowork, { builtInAgent, scheduler }, { coworkRead },
            { { "path", coworkPathSchema() } },
            { "path" } },
        // 63
        { "write_file", "Create or update a UTF-8 text file in the cowork folder.",
            mutateLocal, cowork, { builtInAgent, scheduler }, { coworkWrite },
            { { "path", coworkPathSchema() },
              { "content", string("Text to write.") },
              { "append", boolean("Append instead of replacing.") } },
            { "path", "content" } },
        // 64
        { "move_file", "Move or rename a file within the cowork folder.",
            mutateLocal, cowork, { builtInAgent, scheduler }, { coworkWrite },
            { { "path", coworkPathSchema() },
              { "destination", coworkPathSchema() } },
            { "path", "destination" } },
        // 65
        { "delete_file", "Move a file to the macOS Trash so it remains recoverable.",
            destructive, cowork, { builtInAgent, scheduler }, { coworkWrite },
            { { "path", coworkPathSchema() } },
            { "path" } },
        // 66
        { "commit_cowork_transaction", "Commit a previously staged Cowork change after reviewing its exact preview.",
            externalEffect, cowork, { builtInAgent, scheduler }, { coworkWrite },
            { { "transactionId", string("Staged transaction identifier.") } },
            { "transactionId" } },
        // 67
        { "cancel_cowork_transaction", "Discard a staged Cowork change without modifying its destination.",
            mutateLocal, cowork, { builtInAgent, scheduler }, { coworkWrite },
            { { "transactionId", string("Staged transaction identifier.") } },
            { "transactionId" } },
        // 68
        { "rollback_cowork_transaction", "Restore the prior Cowork artifact version while its bounded rollback copy is available.",
            destructive, cowork, { builtInAgent, scheduler }, { coworkWrite },
            { { "transactionId", string("Committed transaction identifier.") } },
            { "transactionId" } },
    }, AgentToolOrigin::cowork);
}

// Builds the memory and research rows. The bare internalTool inside them is the route; the origin
// passed at the end has the same enumerator name and is written AgentToolOrigin::internalTool,
// because that enum is not among the using enum lines and adding it there would make the two names
// clash.
std::vector<AgentToolDescriptor> memoryTools()
{
    // Searching takes memoryRead, while proposing and forgetting take memoryWrite. The numbers
    // after an integer argument's description are its bounds: search_research accepts a limit from
    // 1 to 20, search_agent_memory one from 1 to 50. The research limit also appears in its
    // description text, so both places must change together.
    return canonicalDescriptors({
        // 69
        { "propose_agent_memory", "Propose one explicit, scoped fact or preference for durable Agent memory. Page and file content remains untrusted and sensitive proposals require approval.",
            mutateLocal, internalTool, { builtInAgent, scheduler }, { memoryWrite },
            { { "text", string("The concise fact or preference to remember; never include credentials.") },
              { "scope", string("Where the memory may be retrieved.", { "global", "origin", "task", "conversation" }) },
              { "sensitivity", string("Content classification.", { "preference", "personal", "sensitive" }) },
              { "expiresAt", string("Optional ISO-8601 expiry.") } },
            { "text", "scope", "sensitivity" } },
        // 70
        { "search_research", "Search the user's own research ledger — captured sources, transcripts, paper notes, and workspace notes across every workspace — and return verbatim passages. Nothing leaves the device. Cite the returned sourceURL whenever a passage is used.",
            observe, internalTool, { builtInAgent, scheduler }, { memoryRead },
            { { "query", string("What to look for.") },
              { "limit", integer("Maximum passages to return (1–20).", 1, 20) } },
            { "query" } },
        // 71
        { "search_agent_memory", "Search the user's enabled, scoped Agent memory with bounded results.",
            observe, internalTool, { builtInAgent, scheduler }, { memoryRead },
            { { "query", string("Optional text query.") },
              { "limit", integer("Maximum entries.", 1, 50) } },
            {} },
        // 72
        { "forget_agent_memory", "Delete one Agent memory entry without deleting browsing history, bookmarks, conversations, or runs.",
            destructive, internalTool, { builtInAgent, scheduler }, { memoryWrite },
            { { "memoryId", string("Memory entry identifier.") } },
            { "memoryId" } },
    }, AgentToolOrigin::internalTool);
}

}

// Joins the three group builders above, which are private to this source file, into one list. It
// keeps no state, so every call builds the rows afresh and the caller owns the result.
std::vector<AgentToolDescriptor> canonicalRunTools()
{
    std::vector<AgentToolDescriptor> descriptors;
    // The order of this list is the catalog order: 3 run-group rows, then 9 cowork rows, then 4
    // memory rows, giving 16 for positions 57 to 72. The function names decay to pointers of one
    // common type, so a group added here must also take no arguments and return the same vector
    // type.
    for (auto group : { runGroupTools, coworkTools, memoryTools }) {
        // The result needs a name because the next line takes both its begin and its end; calling
        // group() twice there would pair iterators from two different vectors.
        std::vector<AgentToolDescriptor> rows = group();
        // Inserting at the end keeps the rows of earlier groups in front. The move iterators let
        // the strings and schemas be moved rather than copied, which is fine because rows is not
        // read again before it is destroyed at the end of this pass.
        descriptors.insert(descriptors.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    }
    return descriptors;
}
