#pragma once

#include "Core/Types/Ref.h"
#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Base/Document/DocumentTrigger.h"
#include "UI/Support/GxUiControls.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace UI::Support
{

// A slider bound to a float property of a document node: it starts with the property's value, writes every change
// by the mouse through the property (inside a document change; the press that sets the value of a slider records
// an undo step, drag steps do not) and follows changes made elsewhere (an undo, another window) through a trigger
// on the node, without echoing its own writes.
//
// A change made on another thread is taken over at the slider's next draw or mouse event, on the view's thread;
// one made on the slider's own thread is taken over at once. Once the node is gone the slider writes nothing.
class GxUiDocumentPropertySlider : public GxUiSlider,
                                   private GxUiSliderHandler,
                                   private Model::Base::DocumentTriggerHandler
{
public:
    GxUiDocumentPropertySlider(GxUiWindow* parent, Model::Base::DocumentProperty<float>& property);
    ~GxUiDocumentPropertySlider() override;

    bool Mouse(int kind, Vector2i point, Vector2f wheel, int modifiers) override;
    void Draw(const GxUiDrawContext& context, const State& state) override;

    Model::Base::DocumentProperty<float>& GetProperty() const { return property; }
    // Takes over a value that another thread's change left for the slider.
    void TakeOverChange();

    std::uint8_t Writing = 0;

private:
    void SliderChanged(GxUiSlider* slider, float value, bool fromTrackClick) override;
    void HandleTrigger(const Model::Base::DocumentTrigger* trigger, bool undoRedo) override;
    // The property's value, read under the document's read lock.
    float Read() const;
    bool NodeAlive() const;

    Model::Base::DocumentProperty<float>& property;
    Model::Base::DocumentNode* node;
    const std::uint32_t propertyIds[1];
    Core::Types::Ref<Model::Base::DocumentNodePropertiesTrigger> trigger;
    const std::thread::id thread;
    std::atomic<float> followed{0.0f};
    std::atomic<bool> pending{false};
};

} // namespace UI::Support
