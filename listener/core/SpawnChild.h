#pragma once
// Starts a CGI child: the program alone as its argument vector (no shell), exactly the given
// environment, standard input at its end, standard output and error as pipes back to the
// listener, and a working folder of its own. The listener's current folder never changes, and the
// child inherits no descriptor of the listener but those three.

#include <string>
#include <sys/types.h>
#include <vector>

namespace listener {

struct SpawnedChild {
    pid_t Pid = 0;   // 0: the child did not start
    int Output = -1; // read end of the child's standard output (close-on-exec)
    int Error = -1;  // read end of the child's standard error (close-on-exec)
};

// `environment` holds "name=value" strings; an entry without "=" (a name whose value was empty)
// is left out. `folder` empty: the child starts in the listener's folder. On failure nothing is
// left open and errno tells why.
SpawnedChild SpawnChild(const std::string &program, const std::vector<std::string> &environment,
                        const std::string &folder);

} // namespace listener
