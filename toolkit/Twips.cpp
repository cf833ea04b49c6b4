#include "Twips.h"

#include <cmath>

namespace kelvorin {

int TwipsToPixels(int twips, double pixelsPerInch)
{
    return static_cast<int>(std::lround(twips * pixelsPerInch / kTwipsPerInch));
}

PixelRect TwipsToPixels(const TwipsRect& rect, double pixelsPerInch)
{
    // Convert the edges, not the sizes, so that controls that meet in twips
    // still meet in pixels.
    const int left = TwipsToPixels(rect.left, pixelsPerInch);
    const int top = TwipsToPixels(rect.top, pixelsPerInch);
    const int right = TwipsToPixels(rect.left + rect.width, pixelsPerInch);
    const int bottom = TwipsToPixels(rect.top + rect.height, pixelsPerInch);
    return {left, top, right - left, bottom - top};
}

}  // namespace kelvorin
