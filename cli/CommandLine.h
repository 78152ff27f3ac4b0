// cli/CommandLine.h
// The command line of tessary: the command, its inputs and options, and the usage text. Every
// fault in it is a usage error (status 2).
#pragma once

#include <string>
#include <vector>

#include "cli/Conversion.h"

enum class CommandKind { Help, Info, Convert };

struct CommandLine {
    CommandKind kind = CommandKind::Help;
    std::vector<std::string> inputs;
    std::string output;        // -o; empty: beside each input
    std::string device;        // --device; empty: the default profile
    unsigned jobs = 0;         // -j; 0: one per core
    bool json = false;         // info --json
    bool quiet = false;        // convert -q: no line per file
    bool exportLevel = false;  // --level or --face given: PNG of one level
    ConvertOptions options;
};

// False with a message when the arguments are not a valid command line.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error);

// The text --help prints.
std::string UsageText();
