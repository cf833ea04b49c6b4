#include "QtToolkit.h"

#include "QtReportModel.h"
#include "plot/PlotRaster.h"
#include "toolkit/MenuText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QFontMetrics>
#include <QFileInfo>
#include <QFrame>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QListView>
#include <QMessageBox>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <vector>

namespace kelvorin {

namespace {

QRect ToQRect(const TwipsRect& twips)
{
    // Qt's logical pixels are 96 to the inch; it scales them for the screen.
    const PixelRect r = TwipsToPixels(twips);
    return QRect(r.left, r.top, r.width, r.height);
}

QString ToQString(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A sunken frame that shows the persistent picture in memory; drawing never
// happens in the paint event, so a covered or minimised window shows the
// same picture, and the screen gets the very pixels a PNG of the strip holds.
class PictureWidget final : public QFrame {
public:
    PictureWidget(QWidget* parent, const QRect& geometry, Colour background) : QFrame(parent)
    {
        setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        setGeometry(geometry);
        setFocusPolicy(Qt::StrongFocus);
        // Made at the screen's ratio: the picture is drawn once, before the
        // window appears, and a 1x image would be stretched in blocks.
        raster_ = std::make_unique<PlotRaster>(PlotRaster::ForLogicalSize(
            contentsRect().width(), contentsRect().height(), devicePixelRatioF(), background));
        raster_->SetChangedHandler([this] { update(contentsRect()); });
    }

    PlotRaster& Raster() { return *raster_; }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        QPainter painter(this);
        if (raster_->Pixels() != nullptr)
            painter.drawImage(contentsRect().topLeft(), RasterImage());
        if (hasFocus())
            DrawFocusFrame(painter);
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QFrame::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QFrame::focusOutEvent(event);
        update();
    }

private:
    // The sunken border turns the highlight colour, so that every pixel of
    // the picture stays as drawn. Drawn however the focus came: the strip
    // shows nothing else when focused.
    void DrawFocusFrame(QPainter& painter)
    {
        painter.setClipRegion(QRegion(rect()).subtracted(QRegion(contentsRect())));
        painter.fillRect(rect(), palette().color(QPalette::Highlight));
    }

    // The raster's bytes as an image, without a copy; its ratio makes the
    // painter place one image pixel on one device pixel.
    QImage RasterImage() const
    {
        QImage image(reinterpret_cast<const uchar*>(raster_->Pixels()), raster_->Width(), raster_->Height(),
                     static_cast<qsizetype>(raster_->Width()) * 4, QImage::Format_RGB32);
        image.setDevicePixelRatio(raster_->Ratio());
        return image;
    }

    std::unique_ptr<PlotRaster> raster_;
};

// A push button that shows the focus with a dotted rectangle inside its
// face. The style's own focus look is the outline it gives the default
// button anyway, so on the default button the focus would not show.
class FocusButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPushButton::paintEvent(event);
        if (hasFocus())
            DrawFocusRectangle();
    }

private:
    void DrawFocusRectangle()
    {
        QStyleOptionButton option;
        initStyleOption(&option);
        const QRect face = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::ButtonText), 1, Qt::DotLine));
        painter.drawRect(face.adjusted(0, 0, -1, -1));
    }
};

// Every line takes the size of the widest one: the view lays out lines of
// one size in constant time, and scrolls sideways as far as that line needs.
class WidestLineDelegate final : public QStyledItemDelegate {
public:
    WidestLineDelegate(QObject* parent, const QtReportModel* model) : QStyledItemDelegate(parent), model_(model) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int widest = model_->WidestRow();
        return QStyledItemDelegate::sizeHint(option, widest >= 0 ? model_->index(widest, 0) : index);
    }

private:
    const QtReportModel* model_;
};

// The text a menu shows at the right of a command for its key.
QString KeyText(CommandKey key)
{
    switch (key) {
    case CommandKey::None: return QString();
    case CommandKey::Space: return QKeySequence(Qt::Key_Space).toString(QKeySequence::NativeText);
    case CommandKey::CtrlO: return QKeySequence(Qt::CTRL | Qt::Key_O).toString(QKeySequence::NativeText);
    }
    return QString();
}

