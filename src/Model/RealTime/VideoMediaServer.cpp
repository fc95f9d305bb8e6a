/*
 * Keeps the server in the communication manager's list for exactly its own lifetime: the
 * constructor adds it, the destructor removes it, under a fixed name.
 */
#include "Model/RealTime/VideoMediaServer.h"

#include "Communication/Base/Manager.h"

namespace Model::RealTime
{

VideoMediaServer::VideoMediaServer(Communication::Base::Manager& manager) : MediaServer(manager)
{
    manager.AddMediaServer(this);
}

VideoMediaServer::~VideoMediaServer()
{
    GetManager().RemoveMediaServer(this);
}

Core::Types::String VideoMediaServer::GetName() const
{
    return Core::Types::String(u"Video Players");
}

} // namespace Model::RealTime
