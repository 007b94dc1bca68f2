// The documents the tool carries inside itself: the agent guide and the Claude
// Code skill file. No documentation is read from disk at run time.
#pragma once

#include "main/invocation.h"

#include <string_view>

// The guide for AI agents, printed by `docs`; no line feed at the end.
extern const std::string_view agentDocs;
// The skill file written by `install-skill`; no line feed at the end.
extern const std::string_view claudeSkill;

void runDocs(const Invocation&);
