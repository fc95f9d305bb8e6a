/*
 * Swaps and hands out a conduit's two frame references under one lock. Each setter stores the
 * reference and raises the change count in the same locked section, so the two move together for
 * anyone holding the lock.
 */
#include "Communication/Base/MediaConduit.h"

namespace Communication::Base
{

using Core::Concurrency::ScopedCriticalSection;

Core::Types::Ref<Core::Imaging::Image> MediaConduit::GetVideoFrame() const
{
    ScopedCriticalSection guard(lock);
    return videoFrame;
}

Core::Types::Ref<LaserImage> MediaConduit::GetLaserFrame() const
{
    ScopedCriticalSection guard(lock);
    return laserFrame;
}

void MediaConduit::SetVideoFrame(const Core::Types::Ref<Core::Imaging::Image>& frame)
{
    Core::Types::Ref<Core::Imaging::Image> old;
    {
        ScopedCriticalSection guard(lock);
        old = videoFrame;
        videoFrame = frame;
        // Setting null or the same frame again counts too: two video sets and one laser set add 3.
        changes.fetch_add(1, std::memory_order_acq_rel);
    }
    // The old frame is released outside the lock.
}

void MediaConduit::SetLaserFrame(const Core::Types::Ref<LaserImage>& frame)
{
    Core::Types::Ref<LaserImage> old;
    {
        ScopedCriticalSection guard(lock);
        old = laserFrame;
        laserFrame = frame;
        changes.fetch_add(1, std::memory_order_acq_rel);
    }
}

} // namespace Communication::Base
