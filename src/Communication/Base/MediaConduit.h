#pragma once

#include "Communication/Base/LaserImage.h"
#include "Core/Concurrency/CriticalSection.h"
#include "Core/Imaging/Image.h"
#include "Core/ReferenceCounted.h"
#include "Core/Types/Ref.h"

#include <atomic>
#include <cstdint>

namespace Communication::Base
{

// The hand-over point of a media stream: the stream puts its newest video frame and laser frame here, and every
// consumer that connected takes references to them. Shared by reference count, so a consumer may keep it after
// the stream has gone; the lock guards both references. A stream that changes a frame's pixels in place (the
// video streams of the in-process media server) does so under this lock too, so a consumer that copies the pixels
// under it takes whole frames.
class MediaConduit : public Core::ReferenceCounted
{
public:
    Core::Types::Ref<Core::Imaging::Image> GetVideoFrame() const;
    Core::Types::Ref<LaserImage> GetLaserFrame() const;
    // Either may be null: the stream has no frame of that kind.
    void SetVideoFrame(const Core::Types::Ref<Core::Imaging::Image>& frame);
    void SetLaserFrame(const Core::Types::Ref<LaserImage>& frame);

    Core::Concurrency::CriticalSection& GetLock() const { return lock; }

    // Counts the frame references set (either kind), read without the lock: a consumer that keeps the frames it
    // took with the count of that moment may go on showing them while the count stays the same.
    std::uint64_t GetChangeCount() const { return changes.load(std::memory_order_acquire); }

private:
    mutable Core::Concurrency::CriticalSection lock;
    Core::Types::Ref<Core::Imaging::Image> videoFrame;
    Core::Types::Ref<LaserImage> laserFrame;
    std::atomic<std::uint64_t> changes{0};
};

} // namespace Communication::Base
