/*
 * Starts a program through posix_spawn with its output and errors on two pipes. What the child
 * should do with its descriptors and folder is first recorded as file actions, then carried out in
 * the child before the program runs. The read ends pass to the caller in the returned record; the
 * write ends are closed here.
 */
#include "SpawnChild.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

namespace listener {

namespace {

// Keeps errno, so the cause of a failure survives the clean-up; -1 marks a descriptor that was not
// opened.
void CloseAll(std::initializer_list<int> fds)
{
    const int saved = errno;
    for (int fd : fds) {
        if (fd >= 0)
            ::close(fd);
    }
    errno = saved;
}

} // namespace

SpawnedChild SpawnChild(const std::string &program, const std::vector<std::string> &environment,
                        const std::string &folder)
{
    SpawnedChild child;
    int output[2] = {-1, -1};
    int error[2] = {-1, -1};
    if (::pipe2(output, O_CLOEXEC) != 0)
        return child;
    if (::pipe2(error, O_CLOEXEC) != 0) {
        CloseAll({output[0], output[1]});
        return child;
    }

    // The pointers borrow the caller's strings, which must stay unchanged until the spawn; the
    // extra slot is for the closing null.
    std::vector<char *> envp;
    envp.reserve(environment.size() + 1);
    for (const std::string &entry : environment) {
        if (entry.find('=') != std::string::npos)
            envp.push_back(const_cast<char *>(entry.c_str()));
    }
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(program.c_str()), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These functions return their error instead of setting errno. The first failure skips the
    // later steps and is put into errno at the end.
    int failed = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The copies made by dup2 lose close-on-exec, while the pipe descriptors themselves keep it.
    failed = failed ? failed : posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    failed = failed ? failed : posix_spawn_file_actions_adddup2(&actions, error[1], STDERR_FILENO);
    // Whatever the listener's libraries left open without close-on-exec stays with the listener.
    failed = failed ? failed : posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The folder changes before the program is run, so a relative program path would be looked up
    // from the new folder.
    if (!failed && !folder.empty())
        failed = posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    if (!failed)
        failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);

    // The listener must give up its write ends: while one is open, reading the pipe never reaches
    // end of file.
    CloseAll({output[1], error[1]});
    if (failed) {
        CloseAll({output[0], error[0]});
        errno = failed;
        return child;
    }
    child.Pid = pid;
    child.Output = output[0];
    child.Error = error[0];
    return child;
}

} // namespace listener
