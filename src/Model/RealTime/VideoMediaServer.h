#pragma once

#include "Communication/Base/MediaServer.h"

namespace Communication::Base
{
class Manager;
}

namespace Model::RealTime
{

// The in-process media server "Video Players": the server of the video streams that the project's video players
// and video input nodes publish (Model::RealTime::Video). It joins the communication manager's media-server list
// when it is made (the manager's handlers hear of it) and leaves it when it goes, so the list never holds a server
// that is gone. The real-time manager owns it.
class VideoMediaServer final : public Communication::Base::MediaServer
{
public:
    explicit VideoMediaServer(Communication::Base::Manager& manager);
    ~VideoMediaServer() override;

    // "Video Players".
    Core::Types::String GetName() const override;
};

} // namespace Model::RealTime
