#include "Model/Base/Document/DeferralQueue.h"

#include <algorithm>
#include <utility>

namespace Model::Base
{

bool DeferralQueue::Post(Entry* entry)
{
    if (!entry)
        return false;
    Wake toCall;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (std::find(entries.begin(), entries.end(), entry) != entries.end())
            return false;
        if (entries.empty())
            toCall = wake;
        entries.push_back(entry);
    }
    // Outside the lock: the wake posts to a message queue, which takes a lock of its own.
    if (toCall)
        toCall();
    return true;
}

void DeferralQueue::Withdraw(Entry* entry)
{
    std::lock_guard<std::mutex> guard(lock);
    entries.erase(std::remove(entries.begin(), entries.end(), entry), entries.end());
    std::replace(draining.begin(), draining.end(), entry, static_cast<Entry*>(nullptr));
}

std::size_t DeferralQueue::Drain()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!draining.empty())
            return 0; // an entry drained again from inside its own run
        draining.swap(entries);
    }
    std::size_t run = 0;
    for (std::size_t i = 0;; ++i)
    {
        Entry* entry = nullptr;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (i >= draining.size())
            {
                draining.clear();
                return run;
            }
            entry = draining[i];
        }
        // Taken one at a time: an entry that runs may withdraw a later one (its owner going) before it is reached.
        if (entry)
        {
            entry->RunDeferred();
            ++run;
        }
    }
}

bool DeferralQueue::IsQueued(const Entry* entry) const
{
    std::lock_guard<std::mutex> guard(lock);
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

std::size_t DeferralQueue::GetCount() const
{
    std::lock_guard<std::mutex> guard(lock);
    return entries.size();
}

void DeferralQueue::SetWake(Wake value)
{
    std::lock_guard<std::mutex> guard(lock);
    wake = std::move(value);
}

} // namespace Model::Base
