/*
 * Draws the picture operations onto a QImage kept in device pixels, while callers use logical
 * coordinates that the painter scales by the device pixel ratio. DrawSegment and DrawTo both go
 * through DrawLine, which moves the shared pen_ to the line's end, so SetPen followed by DrawTo
 * calls draws a connected path. Every change, clearing included, calls the changed handler so a
 * widget can repaint.
 */
#include "QtPlotImage.h"

#include <QPainter>
#include <QPen>

namespace kelvorin {

QColor ToQColor(Colour colour) { return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour)); }

// The image holds size times the ratio: 200×100 at ratio 1.5 gives 300×150 device pixels.
QtPlotImage::QtPlotImage(QSize size, Colour background, qreal devicePixelRatio)
    : size_(size), image_(size * devicePixelRatio, QImage::Format_RGB32), background_(ToQColor(background))
{
    // The painter scales logical coordinates by the image's ratio.
    image_.setDevicePixelRatio(devicePixelRatio);
    image_.fill(background_);
}

float QtPlotImage::PlotWidth() const { return static_cast<float>(size_.width()); }
float QtPlotImage::PlotHeight() const { return static_cast<float>(size_.height()); }

void QtPlotImage::ClearPlot()
{
    image_.fill(background_);
    if (onChanged_)
        onChanged_();
}

void QtPlotImage::DrawSegment(float x1, float y1, float x2, float y2, Colour colour)
{
    DrawLine(QPointF(x1, y1), QPointF(x2, y2), colour);
}

void QtPlotImage::SetPen(float x, float y) { pen_ = QPointF(x, y); }

void QtPlotImage::DrawTo(float x, float y, Colour colour) { DrawLine(pen_, QPointF(x, y), colour); }

void QtPlotImage::DrawLine(QPointF from, QPointF to, Colour colour)
{
    // A null image (zero size) draws nothing, yet the pen still moves and the handler still runs.
    if (!image_.isNull()) {
        QPainter painter(&image_);
        painter.setRenderHint(QPainter::Antialiasing, false);
        // Raster operations work on RGB32 images with the raster engine.
        painter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
        painter.setPen(QPen(ToQColor(colour), 0));  // cosmetic: one pixel wide
        painter.drawLine(from, to);
    }
    pen_ = to;
    if (onChanged_)
        onChanged_();
}

}  // namespace kelvorin
