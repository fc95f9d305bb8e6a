#pragma once

#include "Core/ReferenceCounted.h"
#include "Core/Types/Ref.h"

namespace Model::Base
{
class UniverseFeedbackBuffer;
}

namespace UI::Support
{

// The link between the project and the console session it is in step with. What the project side calls of it:
// handing over the levels and pan/tilt values the in-view control pane wants the console to take.
class ConsoleLink : public Core::ReferenceCounted
{
public:
    // Under the link's lock sends the buffer's pan/tilt entries to the linked session and, for each project
    // universe among its level entries, that universe's (channel, level) pairs with the identifier of the external
    // universe it follows; then releases the buffer. Nothing is sent without a linked session.
    virtual void SendFeedback(Core::Types::Ref<Model::Base::UniverseFeedbackBuffer> buffer) = 0;
};

} // namespace UI::Support
