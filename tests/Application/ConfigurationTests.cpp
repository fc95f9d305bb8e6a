#include "Application/Configuration.h"

#include <gtest/gtest.h>

namespace
{
using Core::Types::String;

TEST(Configuration, ProviderKeysLieBesideTheSettingsKey)
{
    struct Row
    {
        const char16_t* provider;
        const char* path;
    };
    const Row rows[] = {
        {u"Art-Net", "Software\\Quorvex Systems AB\\Quorvex 2020\\Provider Art-Net"},
        {u"sACN", "Software\\Quorvex Systems AB\\Quorvex 2020\\Provider sACN"},
        {u"", "Software\\Quorvex Systems AB\\Quorvex 2020\\Provider "},
    };
    for (const Row& row : rows)
    {
        const Core::RegistryKey key = Application::Configuration::CreateProviderKey(String(row.provider));
        EXPECT_EQ(key.path.ToUtf8String(), row.path);
        EXPECT_EQ(key.perUser, 1u);
    }
}

} // namespace
