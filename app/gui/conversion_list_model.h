#pragma once

// The conversion list as a table model over the application core's rows:
// the caption and the six visible cells, with the headers of the language
// texts. It follows the core's row notices one by one, so views keep their
// selection when rows are added, removed or moved elsewhere.

#include <QAbstractTableModel>

namespace vexmora {

class TAppCore;
class CoreEvents;

class ConversionListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { InputFile, Duration, InputSize, OutputFile, Progress, Times, OutputSize, ColumnCount };
  // True for the merge row.
  static constexpr int MergeRowRole = Qt::UserRole + 1;
  // What the progress cell says instead of its percentage when the file did
  // not convert whole in the last run ("Failed", "Stopped", "Incomplete");
  // empty otherwise. The row's tooltip says why.
  static constexpr int OutcomeRole = Qt::UserRole + 2;

  ConversionListModel(TAppCore& core, CoreEvents& events, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Re-reads the column captions (language texts).
  void UpdateLanguage();
  static int DefaultColumnWidth(int column);

 private:
  void onRowInserted(int row);
  void onRowRemoved(int row);
  void onRowChanged(int row);
  void onRowMoved(int from, int to);
  void onListReset();

  TAppCore& m_core;
  int m_rows = 0;  // the count the views know, changed inside begin/end pairs
};

}  // namespace vexmora
