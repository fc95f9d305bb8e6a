/*
 * Shared support for the property tests: a handler that writes each notice as a line of text, and
 * a fixture with a settings key whose store lies in a temporary folder. Tests reach the stored
 * bytes directly through the fixture, past the property under test.
 */
#pragma once

#include "Core/RegistryKey.h"
#include "Core/Types/Property.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace PropertyTesting
{

// Records the notices it gets, tagged with its own name.
class Recorder : public Core::Types::PropertyHandler
{
public:
    Recorder(std::vector<std::string>& log, std::string tag) : log(log), tag(std::move(tag)) {}
    void PropertyReadOnlyChanged(Core::Types::Property& property) override
    {
        log.push_back(tag + " read-only " + property.GetName().ToUtf8String());
    }
    void PropertyChanged(Core::Types::Property& property) override
    {
        log.push_back(tag + " changed " + property.GetName().ToUtf8String());
    }

    std::vector<std::string>& log;
    std::string tag;
};

// A settings key in a fresh user store.
class SettingsFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here returns before the variable is set, and the test body is then
        // skipped, so no test runs with an empty store path.
        ASSERT_FALSE(folder.Path().empty());
        setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
    }

    std::string Raw(const char* name)
    {
        Core::Types::Collections::ValBuffer<std::uint8_t> bytes;
        if (!key.ReadValue(Core::Types::String::FromUtf8(name), bytes))
            return "<missing>";
        // The length is taken from the buffer, so zero bytes inside a value are kept.
        return std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Count());
    }

    void Plant(const char* name, const std::string& bytes)
    {
        ASSERT_TRUE(key.WriteBinary(Core::Types::String::FromUtf8(name), bytes.data(),
                                    static_cast<std::uint32_t>(bytes.size())));
    }

    TestSupport::TemporaryFolder folder;
    Core::RegistryKey key{Core::Types::String(u"Maker"), Core::Types::String(u"Product"), 1,
                          Core::Types::String(u"Configuration")};
    // Must stay declared before the recorder, which keeps a reference to it.
    std::vector<std::string> log;
    Recorder recorder{log, "r"};
};

} // namespace PropertyTesting
