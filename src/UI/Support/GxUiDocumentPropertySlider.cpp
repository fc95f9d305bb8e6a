/*
 * Keeps a slider and a document property in step in both directions. A mouse change arrives in
 * SliderChanged and is written to the property. A change of the property arrives in HandleTrigger,
 * which updates Value at once on the slider's own thread and otherwise parks the new value in two
 * atomics. Mouse and Draw collect a parked value before the base class works with it.
 */
#include "UI/Support/GxUiDocumentPropertySlider.h"

#include "Model/Base/Document/Document.h"

#include <span>

namespace UI::Support
{

// The trigger is given a span over propertyIds, so that member has to be declared, and thereby
// initialised, before it.
GxUiDocumentPropertySlider::GxUiDocumentPropertySlider(GxUiWindow* parent,
                                                       Model::Base::DocumentProperty<float>& property)
    : GxUiSlider(parent, nullptr), property(property), node(property.GetOwner()), propertyIds{property.GetPropertyId()},
      trigger(new Model::Base::DocumentNodePropertiesTrigger(this, std::span<const std::uint32_t>(propertyIds))),
      thread(std::this_thread::get_id())
{
    Handler = this;
    Value = Read();
    HasValue = 1;
    if (node != nullptr)
        trigger->Attach(node);
}

GxUiDocumentPropertySlider::~GxUiDocumentPropertySlider()
{
    if (node != nullptr)
        trigger->Detach(node);
}

float GxUiDocumentPropertySlider::Read() const
{
    Model::Base::Document::ReadScope read(node != nullptr ? node->GetDocument() : nullptr);
    return property.Get();
}

bool GxUiDocumentPropertySlider::NodeAlive() const
{
    // A node that is destroyed takes itself off the trigger: the property went with it.
    return node == nullptr || trigger->IsAttachedTo(node);
}

void GxUiDocumentPropertySlider::SliderChanged(GxUiSlider*, float value, bool fromTrackClick)
{
    if (!NodeAlive())
        return;
    // While this is set, HandleTrigger ignores calls on this thread, so the slider's own write is
    // not read back.
    Writing = 1;
    property.Set(value, fromTrackClick);
    Writing = 0;
}

void GxUiDocumentPropertySlider::HandleTrigger(const Model::Base::DocumentTrigger*, bool)
{
    if (std::this_thread::get_id() == thread)
    {
        if (Writing)
            return;
        // Drops a value parked earlier by another thread, which would otherwise replace the
        // fresher one at the next draw.
        pending.store(false, std::memory_order_relaxed);
        Value = Read();
        HasValue = 1;
        return;
    }
    // Another thread changed the property: the view's thread takes the value over.
    followed.store(Read(), std::memory_order_relaxed);
    // Pairs with the acquire in TakeOverChange: whoever sees the flag also sees the value stored
    // before it.
    pending.store(true, std::memory_order_release);
}

void GxUiDocumentPropertySlider::TakeOverChange()
{
    if (!pending.exchange(false, std::memory_order_acquire))
        return;
    Value = followed.load(std::memory_order_relaxed);
    HasValue = 1;
}

bool GxUiDocumentPropertySlider::Mouse(int kind, Vector2i point, Vector2f wheel, int modifiers)
{
    TakeOverChange();
    return GxUiSlider::Mouse(kind, point, wheel, modifiers);
}

void GxUiDocumentPropertySlider::Draw(const GxUiDrawContext& context, const State& state)
{
    TakeOverChange();
    GxUiSlider::Draw(context, state);
}

} // namespace UI::Support
