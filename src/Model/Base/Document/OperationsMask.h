#pragma once

#include "Core/Types/Composite/Matrix4f.h"

#include <cstdint>

namespace Model::Base
{

class FrameList;
class Selectable;

// What the selected objects allow, filled by each object's GetOperationsMask: 40 entries of two bytes. The even
// byte of an entry tells that some selected object supports it, the odd byte after it that some of those lies on
// a locked layer or may not do it in this view; an action is enabled when its even byte is set and its odd byte
// is not. The caller starts with zeroed flags, its view kind and the identity orientation.
struct OperationsMask
{
    static constexpr int FlagCount = 80;

    // Entries, named by the byte of their first flag.
    static constexpr int SelectByLayer = 0;
    static constexpr int SelectAdjacentTruss = 2;
    static constexpr int SelectByTruss = 4;
    static constexpr int SelectByFixtureType = 6;
    static constexpr int SelectByDrawingBlockName = 8;
    static constexpr int SelectMotionControlled = 10;
    static constexpr int SelectOnlyAnnotations = 12;
    static constexpr int AnyObject = 14;
    static constexpr int GroupSelection = 16;
    static constexpr int Ungroup = 18;
    static constexpr int MaterialMapping = 20;
    // The view's edge refinement and line-to-pipe actions on a mesh with triangles, with lines.
    static constexpr int HideDistractingEdges = 22;
    static constexpr int ConvertLinesToPipes = 24;
    static constexpr int AcceptsDroppedLayer = 26;
    static constexpr int AcceptsDroppedMaterial = 30; // material assignment
    // An action of the views' own on placed library objects; its odd byte when the object's layer is locked.
    static constexpr int ViewObjectAction = 44;
    // A dragged lighting fixture or lighting shape may replace the object.
    static constexpr int ReplaceByDroppedFixture = 48;
    static constexpr int TransformSelection = 54;
    static constexpr int SecondHandles = 56;
    static constexpr int ResetPlotTransformation = 58;
    static constexpr int SequentialUnitNumbering = 66;
    static constexpr int SequentialChannelNumbering = 68;
    static constexpr int SequentialCircuitNumbering = 70;
    static constexpr int CloneSelection = 72;
    static constexpr int PlacementMode = 74;
    static constexpr int DeleteSelection = 76;
    // Set once an orientation is recorded; its odd byte, once the orientations of the objects differ.
    static constexpr int OrientationRecorded = 78;

    // View kinds.
    static constexpr std::int32_t View3D = 0;
    static constexpr std::int32_t ViewTop = 2;
    static constexpr std::int32_t ViewFront = 3;
    static constexpr std::int32_t ViewSection = 4;

    void Set(int byte) { flags[byte] = 1; }
    // The item a drag-and-drop query passes in the first context value; null for none.
    const Selectable* GetDraggedItem() const { return reinterpret_cast<const Selectable*>(context[0]); }
    void SetDraggedItem(const Selectable* item) { context[0] = reinterpret_cast<std::uint64_t>(item); }
    // The library frame list a drag-and-drop query passes in the second context value; null for none.
    const FrameList* GetDraggedFrameList() const { return reinterpret_cast<const FrameList*>(context[1]); }
    void SetDraggedFrameList(const FrameList* list) { context[1] = reinterpret_cast<std::uint64_t>(list); }
    bool IsSet(int byte) const { return flags[byte] != 0; }
    // The entry's first byte is set and the one after it is not.
    bool IsEnabled(int entry) const { return flags[entry] != 0 && flags[entry + 1] == 0; }

    std::uint8_t flags[FlagCount] = {};
    // Supplied by the caller (a drag-and-drop query passes the dragged item); the object base ignores it.
    std::uint64_t context[2] = {};
    std::int32_t viewKind = View3D;
    // The orientation of the first object that recorded one.
    Core::Types::Composite::Matrix4f orientation;
};

} // namespace Model::Base
