#pragma once

// A measurement made in a fresh child process (what a process does once, such
// as starting the engine or its graphics driver, then runs again), its result
// handed back through a pipe as plain bytes.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <type_traits>

// Runs measure() in a forked child and copies its result into result. False
// when the child could not be made, did not hand back a whole result or did
// not exit with 0. Result must be trivially copyable.
template <typename Result, typename Measure> bool RunInChildProcess(Result& result, Measure measure)
{
    static_assert(std::is_trivially_copyable_v<Result>, "the result crosses the pipe as bytes");
    int channel[2];
    if (pipe(channel) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0)
    {
        close(channel[0]);
        close(channel[1]);
        return false;
    }
    if (child == 0)
    {
        close(channel[0]);
        const Result measured = measure();
        const ssize_t written = write(channel[1], &measured, sizeof(measured));
        _exit(written == ssize_t(sizeof(measured)) ? 0 : 1);
    }
    close(channel[1]);
    const ssize_t received = read(channel[0], &result, sizeof(result));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return received == ssize_t(sizeof(result)) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
