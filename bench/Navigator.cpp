// The navigator's in-view drawing per frame: the selection indicator (a box with three faces drawn as bands) and the
// overlay (two key-hint lines of a navigation drag, both selection strips placed, the view cube turned with the
// camera), beside making the same adds to a buffer directly: the same triangles, rectangles, images, outlines and
// texts under states worked out once. Both give the same records and draw calls (checked before timing). The
// "ratio" line after the table gives the navigator's time divided by the direct adds', timed in alternating rounds.

#include "UI/Support/Navigator.h"
#include "Core/EmbeddedFiles.h"
#include "UI/Support/GxUiSpace.h"
#include "UI/Support/NavigatorHandler.h"
#include "UI/Support/NavigatorStrips.h"
#include "UI/Support/Primitives/PrimitiveBuffer.h"
#include "UI/Support/Primitives/PrimitiveFont.h"

#include "AlternatingRounds.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

namespace
{
using namespace UI::Support;
using Core::Types::Ref;
using Core::Types::Composite::Matrix4f;
using Core::Types::Composite::Vector2f;
using Core::Types::Composite::Vector3f;

constexpr int ViewWidth = 1280;
constexpr int ViewHeight = 720;

// Gives the navigator a handler to call without any work behind it, so the timings hold the
// navigator's own cost and no application's.
struct QuietHandler : NavigatorHandler
{
    void BeginNavigation() override {}
    void Navigate(NavigationMode, std::int32_t, std::int32_t) override {}
    void EndNavigation() override {}
    void BeginZoom() override {}
    void ZoomAtPoint(NavigationMode, std::int32_t, std::int32_t, std::int32_t) override {}
    void Zoom(NavigationMode, std::int32_t) override {}
    void EndZoom() override {}
    bool SelectInRectangle(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override
    {
        return true;
    }
    bool BeginFocus() override { return false; }
    void FocusAtPoint(std::int32_t, std::int32_t) override {}
    void EndFocus() override {}
    void Redraw() override {}
    void SetPaperVisible(bool) override {}
    void ShowSelectionChangeMenu() override {}
    void BeginSelectionDrag() override {}
    void ShowSelectionInformation() override {}
    void ToggleFixtureControl() override {}
    void ShowViewOptionsMenu() override {}
};

using Core::Types::String;
using State = PrimitiveBuffer::State;

// One add of the direct drawing.
struct Add
{
    // The kind decides which fields below are read: triangles and polylines use the points,
    // rectangles and images the position and size, texts the font, the string, the position and
    // the scale. Triangles is the default, and RecordAdds relies on that for the box.
    enum Kind
    {
        Triangles,
        Rectangle,
        Image,
        Polyline,
        Text,
        CenteredText
    } kind = Triangles;
    State state;
    std::vector<Vector3f> points;
    float x = 0, y = 0, width = 0, height = 0; // a rectangle or image, or the text's position (x, y) and scale (width)
    PrimitiveFont* font = nullptr;
    String text;
};

// Holds one navigator and one buffer that both ways of drawing fill in turn, so they differ only
// in how the adds are reached. The navigator is given the handler's address, so the handler is
// declared before it and outlives it, and a scene must stay where it was built.
struct Scene
{
    QuietHandler handler;
    Ref<GxUiSpace> space = GxUiSpace::Create(nullptr, nullptr, nullptr);
    std::unique_ptr<Navigator> navigator;
    Navigator::ViewDescription view;
    PrimitiveBuffer buffer{false};
    std::vector<Add> adds;

    Scene()
    {
        // Set before the navigator is created, so the embedded files are in place for whatever it
        // loads.
        Core::EmbeddedFiles::SetTable(Core::EmbeddedFiles::GetBuiltInTable());
        navigator = Navigator::Create(space, &handler);
        navigator->SetNavigationModes(false);
        navigator->SetViewSize(ViewWidth, ViewHeight);
        // The box runs from the origin to (4, 3, 2); its centre (2, 1.5, 1) is the point the
        // camera looks at below.
        navigator->SetSelectionExtent({0, 0, 0}, {4, 3, 2}, 0x400000u - 1);
        // No release follows, so the navigation drag stays open for the whole run and every frame
        // draws the key hints that main counts.
        navigator->OnMouse(nullptr, {ViewWidth, ViewHeight}, Core::Windows::MouseKinds::MiddleDown, {600, 400}, {}, 0);
        navigator->OnKey(1, true, 1);
        // A camera up and to the side of the box, looking at it.
        const Matrix4f look = Matrix4f::LookAt(Vector3f(12, 9, 14), Vector3f(2, 1.5f, 1), Vector3f(0, 1, 0));
        // A perspective projection without a far plane. A point d units ahead of the eye gets the
        // depth (d - 0.2) / d: 0 at 0.2 units, 0.98 at 10, and closer to 1 the farther it lies.
        // Elements not set here keep their identity values.
        Matrix4f projection;
        projection(0, 0) = 1.4f;
        projection(1, 1) = 2.4f;
        projection(2, 2) = -1.0f;
        projection(2, 3) = -0.2f;
        projection(3, 2) = -1.0f;
        projection(3, 3) = 0.0f;
        view.width = ViewWidth;
        view.height = ViewHeight;
        view.view = look;
        view.viewProjection = projection * look;
        // Repeats the eye given to LookAt above; the two must be changed together.
        view.eye = {12, 9, 14};
        view.faceBands = true;
        // Comes last because it draws a frame, which needs the finished view, the selection and
        // the open drag.
        RecordAdds();
    }

