#pragma once

#include "toolkit/ListControl.h"

#include <QAbstractListModel>
#include <QColor>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvorin {

// The report lines as a list model. Lines are kept as UTF-8 and turned into
// QString only when the view asks for a visible row, so a report of millions
// of lines costs little more than its text.
class QtReportModel final : public QAbstractListModel, public ListControl {
public:
    using QAbstractListModel::QAbstractListModel;

    void AppendItem(std::string_view text) override;
    void InsertItem(std::size_t before, std::string_view text) override;
    void Clear() override;
    // The view over the model does the scrolling.
    void ShowLastItem() override
    {
        if (showLastItem_)
            showLastItem_();
    }
    void SetShowLastItemHandler(std::function<void()> handler) { showLastItem_ = std::move(handler); }
    // The view over the model knows which line has the focus.
    std::optional<std::size_t> CurrentItem() const override { return currentItem_ ? currentItem_() : std::nullopt; }
    void SetCurrentItemHandler(std::function<std::optional<std::size_t>()> handler)
    {
        currentItem_ = std::move(handler);
    }
    void MarkItem(std::size_t line) override;
    // The view over the model does the scrolling.
    void ShowItem(std::size_t line) override
    {
        if (showItem_)
            showItem_(line);
    }
    void SetShowItemHandler(std::function<void(std::size_t)> handler) { showItem_ = std::move(handler); }
    // The row that is likely the widest on the screen: the one of most
    // characters, a character beyond ASCII counted twice. Measuring every
    // line in the font would cost a report of millions of lines its speed.
    int WidestRow() const { return widestRow_; }
    // Shows the micro sign (U+00B5) as the Greek mu (U+03BC), for a font
    // that lacks the first: copying still gives the text as it is.
    void SetShowGreekMu(bool greekMu) { greekMu_ = greekMu; }
    // The text colour of marked lines.
    static const QColor kMarkedColour;

    // The lines of the given rows, in row order, joined with '\n'.
    QString JoinRows(std::vector<int> rows) const;
    // Every line, joined with '\n'.
    QString JoinAll() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::string_view Line(std::size_t row) const;

    // All lines back to back in one block, with where each one ends: a few
    // bytes a line beyond its text, and no allocation per line.
    std::string text_;
    std::vector<std::size_t> ends_;
    std::function<void()> showLastItem_;
    std::function<std::optional<std::size_t>()> currentItem_;
    std::function<void(std::size_t)> showItem_;
    std::vector<bool> marked_;  // beside ends_, grown only as far as the last marked line
    bool greekMu_ = false;
    int widestRow_ = -1;
    std::size_t widestWidth_ = 0;
};

}  // namespace kelvorin
