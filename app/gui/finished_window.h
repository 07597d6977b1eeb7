#pragma once

// The end-of-run window listing the files the user stopped.

#include <QDialog>
#include <QStringList>

namespace vexmora {

class FinishedWindow : public QDialog {
  Q_OBJECT

 public:
  FinishedWindow(const QStringList& lines, QWidget* parent = nullptr);
};

}  // namespace vexmora
