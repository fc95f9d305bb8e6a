#pragma once

// A binding of the brokers' tests from its three fields.

#include "Core/Types/String.h"
#include "Core/Types/Uuid.h"

namespace BrokerTesting
{

template <typename Binding>
Binding Bind(const char16_t* path, const Core::Types::Uuid& identifier = Core::Types::Uuid::Nil(),
             const char16_t* name = u"")
{
    Binding binding;
    binding.identifier = identifier;
    binding.path = Core::Types::String(path);
    binding.displayName = Core::Types::String(name);
    return binding;
}

} // namespace BrokerTesting
