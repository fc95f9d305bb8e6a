/*
 * Gives a media server its manager link and a fresh identifier.
 */
#include "Communication/Base/MediaServer.h"

namespace Communication::Base
{

MediaServer::MediaServer(Manager& manager) : manager(manager), identifier(Core::Types::Uuid::Create()) {}

} // namespace Communication::Base
