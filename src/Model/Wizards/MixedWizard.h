#pragma once

#include "Model/Base/Document/DocumentProperty.h"
#include "Model/Wizards/Wizard.h"

#include <cstdint>
#include <type_traits>
#include <vector>

namespace Model::Wizards
{

// Where a stored value of a set piece stands in the stored forms and what it does.
struct ValuePlacing
{
    bool afterMaterials = false;
    bool inTree = true;
    // Streams older than this leave the value out (0: every stream holds it).
    std::uint32_t sinceVersion = 0;
    bool rebuilds = true;
};

// A set piece whose stored values are not all floats: section counts and flags stand among them, and some kinds
// store a value after their materials, or one only in newer streams. The kind lists its values once, in their
// stored order; the list drives both stored forms, the rebuild trigger and the copy of a clone. The floats that
// rebuild the body are also the base's float parameters.
class MixedWizard : public Wizard
{
public:
    // The flag of the stream form (the staircase's sides) is one byte from this version on, an int32 before.
    static constexpr std::uint32_t VersionByteFlags = 220000009;

    enum class Type
    {
        Float,
        Whole, // int32 in both forms (also an enumeration of int32)
        Flag,  // a bool: an int32 in the tree form, a byte or an int32 in streams by VersionByteFlags
    };

    using Placing = ValuePlacing;

    struct Value
    {
        const char16_t* key;
        Type type;
        Model::Base::DocumentPropertyBase* property;
        Placing placing;
        // The value as a 32-bit word (a float by its bits, a flag 0 or 1), and storing one without or with a
        // notification.
        std::uint32_t (*get)(const Model::Base::DocumentPropertyBase* property);
        void (*put)(Model::Base::DocumentPropertyBase* property, std::uint32_t word, bool notify);
    };

    const std::vector<Value>& GetValues() const { return values; }

protected:
    using Wizard::Wizard;

    void AddValue(const char16_t* key, Model::Base::DocumentProperty<float>& property, Placing placing = {});
    void AddValue(const char16_t* key, Model::Base::DocumentProperty<bool>& property, Placing placing = {});
    template <typename T>
    requires(sizeof(T) == 4 && (std::is_integral_v<T> || std::is_enum_v<T>)) void AddValue(
        const char16_t* key, Model::Base::DocumentProperty<T>& property, Placing placing = {})
    {
        Add(Value{key, Type::Whole, &property, placing,
                  [](const Model::Base::DocumentPropertyBase* p) {
                      return static_cast<std::uint32_t>(static_cast<const Model::Base::DocumentProperty<T>*>(p)->Get());
                  },
                  [](Model::Base::DocumentPropertyBase* p, std::uint32_t word, bool notify) {
                      auto* typed = static_cast<Model::Base::DocumentProperty<T>*>(p);
                      if (notify)
                          typed->Set(static_cast<T>(static_cast<std::int32_t>(word)), false);
                      else
                          *typed->GetValuePointer() = static_cast<T>(static_cast<std::int32_t>(word));
                  }});
    }

    bool IsParameter(std::uint32_t code) const override;
    void ReadStreamValues(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader) override;
    void WriteStreamValues(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const override;
    void ReadTreeValues(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element) override;
    bool WriteTreeValues(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) const override;
    void CopyParameters(const Wizard& other) override;
    // The base's materials, then the values stored after them.
    void ReadTreeMaterials(Core::IO::StreamingContext& context, const Core::IO::BlockTree* element) override;
    bool WriteTreeMaterials(Core::IO::StreamingContext& context, Core::IO::BlockTree* element) const override;
    void ReadStreamMaterials(Core::IO::StreamingContext& context, Core::IO::StreamReader& reader) override;
    void WriteStreamMaterials(Core::IO::StreamingContext& context, Core::IO::StreamWriter& writer) const override;

    // The values of one side of the materials, in each form; for kinds that store their materials themselves.
    void ReadStreamValuesAt(bool afterMaterials, Core::IO::StreamingContext& context, Core::IO::StreamReader& reader);
    void WriteStreamValuesAt(bool afterMaterials, Core::IO::StreamingContext& context,
                             Core::IO::StreamWriter& writer) const;
    void ReadTreeValuesAt(bool afterMaterials, Core::IO::StreamingContext& context, const Core::IO::BlockTree* element);
    bool WriteTreeValuesAt(bool afterMaterials, Core::IO::StreamingContext& context,
                           Core::IO::BlockTree* element) const;

private:
    void Add(const Value& value);

    std::vector<Value> values;
};

} // namespace Model::Wizards
