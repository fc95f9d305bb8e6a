#pragma once

#include "Core/ReferenceCounted.h"
#include "Core/Types/Collections/ValPtrMap.h"

namespace Model::Base
{
class RenderingSettings;
}
namespace UI::Windows
{
class PresentationWindow;
class RenderingSettingsWindow;
} // namespace UI::Windows

namespace UI::Support
{

// Which window is open for which model object, so that asking for a window a second time brings the open one to the
// top instead of opening another. The main window makes one; a window creator registers its window once the native
// window exists (before showing it), and the window unregisters itself in its OnDestroy. The registry owns neither
// the model objects nor the windows. Used on the main thread.
class ModelViewRegistry : public Core::ReferenceCounted
{
public:
    // A map from model objects to their windows: pairs in the order they were registered.
    template <typename Key, typename Window> using Map = Core::Types::Collections::ValPtrMap<Key*, Window>;

    explicit ModelViewRegistry(UI::Windows::PresentationWindow* owner) : owner(owner) {}

    // The window of the first pair whose key is the model object; null when there is none.
    template <typename Key, typename Window> static Window* Find(const Map<Key, Window>& map, Key* model)
    {
        return map.Find(model);
    }
    // Appends a pair {model object, window}; false when it could not be stored.
    template <typename Key, typename Window> static bool Register(Map<Key, Window>& map, Key* model, Window* window)
    {
        return map.Add(model, window);
    }
    // Removes the first pair whose key is the model object; nothing when there is none.
    template <typename Key, typename Window> static void Unregister(Map<Key, Window>& map, Key* model)
    {
        map.Remove(model);
    }

    UI::Windows::PresentationWindow* GetOwner() const { return owner; }

    // The rendering settings window by its settings node.
    Map<Model::Base::RenderingSettings, UI::Windows::RenderingSettingsWindow> RenderingSettingsWindows;

private:
    UI::Windows::PresentationWindow* const owner;
};

} // namespace UI::Support
