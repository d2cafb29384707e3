// lock_anew.h - the session's lock taken over on a connection of its own,
// and unlocked: for an unlock whose connection ended before the compositor
// answered it.
#pragma once

namespace plat::backend::wayland {

// Connects afresh, locks the session (the compositor gives a new lock
// once the old one is abandoned, as to the next saver: a lock refused is
// asked for again every retryMs for triesMs), and unlocks it once the
// compositor says it is locked (within answerMs).  True when the
// compositor answered the unlock: the session is unlocked.
bool UnlockAnew(int answerMs, int triesMs, int retryMs);

}  // namespace plat::backend::wayland
