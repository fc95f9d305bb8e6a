#pragma once

#include "Core/Destructable.h"
#include "Core/RegistryKey.h"
#include "Core/Types/String.h"

namespace Application
{

// The user's settings and the settings keys of the program, all in the current user's store under
// "Software\Quorvex Systems AB\Quorvex 2020\...".
class Configuration : public Core::Destructable
{
public:
    static constexpr const char16_t* MakerName = u"Quorvex Systems AB";
    static constexpr const char16_t* ProductName = u"Quorvex 2020";

    // The key of a communication provider's own settings: "Software\{maker}\{product}\Provider {name}". The
    // communication manager reads each provider's settings from it at start and writes them back at its end.
    static Core::RegistryKey CreateProviderKey(const Core::Types::String& providerName);
};

} // namespace Application