    long DrawNavigator()
    {
        navigator->DrawSelection(view, buffer);
        navigator->DrawOverlay(view, buffer, true);
        return Finish();
    }

    long DrawDirect()
    {
        FillDirect();
        return Finish();
    }

    // Replays the recorded adds in order and leaves the buffer filled, so Same can inspect the
    // result; DrawDirect empties it through Finish.
    void FillDirect()
    {
        for (Add& add : adds)
            switch (add.kind)
            {
            case Add::Triangles:
                // Three points make a triangle, so the 24 points of one box face go in as a single
                // add of eight triangles.
                buffer.AddTriangles(add.state, add.points.data(), nullptr, std::uint32_t(add.points.size()));
                break;
            case Add::Rectangle:
                buffer.AddRectangle(add.state, add.x, add.y, add.width, add.height);
                break;
            case Add::Image:
                // The whole texture is the source area. The state must therefore have a texture,
                // as the key caps do, the only images recorded.
                buffer.AddImage(add.state, std::int32_t(add.x), std::int32_t(add.y), std::int32_t(add.width),
                                std::int32_t(add.height), 0, 0, std::int32_t(add.state.Texture->GetWidth()),
                                std::int32_t(add.state.Texture->GetHeight()));
                break;
            case Add::Polyline:
                buffer.AddPolyline(add.state, add.points.data(), std::uint32_t(add.points.size()));
                break;
            case Add::Text:
                add.font->DrawText(buffer, add.state, add.text, Vector2f(add.x, add.y), add.width);
                break;
            case Add::CenteredText: {
                // The state and the position are copied first, so the recorded add is the same on
                // the next frame whatever the call does to its arguments.
                State state = add.state;
                Vector2f at(add.x, add.y);
                add.font->DrawCenteredText(buffer, state, add.text, at, add.width, -1.0f, false);
                break;
            }
            }
    }

    // Ends a frame for either way of drawing: the count is taken before the buffer is emptied, and
    // the emptying lets the next frame start from nothing instead of piling up on this one.
    long Finish()
    {
        const long count = long(buffer.GetTriangles().Count() + buffer.GetLines().Count());
        benchmark::DoNotOptimize(buffer.GetTriangles().Data());
        benchmark::DoNotOptimize(buffer.GetLines().Data());
        buffer.Empty();
        return count;
    }

