#pragma once

#include "Core/Destructable.h"
#include "Core/Types/Collections/ValBuffer.h"
#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"

#include <cstdint>

namespace Communication::Base
{

// A session with a console (CITP, ETC Eos, Hog) as the console link sees it: an identity, whether the console
// takes channel-level feedback, and the feedback the link hands to it.
class UserSession : public Core::Destructable
{
public:
    // Pan and tilt of the fixture patched at a channel, as the in-view control pane sets them.
    struct FixturePanTilt
    {
        std::uint16_t channel = 0;
        std::uint16_t pan = 0;
        std::uint16_t tilt = 0;
        bool highResolution = false;
    };

    // One channel of an external universe, by the index of its level (0 to 511, as the project's fixtures write
    // it), and the level the console should take for it.
    struct ChannelLevel
    {
        std::uint16_t channel = 0;
        std::uint8_t level = 0;
    };

    explicit UserSession(const Core::Types::Uuid& identifier) : identifier(identifier) {}

    const Core::Types::Uuid& GetIdentifier() const { return identifier; }

    // The name the user sees for the session.
    virtual Core::Types::String GetDisplayName() const = 0;
    // True when the console takes DMX level feedback; sessions that do not keep the default.
    virtual bool WantsChannelLevels() const { return false; }
    // Hands pan and tilt values to the console.
    virtual void SendFixturePanTilt(const Core::Types::Collections::ValBuffer<FixturePanTilt>& entries) = 0;
    // Hands levels of the external universe with this identifier to the console.
    virtual void SendChannelLevels(const Core::Types::Uuid& universe,
                                   const Core::Types::Collections::ValBuffer<ChannelLevel>& levels) = 0;

private:
    const Core::Types::Uuid identifier;
};

} // namespace Communication::Base
