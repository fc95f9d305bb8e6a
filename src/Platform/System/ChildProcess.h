#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Platform::System
{

// A started child program with its standard input and output connected to pipes of ours. Standard error goes
// to /dev/null. The pipe ends are non-blocking; the wait functions below block on them.
struct ChildProcess
{
    int pid = -1;
    int input = -1;  // write end: the child's standard input
    int output = -1; // read end: the child's standard output
};

// Starts program (looked up on PATH when it holds no '/') with exactly the given arguments, one argument vector
// entry each, never split or interpreted by a shell. An empty working folder keeps ours. False (and nothing left
// open or running) when the pipes cannot be made or the program cannot be started.
bool StartChildProcess(const std::string& workingFolder, const std::string& program,
                       const std::vector<std::string>& arguments, ChildProcess& child);

// Waits for the child to end and collects it; its exit status (or 128 + signal), -1 on an error.
int WaitForChildProcess(int pid);

// Ends the child at once (SIGKILL).
void KillChildProcess(int pid);

// A descriptor that other threads can signal to wake a waiter in WaitReadable or WaitWritable.
int CreateWakeup();
void SignalWakeup(int wakeup);
void CloseDescriptor(int descriptor);

// Waits until fd can be read (1), the wakeup was signalled (0) or an error occurred (-1).
int WaitReadable(int fd, int wakeup);
// Waits until fd can be written (1), the wakeup was signalled (0) or an error occurred (-1).
int WaitWritable(int fd, int wakeup);

// Non-blocking read: bytes read, 0 at the end of data, -1 on an error, -2 when nothing is there yet.
long ReadSome(int fd, void* buffer, std::size_t size);
// Non-blocking write: bytes written, -1 on an error (a closed reader included), -2 when the pipe is full.
long WriteSome(int fd, const void* data, std::size_t size);

// Stops a broken pipe from ending the process when the calling thread writes to it; the write fails instead.
void BlockBrokenPipeSignal();

} // namespace Platform::System
