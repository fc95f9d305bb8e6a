/*
 * Checks how a motion construct broker follows the tracker named by its binding and passes each
 * change of transform to its owner. SetBinding connects by path; from then on the construct calls
 * the broker, and the broker calls HandleConstructTransform on the owner, or HandleConstructLost
 * when the connection ends. RecordingOwner collects these calls, and the handler counts of the
 * fake constructs show whether the broker is still registered. Owners are declared before their
 * brokers, because a broker still calls its owner while it is being destroyed.
 */
#include "Model/Base/BrokerTesting.h"
#include "Communication/Base/CommunicationFakes.h"
#include "Model/Base/Library/MotionConstructBroker.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace
{

using namespace CommunicationFakes;
using Core::Types::Composite::Matrix4f;
using Model::Base::MotionConstructBinding;
using Model::Base::MotionConstructBroker;
using Model::Base::MotionConstructBrokerHandler;

MotionConstructBinding Binding(const char16_t* path, const Uuid& identifier = Uuid::Nil(), const char16_t* name = u"")
{
    return BrokerTesting::Bind<MotionConstructBinding>(path, identifier, name);
}

// Only x varies. The fixed 1 and 2 keep the result different from the identity for every x, so a
// change from or to Matrix4f::Identity counts as a change.
Matrix4f Moved(float x)
{
    return Matrix4f::Translation(x, 1.0f, 2.0f);
}

// The owner of the broker: records what reaches it, under its own lock; onLost runs inside HandleConstructLost.
class RecordingOwner : public MotionConstructBrokerHandler
{
public:
    struct Transform
    {
        Matrix4f transform;
        bool absolute = false;
    };

    void HandleConstructTransform(MotionConstructBroker&, const Matrix4f& transform, bool absolute) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        transforms.push_back({transform, absolute});
    }
    void HandleConstructLost(MotionConstructBroker&) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        ++lost;
        // The mutex is still held here and is not recursive, so onLost must not call Transforms()
        // or Lost() on this owner.
        if (onLost)
            onLost();
    }

    // Returns a copy, so a test can examine the list without the lock while later calls add to the
    // owner's own.
    std::vector<Transform> Transforms()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return transforms;
    }
    int Lost()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return lost;
    }

    // Read under the lock but set by the test without it, so it has to be in place before the
    // event that loses the construct.
    std::function<void()> onLost;

private:
    std::mutex mutex;
    std::vector<Transform> transforms;
    int lost = 0;
};

// A manager without providers with two announced trackers "PSN/1" (absolute) and "Kinesys/2" (relative).
struct Constructs : testing::Test
{
    Constructs()
    {
        manager.reset(Communication::Base::Manager::Create(nullptr, 0x7FFF));
        // Leaves both constructs null; the assertion in SetUp then stops the test before its body
        // dereferences them.
        if (!manager)
            return;
        first = std::make_unique<FakeMotionConstruct>(*manager, u"Body 1", u"PSN/1", true);
        second = std::make_unique<FakeMotionConstruct>(*manager, u"Hoist 2", u"Kinesys/2", false);
        first->Announce();
        second->Announce();
    }
    void SetUp() override { ASSERT_TRUE(manager); }

    // Declared first so that it is destroyed last: both constructs are made on this manager and
    // must go before it.
    std::unique_ptr<Communication::Base::Manager> manager;
    std::unique_ptr<FakeMotionConstruct> first;
    std::unique_ptr<FakeMotionConstruct> second;
};

using MotionConstructBrokers = Constructs;