// The report list: extended selection, and copying as text through Ctrl+C
// and a context menu with the same two commands, followed by the list's
// other commands that are offered when it opens.
class ReportView final : public QListView {
public:
    ReportView(QWidget* parent, QtReportModel* model, const ListSettings& settings)
        : QListView(parent), model_(model), canOpenLine_(settings.canOpenLine), openLine_(settings.openLine)
    {
        setUniformItemSizes(true);  // constant-time layout for long reports
        setItemDelegate(new WidestLineDelegate(this, model));
        setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setSelectionMode(QAbstractItemView::ExtendedSelection);
        setModel(model);
        // IPAPGothic, among others, has no micro sign: "µ-law" drew as a box.
        model->SetShowGreekMu(!QFontMetrics(font()).inFontUcs4(0x00B5));
        model->SetShowLastItemHandler([this] { scrollToBottom(); });
        model->SetShowItemHandler([this](std::size_t line) { ShowLine(static_cast<int>(line)); });
        model->SetCurrentItemHandler([this]() -> std::optional<std::size_t> {
            const QModelIndex current = currentIndex();
            if (!current.isValid())
                return std::nullopt;
            return static_cast<std::size_t>(current.row());
        });
        // A line appended after the widest one may be wider still. Laid out
        // once for all the lines appended in one turn of the event loop: a
        // layout per line made a report of 30,000 lines take minutes.
        QObject::connect(model, &QAbstractItemModel::rowsInserted, this, [this] { ScheduleLayout(); });
        setContextMenuPolicy(Qt::ActionsContextMenu);
        AddCommand(WithAccessKey(settings.copyCaption, 'C'), QKeySequence::Copy, [this] { CopyLines(); });
        AddCommand(WithAccessKey(settings.selectAllCaption, 'A'), QKeySequence::SelectAll, [this] { selectAll(); });
        MakeListCommands(settings.commands);
    }

    // The selected lines, or the whole report when none is selected.
    void CopyLines()
    {
        const QItemSelection selection = selectionModel()->selection();
        if (selection.isEmpty()) {
            QGuiApplication::clipboard()->setText(model_->JoinAll());
            return;
        }
        std::vector<int> rows;
        for (const QItemSelectionRange& range : selection) {
            for (int row = range.top(); row <= range.bottom(); ++row)
                rows.push_back(row);
        }
        QGuiApplication::clipboard()->setText(model_->JoinRows(std::move(rows)));
    }

protected:
    // A line asked to be shown before the window is: it is scrolled to once
    // the view has its size.
    void showEvent(QShowEvent* event) override
    {
        QListView::showEvent(event);
        if (pendingLine_ >= 0) {
            const int line = pendingLine_;
            QTimer::singleShot(0, this, [this, line] { ShowLine(line); });
        }
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // The view's own Ctrl+C copies only the current line.
        if (event->matches(QKeySequence::Copy)) {
            CopyLines();
            return;
        }
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && event->modifiers() == Qt::NoModifier && OpenLine(currentIndex()))
            return;
        // Enter on any other line goes on to the window, which presses the
        // default button.
        if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && RunKey(CommandKey::Space))
            return;
        QListView::keyPressEvent(event);
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && OpenLine(indexAt(event->position().toPoint())))
            return;
        QListView::mouseDoubleClickEvent(event);
    }

    // The menu asked for by the keyboard comes to the view, the one asked
    // for by the mouse through its viewport; both show the view's actions.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ContextMenu)
            OfferListCommands();
        return QListView::event(event);
    }
    bool viewportEvent(QEvent* event) override
    {
        if (event->type() == QEvent::ContextMenu)
            OfferListCommands();
        // The tooltip is for a line the list cuts: one that fits has none.
        if (event->type() == QEvent::ToolTip && FitsInView(indexAt(static_cast<QHelpEvent*>(event)->pos()))) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        return QListView::viewportEvent(event);
    }

