#include "Core/AsyncProcess.h"

#include "Core/Thread.h"

#include <algorithm>
#include <new>

namespace Core
{

namespace
{
constexpr std::size_t PieceSize = 1024;

// Enters the calling thread in the running-thread table for the lifetime of the object.
class RunningThreadEntry
{
public:
    RunningThreadEntry() : id(Platform::System::GetCurrentThreadId()) { Thread::RegisterRunningThread(id); }
    ~RunningThreadEntry() { Thread::UnregisterRunningThread(id); }

private:
    std::uint32_t id;
};

// Marks the input writer as ended when it leaves, for whatever reason, and drops what is still queued.
class WriterEndMark
{
public:
    WriterEndMark(std::atomic<bool>& ended, Platform::System::CriticalSection& lock, std::deque<std::uint8_t>& queue)
        : ended(ended), lock(lock), queue(queue)
    {
    }
    ~WriterEndMark()
    {
        Platform::System::ScopedCriticalSection guard(lock);
        ended = true;
        queue.clear();
    }

private:
    std::atomic<bool>& ended;
    Platform::System::CriticalSection& lock;
    std::deque<std::uint8_t>& queue;
};
} // namespace

AsyncProcess* AsyncProcess::Create(const Types::String& workingFolder, const Types::String& program,
                                   const std::vector<Types::String>& arguments)
{
    Types::String joined(u"");
    for (std::size_t index = 0; index < arguments.size(); ++index)
    {
        if (index != 0)
            joined.Append(u" ");
        joined.Append(arguments[index]);
    }
    Types::String commandLine(u"{0} {1}");
    commandLine.Format(program).Format(joined);
    if (program.IsEmpty() || commandLine.Length() > LongestCommandLine)
        return nullptr;

    auto* process = new (std::nothrow) AsyncProcess();
    if (process == nullptr)
        return nullptr;
    process->inputWakeup = Platform::System::CreateWakeup();
    process->outputWakeup = Platform::System::CreateWakeup();
    std::vector<std::string> argumentTexts;
    for (const Types::String& argument : arguments)
        argumentTexts.push_back(argument.ToUtf8String());
    if (process->inputWakeup < 0 || process->outputWakeup < 0 ||
        !Platform::System::StartChildProcess(workingFolder.ToUtf8String(), program.ToUtf8String(), argumentTexts,
                                             process->child))
    {
        delete process;
        return nullptr;
    }
    if (!process->exitWatcher.Start(&ExitWatcherMain, process))
    {
        // Without a watcher nothing would collect the child: end it here.
        Platform::System::KillChildProcess(process->child.pid);
        Platform::System::WaitForChildProcess(process->child.pid);
        process->processEnded = true;
    }
    process->inputWriter.Start(&InputWriterMain, process);
    if (!process->outputReader.Start(&OutputReaderMain, process))
        process->outputEnded = true;
    return process;
}

AsyncProcess::~AsyncProcess()
{
    // The writer stops at once; queued bytes that it has not handed over are dropped.
    stopping = true;
    inputEvent.Set();
    Platform::System::SignalWakeup(inputWakeup);
    inputWriter.Join();
    // Closing its input tells the child that no more is coming; a well-behaved child ends now.
    Platform::System::CloseDescriptor(child.input);
    child.input = -1;

    if (exitWatcher.IsStarted() && !exitWatcher.JoinFor(ExitWaitMilliseconds))
    {
        // The watcher has not collected the child, so its id cannot have been reused yet.
        Platform::System::KillChildProcess(child.pid);
        exitWatcher.Join();
    }
    Platform::System::SignalWakeup(outputWakeup);
    outputReader.Join();
    Platform::System::CloseDescriptor(child.output);
    Platform::System::CloseDescriptor(inputWakeup);
    Platform::System::CloseDescriptor(outputWakeup);
}

void AsyncProcess::Write(const void* data, std::uint32_t length)
{
    if (data == nullptr || length == 0)
        return;
    {
        Platform::System::ScopedCriticalSection guard(inputLock);
        // Checked under the lock the writer clears the queue under, so nothing slips in after its end.
        if (writerEnded.load())
            return;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        inputBuffer.insert(inputBuffer.end(), bytes, bytes + length);
    }
    inputEvent.Set();
}

std::uint32_t AsyncProcess::GetQueuedInputSize()
{
    Platform::System::ScopedCriticalSection guard(inputLock);
    return static_cast<std::uint32_t>(inputBuffer.size());
}

bool AsyncProcess::Read(void* destination, std::uint32_t count)
{
    for (;;)
    {
        {
            Platform::System::ScopedCriticalSection guard(outputLock);
            if (outputBuffer.size() >= count)
            {
                std::copy_n(outputBuffer.begin(), count, static_cast<std::uint8_t*>(destination));
                outputBuffer.erase(outputBuffer.begin(), outputBuffer.begin() + count);
                return true;
            }
            // The end is set under this lock after the last bytes were added, so nothing is missed here.
            if (outputEnded.load())
                return false;
        }
        outputEvent.Wait();
    }
}

void AsyncProcess::InputWriterMain(void* raw)
{
    auto* self = static_cast<AsyncProcess*>(raw);
    RunningThreadEntry entry;
    Platform::System::BlockBrokenPipeSignal();
    WriterEndMark endMark(self->writerEnded, self->inputLock, self->inputBuffer);
    std::uint8_t piece[PieceSize];
    for (;;)
    {
        self->inputEvent.Wait();
        if (self->stopping.load() || self->processEnded.load())
            return;
        for (;;)
        {
            std::size_t size = 0;
            {
                Platform::System::ScopedCriticalSection guard(self->inputLock);
                size = std::min(PieceSize, self->inputBuffer.size());
                std::copy_n(self->inputBuffer.begin(), size, piece);
                self->inputBuffer.erase(self->inputBuffer.begin(), self->inputBuffer.begin() + size);
            }
            if (size == 0)
                break;
            std::size_t done = 0;
            while (done < size)
            {
                long put = Platform::System::WriteSome(self->child.input, piece + done, size - done);
                if (put == -2)
                {
                    // Pipe full: wait for room, or for the owner to stop us.
                    if (Platform::System::WaitWritable(self->child.input, self->inputWakeup) != 1)
                        return;
                    continue;
                }
                if (put <= 0)
                    return; // the child stopped reading: later writes are queued and never delivered
                done += static_cast<std::size_t>(put);
            }
        }
    }
}

void AsyncProcess::OutputReaderMain(void* raw)
{
    auto* self = static_cast<AsyncProcess*>(raw);
    RunningThreadEntry entry;
    std::uint8_t piece[PieceSize];
    bool ended = false;
    while (!ended)
    {
        if (Platform::System::WaitReadable(self->child.output, self->outputWakeup) != 1)
            break;
        bool added = false;
        {
            // Everything available now goes in as one burst, then one wake-up for the reader.
            Platform::System::ScopedCriticalSection guard(self->outputLock);
            for (;;)
            {
                long got = Platform::System::ReadSome(self->child.output, piece, sizeof piece);
                if (got == -2)
                    break;
                if (got <= 0)
                {
                    ended = true;
                    break;
                }
                self->outputBuffer.insert(self->outputBuffer.end(), piece, piece + got);
                added = true;
            }
            if (ended)
                self->outputEnded = true;
        }
        if (added || ended)
            self->outputEvent.Set();
    }
    {
        Platform::System::ScopedCriticalSection guard(self->outputLock);
        self->outputEnded = true;
    }
    self->outputEvent.Set();
}

void AsyncProcess::ExitWatcherMain(void* raw)
{
    auto* self = static_cast<AsyncProcess*>(raw);
    RunningThreadEntry entry;
    Platform::System::WaitForChildProcess(self->child.pid);
    self->processEnded = true;
    // The writer notices the end and drops what is still queued.
    self->inputEvent.Set();
}

} // namespace Core
