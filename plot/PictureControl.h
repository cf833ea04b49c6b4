#pragma once

#include "Colour.h"

namespace kelvorin {

// A drawing surface in pixels, origin at the top-left corner of the drawable
// area, y growing downward. Every drawn pixel is ORed into the pixel already
// there, and what is drawn persists until ClearPlot.
class PictureControl {
public:
    virtual ~PictureControl() = default;

    virtual float PlotWidth() const = 0;
    virtual float PlotHeight() const = 0;
    // Fills the drawable area with the background colour (black).
    virtual void ClearPlot() = 0;
    // A line between the two points; the pen ends at (x2, y2).
    virtual void DrawSegment(float x1, float y1, float x2, float y2, Colour colour) = 0;
    virtual void SetPen(float x, float y) = 0;
    // A line from the pen to (x, y); the pen ends at (x, y).
    virtual void DrawTo(float x, float y, Colour colour) = 0;
};

}  // namespace kelvorin
