#include "app/gui/conversion_list_model.h"

#include <array>

#include "app/core/app_core.h"
#include "app/gui/core_events.h"
#include "profiles/language_texts.h"

namespace vexmora {

namespace {

constexpr std::array<int, ConversionListModel::ColumnCount> ColumnWidths{103, 65, 55, 103, 95, 85, 55};

// The row cell each visible column after the first shows.
constexpr std::array<TListCell, ConversionListModel::ColumnCount - 1> ColumnCells{
    TListCell::DurationText, TListCell::InputSizeText, TListCell::OutputName,
    TListCell::ProgressText, TListCell::TimesText, TListCell::OutputSizeText};

std::string OutcomeWord(TRowOutcome outcome) {
  const TFinishedTexts& texts = LanguageTexts().Finished;
  switch (outcome) {
    case TRowOutcome::Failed: return texts.RowFailed;
    case TRowOutcome::Stopped: return texts.RowStopped;
    case TRowOutcome::Incomplete: return texts.RowIncomplete;
    case TRowOutcome::None:
    case TRowOutcome::Converted: break;
  }
  return {};
}

}  // namespace

ConversionListModel::ConversionListModel(TAppCore& core, CoreEvents& events, QObject* parent)
    : QAbstractTableModel(parent), m_core(core), m_rows(core.RowCount()) {
  connect(&events, &CoreEvents::rowInserted, this, &ConversionListModel::onRowInserted);
  connect(&events, &CoreEvents::rowRemoved, this, &ConversionListModel::onRowRemoved);
  connect(&events, &CoreEvents::rowChanged, this, &ConversionListModel::onRowChanged);
  connect(&events, &CoreEvents::rowMoved, this, &ConversionListModel::onRowMoved);
  connect(&events, &CoreEvents::listReset, this, &ConversionListModel::onListReset);
}

int ConversionListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int ConversionListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant ConversionListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_rows || index.row() >= m_core.RowCount()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
      const TListRow& row = m_core.Row(index.row());
      const std::string& text = index.column() == InputFile    ? row.Caption
                                : index.column() == OutputFile ? row.ShownOutputName()
                                                               : row[ColumnCells[static_cast<std::size_t>(index.column() - 1)]];
      if (role == Qt::ToolTipRole && index.column() == InputFile && !m_core.IsMergeRow(index.row()))
        return QString::fromStdString(m_core.InFile(index.row()));
      // What became of the file in the last run, wherever the pointer rests on its row.
      if (role == Qt::ToolTipRole && !row.Note.empty()) return QString::fromStdString(row.Note);
      return QString::fromStdString(text);
    }
    case OutcomeRole:
      return QString::fromStdString(OutcomeWord(m_core.Row(index.row()).Outcome));
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::AlignVCenter | (index.column() == InputFile || index.column() == OutputFile
                                                         ? Qt::AlignLeft
                                                         : Qt::AlignHCenter));
    case MergeRowRole:
      return m_core.IsMergeRow(index.row());
    default:
      return {};
  }
}

QVariant ConversionListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  const TMainTexts& texts = LanguageTexts().Main;
  const std::array<const std::string*, ColumnCount> captions{&texts.ListTitle0, &texts.ListTitle1,
                                                             &texts.ListTitle2, &texts.ListTitle3,
                                                             &texts.ListTitle4, &texts.ListTitle5,
                                                             &texts.ListTitle6};
  if (section < 0 || section >= ColumnCount) return {};
  return QString::fromStdString(*captions[static_cast<std::size_t>(section)]);
}

void ConversionListModel::UpdateLanguage() { emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1); }

int ConversionListModel::DefaultColumnWidth(int column) { return ColumnWidths.at(static_cast<std::size_t>(column)); }

void ConversionListModel::onListReset() {
  beginResetModel();
  m_rows = m_core.RowCount();
  endResetModel();
}

// Each notice comes right after its change in the core, so the count the
// views know moves by one inside the matching begin/end pair.
void ConversionListModel::onRowInserted(int row) {
  beginInsertRows({}, row, row);
  ++m_rows;
  endInsertRows();
}

void ConversionListModel::onRowRemoved(int row) {
  if (row < 0 || row >= m_rows) return;
  beginRemoveRows({}, row, row);
  --m_rows;
  endRemoveRows();
}

void ConversionListModel::onRowMoved(int from, int to) {
  if (from == to || from < 0 || to < 0 || from >= m_rows || to >= m_rows) return;
  // Qt names the place before which the row lands, counted before the move.
  beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
  endMoveRows();
}

void ConversionListModel::onRowChanged(int row) {
  if (row < 0 || row >= m_rows) return;
  emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

}  // namespace vexmora
