#pragma once

// An object class of the tests that shows a material the way statics and trusses do: it owns a MaterialProperty,
// visits its material in AcceptChildren, and its tree reader either loads the assignment from its element or, as
// old objects did, converts an inline description ("Color" with "MaterialIdentifier" and "Transparency", or with
// a "Texture" image reference, "Smoothness" and "Metallic") through the reading context.

#include "Core/IO/BlockTree.h"
#include "Core/Types/Color.h"
#include "Model/Base/Library/Material.h"
#include "Model/Base/Files/ObjectReaders.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Files/ProjectDeserializationContext.h"
#include "ObjectTesting.h"

#include <memory>

namespace MaterialTesting
{

using namespace Model::Base;

class MaterialObject : public ObjectTesting::TestObject
{
public:
    static constexpr std::uint32_t MaterialId = Type + 2;

    explicit MaterialObject(Document* document) : TestObject(document), Assignment(this, MaterialId, document) {}

    bool AcceptChildren(ProjectVisitor& visitor) override
    {
        const bool passes = visitor.PassesFilter(this);
        if (passes && visitor.scope == ProjectVisitor::ScopeProject)
            Assignment.Accept(visitor);
        return passes;
    }

    // Element "MaterialObject".
    static Object* ReadTree(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element, Document* document)
    {
        if (!element || !(element->GetName() == u"MaterialObject"))
            return nullptr;
        auto object = std::make_unique<MaterialObject>(document);
        ReadTreeFields(*object, context, element, nullptr);
        auto* project = dynamic_cast<Project*>(document);
        auto* reading = dynamic_cast<ProjectDeserializationContext*>(&context);
        Core::Types::Color colour;
        if (reading && element->GetColor(context, u"Color", colour))
        {
            Core::Types::Uuid identifier;
            if (element->GetGuid(context, u"MaterialIdentifier", identifier))
            {
                float transparency = 0.0f;
                element->GetDword(context, u"Transparency", transparency);
                const Material* source =
                    project && !identifier.IsNil() ? project->Materials.FindByIdentifier(identifier) : nullptr;
                object->Assignment.SetMaterial(
                    reading->ConvertMaterialByIdentifier(project, source, colour, transparency), false);
            }
            else
            {
                Core::Types::Ref<ImageStoredImage> image;
                if (const Core::IO::BlockTree* texture = element->FindChild(u"Texture"))
                    image = ImageStoredImage::ReadTree(project ? &project->GetImageStore() : nullptr, context, texture);
                float smoothness = 0.0f;
                float metallic = 0.0f;
                element->GetDword(context, u"Smoothness", smoothness);
                element->GetDword(context, u"Metallic", metallic);
                object->Assignment.SetMaterial(
                    reading->ConvertMaterialByReference(project, image, colour, smoothness, metallic), false);
            }
        }
        else
        {
            object->Assignment.Load(context, const_cast<Core::IO::BlockTree*>(element));
        }
        return context.HasFailed() ? nullptr : object.release();
    }

    MaterialProperty Assignment;
};

// The program's readers with "MaterialObject" elements at the static slot.
inline ObjectReaders Readers()
{
    ObjectReaders readers = ObjectReaders::Standard();
    readers.tree[ObjectReaders::StaticSlot] = &MaterialObject::ReadTree;
    return readers;
}

class ReadersScope
{
public:
    ReadersScope() : readers(Readers()), scope(readers) {}

private:
    ObjectReaders readers;
    ObjectReaders::Scope scope;
};

} // namespace MaterialTesting