private:
    void ScheduleLayout()
    {
        if (layoutScheduled_)
            return;
        layoutScheduled_ = true;
        QTimer::singleShot(0, this, [this] {
            layoutScheduled_ = false;
            doItemsLayout();
        });
    }

    struct OfferedAction {
        QAction* action;
        std::function<bool()> isOffered;
    };

    void ShowLine(int line)
    {
        if (!isVisible()) {
            pendingLine_ = line;
            return;
        }
        pendingLine_ = -1;
        scrollTo(model_->index(line, 0), QAbstractItemView::EnsureVisible);
    }

    // Whether the line's text lies whole inside the viewport as it is
    // scrolled now, with the margins the style gives the text.
    bool FitsInView(const QModelIndex& index) const
    {
        if (!index.isValid())
            return true;
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = visualRect(index);
        option.text = index.data().toString();
        option.features |= QStyleOptionViewItem::HasDisplay;
        const QRect text = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
        const int width = option.fontMetrics.horizontalAdvance(option.text);
        return text.left() >= 0 && text.left() + width <= viewport()->width();
    }

    bool OpenLine(const QModelIndex& index)
    {
        if (!index.isValid() || !canOpenLine_ || !openLine_)
            return false;
        const auto line = static_cast<std::size_t>(index.row());
        if (!canOpenLine_(line))
            return false;
        openLine_(line);
        return true;
    }

    // Runs the offered command of this key; false when there is none.
    bool RunKey(CommandKey key)
    {
        for (const ListCommand& command : commands_) {
            if (command.key == key && command.run && (!command.isOffered || command.isOffered())) {
                command.run();
                return true;
            }
        }
        return false;
    }

    void MakeListCommands(const std::vector<ListCommand>& commands)
    {
        commands_ = commands;
        if (commands.empty())
            return;
        separator_ = new QAction(this);
        separator_->setSeparator(true);
        for (const ListCommand& command : commands) {
            // The key shows at the right of the caption; a shortcut of the
            // action itself would be ambiguous with the window's.
            QString caption = ToQString(WithAccessKey(command.caption, command.accessKey));
            if (command.key != CommandKey::None)
                caption += QLatin1Char('\t') + KeyText(command.key);
            auto* action = new QAction(caption, this);
            QObject::connect(action, &QAction::triggered, this, [run = command.run] {
                if (run)
                    run();
            });
            listCommands_.push_back({action, command.isOffered});
            // A key with Ctrl works anywhere in the window.
            if (command.key == CommandKey::CtrlO) {
                auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), parentWidget());
                shortcut->setContext(Qt::WindowShortcut);
                QObject::connect(shortcut, &QShortcut::activated, this, [this] { RunKey(CommandKey::CtrlO); });
            }
        }
    }

    // The view's actions are what its menu shows: the copying commands,
    // then those of the list's commands offered now, after a separator.
    void OfferListCommands()
    {
        if (separator_ == nullptr)
            return;
        removeAction(separator_);
        bool any = false;
        for (const auto& [action, isOffered] : listCommands_) {
            removeAction(action);
            if (isOffered && isOffered()) {
                if (!any)
                    addAction(separator_);
                any = true;
                addAction(action);
            }
        }
    }

    void AddCommand(const std::string& caption, QKeySequence::StandardKey key, std::function<void()> run)
    {
        auto* action = new QAction(ToQString(caption), this);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setShortcutVisibleInContextMenu(true);
        QObject::connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
        addAction(action);
    }

    QtReportModel* model_;
    std::function<bool(std::size_t)> canOpenLine_;
    std::function<void(std::size_t)> openLine_;
    std::vector<ListCommand> commands_;
    QAction* separator_ = nullptr;
    std::vector<OfferedAction> listCommands_;
    int pendingLine_ = -1;  // to be shown once the view is visible
    bool layoutScheduled_ = false;  // a layout is due at the next turn of the event loop
};

