#pragma once

#include "Core/Imaging/Image.h"
#include "Core/Types/Ref.h"

namespace Model::Base
{

// What the renderer asks a shading source (a material) for: the picture it binds as the surface texture, and
// whether that picture is made by a texture generator (whose image changes with DMX and is uploaded again at each
// new revision). Called on the render side under the document's read lock.
class BodyShadingTextureStore
{
public:
    // A counted reference to the current picture, or null.
    virtual Core::Types::Ref<Core::Imaging::Image> GetShadingTexture() const = 0;
    virtual bool HasGeneratedTexture() const = 0;

protected:
    ~BodyShadingTextureStore() = default;
};

} // namespace Model::Base
