#include "QtReportModel.h"

namespace kelvorin {

void QtReportModel::AppendItem(std::string_view text)
{
    const int row = static_cast<int>(ends_.size());
    beginInsertRows(QModelIndex(), row, row);
    text_.append(text);
    ends_.push_back(text_.size());
    endInsertRows();
}

int QtReportModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(ends_.size());
}

QVariant QtReportModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= static_cast<int>(ends_.size()))
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    const std::size_t begin = row == 0 ? 0 : ends_[row - 1];
    return QString::fromUtf8(text_.data() + begin, static_cast<qsizetype>(ends_[row] - begin));
}

}  // namespace kelvorin
