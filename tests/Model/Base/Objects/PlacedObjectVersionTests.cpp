// The small objects placed around a rig (haze volumes, focus and reflection planes, snappers, report items) in
// files of the versions on either side of their introduction, alone and inside groups, and the visitor operations
// they are visited with.

#include "Core/IO/MemoryStreamReader.h"
#include "Model/Base/Objects/FocusPlane.h"
#include "Model/Base/Objects/Group.h"
#include "Model/Base/Project/Project.h"
#include "Model/Base/Files/ProjectDeserializationContext.h"
#include "Model/Base/Document/ProjectVisitor.h"
#include "Model/Base/Objects/ReflectionPlane.h"
#include "Model/Base/Objects/ReportItem.h"
#include "Model/Base/Objects/Smoke.h"
#include "Model/Base/Objects/Snapper.h"
#include "Model/Base/RecordTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Model::Base;

struct Kind
{
    const char* name;
    Object* (*make)(Document*);
    // Files of this version and older leave the kind out.
    std::uint32_t lastUnsupported;
};

const Kind Kinds[] = {
    {"focus plane", [](Document* d) -> Object* { return FocusPlane::Create(d); }, 2020000008},
    {"reflection plane", [](Document* d) -> Object* { return ReflectionPlane::Create(d); }, 2020000012},
    {"snapper", [](Document* d) -> Object* { return new Snapper(d); }, 2020000009},
    {"report item", [](Document* d) -> Object* { return new ReportItem(d); }, 240000001},
};

using RecordTesting::Written;

// "Smoke" for "+ Smoke".
std::string KindName(const Object& object)
{
    return Core::Types::String(Object::GetKindText(object.GetKind()) + 2).ToUtf8String();
}

// The kinds of the objects of a group read back from bytes, depth first; "group" for each group.
void Collect(const Selectable& selectable, std::vector<std::string>& kinds)
{
    if (const auto* group = dynamic_cast<const Group*>(&selectable))
    {
        kinds.push_back("group");
        for (const Selectable* member : group->Members)
            Collect(*member, kinds);
    }
    else if (const auto* object = dynamic_cast<const Object*>(&selectable))
        kinds.push_back(KindName(*object));
}

std::vector<std::string> ReadBack(const std::vector<std::uint8_t>& bytes, std::uint32_t version, Document* document)
{
    ProjectDeserializationContext context;
    context.SetFileVersion(version);
    Core::IO::MemoryStreamReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    std::unique_ptr<Selectable> read(Selectable::ReadStream(context, reader, document));
    EXPECT_EQ(reader.GetRemaining(), 0u);
    std::vector<std::string> kinds;
    if (read)
        Collect(*read, kinds);
    return kinds;
}

TEST(PlacedObjectVersions, GroupsCountOnlyTheMembersAVersionHolds)
{
    for (const Kind& k : Kinds)
    {
        auto project = Project::Create(nullptr);
        // A group of the object and a haze volume (which every version holds), and a group inside it of the
        // object alone.
        Group group(project.get());
        group.Members.AddWithoutUndo(k.make(project.get()));
        group.Members.AddWithoutUndo(Smoke::Create(project.get()));
        auto* inner = new Group(project.get());
        inner->Members.AddWithoutUndo(k.make(project.get()));
        group.Members.AddWithoutUndo(inner);
        const std::string kind = KindName(*static_cast<Object*>(inner->Members[0]));

        const std::uint32_t old = k.lastUnsupported;
        EXPECT_FALSE(inner->IsSupportedByVersion(Core::IO::StreamingContext(old))) << k.name;
        EXPECT_TRUE(Written(*inner, old).empty()) << k.name;
        const std::vector<std::string> before = ReadBack(Written(group, old), old, project.get());
        EXPECT_EQ(before, (std::vector<std::string>{"group", "Smoke"})) << k.name;

        const std::uint32_t next = old + 1;
        const std::vector<std::string> after = ReadBack(Written(group, next), next, project.get());
        EXPECT_EQ(after, (std::vector<std::string>{"group", kind, "Smoke", "group", kind})) << k.name;
    }
}

// Records which operation each object was visited with.
class OperationRecorder : public ProjectVisitor
{
public:
    void VisitSnapper(Snapper*) override { seen.push_back("snapper"); }
    void VisitSmoke(Smoke*) override { seen.push_back("smoke"); }
    void VisitReportItem(ReportItem*) override { seen.push_back("report item"); }
    void VisitReflectionPlane(ReflectionPlane*) override { seen.push_back("reflection plane"); }
    void VisitFocusPlane(FocusPlane*) override { seen.push_back("focus plane"); }
    void VisitObject(Object*) override { seen.push_back("object"); }

    std::vector<std::string> seen;
};

// Sees only what falls through to VisitObject.
class ObjectRecorder : public ProjectVisitor
{
public:
    void VisitObject(Object* object) override { kinds.push_back(object->GetKind()); }
    std::vector<Object::Kind> kinds;
};

TEST(PlacedObjectVersions, EachKindIsVisitedWithItsOwnOperationAndFallsToVisitObject)
{
    auto project = Project::Create(nullptr);
    std::unique_ptr<Object> objects[] = {std::unique_ptr<Object>(new Snapper(project.get())),
                                         std::unique_ptr<Object>(Smoke::Create(project.get())),
                                         std::unique_ptr<Object>(new ReportItem(project.get())),
                                         std::unique_ptr<Object>(ReflectionPlane::Create(project.get())),
                                         std::unique_ptr<Object>(FocusPlane::Create(project.get()))};
    OperationRecorder operations;
    ObjectRecorder fallThrough;
    for (const auto& object : objects)
    {
        EXPECT_TRUE(object->Accept(operations));
        EXPECT_TRUE(object->Accept(fallThrough));
    }
    EXPECT_EQ(operations.seen,
              (std::vector<std::string>{"snapper", "smoke", "report item", "reflection plane", "focus plane"}));
    EXPECT_EQ(fallThrough.kinds,
              (std::vector<Object::Kind>{Object::Kind::Snapper, Object::Kind::Smoke, Object::Kind::ReportItem,
                                         Object::Kind::ReflectionPlane, Object::Kind::FocusPlane}));

    // A visitor whose filter does not pass an object does not visit it.
    objects[0]->Marked.Set(true, false);
    ObjectRecorder notMarked;
    notMarked.filter = ProjectVisitor::FilterNotMarked;
    EXPECT_FALSE(objects[0]->Accept(notMarked));
    EXPECT_TRUE(notMarked.kinds.empty());
}

} // namespace
