#pragma once

#include <cstddef>
#include <cstdint>

namespace Core::IO
{

// The memory that reading one file from outside may take. A compressed body does not say how much is left, so
// counts read from it cannot be checked against the data: deflate packs a list of small elements about 1000:1,
// and every element becomes a node of far more bytes than it took in the file. The read therefore runs with a
// budget, and what it makes is charged to it: every document node (by its real size), the storage of every
// value buffer, and the records and tree nodes that readers charge themselves. Memory freed during the read is
// given back. The first charge beyond the limit is refused and marks the budget exceeded for good; the reading
// context then counts as failed, so the read ends with an error instead of taking the machine's memory.
//
// A budget applies on the thread that runs a Scope of it, and only there: nodes made by other threads meanwhile
// are not charged.
class ReadBudget
{
public:
    // The limit taken when none is set: a quarter of the physical memory (1 GiB when that cannot be told).
    static std::uint64_t DefaultLimit();

    explicit ReadBudget(std::uint64_t limit = DefaultLimit()) noexcept : limit(limit) {}
    ReadBudget(const ReadBudget&) = delete;
    ReadBudget& operator=(const ReadBudget&) = delete;

    std::uint64_t GetLimit() const noexcept { return limit; }
    // Bytes charged and not given back.
    std::uint64_t GetUsed() const noexcept { return used; }
    // The most that was charged at one time.
    std::uint64_t GetPeak() const noexcept { return peak; }
    bool IsExceeded() const noexcept { return exceeded; }

    // Takes bytes from the budget; false (and the budget exceeded from then on) when they do not fit.
    bool Take(std::uint64_t bytes) noexcept;
    // Gives bytes back (never below nothing: memory made before the scope may be freed inside it).
    void GiveBack(std::uint64_t bytes) noexcept;

    // The budget of the calling thread, or null when it reads under none (inline: the containers ask on every
    // growth and every node).
    static ReadBudget* Current() noexcept { return current; }
    // Charges the calling thread's budget; true when there is none.
    static bool Charge(std::uint64_t bytes) noexcept
    {
        ReadBudget* budget = Current();
        return budget == nullptr || budget->Take(bytes);
    }
    static void Refund(std::uint64_t bytes) noexcept
    {
        if (ReadBudget* budget = Current())
            budget->GiveBack(bytes);
    }

    // Makes a budget the calling thread's for the scope's life; scopes nest, the innermost applies.
    class Scope
    {
    public:
        explicit Scope(ReadBudget& budget) noexcept;
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ReadBudget* previous;
    };

private:
    static constinit thread_local ReadBudget* current;

    const std::uint64_t limit;
    std::uint64_t used = 0;
    std::uint64_t peak = 0;
    bool exceeded = false;
};

} // namespace Core::IO
