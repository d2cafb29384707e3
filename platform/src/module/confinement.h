// confinement.h - what a demo module's process may do: draw, and nothing
// else the saver's user may.
//
// A module gets its channel, the surfaces it makes, and its own file to
// read and run; the libraries and fonts it needs to read; nothing to
// write, no new socket, no other process to trace or read, nothing to
// mount.  Made ready in the saver before the fork (this may allocate), and
// put on in the child between fork and exec (system calls only), so that
// it holds from the module's first instruction on.
#pragma once

#include <linux/filter.h>

#include <string>
#include <vector>

namespace plat::module {

struct Confinement {
    std::string modulePath;     // the module's own file
    int landlockAbi = 0;        // the kernel's Landlock version, 0 without
    bool filters = false;       // whether the kernel takes system-call filters
    // The filter of a module alone in a PID namespace of its own, whose
    // signals cannot reach outside it, and the stricter one of a module
    // without (no signal to any other process).
    std::vector<sock_filter> inNamespace, alone;
};

// Looks at what the kernel offers and builds the filters.
void PrepareConfinement(const std::string& modulePath, Confinement& confinement);

// In the child: no new privileges, the Landlock rules, the filter.  False
// (errno set) when a part the kernel offers could not be put on; the
// module must then not run.
bool Confine(const Confinement& confinement, bool ownPidNamespace);

// Says on stderr, once per process, which parts the kernel lacks.
void ReportMissingConfinement(const Confinement& confinement, bool ownPidNamespace, bool ownNetwork);

}  // namespace plat::module
