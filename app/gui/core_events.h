#pragma once

// The application core's notices as Qt signals, so that the list model, the
// main window and its panels can each listen to what concerns them. The core
// calls in the main thread only, and the signals go out at once, in order.

#include <QObject>
#include <QString>
#include <QStringList>

#include "app/core/core_services.h"

namespace vexmora {

class CoreEvents : public QObject, public TCoreObserver {
  Q_OBJECT

 public:
  explicit CoreEvents(QObject* parent = nullptr) : QObject(parent) {}

  void RowInserted(int row) override { emit rowInserted(row); }
  void RowRemoved(int row) override { emit rowRemoved(row); }
  void RowChanged(int row) override { emit rowChanged(row); }
  void RowMoved(int from, int to) override { emit rowMoved(from, to); }
  void ListReset() override { emit listReset(); }
  void StateChanged() override { emit stateChanged(); }
  void ShowError(const std::string& text) override { emit errorRaised(QString::fromStdString(text)); }
  void ShowWarning(const std::string& text) override { emit warningRaised(QString::fromStdString(text)); }
  void TaskEnded(int row, const TTerminateInfo& info) override { emit taskEnded(row, info.Finished, info.Exception); }
  void MergeEnded(const TTerminateInfo& info) override { emit mergeEnded(info.Finished, info.Exception); }
  void EndOfRunNotice(const std::vector<std::string>& finishedList, const std::string& completionText) override;
  void RunCycleOver() override { emit runCycleOver(); }

 signals:
  void rowInserted(int row);
  void rowRemoved(int row);
  void rowChanged(int row);
  void rowMoved(int from, int to);
  void listReset();
  void stateChanged();
  void errorRaised(const QString& text);
  void warningRaised(const QString& text);
  void taskEnded(int row, bool finished, bool exception);
  void mergeEnded(bool finished, bool exception);
  void endOfRunNotice(const QStringList& finishedList, const QString& completionText);
  void runCycleOver();
};

}  // namespace vexmora
