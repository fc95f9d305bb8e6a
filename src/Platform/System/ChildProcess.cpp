#include "Platform/System/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Platform::System
{

bool StartChildProcess(const std::string& workingFolder, const std::string& program,
                       const std::vector<std::string>& arguments, ChildProcess& child)
{
    if (program.empty())
        return false;
    int inputPipe[2] = {-1, -1};
    int outputPipe[2] = {-1, -1};
    if (pipe2(inputPipe, O_CLOEXEC) != 0)
        return false;
    if (pipe2(outputPipe, O_CLOEXEC) != 0)
    {
        close(inputPipe[0]);
        close(inputPipe[1]);
        return false;
    }

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copies, so the child keeps exactly these three.
    posix_spawn_file_actions_adddup2(&actions, inputPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outputPipe[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with default signal handling and an empty mask, whatever our threads have blocked.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    int error = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(inputPipe[0]);
    close(outputPipe[1]);
    if (error != 0)
    {
        close(inputPipe[1]);
        close(outputPipe[0]);
        return false;
    }
    fcntl(inputPipe[1], F_SETFL, fcntl(inputPipe[1], F_GETFL) | O_NONBLOCK);
    fcntl(outputPipe[0], F_SETFL, fcntl(outputPipe[0], F_GETFL) | O_NONBLOCK);
    child.pid = pid;
    child.input = inputPipe[1];
    child.output = outputPipe[0];
    return true;
}

int WaitForChildProcess(int pid)
{
    int status = 0;
    for (;;)
    {
        pid_t result = waitpid(pid, &status, 0);
        if (result == pid)
            break;
        if (result < 0 && errno != EINTR)
            return -1;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

void KillChildProcess(int pid)
{
    if (pid > 0)
        kill(pid, SIGKILL);
}

int CreateWakeup()
{
    return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

void SignalWakeup(int wakeup)
{
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(wakeup, &one, sizeof one);
}

void CloseDescriptor(int descriptor)
{
    if (descriptor >= 0)
        close(descriptor);
}

namespace
{
int WaitFor(int fd, short events, int wakeup)
{
    pollfd watched[2] = {{fd, events, 0}, {wakeup, POLLIN, 0}};
    for (;;)
    {
        int ready = poll(watched, wakeup >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return -1;
        if (wakeup >= 0 && (watched[1].revents & POLLIN) != 0)
            return 0;
        if (watched[0].revents & POLLNVAL)
            return -1;
        // Hang-up and errors count as ready: the following read or write reports them.
        if (watched[0].revents != 0)
            return 1;
    }
}
} // namespace

int WaitReadable(int fd, int wakeup)
{
    return WaitFor(fd, POLLIN, wakeup);
}

int WaitWritable(int fd, int wakeup)
{
    return WaitFor(fd, POLLOUT, wakeup);
}

long ReadSome(int fd, void* buffer, std::size_t size)
{
    for (;;)
    {
        ssize_t got = read(fd, buffer, size);
        if (got >= 0)
            return static_cast<long>(got);
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? -2 : -1;
    }
}

long WriteSome(int fd, const void* data, std::size_t size)
{
    for (;;)
    {
        ssize_t put = write(fd, data, size);
        if (put >= 0)
            return static_cast<long>(put);
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? -2 : -1;
    }
}

void BlockBrokenPipeSignal()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

} // namespace Platform::System
