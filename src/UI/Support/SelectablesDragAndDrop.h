#pragma once

#include "Core/Types/Collections/PtrArrayList.h"
#include "Core/Windows/DragAndDrop.h"

#include <cstdint>
#include <memory>

namespace Model::Base
{
class Project;
class Selectable;
} // namespace Model::Base

namespace UI::Support
{

// A drag of the project's selected objects between windows of the process. The universe view starts one from a
// patch bar and is the one window that takes it; every other window over which it passes refuses it
// (SelectablesDropRefusal). The toolkit destroys the drag when it ends, on the thread that started it.
class SelectablesDragAndDrop : public Core::Windows::DragAndDrop
{
public:
    // "Sels" read as a big-endian 32-bit value.
    static constexpr std::uint32_t Kind = 0x53656C73;

    // A drag of every object of the project's top-level object list that is selected, in list order (members of
    // groups are not looked into); the list is read under the document's read lock. Null when memory runs out.
    static std::unique_ptr<SelectablesDragAndDrop> Create(Model::Base::Project& project);

    explicit SelectablesDragAndDrop(Model::Base::Project* project) : DragAndDrop(Kind), sourceProject(project) {}
    ~SelectablesDragAndDrop() override;

    // The project the objects belong to (not owned).
    Model::Base::Project* sourceProject;
    // The dragged objects (not owned).
    Core::Types::Collections::PtrArrayList<Model::Base::Selectable> objects;
};

// How a window that takes no drop answers a drag passing over it: a view of the project shows the refusing
// cursor for as long as the pointer stays in it (it is not asked again there), does nothing on a drop (which a
// refusal never leads to), and clears every highlight of its project when the drag leaves, so that nothing the
// drag pointed at stays lit. A window forwards its own drag answers here, on its thread.
class SelectablesDropRefusal
{
public:
    // The project whose highlights go when a drag leaves (not owned; none clears nothing).
    explicit SelectablesDropRefusal(Model::Base::Project* project = nullptr) : project(project) {}

    void SetProject(Model::Base::Project* value) { project = value; }
    Model::Base::Project* GetProject() const { return project; }

    // Always refused (effect 0), whatever is dragged and wherever.
    int OnDragOver(Core::Windows::DragAndDrop* drag, int x, int y) const;
    // Nothing.
    void OnDrop(Core::Windows::DragAndDrop* drag, int x, int y) const;
    // Clears the highlighted flag of every selectable of the project inside one change, without undo steps. Takes
    // the document's write lock: never call it under the render lock or inside a change of another thread's.
    void OnDragLeave() const;

private:
    Model::Base::Project* project;
};

} // namespace UI::Support