// One font for every line, so that digits next to kana do not switch fonts
// through fallback.
QFont JapaneseFont(QFont font)
{
    font.setFamilies({QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("VL PGothic")});
    return font;
}

// The text window: one read-only list that fills it, copyable as the
// report is. Escape and Ctrl+W close it.
class TextWindow final : public QWidget {
public:
    TextWindow(QWidget* owner, const std::string& copyCaption, const std::string& selectAllCaption)
        : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                             Qt::WindowCloseButtonHint)
    {
        setObjectName(QStringLiteral("TextWindow"));
        setFont(owner->font());
        model_ = new QtReportModel(this);
        ListSettings settings;
        settings.name = "TextList";
        settings.copyCaption = copyCaption;
        settings.selectAllCaption = selectAllCaption;
        view_ = new ReportView(this, model_, settings);
        view_->setObjectName(QStringLiteral("TextList"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view_);
        // The size of the report list: small, and fixed as the main window is.
        setFixedSize(ToQRect({0, 0, 5295, 3480}).size());
        for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
            QObject::connect(new QShortcut(key, this), &QShortcut::activated, this, &QWidget::close);
    }

    void ShowLines(const TextWindowSettings& settings)
    {
        setWindowTitle(ToQString(settings.caption));
        model_->Clear();
        for (const std::string& line : settings.lines)
            model_->AppendItem(line);
        view_->setCurrentIndex(model_->index(0, 0));
        if (!isVisible()) {
            // A little below and right of the owner's top-left corner.
            move(parentWidget()->geometry().topLeft() + QPoint(40, 40));
        }
        show();
        raise();
        activateWindow();
        view_->setFocus();
    }

private:
    QtReportModel* model_;
    ReportView* view_;
};

// The paths of the dragged items, when every one is a local file.
std::optional<std::vector<std::string>> LocalFilesOf(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls() || data->urls().isEmpty())
        return std::nullopt;
    std::vector<std::string> paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile() || url.toLocalFile().isEmpty())
            return std::nullopt;
        // The bytes the file system knows the file by, as a path from the
        // command line would be.
        paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    return paths;
}

// The folder a file dialog opens in: that of `beside` when it exists, else
// the home folder.
QString StartFolder(const std::string& beside)
{
    if (!beside.empty()) {
        const QFileInfo file(QFile::decodeName(beside.c_str()));
        if (file.absoluteDir().exists())
            return file.absolutePath();
    }
    return QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
}

// The file dialog's list with its sizes and dates in Japanese whatever the
// user's locale: Qt writes them in the system locale's words ("14 Dec"),
// the rest of the dialog being Japanese. Dates read as the report's do;
// sorting goes by the size and the time, folders first, as Qt's own does.
class JapaneseFileColumns final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const QFileSystemModel* files = Files();
        if (role != Qt::DisplayRole || files == nullptr || (index.column() != kSize && index.column() != kDate))
            return QSortFilterProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == kDate)
            return kJapanese.toString(files->lastModified(source), QStringLiteral("yyyy/MM/dd HH:mm"));
        if (files->isDir(source))
            return QString();
        return kJapanese.formattedDataSize(files->size(source));
    }

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
    {
        const QFileSystemModel* files = Files();
        if (files == nullptr)
            return QSortFilterProxyModel::lessThan(left, right);
        if (files->isDir(left) != files->isDir(right))
            return (sortOrder() == Qt::AscendingOrder) == files->isDir(left);
        if (left.column() == kSize && files->size(left) != files->size(right))
            return files->size(left) < files->size(right);
        if (left.column() == kDate && files->lastModified(left) != files->lastModified(right))
            return files->lastModified(left) < files->lastModified(right);
        return QString::localeAwareCompare(files->fileName(left), files->fileName(right)) < 0;
    }

private:
    static constexpr int kSize = 1;
    static constexpr int kDate = 3;
    inline static const QLocale kJapanese{QLocale::Japanese, QLocale::Japan};

    const QFileSystemModel* Files() const { return qobject_cast<const QFileSystemModel*>(sourceModel()); }
};

