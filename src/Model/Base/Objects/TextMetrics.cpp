#include "Model/Base/Objects/TextMetrics.h"

#include <atomic>

namespace Model::Base
{

std::uint64_t TextMetrics::NextIdentity()
{
    // 64 bits do not run out: identities are never handed out twice.
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

} // namespace Model::Base
