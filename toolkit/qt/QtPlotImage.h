#pragma once

#include "toolkit/PictureControl.h"

#include <QImage>
#include <QPointF>

#include <functional>

namespace kelvorin {

// The picture operations over a persistent image. Lines are aliased and every
// pixel is ORed into the one below it, so red over white stays white and red
// over blue gives magenta. Used by the window and by offscreen rendering.
//
// The size and every coordinate are logical pixels. On a scaled screen the
// image holds devicePixelRatio device pixels to each logical one, so the
// lines are as thin and as sharp as the screen allows while the drawing
// keeps its logical geometry.
class QtPlotImage final : public PictureControl {
public:
    explicit QtPlotImage(QSize size, Colour background = kBlack, qreal devicePixelRatio = 1);

    float PlotWidth() const override;
    float PlotHeight() const override;
    void ClearPlot() override;
    void DrawSegment(float x1, float y1, float x2, float y2, Colour colour) override;
    void SetPen(float x, float y) override;
    void DrawTo(float x, float y, Colour colour) override;

    const QImage& Image() const { return image_; }
    // Called after every change, so that a widget can repaint from the image.
    void SetChangedHandler(std::function<void()> onChanged) { onChanged_ = std::move(onChanged); }

private:
    void DrawLine(QPointF from, QPointF to, Colour colour);

    QSize size_;
    QImage image_;
    QColor background_;
    QPointF pen_;
    std::function<void()> onChanged_;
};

QColor ToQColor(Colour colour);

}  // namespace kelvorin