// A file dialog of Qt's own, not the desktop's, so that it reads Japanese
// as the window does, and that names match its patterns in any case.
void UseOwnDialog(QFileDialog& dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setProxyModel(new JapaneseFileColumns(&dialog));
    // A window of its own takes no font from its owner.
    dialog.setFont(dialog.parentWidget()->font());
    // Sizes and dates whole, not cut to "1,0…MiB"; the name takes the rest.
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (const int column : {1, 2, 3})
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

QString FilterText(const FileFilter& filter)
{
    const QString patterns = ToQString(filter.patterns).split(QLatin1Char(';')).join(QLatin1Char(' '));
    return ToQString(filter.name) + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

// Where a tool window goes: right of the owner's frame, else left of it,
// else below it, never over the report it works for unless the screen has
// no room elsewhere; always on the owner's screen.
QPoint BesideOwner(const QWidget* owner, QSize size)
{
    const QRect frame = owner->frameGeometry();
    const QScreen* screen = owner->screen();
    const QRect room = screen != nullptr ? screen->availableGeometry() : QRect(frame.topLeft(), frame.size() * 3);
    constexpr int kGap = 8;
    const QPoint candidates[] = {{frame.right() + 1 + kGap, frame.top()},
                                 {frame.left() - kGap - size.width(), frame.top()},
                                 {frame.left(), frame.bottom() + 1 + kGap}};
    for (const QPoint& at : candidates) {
        if (room.contains(QRect(at, size)))
            return at;
    }
    const QPoint at = candidates[0];
    return {std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - size.width())),
            std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - size.height()))};
}

// A small tool window beside the main one while a task runs: what it does
// and on which file, its progress, and Cancel. Closing it cancels too.
class TaskPanel final : public QWidget {
public:
    TaskPanel(QWidget* owner, const BackgroundTask& task, std::function<void()> onCancel)
        : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
          onCancel_(std::move(onCancel))
    {
        setObjectName(QStringLiteral("TaskProgress"));
        setFont(owner->font());
        setWindowTitle(owner->windowTitle());
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(ToQString(task.caption), this));
        if (!task.subject.empty()) {
            // A long path keeps its two ends: the folder's start and the name.
            auto* subject = new QLabel(this);
            subject->setObjectName(QStringLiteral("TaskSubject"));
            const int room = ToQRect({0, 0, 4500, 0}).width() - 2 * layout->contentsMargins().left();
            subject->setText(fontMetrics().elidedText(ToQString(task.subject), Qt::ElideMiddle, room));
            subject->setToolTip(ToQString(task.subject));
            layout->addWidget(subject);
        }
        bar_ = new QProgressBar(this);
        bar_->setObjectName(QStringLiteral("TaskBar"));
        bar_->setRange(0, 1000);
        layout->addWidget(bar_);
        auto* cancel = new QPushButton(ToQString(task.cancelCaption), this);
        cancel->setObjectName(QStringLiteral("TaskCancel"));
        layout->addWidget(cancel, 0, Qt::AlignRight);
        QObject::connect(cancel, &QPushButton::clicked, this, [this] { onCancel_(); });
        QObject::connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
                         [this] { onCancel_(); });
        setFixedWidth(ToQRect({0, 0, 4500, 0}).width());
        adjustSize();
        move(BesideOwner(owner, frameGeometry().size()));
    }

    void SetPermille(int permille) { bar_->setValue(permille); }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        onCancel_();
        QWidget::closeEvent(event);
    }

private:
    QProgressBar* bar_;
    std::function<void()> onCancel_;
};

