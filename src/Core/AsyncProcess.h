#pragma once

#include "Core/Destructable.h"
#include "Core/Types/String.h"
#include "Platform/System/ChildProcess.h"
#include "Platform/System/CriticalSection.h"
#include "Platform/System/Event.h"
#include "Platform/System/Thread.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

namespace Core
{

// A console program run as a byte stream: its standard input is fed from a queue by one thread, its standard
// output collected by another, and a third notices when it ends. Callers block only in Read, until the bytes
// they asked for are there. One reader at a time.
class AsyncProcess : public Destructable
{
public:
    // Starts program with the arguments, each passed to it as one argument exactly as given. The command line
    // they make together ("{0} {1}": the program, then the arguments separated by blanks) must not be longer
    // than 259 characters. An empty working folder keeps this process's current folder. Null when the command
    // line is too long or the program cannot be started.
    static AsyncProcess* Create(const Types::String& workingFolder, const Types::String& program,
                                const std::vector<Types::String>& arguments);

    static constexpr int LongestCommandLine = 259;
    // How long destruction waits for the child to end by itself once its input is closed, before ending it.
    static constexpr std::uint32_t ExitWaitMilliseconds = 1000;

    // Ends the child's input, waits a bounded time for it to end (then ends it) and joins the three threads.
    ~AsyncProcess() override;

    // Queues bytes for the child; never blocks on the pipe. Once the child has ended or stopped reading its
    // input, bytes are dropped instead of piling up.
    void Write(const void* data, std::uint32_t length);

    // Waits until count output bytes are buffered and moves them to the destination: true. False when the output
    // ended with fewer bytes buffered; output that arrived before the end is still handed out.
    bool Read(void* destination, std::uint32_t count);

    // True once the child's output has ended (the child closed it or ended).
    bool HasOutputEnded() const { return outputEnded.load(); }
    // True once the child has ended.
    bool HasEnded() const { return processEnded.load(); }
    // True once no more input reaches the child (it ended or stopped reading).
    bool HasInputEnded() const { return writerEnded.load(); }
    // Bytes queued for the child and not yet handed to it.
    std::uint32_t GetQueuedInputSize();

private:
    AsyncProcess() = default;

    static void InputWriterMain(void* self);
    static void OutputReaderMain(void* self);
    static void ExitWatcherMain(void* self);

    Platform::System::ChildProcess child;
    std::atomic<bool> processEnded{false};
    std::atomic<bool> stopping{false};
    std::atomic<bool> writerEnded{false};
    int inputWakeup = -1;
    int outputWakeup = -1;
    Platform::System::NativeThread inputWriter;
    Platform::System::NativeThread outputReader;
    Platform::System::NativeThread exitWatcher;

    Platform::System::Event inputEvent{Platform::System::Event::Reset::Automatic};
    Platform::System::CriticalSection inputLock;
    std::deque<std::uint8_t> inputBuffer;

    Platform::System::Event outputEvent{Platform::System::Event::Reset::Automatic};
    Platform::System::CriticalSection outputLock;
    std::deque<std::uint8_t> outputBuffer;
    std::atomic<bool> outputEnded{false};
};

} // namespace Core
