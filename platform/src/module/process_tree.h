// process_tree.h - ends a process together with everything it started.
//
// Only system calls and fixed buffers: these may run in a signal handler,
// or while the process is being torn down.
#pragma once

#include <sys/types.h>

namespace plat::module {

// SIGKILLs every descendant of root (not root itself), found through the
// /proc children lists, round after round until none lives.  Complete only
// while nothing can leave root's tree: root is stopped, and orphans of the
// tree come back to it (a child subreaper, or a PID namespace's first
// process).
void KillDescendants(pid_t root);

// Ends root and all it started: in a PID namespace of its own, killing
// root ends the namespace; otherwise root is stopped so that it starts
// nothing more, its descendants are killed, then its process group and
// root itself.  Root is left to be reaped.
void KillProcessTree(pid_t root, bool ownNamespace);

// The trees KillTrackedTrees ends: a started module's, from its start until
// it is reaped.  Only so many are kept; a module past them is still ended
// in the ordinary way.
void TrackTree(pid_t root, bool ownNamespace);
void UntrackTree(pid_t root);
// KillProcessTree on every tracked tree, for a process that is about to
// end without its ordinary clean-up (a signal, a lost display).  Nothing is
// reaped.
void KillTrackedTrees();

}  // namespace plat::module