TEST_F(MotionConstructBrokers, ABoundBrokerForwardsEachChangeWithTheConstructsPlacementFlag)
{
    for (const bool absolute : {true, false})
    {
        RecordingOwner owner;
        MotionConstructBroker broker(manager.get(), owner);
        FakeMotionConstruct& construct = absolute ? *first : *second;
        // The stored name must give way to the construct's own, as the check of the display name
        // shows.
        broker.SetBinding(Binding(absolute ? u"PSN/1" : u"Kinesys/2", Uuid::Nil(), u"stored"));
        ASSERT_TRUE(broker.IsConnected());
        EXPECT_EQ(broker.GetBinding().identifier, construct.GetIdentifier());
        EXPECT_EQ(broker.GetBinding().displayName.ToUtf8String(), absolute ? "Body 1" : "Hoist 2");
        EXPECT_TRUE(owner.Transforms().empty()) << "the transform comes with the next change";

        construct.SetTransform(Moved(3.0f));
        // The repeated value is why two calls are expected below for three calls of SetTransform.
        construct.SetTransform(Moved(3.0f)); // no change, no call
        construct.SetTransform(Moved(4.0f));
        const std::vector<RecordingOwner::Transform> seen = owner.Transforms();
        ASSERT_EQ(seen.size(), 2u) << absolute;
        EXPECT_EQ(seen[0].transform, Moved(3.0f));
        EXPECT_EQ(seen[1].transform, Moved(4.0f));
        EXPECT_EQ(seen[1].absolute, absolute);
        // Rebinding to nothing counts as losing the construct: the owner hears it once, and the
        // construct drops its handler.
        broker.SetBinding(MotionConstructBinding{});
        EXPECT_EQ(owner.Lost(), 1);
        EXPECT_EQ(construct.GetHandlerCount(), 0u);
        // 9 differs from the last value 4, so a handler still registered would be called and the
        // count would rise to 3.
        construct.SetTransform(Moved(9.0f));
        EXPECT_EQ(owner.Transforms().size(), 2u) << "an unbound broker forwards nothing";
    }
}

TEST_F(MotionConstructBrokers, RebindingFromAConnectedConstruct)
{
    struct Case
    {
        const char* name;
        std::function<MotionConstructBinding(Constructs&)> binding;
        std::optional<int> connectedTo; // 1 or 2; none: not connected
        const char* path;
        // How often the owner hears of a loss during the rebinding: 0 where the connection is
        // kept, 1 where the first construct is left, whether or not another one is found.
        int lost;
    };
    const Case cases[] = {
        // A reconnect would find the second construct by its identifier.
        {"the same path with another identifier",
         [](Constructs& c) { return Binding(u"PSN/1", c.second->GetIdentifier(), u"Other"); }, 1, "PSN/1", 0},
        {"another path", [](Constructs&) { return Binding(u"Kinesys/2"); }, 2, "Kinesys/2", 1},
        {"a path of no construct", [](Constructs&) { return Binding(u"PSN/9"); }, std::nullopt, "PSN/9", 1},
        {"an empty binding", [](Constructs&) { return MotionConstructBinding{}; }, std::nullopt, "", 1},
    };
    for (const Case& c : cases)
    {
        RecordingOwner owner;
        MotionConstructBroker broker(manager.get(), owner);
        broker.SetBinding(Binding(u"PSN/1"));
        ASSERT_EQ(broker.GetConnectedIdentifier(), first->GetIdentifier()) << c.name;
        broker.SetBinding(c.binding(*this));
        EXPECT_EQ(owner.Lost(), c.lost) << c.name;
        EXPECT_EQ(broker.GetBinding().path.ToUtf8String(), c.path) << c.name;
        EXPECT_EQ(broker.IsConnected(), c.connectedTo.has_value()) << c.name;
        EXPECT_EQ(first->GetHandlerCount(), c.connectedTo == 1 ? 1u : 0u) << c.name;
        EXPECT_EQ(second->GetHandlerCount(), c.connectedTo == 2 ? 1u : 0u) << c.name;

        // Only the construct now followed reaches the owner.
        first->SetTransform(Moved(1.0f));
        second->SetTransform(Moved(2.0f));
        const std::vector<RecordingOwner::Transform> seen = owner.Transforms();
        if (!c.connectedTo)
        {
            EXPECT_TRUE(seen.empty()) << c.name;
        }
        else
        {
            ASSERT_EQ(seen.size(), 1u) << c.name;
            EXPECT_EQ(seen[0].transform, Moved(*c.connectedTo == 1 ? 1.0f : 2.0f)) << c.name;
        }
        // Undoes the move for the next case. A construct reports only real changes, so if it still
        // stood at Moved(1) or Moved(2), the same move would record nothing.
        first->SetTransform(Matrix4f::Identity);
        second->SetTransform(Matrix4f::Identity);
    }
}

