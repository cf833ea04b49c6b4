#include "QtToolkit.h"

#include "QtPlotImage.h"
#include "QtReportModel.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

#include <vector>

namespace kelvorin {

namespace {

QRect ToQRect(const TwipsRect& twips)
{
    // Qt's logical pixels are 96 to the inch; it scales them for the screen.
    const PixelRect r = TwipsToPixels(twips);
    return QRect(r.left, r.top, r.width, r.height);
}

QString ToQString(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A sunken frame that paints from a persistent image; drawing never happens
// in the paint event, so a covered or minimised window shows the same picture.
class PictureWidget final : public QFrame {
public:
    PictureWidget(QWidget* parent, const QRect& geometry, Colour background) : QFrame(parent)
    {
        setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        setGeometry(geometry);
        setFocusPolicy(Qt::StrongFocus);
        image_ = std::make_unique<QtPlotImage>(contentsRect().size(), background);
        image_->SetChangedHandler([this] { update(contentsRect()); });
    }

    QtPlotImage& Image() { return *image_; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        QPainter painter(this);
        painter.drawImage(contentsRect().topLeft(), image_->Image());
    }

private:
    std::unique_ptr<QtPlotImage> image_;
};

// The top-level widget: Enter anywhere presses the default button, as in a
// dialog, even while the list has the focus.
class FormWidget final : public QWidget {
public:
    FormWidget() : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                        Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                        Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    {
        // One Japanese UI font for every line, so that digits next to kana do
        // not switch fonts through fallback.
        QFont japanese = font();
        japanese.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                              QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL PGothic")});
        setFont(japanese);
    }

    QPushButton* defaultButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && defaultButton != nullptr && defaultButton->isEnabled()) {
            defaultButton->click();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

class QtWindow final : public Window {
public:
    explicit QtWindow(const WindowSettings& settings)
    {
        widget_.setAttribute(Qt::WA_QuitOnClose);
        widget_.setObjectName(ToQString(settings.name));
        widget_.setWindowTitle(ToQString(settings.caption));
        const QRect client = ToQRect(settings.clientArea);
        widget_.setFixedSize(client.size());
        widget_.move(client.topLeft());  // corrected to the client area on showing
        clientTopLeft_ = client.topLeft();
    }

    ListControl& AddList(const ListSettings& settings) override
    {
        auto* model = new QtReportModel(&widget_);
        auto* view = new QListView(&widget_);
        view->setObjectName(ToQString(settings.name));
        view->setGeometry(ToQRect(settings.rect));
        view->setUniformItemSizes(true);  // constant-time layout for long reports
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setModel(model);
        AddToFocusChain(view);
        return *model;
    }

    void AddButton(const ButtonSettings& settings, std::function<void()> onClick) override
    {
        auto* button = new QPushButton(ToQString(settings.caption), &widget_);
        button->setObjectName(ToQString(settings.name));
        button->setGeometry(ToQRect(settings.rect));
        if (settings.isDefault) {
            button->setDefault(true);
            widget_.defaultButton = button;
        }
        QObject::connect(button, &QPushButton::clicked, button, [onClick = std::move(onClick)] {
            if (onClick)
                onClick();
        });
        AddToFocusChain(button);
    }

    PictureControl& AddPicture(const PictureSettings& settings) override
    {
        auto* picture = new PictureWidget(&widget_, ToQRect(settings.rect), settings.background);
        picture->setObjectName(ToQString(settings.name));
        if (!settings.sunkenBorder)
            picture->setFrameStyle(QFrame::NoFrame);
        AddToFocusChain(picture);
        return picture->Image();
    }

    void SetLoadHandler(std::function<void()> onLoad) override { onLoad_ = std::move(onLoad); }
    // Qt scales the picture's image to the screen's density itself; the
    // image keeps its size, so there is never a reason to draw again.
    void SetPictureResizeHandler(std::function<void()>) override {}

    void Show() override
    {
        if (!loaded_) {
            loaded_ = true;
            if (onLoad_)
                onLoad_();
        }
        if (!focusChain_.empty())
            focusChain_.front()->setFocus();
        widget_.setGeometry(QRect(clientTopLeft_, widget_.size()));
        widget_.show();
    }

private:
    void AddToFocusChain(QWidget* control)
    {
        if (!focusChain_.empty())
            QWidget::setTabOrder(focusChain_.back(), control);
        focusChain_.push_back(control);
    }

    FormWidget widget_;
    QPoint clientTopLeft_;
    std::vector<QWidget*> focusChain_;
    std::function<void()> onLoad_;
    bool loaded_ = false;
};

}  // namespace

std::unique_ptr<Window> QtToolkit::CreateWindow(const WindowSettings& settings)
{
    return std::make_unique<QtWindow>(settings);
}

int QtToolkit::RunEventLoop() { return QApplication::exec(); }

}  // namespace kelvorin
