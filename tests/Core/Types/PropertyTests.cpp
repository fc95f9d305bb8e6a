/*
 * Exercises the base property alone, without a value type: whom it notifies, in which order, and
 * when a read-only change counts as one. Recorders share one log, so its lines show the order
 * across handlers.
 */
#include "Core/Types/Property.h"

#include "PropertyTestSupport.h"

namespace
{
using Core::Types::Property;
using Core::Types::String;
using PropertyTesting::Recorder;

TEST(Property, HandlersHearChangesInRegistrationOrder)
{
    std::vector<std::string> log;
    Recorder first(log, "first"), second(log, "second"), third(log, "third");
    Property property(String(u"Universe"), &first, false);
    EXPECT_TRUE(property.AddHandler(&second));
    // A null handler is refused and leaves the list intact: the one added after it still hears the
    // change, right behind the second.
    EXPECT_FALSE(property.AddHandler(nullptr));
    EXPECT_TRUE(property.AddHandler(&third));
    property.NotifyChanged();
    EXPECT_EQ(
        log, (std::vector<std::string>{"first changed Universe", "second changed Universe", "third changed Universe"}));
    EXPECT_EQ(property.GetName().ToUtf8String(), "Universe");
    EXPECT_EQ(property.CompareValue(property), 0);
}

TEST(Property, ReadOnlyChangesAreAnnouncedOnce)
{
    std::vector<std::string> log;
    Recorder recorder(log, "r");
    Property property(String(u"Locked"), &recorder, true);
    EXPECT_TRUE(property.IsReadOnly());
    property.SetReadOnly(true); // no change, no notice
    property.SetReadOnly(false);
    EXPECT_FALSE(property.IsReadOnly());
    EXPECT_EQ(log, (std::vector<std::string>{"r read-only Locked"}));
}

} // namespace