// The top-level widget: Enter anywhere presses the default button, as in a
// dialog, even while the list has the focus.
class FormWidget final : public QWidget {
public:
    FormWidget()
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                               Qt::MSWindowsFixedSizeDialogHint)
    {
        setFont(JapaneseFont(font()));
    }

    QPushButton* defaultButton = nullptr;
    std::function<void(const std::vector<std::string>&)> onDrop;
    std::function<void()> onClose;
    std::function<void()> onClosing;  // the window's own, before onClose

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (onClosing)
            onClosing();
        if (onClose)
            onClose();
        QWidget::closeEvent(event);
    }

    void dragEnterEvent(QDragEnterEvent* event) override { AcceptLocalFile(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { AcceptLocalFile(event); }

    void dropEvent(QDropEvent* event) override
    {
        std::optional<std::vector<std::string>> paths = onDrop ? LocalFilesOf(event->mimeData()) : std::nullopt;
        if (!paths) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        // Inspected once the drop has ended, so that the program the file
        // came from is not kept waiting while a long file is read.
        QTimer::singleShot(0, this, [this, dropped = std::move(*paths)] {
            if (onDrop)
                onDrop(dropped);
        });
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && defaultButton != nullptr && defaultButton->isEnabled()) {
            defaultButton->click();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    void AcceptLocalFile(QDropEvent* event)
    {
        if (onDrop && LocalFilesOf(event->mimeData()))
            event->acceptProposedAction();
        else
            event->ignore();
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
        for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)})
            QObject::connect(new QShortcut(key, &widget_), &QShortcut::activated, &widget_, &QWidget::close);
        widget_.onClosing = [this] { EndTask(); };
        taskTimer_.setInterval(50);
        QObject::connect(&taskTimer_, &QTimer::timeout, &widget_, [this] { PollTask(); });
    }

    ListControl& AddList(const ListSettings& settings) override
    {
        if (copyCaption_.empty()) {
            copyCaption_ = settings.copyCaption;
            selectAllCaption_ = settings.selectAllCaption;
        }
        auto* model = new QtReportModel(&widget_);
        auto* view = new ReportView(&widget_, model, settings);
        view->setObjectName(ToQString(settings.name));
        view->setGeometry(ToQRect(settings.rect));
        AddToFocusChain(view);
        return *model;
    }

    void AddButton(const ButtonSettings& settings, std::function<void()> onClick) override
    {
        auto* button = new FocusButton(ToQString(settings.caption), &widget_);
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
        return picture->Raster();
    }

    void SetLoadHandler(std::function<void()> onLoad) override { onLoad_ = std::move(onLoad); }
    // Qt scales the picture's image to the screen's density itself; the
    // image keeps its size, so there is never a reason to draw again.
    void SetPictureResizeHandler(std::function<void()>) override {}

    void SetDropHandler(std::function<void(const std::vector<std::string>& paths)> onDrop) override
    {
        widget_.onDrop = std::move(onDrop);
        widget_.setAcceptDrops(static_cast<bool>(widget_.onDrop));
    }

    void SetCloseHandler(std::function<void()> onClose) override { widget_.onClose = std::move(onClose); }

    void RunWhenShown(std::function<void()> task) override
    {
        QTimer::singleShot(0, &widget_, [task = std::move(task)] { task(); });
    }

    void Show() override
    {
        if (!loaded_) {
            loaded_ = true;
            if (onLoad_)
                onLoad_();
        }
        if (!focusChain_.empty())
            focusChain_.front()->setFocus();
        // The focus is shown from the start, not only after the first Tab:
        // the window opens for the keyboard as much as for the mouse.
        widget_.setAttribute(Qt::WA_KeyboardFocusChange);
        widget_.setGeometry(QRect(clientTopLeft_, widget_.size()));
        widget_.show();
    }

    std::optional<std::string> AskSavePath(const std::string& suggested, const FileFilter& type) override
    {
        const QFileInfo file(QFile::decodeName(suggested.c_str()));
        QFileDialog dialog(&widget_, QString(), file.absolutePath(), FilterText(type));
        UseOwnDialog(dialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        const QString name = file.fileName();
        dialog.selectFile(name);
        // A name typed without an extension gets the suggested one's.
        dialog.setDefaultSuffix(QFileInfo(name).suffix());
        return ChosenPath(dialog);
    }

    std::optional<std::string> AskOpenPath(const std::vector<FileFilter>& filters, const std::string& beside) override
    {
        QStringList choices;
        for (const FileFilter& filter : filters)
            choices.append(FilterText(filter));
        QFileDialog dialog(&widget_, QString(), StartFolder(beside), choices.join(QStringLiteral(";;")));
        UseOwnDialog(dialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        return ChosenPath(dialog);
    }

    void ShowTextWindow(const TextWindowSettings& settings) override
    {
        if (textWindow_ == nullptr)
            textWindow_ = new TextWindow(&widget_, copyCaption_, selectAllCaption_);
        textWindow_->ShowLines(settings);
    }

    void ShowMessage(const std::string& text, MessageKind kind) override
    {
        const QMessageBox::Icon icon = kind == MessageKind::Warning ? QMessageBox::Warning : QMessageBox::Information;
        QMessageBox box(icon, widget_.windowTitle(), ToQString(text), QMessageBox::Ok, &widget_);
        // A window of its own takes no font from its owner: without this, the
        // digits among the kana would come from another font.
        box.setFont(widget_.font());
        box.exec();
    }

    bool RunInBackground(BackgroundTask task) override
    {
        if (worker_)
            return false;
        finished_ = std::move(task.finished);
        panel_ = new TaskPanel(&widget_, task, [this] {
            if (worker_)
                worker_->Cancel();
        });
        worker_ = std::make_unique<BackgroundWorker>(std::move(task.work));
        panel_->show();
        taskTimer_.start();
        return true;
    }

private:
    // The event loop asks how far the task is; once it is done, its
    // outcome is handed over here, on the window's thread.
    void PollTask()
    {
        if (!worker_)
            return;
        panel_->SetPermille(worker_->Permille());
        if (!worker_->Done())
            return;
        worker_->Join();
        const bool cancelled = worker_->Cancelled();
        std::function<void(bool)> finished = std::move(finished_);
        EndTask();
        if (finished)
            finished(cancelled);
    }

    // Cancels a task still running and waits for its thread: the scan
    // checks for cancelling after every block it reads, so this is brief.
    void EndTask()
    {
        taskTimer_.stop();
        worker_.reset();
        finished_ = nullptr;
        if (panel_ != nullptr) {
            panel_->hide();
            panel_->deleteLater();
            panel_ = nullptr;
        }
    }

    static std::optional<std::string> ChosenPath(QFileDialog& dialog)
    {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const QString path = dialog.selectedFiles().constFirst();
        if (path.isEmpty())
            return std::nullopt;
        return QFile::encodeName(path).toStdString();
    }

    void AddToFocusChain(QWidget* control)
    {
        if (!focusChain_.empty())
            QWidget::setTabOrder(focusChain_.back(), control);
        focusChain_.push_back(control);
    }

    FormWidget widget_;
    TextWindow* textWindow_ = nullptr;  // made on first use, owned by the widget
    std::string copyCaption_;
    std::string selectAllCaption_;
    QPoint clientTopLeft_;
    std::vector<QWidget*> focusChain_;
    std::function<void()> onLoad_;
    bool loaded_ = false;
    QTimer taskTimer_;
    TaskPanel* panel_ = nullptr;  // while a task runs, owned by the widget
    std::function<void(bool cancelled)> finished_;
    // Last, so that it ends first: its thread is cancelled and joined
    // before anything else of the window goes.
    std::unique_ptr<BackgroundWorker> worker_;
};

}  // namespace

void LoadJapaneseTranslations(QCoreApplication& application)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // qt_ja holds qtbase_ja, and on older installs its texts directly.
    auto* translator = new QTranslator(&application);
    if (translator->load(QStringLiteral("qt_ja"), folder))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

std::unique_ptr<Window> QtToolkit::CreateWindow(const WindowSettings& settings)
{
    return std::make_unique<QtWindow>(settings);
}

int QtToolkit::RunEventLoop() { return QApplication::exec(); }

}  // namespace kelvorin
