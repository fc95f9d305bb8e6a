#pragma once

// A private X server for tests that need a display: Xvfb on a display number it picks itself (-displayfd), stopped
// when the object goes. Tests skip when Xvfb is not installed.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Support
{

class Xvfb
{
public:
    static bool IsInstalled() { return access("/usr/bin/Xvfb", X_OK) == 0; }

    // Starts the server with one screen of the size given; Display() is empty when it failed to come up within
    // the time limit.
    explicit Xvfb(const std::string& screen = "1024x768x24", int timeoutMs = 1500)
    {
        int pipes[2];
        if (pipe2(pipes, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipes[1], 3);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string screenArgument = screen;
        const char* arguments[] = {"Xvfb",      "-displayfd", "3",        "-screen", "0", screenArgument.c_str(),
                                   "-nolisten", "tcp",        "-noreset", nullptr};
        if (posix_spawn(&pid, "/usr/bin/Xvfb", &actions, nullptr, const_cast<char**>(arguments), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(pipes[1]);
        if (pid > 0)
        {
            // The server writes its display number once it accepts connections.
            std::string number;
            auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
            while (std::chrono::steady_clock::now() < deadline)
            {
                pollfd fd{pipes[0], POLLIN, 0};
                int left = static_cast<int>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                        .count());
                if (poll(&fd, 1, left > 0 ? left : 0) <= 0)
                    break;
                char c = 0;
                if (read(pipes[0], &c, 1) != 1)
                    break;
                if (c == '\n')
                {
                    display = ":" + number;
                    break;
                }
                number.push_back(c);
            }
        }
        close(pipes[0]);
    }

    ~Xvfb()
    {
        if (pid > 0)
        {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
    }

    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& Display() const { return display; }

    // Runs a command with DISPLAY set to this server; returns its standard output (empty on failure) and sets
    // ok to whether it exited with 0.
    std::string Run(const std::string& command, bool* ok = nullptr) const
    {
        std::string full = "DISPLAY=" + display + " " + command;
        std::string output;
        FILE* pipe = popen(full.c_str(), "r");
        if (!pipe)
        {
            if (ok)
                *ok = false;
            return output;
        }
        char buffer[4096];
        std::size_t got = 0;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, got);
        int status = pclose(pipe);
        if (ok)
            *ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return output;
    }

private:
    pid_t pid = -1;
    std::string display;
};

} // namespace Support
