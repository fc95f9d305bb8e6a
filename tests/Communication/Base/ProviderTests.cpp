/*
 * Checks how Manager::Create makes the registered providers, loads their stored settings,
 * initializes them and logs the outcome, and how deleting the manager writes the settings back,
 * cleans the providers up and deletes them. Providers come from factory functions registered
 * together with a mode, and a registration outlives any manager, so the fixture takes them back
 * after each test. What the providers saw goes into a global journal, because they are already
 * deleted when their end is checked. Stored settings go below XDG_CONFIG_HOME, which SetUp points
 * at a temporary folder before a test touches a key.
 */
#include "Communication/Base/Provider.h"

#include "Communication/Base/Manager.h"
#include "Core/Log.h"
#include "Core/RegistryKey.h"
#include "Core/Types/IntProperty.h"
#include "Core/Types/StringProperty.h"
#include "Platform/Ftdi/Driver.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace
{
using Communication::Base::Manager;
using Communication::Base::Provider;
using Core::Types::String;

// Gives each provider a section of its own, such as "Provider Net". Manager::Create receives this
// function to find a provider's key, and the tests call it too, so both sides read and write the
// same place.
Core::RegistryKey TestProviderKey(const String& name)
{
    String section(u"Provider {0}");
    section.Format(name);
    return Core::RegistryKey(String(u"Showdeck Tests"), String(u"Communication"), 1, section);
}

// What the fake providers saw, kept across manager lifetimes.
struct Journal
{
    std::vector<std::string> steps;
    // The value -1 lies outside the port's range of 1 to 65535, so it can only mean that no
    // Initialize has run.
    std::int32_t portAtInitialize = -1;
    std::string addressAtInitialize;
};
Journal journal;

// A provider with two settings; its Initialize fails when its name says so.
class SettingsProvider : public Provider
{
public:
    // AddSetting is given the property itself and the name it is stored under. The order of the
    // two calls is also the order in which AddPropertyGroups lists the properties.
    SettingsProvider(Manager& manager, const char16_t* name)
        : Provider(manager, String(name)), port(String(u"Port"), 6454, 1, 65535, nullptr),
          address(String(u"Address"), String(u"10.0.0.1"), nullptr)
    {
        AddSetting(port, String(u"Port"));
        AddSetting(address, String(u"Address"));
    }
    // The base part is destroyed after this body, so GetName can still be used here.
    ~SettingsProvider() override { journal.steps.push_back("delete " + GetName().ToUtf8String()); }

    // Copies the values as they stand at this moment, which shows whether the stored settings were
    // loaded before the call.
    bool Initialize() override
    {
        journal.steps.push_back("initialize " + GetName().ToUtf8String());
        portAtInitialize = port.GetValue();
        journal.portAtInitialize = port.GetValue();
        journal.addressAtInitialize = address.GetValue().ToUtf8String();
        return GetName().ToUtf8String() != "Broken";
    }
    void Cleanup() override { journal.steps.push_back("cleanup " + GetName().ToUtf8String()); }

    Core::Types::IntProperty port;
    Core::Types::StringProperty address;
    std::int32_t portAtInitialize = -1;
};

// A factory gets nothing but the manager, so each provider name needs a function of its own. The
// manager that calls it later deletes the provider.
Provider* MakeNet(Manager& manager)
{
    return new SettingsProvider(manager, u"Net");
}
Provider* MakeBroken(Manager& manager)
{
    return new SettingsProvider(manager, u"Broken");
}
// A factory may return null. The manager then lists no provider for it and logs nothing about it.
Provider* MakeNothing(Manager&)
{
    return nullptr;
}

class RecordingSink : public Core::LogSink
{
public:
    // Each entry starts with the level, as in "0 source : message", so one string comparison
    // covers level, source and text. The lock keeps lines written from different threads from
    // damaging the vector.
    void Write(std::uint32_t level, String source, String message) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        lines.push_back(std::to_string(level) + " " + source.ToUtf8String() + " : " + message.ToUtf8String());
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

class Providers : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(folder.Path().empty());
        // Has to be set before a key is first used. The final 1 replaces a value that is already
        // in the environment.
        setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
        // The journal is global, so steps from the previous test would otherwise show up in this
        // one.
        journal = Journal();
        wasEnabled = Core::IsLogEnabled();
        Core::SetLogEnabled(true);
        Core::SetLogSink(&sink);
    }
    void TearDown() override
    {
        // The sink is a member of the fixture, so the log must let go of it before the fixture is
        // destroyed.
        Core::SetLogSink(nullptr);
        Core::SetLogEnabled(wasEnabled);
        // All three factories are taken back, whichever of them the test registered. One left
        // behind would put its provider into the managers of later tests.
        for (Provider::Factory factory : {&MakeNet, &MakeBroken, &MakeNothing})
            Provider::Unregister(factory);
    }

    TestSupport::TemporaryFolder folder;
    RecordingSink sink;
    bool wasEnabled = false;
};

