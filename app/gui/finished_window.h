#pragma once

// The end-of-run window listing the files that did not convert: those the
// user stopped and those that failed, each with why, under how many did.

#include <QDialog>
#include <QStringList>

namespace vexmora {

class FinishedWindow : public QDialog {
  Q_OBJECT

 public:
  // `summary`: how many files converted; may be empty.
  FinishedWindow(const QStringList& lines, const QString& summary, QWidget* parent = nullptr);
};

}  // namespace vexmora