TEST_F(MotionConstructBrokers, TwoEmptyBindingsChangeNothing)
{
    RecordingOwner owner;
    MotionConstructBroker broker(manager.get(), owner);
    // The broker starts with an empty binding, and this one has no path either. Nothing was
    // connected, so nothing may be reported as lost.
    broker.SetBinding(Binding(u"", first->GetIdentifier()));
    EXPECT_FALSE(broker.IsConnected()) << "an identifier without a path does not bind";
    EXPECT_EQ(first->GetHandlerCount(), 0u);
    EXPECT_EQ(owner.Lost(), 0);
}

TEST_F(MotionConstructBrokers, ATrackerRemovedWhileFollowedIsLostOnceAndStaysBound)
{
    RecordingOwner owner;
    MotionConstructBroker broker(manager.get(), owner);
    broker.SetBinding(Binding(u"PSN/1"));
    // Copied before the reset, since the construct is gone when the binding is checked.
    const Uuid identifier = first->GetIdentifier();
    first.reset();
    EXPECT_EQ(owner.Lost(), 1);
    EXPECT_FALSE(broker.IsConnected());
    EXPECT_EQ(broker.GetBinding().path.ToUtf8String(), "PSN/1");
    EXPECT_EQ(broker.GetBinding().identifier, identifier);

    // A new construct of that path is not picked up by itself; leaving the broker loses nothing more.
    FakeMotionConstruct again(*manager, u"Body 1", u"PSN/1", true);
    again.Announce();
    // A real change of the new construct, so an empty record shows that the broker is not
    // registered with it.
    again.SetTransform(Moved(5.0f));
    EXPECT_TRUE(owner.Transforms().empty());
    // The loss was already reported when the construct went; disconnecting a broker without a
    // connection must not report it again.
    broker.Disconnect();
    EXPECT_EQ(owner.Lost(), 1);
    // Connecting again takes it.
    broker.Connect();
    EXPECT_EQ(broker.GetConnectedIdentifier(), again.GetIdentifier());
}

TEST_F(MotionConstructBrokers, DisconnectTellsTheOwnerBeforeTheBrokerLeavesTheConstruct)
{
    RecordingOwner owner;
    MotionConstructBroker broker(manager.get(), owner);
    broker.SetBinding(Binding(u"Kinesys/2"));
    std::vector<std::uint32_t> handlersWhenLost;
    // Records how many handlers the second construct has at the moment of the loss. The vector is
    // declared after the broker and so destroyed before it; the broker has to be disconnected by
    // then, or its destructor would make this callback write into a vector that is gone.
    owner.onLost = [&] { handlersWhenLost.push_back(second->GetHandlerCount()); };
    broker.Disconnect();
    // Still 1 during the call: the owner is told while the broker is registered, and the count
    // falls to 0 only afterwards.
    EXPECT_EQ(handlersWhenLost, std::vector<std::uint32_t>{1u});
    EXPECT_EQ(second->GetHandlerCount(), 0u);
    EXPECT_EQ(broker.GetBinding().path.ToUtf8String(), "Kinesys/2") << "the binding stays";

    // A broker that goes disconnects: the owner hears it, the construct forgets it.
    {
        MotionConstructBroker leaving(manager.get(), owner);
        leaving.SetBinding(Binding(u"PSN/1"));
    }
    // Only the number of calls is checked: the callback counts the handlers of the second
    // construct, while the leaving broker followed the first.
    EXPECT_EQ(handlersWhenLost.size(), 2u);
    EXPECT_EQ(first->GetHandlerCount(), 0u);
    first->SetTransform(Moved(7.0f)); // under AddressSanitizer a call into the gone broker would fail here
}

TEST_F(MotionConstructBrokers, WithdrawnConstructsTellTheirHandlersAndForgetThem)
{
    RecordingOwner owner;
    MotionConstructBroker broker(manager.get(), owner);
    broker.SetBinding(Binding(u"PSN/1"));
    first->Withdraw();
    EXPECT_EQ(owner.Lost(), 1);
    EXPECT_EQ(first->GetHandlerCount(), 0u);
    // Announcing the same object again does not bring its handlers back. Connect is not called, so
    // the change that follows must not reach the owner.
    first->Announce();
    first->SetTransform(Moved(2.0f));
    EXPECT_TRUE(owner.Transforms().empty());
}

} // namespace