TEST_F(Providers, SettingsAreReadBeforeInitialisingAndWrittenBackAtTheEnd)
{
    ASSERT_TRUE(Provider::Register(&MakeNet, 1));
    const Core::RegistryKey key = TestProviderKey(String(u"Net"));
    // The number is stored in four bytes with the lowest first: 0x39 + 0x30 * 256 = 57 + 12288 =
    // 12345.
    ASSERT_TRUE(key.WriteBinary(String(u"Port"), "\x39\x30\x00\x00", 4)); // 12345
    ASSERT_TRUE(key.WriteString(String(u"Address"), String(u"192.168.1.20")));

    Manager* manager = Manager::Create(&TestProviderKey, 0);
    ASSERT_NE(manager, nullptr);
    // MakeNet creates a SettingsProvider, which is what makes this downcast valid.
    auto* provider = static_cast<SettingsProvider*>(manager->FindProvider(String(u"Net")));
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(journal.portAtInitialize, 12345);
    EXPECT_EQ(journal.addressAtInitialize, "192.168.1.20");

    provider->port.SetValue(8000, true);
    provider->address.SetValue(String(u"10.1.2.3"), true);
    // The settings are written while the manager is being deleted, so the key is read only after
    // this line. The provider pointer is dangling from here on.
    delete manager;
    EXPECT_EQ(journal.steps, (std::vector<std::string>{"initialize Net", "cleanup Net", "delete Net"}));

    std::uint32_t port = 0;
    String address;
    ASSERT_TRUE(key.ReadInteger(String(u"Port"), port));
    ASSERT_TRUE(key.ReadString(String(u"Address"), address));
    EXPECT_EQ(port, 8000u);
    EXPECT_EQ(address.ToUtf8String(), "10.1.2.3");

    // The next start reads what the last end wrote.
    manager = Manager::Create(&TestProviderKey, 0);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(journal.portAtInitialize, 8000);
    EXPECT_EQ(journal.addressAtInitialize, "10.1.2.3");
    delete manager;
}

TEST_F(Providers, WithoutStoredSettingsTheDefaultsStay)
{
    // The temporary folder is new for this test, so the key holds nothing and Initialize sees the
    // defaults given in the constructor.
    ASSERT_TRUE(Provider::Register(&MakeNet, 1));
    Manager* manager = Manager::Create(&TestProviderKey, 0);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(journal.portAtInitialize, 6454);
    EXPECT_EQ(journal.addressAtInitialize, "10.0.0.1");
    delete manager;
}

TEST_F(Providers, EveryOutcomeIsLoggedAndAFailureDoesNotFailTheManager)
{
    ASSERT_TRUE(Provider::Register(&MakeBroken, 1));
    ASSERT_TRUE(Provider::Register(&MakeNothing, 1));
    ASSERT_TRUE(Provider::Register(&MakeNet, 2));
    // Registering the same factory again returns true but adds nothing, which is why the manager
    // ends up with two providers and not three. A null factory is refused.
    ASSERT_TRUE(Provider::Register(&MakeNet, 2)); // once only
    EXPECT_FALSE(Provider::Register(nullptr, 1));

    Manager* manager = Manager::Create(&TestProviderKey, 0);
    ASSERT_NE(manager, nullptr);
    // The lines follow the order of registration. A failed Initialize is logged at level 5, a
    // successful one at level 0.
    EXPECT_EQ(sink.lines, (std::vector<std::string>{
                              "5 Communication::Base::Manager::Create : Failed to initialize 'Broken' support",
                              "0 Communication::Base::Manager::Create : Successfully initialized 'Net' support"}));
    ASSERT_EQ(manager->GetProviders().Count(), 2u);
    // A provider whose Initialize failed stays in the list and can still be found. Names are
    // compared exactly, so "net" does not find "Net".
    EXPECT_NE(manager->FindProvider(String(u"Broken")), nullptr);
    EXPECT_EQ(manager->FindProvider(String(u"net")), nullptr);
    EXPECT_EQ(manager->FindProvider(String(u"Missing")), nullptr);
    // The providers are ended one after the other: Broken is cleaned up and deleted before the
    // cleanup of Net begins.
    delete manager;
    // The failed provider is cleaned up and deleted too.
    EXPECT_EQ(journal.steps, (std::vector<std::string>{"initialize Broken", "initialize Net", "cleanup Broken",
                                                       "delete Broken", "cleanup Net", "delete Net"}));
}

