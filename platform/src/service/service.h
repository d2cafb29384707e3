// service.h - the desktop's screen-saver service: `tessaly --service`
// starts the saver (`tessaly /s`) once the desktop has been idle for the
// user's delay; `tessaly --service --status` asks the running service what
// it sees.  Provided by the service part (platform/src/service), used by the
// executable only.
#pragma once

namespace plat::service {

// When the command line is the service's (its first word `--service`),
// runs it and returns true with the exit status in *status; otherwise
// false and the command line is the program's.
bool AnswerServiceWords(int argc, char** argv, int* status);

}  // namespace plat::service
