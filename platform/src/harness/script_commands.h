// script_commands.h - the commands of a headless script, one table: the
// runner looks a line's first word up in it, and the README's list of
// commands is checked against it.
#pragma once

#include <span>
#include <string>

#include "../../include/tessaly/harness.h"

namespace plat::harness {

// What a command takes after its name.
enum class ScriptArgument {
    Point,      // X Y: screen coordinates
    Button,     // B: left, right or middle
    Key,        // K: a key name with shift+, ctrl+, alt+
    Text,       // TEXT: the rest of the line after one blank, as it stands
    ControlId,  // ID: a control of the active window
    Time,       // MS: milliseconds
    File,       // FILE: the rest of the line, less the blanks around it
};

// A command's argument, read.
struct ScriptValue {
    int x = 0, y = 0;
    Button button = Button::Left;
    int vk = 0;
    unsigned mods = NoMods;
    long number = 0;
    std::string text;
};

struct ScriptCommand {
    const char* name;        // as written, in any letter case
    ScriptArgument argument;
    const char* usage;       // what follows the name in the README's list ("X Y")
    // Carries the command out; false with a reason when it can't.
    bool (*run)(Session& session, const ScriptValue& value, std::string& reason);
};

// Every command, in the README's order.
std::span<const ScriptCommand> ScriptCommands();

}  // namespace plat::harness