    // The adds the navigator makes for this scene, with the states it draws under taken from one frame of it.
    void RecordAdds()
    {
        // This frame stays in the buffer until the end of the method, because the calls and the
        // box below are references into it. Nothing may be added or emptied in between.
        navigator->DrawSelection(view, buffer);
        navigator->DrawOverlay(view, buffer, true);
        const auto& calls = buffer.GetTriangleDrawCalls();
        // Copies only the part a draw call shares with a state; anything State has beyond
        // DrawState keeps its default.
        const auto state = [](const PrimitiveBuffer::DrawCall& call) {
            State made;
            static_cast<PrimitiveBuffer::DrawState&>(made) = call;
            return made;
        };
        const auto place = [this](Add::Kind kind, const State& at, float x, float y, float width, float height) {
            Add add;
            add.kind = kind;
            add.state = at;
            add.x = x;
            add.y = y;
            add.width = width;
            add.height = height;
            adds.push_back(add);
        };
        const auto write = [this](Add::Kind kind, const State& at, PrimitiveFont* font, const String& text, float x,
                                  float y, float scale) {
            Add add;
            add.kind = kind;
            add.state = at;
            add.font = font;
            add.text = text;
            add.x = x;
            add.y = y;
            add.width = scale;
            adds.push_back(add);
        };
        // The box: a face at a time, eight triangles of its bands each.
        const auto& box = calls[0];
        for (std::uint32_t t = box.First; t < box.First + box.Count; t += 8)
        {
            Add add;
            add.state = state(box);
            for (std::uint32_t k = t; k < t + 8; ++k)
                for (const auto& vertex : buffer.GetTriangles()[k].Vertices)
                    add.points.push_back(vertex.Position);
            adds.push_back(add);
        }
        // The hints: the key cap, the key's name on it and the mode's name beside it.
        const Navigator::KeyHints hints = navigator->GetKeyHints();
        State hint;
        // Call 1 is the first one after the box, where the overlay begins, so its view transform
        // is the one the hints are drawn under.
        hint.ViewTransform = calls[1].ViewTransform;
        hint.BlendMode = 2;
        for (std::size_t line = 0; line < hints.size(); ++line)
        {
            hint.Color = hints[line].held ? Core::Types::Color(255, 0, 0) : Core::Types::Color::White;
            // The first line starts at 12 and the second at 48, with their texts 3 lower. The cap
            // spans 12 to 62 across, so the key's name is centred on 37 and the mode's name starts
            // at 68.
            const float y = 12.0f + 36.0f * float(line);
            // A copy, so that only the cap carries the picture and both texts keep a state without
            // it.
            State cap = hint;
            cap.Texture = navigator->GetPicture(Navigator::Picture::Key);
            place(Add::Image, cap, 12, y, 50, 24);
            write(Add::CenteredText, hint, navigator->GetHintFont(), hints[line].key, 37, y + 3, 1);
            write(Add::Text, hint, navigator->GetHintFont(), hints[line].text, 68, y + 3, 1);
        }
        // The cube's faces: the fill, the outline a hair out of it, the label upright a hair in front.
        State cube;
        // The cube's position among the calls is not fixed here, so it is found by its state: the
        // first call that writes depth, has depth test 1 and has no texture. If none matches, the
        // cube keeps a default state.
        for (std::uint32_t c = 0; c < calls.Count(); ++c)
            if (calls[c].DepthWrite && calls[c].DepthTest == 1 && calls[c].Texture == nullptr)
            {
                cube = state(calls[c]);
                break;
            }
        const float pi = 3.14159265358979f;
        // Each turn carries the front face to one side of the cube. Turns and labels are paired by
        // index, so reordering one list means reordering the other.
        const Matrix4f turns[6] = {Matrix4f(),
                                   Matrix4f::RotationY(pi / 2),
                                   Matrix4f::RotationY(pi),
                                   Matrix4f::RotationY(3 * pi / 2),
                                   Matrix4f::RotationX(-pi / 2),
                                   Matrix4f::RotationX(pi / 2)};
        const char16_t* labels[6] = {u"CubeFront", u"CubeLeft", u"CubeBack", u"CubeRight", u"CubeTop", u"CubeBottom"};
        const Core::Types::Color colour(0, 255, 155);
        PrimitiveFont* font = navigator->GetCubeFont();
        for (int face = 0; face < 6; ++face)
        {
            State fill = cube;
            fill.Color = Core::Types::Color::Scale(colour, 0.12f);
            // The rectangle is drawn flat at depth 0; the translation moves it out to the face
            // first and the turn then swings it to its side. In the opposite order, all the faces
            // would be shifted along the same axis.
            fill.ModelTransform = turns[face] * Matrix4f::Translation(0, 0, 1);
            place(Add::Rectangle, fill, -1, -1, 2, 2);
            State outline = cube;
            outline.Color = colour;
            outline.ModelTransform = turns[face];
            Add edge;
            edge.kind = Add::Polyline;
            edge.state = outline;
            // The first corner is repeated as the fifth point, which closes the outline.
            edge.points = {{-1, -1, 1.01f}, {1, -1, 1.01f}, {1, 1, 1.01f}, {-1, 1, 1.01f}, {-1, -1, 1.01f}};
            adds.push_back(edge);
            const String label(labels[face]);
            // Fits the label to 1.6 of the face's width of 2, leaving 0.2 on either side. A label
            // measuring 80 at scale 1 gets the scale 0.02; with a font 20 pixels high it is then
            // 0.4 tall and starts at -0.2, which centres it vertically.
            const float scale = 1.6f / font->MeasureText(label, 1.0f);
            State text = outline;
            text.Layer = 1;
            // The negative y scale turns the text over, since its lines run downwards while the
            // cube's y axis points up. At 1.001 the label lies between the fill at 1 and the
            // outline at 1.01.
            text.ModelTransform =
                turns[face] * Matrix4f::Translation(0, 0, 1.001f) * Matrix4f::Scaling(1.0f, -1.0f, 1.0f);
            write(Add::CenteredText, text, font, label, 0, -float(font->GetPixelHeight()) * scale / 2, scale);
        }
        // The recorded frame must not be left in the buffer, or the first frame drawn afterwards
        // would include it.
        buffer.Empty();
    }

