/*
 * Keeps one process-wide pointer in an atomic; the release store in Install pairs with the acquire
 * load in Get.
 */
#include "UI/Support/ApplicationServices.h"

#include <atomic>

namespace UI::Support
{

namespace
{
std::atomic<ApplicationServices*> installed{nullptr};
}

ApplicationServices* ApplicationServices::Get()
{
    return installed.load(std::memory_order_acquire);
}

void ApplicationServices::Install(ApplicationServices* services)
{
    installed.store(services, std::memory_order_release);
}

} // namespace UI::Support
