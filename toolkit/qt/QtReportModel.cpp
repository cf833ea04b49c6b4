/*
 * Keeps every report line back to back in one UTF-8 block, text_, with ends_ holding where each
 * line ends, so line i runs from ends_[i-1] (or 0) to ends_[i]. AppendItem and InsertItem keep
 * ends_, marked_ and the widest-row guess in step, inside begin/endInsertRows so attached views
 * update. Clear resets all of them. data turns a row into a QString only when a view asks, and the
 * Join methods rebuild the text for copying.
 */
#include "QtReportModel.h"

#include "toolkit/TextWidth.h"

#include <algorithm>

namespace kelvorin {

namespace {

QString FromUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Dark red: it reads as trouble on the list's white and stays apart from the
// selection's highlight, which draws the selected lines in its own colour.
const QColor QtReportModel::kMarkedColour = QColor(0xB0, 0x00, 0x00);

void QtReportModel::AppendItem(std::string_view text)
{
    // The new line's index is the count before appending.
    const int row = static_cast<int>(ends_.size());
    const std::size_t width = EstimatedWidth(text);
    // widestRow_ below 0 means an empty list, so the first line is always taken as widest; on a
    // tie the earlier row stays widest.
    if (widestRow_ < 0 || width > widestWidth_) {
        widestRow_ = row;
        widestWidth_ = width;
    }
    beginInsertRows(QModelIndex(), row, row);
    text_.append(text);
    ends_.push_back(text_.size());
    endInsertRows();
}

// Rare and short (a scan's lines before the other files' list): the text
// after the line moves along in its one block.
void QtReportModel::InsertItem(std::size_t before, std::string_view text)
{
    if (before >= ends_.size()) {
        AppendItem(text);
        return;
    }
    const int row = static_cast<int>(before);
    beginInsertRows(QModelIndex(), row, row);
    const std::size_t begin = before == 0 ? 0 : ends_[before - 1];
    text_.insert(begin, text);
    ends_.insert(ends_.begin() + static_cast<std::ptrdiff_t>(before), begin + text.size());
    for (std::size_t i = before + 1; i < ends_.size(); ++i)
        ends_[i] += text.size();
    // marked_ reaches only the last marked line; a line inserted past it has no marks after it to
    // shift.
    if (before < marked_.size())
        marked_.insert(marked_.begin() + static_cast<std::ptrdiff_t>(before), false);
    // The widest line moves down one row when it was at or after the insertion point.
    if (widestRow_ >= row)
        ++widestRow_;
    if (const std::size_t width = EstimatedWidth(text); width > widestWidth_) {
        widestRow_ = row;
        widestWidth_ = width;
    }
    endInsertRows();
}

void QtReportModel::Clear()
{
    beginResetModel();
    text_.clear();
    ends_.clear();
    marked_.clear();
    widestRow_ = -1;
    widestWidth_ = 0;
    endResetModel();
}

void QtReportModel::MarkItem(std::size_t line)
{
    // A line beyond the list is ignored.
    if (line >= ends_.size())
        return;
    if (marked_.size() <= line)
        marked_.resize(line + 1, false);
    marked_[line] = true;
    const QModelIndex changed = index(static_cast<int>(line), 0);
    emit dataChanged(changed, changed, {Qt::ForegroundRole});
}

std::string_view QtReportModel::Line(std::size_t row) const
{
    // Expects row to be less than the line count.
    const std::size_t begin = row == 0 ? 0 : ends_[row - 1];
    return std::string_view(text_).substr(begin, ends_[row] - begin);
}

QString QtReportModel::JoinRows(std::vector<int> rows) const
{
    // Sorting and removing duplicates gives each line once, in row order, even when selection
    // ranges overlap.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::string joined;
    bool first = true;
    for (const int row : rows) {
        if (row < 0 || row >= static_cast<int>(ends_.size()))
            continue;
        if (!first)
            joined += '\n';
        first = false;
        joined += Line(static_cast<std::size_t>(row));
    }
    return FromUtf8(joined);
}

QString QtReportModel::JoinAll() const
{
    std::string joined;
    // Room for the text plus one '\n' per line.
    joined.reserve(text_.size() + ends_.size());
    for (std::size_t row = 0; row < ends_.size(); ++row) {
        if (row > 0)
            joined += '\n';
        joined += Line(row);
    }
    return FromUtf8(joined);
}

int QtReportModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent has no child rows.
    return parent.isValid() ? 0 : static_cast<int>(ends_.size());
}

QVariant QtReportModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(ends_.size()))
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    // Unmarked lines get no colour, so the view uses its default.
    if (role == Qt::ForegroundRole)
        return row < marked_.size() && marked_[row] ? QVariant(kMarkedColour) : QVariant();
    const bool text = role == Qt::DisplayRole || role == Qt::ToolTipRole;
    if (!text)
        return {};
    const std::string_view line = Line(static_cast<std::size_t>(index.row()));
    // The whole line as a tooltip, for a line wider than the list.
    if (role == Qt::ToolTipRole && line.empty())
        return {};
    QString shown = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    // Only the shown text changes; Line, and so copying, keeps U+00B5.
    if (greekMu_)
        shown.replace(QChar(0x00B5), QChar(0x03BC));
    return shown;
}

}  // namespace kelvorin
