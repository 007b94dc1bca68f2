// How the terminal commands print: results on standard output, failures on
// standard error with exit status 1.
#pragma once

#include "applink/applink.h"

#include <string>
#include <string_view>

// Writes the message and a line feed to standard error and exits with status 1.
[[noreturn]] void fail(std::string_view message);

// Writes the text and a line feed to standard output. A write that fails or
// falls short ends the run: "Error: could not write to standard output: ..."
// on standard error, status 1.
void printLine(std::string_view text);

// Closes standard output at the end of a run, with the same check.
void closeStandardOutput();

// Prints an app answer: an object with an "error" member fails the run,
// anything else goes to standard output as received.
void printResponse(std::string_view bytes);

void printUsage();
extern const std::string_view usageText;

// Base64 of the text's UTF-8 bytes.
std::string b64(std::string_view text);

// requestResponseThrowing for the terminal: a failure of the link ends the run
// with "Error: " and its description.
std::string requestResponse(const AppLink& link, const std::string& command, double timeoutSeconds);
void sendCommand(const AppLink& link, const std::string& line);