// The FTDI driver is loaded only when asked for; when it is not installed (as on the test machines) that is logged
// and the manager starts without it.
TEST_F(Providers, TheFtdiDriverIsLoadedOnlyWhenAskedForAndItsAbsenceIsNoFailure)
{
    // Tried first, so that the expectations below fit a machine with the driver as well as one
    // without it.
    const bool installed = Platform::Ftdi::Driver::Load() != nullptr;
    for (bool asked : {false, true})
    {
        // Lines from the previous pass would otherwise be compared again.
        sink.lines.clear();
        Manager* manager = Manager::Create(&TestProviderKey, 0, asked);
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->GetFtdiDriver() != nullptr, asked && installed);
        const std::vector<std::string> expected =
            !asked      ? std::vector<std::string>{}
            : installed ? std::vector<std::string>{"0 Communication::Base::Manager::Create : Loaded the FTDI driver "
                                                   "libftd2xx.so"}
                        : std::vector<std::string>{"0 Communication::Base::Manager::Create : The FTDI driver "
                                                   "libftd2xx.so is not installed: FTDI devices are not supported"};
        EXPECT_EQ(sink.lines, expected);
        delete manager;
    }
}

TEST_F(Providers, AModeMakesOnlyItsOwnProviders)
{
    ASSERT_TRUE(Provider::Register(&MakeBroken, 1));
    ASSERT_TRUE(Provider::Register(&MakeNet, 2));
    struct Row
    {
        std::uint32_t mode;
        std::vector<std::string> names;
    };
    // Mode 0 takes every registered provider, and another mode takes those registered under the
    // same number. Mode 3 matches neither of them, and the manager still starts, with an empty
    // list.
    const Row rows[] = {{0, {"Broken", "Net"}}, {1, {"Broken"}}, {2, {"Net"}}, {3, {}}};
    for (const Row& row : rows)
    {
        Manager* manager = Manager::Create(&TestProviderKey, row.mode);
        ASSERT_NE(manager, nullptr);
        std::vector<std::string> names;
        for (Provider* provider : manager->GetProviders())
            names.push_back(provider->GetName().ToUtf8String());
        EXPECT_EQ(names, row.names) << "mode " << row.mode;
        delete manager;
    }
}

TEST_F(Providers, PropertyGroupsListTheSettingsInOrderAndStayTheProviders)
{
    Manager* manager = Manager::Create(nullptr, 0);
    ASSERT_NE(manager, nullptr);
    {
        // Made on the stack and not by a factory, so the manager does not delete it. The inner
        // block ends its life before the manager it refers to is deleted.
        SettingsProvider provider(*manager, u"Net");
        Core::Types::Collections::PtrList<Core::Types::Property> list;
        // Stands in the list before the call, to show that the provider appends its settings and
        // leaves earlier entries in place.
        Core::Types::StringProperty before(String(u"Before"), String(), nullptr);
        list.Append(&before);
        provider.AddPropertyGroups(list);
        ASSERT_EQ(list.Count(), 3u);
        std::vector<Core::Types::Property*> items;
        for (Core::Types::Property* property : list)
            items.push_back(property);
        EXPECT_EQ(items[0], &before);
        // The addresses are compared: the list points at the provider's own properties, so its
        // entries are valid only as long as the provider lives.
        EXPECT_EQ(items[1], &provider.port);
        EXPECT_EQ(items[2], &provider.address);
    }
    delete manager;
}

TEST_F(Providers, AlphabeticComparerOrdersByNameWithoutCase)
{
    Manager* manager = Manager::Create(nullptr, 0);
    ASSERT_NE(manager, nullptr);
    {
        SettingsProvider sacn(*manager, u"sACN");
        SettingsProvider artNet(*manager, u"Art-Net");
        SettingsProvider blackTrax(*manager, u"BlackTrax");
        SettingsProvider psn(*manager, u"PosiStageNet");
        Core::Types::Collections::PtrArrayList<Provider> list;
        // Added out of order, so the sort has to move entries to reach the expected sequence.
        for (Provider* provider : std::initializer_list<Provider*>{&sacn, &artNet, &psn, &blackTrax})
            list.Add(provider);
        list.Sort(Provider::AlphabeticComparer());
        std::vector<std::string> names;
        for (Provider* provider : list)
            names.push_back(provider->GetName().ToUtf8String());
        EXPECT_EQ(names, (std::vector<std::string>{"Art-Net", "BlackTrax", "PosiStageNet", "sACN"}));
        const Provider::AlphabeticComparer comparer;
        // The sign carries the answer: zero for equal names, negative when the first argument
        // sorts earlier, positive when it sorts later.
        EXPECT_EQ(comparer.Compare(sacn, sacn), 0);
        EXPECT_LT(comparer.Compare(artNet, sacn), 0);
        EXPECT_GT(comparer.Compare(sacn, blackTrax), 0);
    }
    delete manager;
}

} // namespace
