// script_defines.h - the #define and #include lines of a resource script.
//
// A script names its ids as the program's own header does:
//   #include "resource.h"        the header's #define lines count, the rest is C
//   #define IDD_OPTIONS 2003
// The header is one of the module's files (as a BITMAP's file is); an
// #include <...> names a system header, whose names the reader knows
// already, and is skipped, as are the other directives (#pragma, #ifndef).
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "../../include/system16.h"
#include "../../include/tessaly/module_image.h"

namespace plat::kernel {

class ScriptDefines {
public:
    // Reads a #define's value text as the script's expressions are read.
    using Evaluator = std::function<bool(const std::string& text, DWORD& value, std::string& error)>;

    ScriptDefines(const ModuleFile* files, size_t fileCount) : files_(files), fileCount_(fileCount) {}
    void SetEvaluator(Evaluator e) { evaluate_ = std::move(e); }

    // One directive: its text after the '#'; where names its place for errors.
    bool Directive(std::string_view text, const std::string& where, std::string& error);

    bool Defined(const std::string& name) const { return values_.count(name) != 0; }
    // The value of a defined name; nullopt for one defined without a value.
    std::optional<DWORD> Value(const std::string& name) const;

private:
    bool Define(std::string_view rest, const std::string& where, std::string& error);
    bool Include(std::string_view rest, const std::string& where, std::string& error);
    bool Header(const std::string& name, std::string_view text, std::string& error);

    const ModuleFile* files_;
    size_t fileCount_;
    Evaluator evaluate_;
    std::map<std::string, std::optional<DWORD>> values_;
    int depth_ = 0;    // headers being read
};

}  // namespace plat::kernel
