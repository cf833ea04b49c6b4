#pragma once

#include "plot/PictureControl.h"

#include <cstdio>
#include <ostream>
#include <vector>

namespace kelvorin {

// One call on a picture with its arguments; unused fields stay zero.
struct PictureCall {
    enum class Kind { ClearPlot, DrawSegment, SetPen, DrawTo };

    Kind kind = Kind::ClearPlot;
    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;
    Colour colour = 0;

    static PictureCall Clear() { return {Kind::ClearPlot}; }
    static PictureCall Segment(float x1, float y1, float x2, float y2, Colour c)
    {
        return {Kind::DrawSegment, x1, y1, x2, y2, c};
    }
    static PictureCall Pen(float x, float y) { return {Kind::SetPen, 0, 0, x, y, 0}; }
    static PictureCall To(float x, float y, Colour c) { return {Kind::DrawTo, 0, 0, x, y, c}; }

    bool operator==(const PictureCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const PictureCall& call)
{
    char colour[16];
    std::snprintf(colour, sizeof colour, "0x%06X", static_cast<unsigned>(call.colour));
    switch (call.kind) {
    case PictureCall::Kind::ClearPlot: return out << "ClearPlot()";
    case PictureCall::Kind::DrawSegment:
        return out << "DrawSegment(" << call.x1 << ", " << call.y1 << ", " << call.x2 << ", " << call.y2 << ", "
                   << colour << ")";
    case PictureCall::Kind::SetPen: return out << "SetPen(" << call.x2 << ", " << call.y2 << ")";
    case PictureCall::Kind::DrawTo: return out << "DrawTo(" << call.x2 << ", " << call.y2 << ", " << colour << ")";
    }
    return out;
}

// A picture of a given size that draws nothing and logs every drawing call,
// so a test can compare the exact sequence with the one it expects.
class RecordingPicture final : public PictureControl {
public:
    RecordingPicture(float width, float height) : width_(width), height_(height) {}

    float PlotWidth() const override { return width_; }
    float PlotHeight() const override { return height_; }
    void ClearPlot() override { calls.push_back(PictureCall::Clear()); }
    void DrawSegment(float x1, float y1, float x2, float y2, Colour colour) override
    {
        calls.push_back(PictureCall::Segment(x1, y1, x2, y2, colour));
    }
    void SetPen(float x, float y) override { calls.push_back(PictureCall::Pen(x, y)); }
    void DrawTo(float x, float y, Colour colour) override { calls.push_back(PictureCall::To(x, y, colour)); }

    std::vector<PictureCall> calls;

private:
    float width_;
    float height_;
};

// What every drawing of an accepted file starts with: the strip cleared, the
// white centre line, and the pen back at its left end.
inline std::vector<PictureCall> CentreLineCalls(float width, float height)
{
    return {PictureCall::Clear(), PictureCall::Segment(0, height / 2, width, height / 2, kWhite),
            PictureCall::Pen(0, height / 2)};
}

}  // namespace kelvorin
