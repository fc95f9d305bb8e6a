#pragma once
// Short video clips written with FFmpeg's libraries for the video tests: raw (uncompressed) frames in a chosen
// pixel format, so that what a reader gives back can be compared with what was written.

#include <cstdint>
#include <functional>
#include <string>

struct AVFrame;

namespace TestSupport
{

struct ClipSpec
{
    std::string path;
    int pixelFormat = 0; // an AVPixelFormat
    int width = 16;
    int height = 8;
    int frames = 3;
    int framesPerSecond = 25;
    std::string container = "nut"; // a muxer name: "nut", "avi", ...
    std::string codec = "rawvideo";
};

// Writes recipe.frames frames, each filled by fill(frame index, frame) (planes allocated in the recipe's format and
// size). False when any step fails.
bool WriteClip(const ClipSpec& recipe, const std::function<void(int index, AVFrame* frame)>& fill);

// A clip of frames of one colour (0xAARRGGBB; the alpha is not stored), 8 x 4 pixels, 25 frames a second, raw BGR0
// in a nut file. False when any step fails.
bool WriteColourClip(const std::string& path, std::uint32_t colour, int frames = 3);

} // namespace TestSupport