    // Whether both ways fill the buffer with the same records and draw calls.
    bool Same()
    {
        // The navigator's records are copied out because the same buffer is emptied and filled
        // again before they are compared.
        const auto copy = [](const auto& records) {
            using Record = std::remove_cvref_t<decltype(*records.Data())>;
            return std::vector<Record>(records.Data(), records.Data() + records.Count());
        };
        // The counts are compared first, so memcmp never runs past the shorter side. The test is
        // on bytes: even 0.0 against -0.0 counts as a difference.
        const auto sameRecords = [](const auto& records, const auto& copied) {
            return records.Count() == copied.size() &&
                   std::memcmp(records.Data(), copied.data(), copied.size() * sizeof(copied[0])) == 0;
        };
        navigator->DrawSelection(view, buffer);
        navigator->DrawOverlay(view, buffer, true);
        const auto triangles = copy(buffer.GetTriangles());
        const auto lines = copy(buffer.GetLines());
        const auto triangleCalls = copy(buffer.GetTriangleDrawCalls());
        const auto lineCalls = copy(buffer.GetLineDrawCalls());
        buffer.Empty();
        FillDirect();
        // Kept for the ratio line that main prints, so Same has to run before it.
        calls = long(triangleCalls.size() + lineCalls.size());
        // Draw calls have padding between their fields: they are compared field by field.
        const auto sameCalls = [](const auto& made, const auto& copied) {
            if (made.Count() != copied.size())
                return false;
            // The ranges must match as well as the states: the same triangles split into calls at
            // other places count as different.
            for (std::uint32_t i = 0; i < made.Count(); ++i)
                if (made[i].First != copied[i].First || made[i].Count != copied[i].Count ||
                    !PrimitiveBuffer::SameDrawState(made[i], copied[i]))
                    return false;
            return true;
        };
        const bool same = sameRecords(buffer.GetTriangles(), triangles) && sameRecords(buffer.GetLines(), lines) &&
                          sameCalls(buffer.GetTriangleDrawCalls(), triangleCalls) &&
                          sameCalls(buffer.GetLineDrawCalls(), lineCalls);
        buffer.Empty();
        return same;
    }

    // Triangle and line draw calls of one frame; 0 until Same has run.
    long calls = 0;
};

// Built on the first call, which main makes before any benchmark runs, so loading and recording
// are never part of a timing.
Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void DrawSelectionAndOverlay(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.DrawNavigator());
}

void AddTheSameDirectly(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.DrawDirect());
}

BENCHMARK(DrawSelectionAndOverlay)->Unit(benchmark::kMicrosecond);
BENCHMARK(AddTheSameDirectly)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The check comes before the benchmark library starts, so a mismatch ends the program without
    // a single timing.
    Scene& scene = TheScene();
    const long drawn = scene.DrawNavigator();
    const long direct = scene.DrawDirect();
    // Read after a frame has been drawn, so it shows how that overlay left the strips.
    const bool stripsShown =
        scene.navigator->GetSelectionStrip()->Visible && scene.navigator->GetEditingStrip()->Visible;
    // The counts are tested before the costlier full comparison, which runs only when they agree.
    // The test for 0 matters because two empty drawings would also be equal.
    if (drawn != direct || drawn == 0 || !scene.Same() || !stripsShown || scene.navigator->GetKeyHints().size() != 2 ||
        !scene.navigator->GetCubeFont())
    {
        std::fprintf(stderr,
                     "the navigator's drawing (%ld primitives) and the direct adds (%ld) differ; not "
                     "benchmarking\n",
                     drawn, direct);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The lambdas are called in turn on the same scene, so drift in the machine's speed falls on
    // both sides alike. The medians are in seconds and are printed as milliseconds.
    const RoundMedians medians = MedianOfAlternatingRounds(
        2000, [&] { benchmark::DoNotOptimize(scene.DrawNavigator()); },
        [&] { benchmark::DoNotOptimize(scene.DrawDirect()); });
    std::printf("ratio %-34s navigator %7.4f ms, direct %7.4f ms, navigator/direct %5.2f (%ld primitives, %ld "
                "calls)\n",
                "selection and overlay per frame", medians.first * 1e3, medians.second * 1e3,
                medians.first / medians.second, drawn, scene.calls);
    return 0;
}
