/*
 * Builds a dialog from texts the caller has already prepared: an optional summary above a list
 * with one row per line. Everything happens in the constructor, and OK closes the dialog as
 * accepted.
 */
#include "app/gui/finished_window.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/gui/editors/controls/qt_text.h"
#include "profiles/language_texts.h"

namespace vexmora {

FinishedWindow::FinishedWindow(const QStringList& lines, const QString& summary, QWidget* parent) : QDialog(parent) {
  const TFinishedTexts& texts = LanguageTexts().Finished;
  setObjectName(QStringLiteral("frmFinished"));
  setWindowTitle(ToQString(texts.Caption));
  setMinimumWidth(480);
  resize(640, 320);
  auto* counted = new QLabel(summary, this);
  counted->setObjectName(QStringLiteral("lblSummary"));
  // Keeps characters such as "<" in the summary from being read as markup.
  counted->setTextFormat(Qt::PlainText);
  // A hidden label takes no room in the layout, so an empty summary leaves no gap.
  counted->setVisible(!summary.isEmpty());
  auto* title = new QLabel(ToQString(texts.Title), this);
  title->setObjectName(QStringLiteral("lblTitle"));
  auto* list = new QListWidget(this);
  list->setObjectName(QStringLiteral("lbFinished"));
  // Reasons are long: each line wraps to the window's width.
  list->setWordWrap(true);
  list->setResizeMode(QListView::Adjust);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->addItems(lines);
  // The list was empty before addItems and keeps the order given, so row n shows lines[n].
  for (int row = 0; row < list->count(); ++row) list->item(row)->setToolTip(lines[row]);
  auto* ok = new QPushButton(ToQString(texts.OK), this);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(counted);
  layout->addWidget(title);
  layout->addWidget(list, 1);
  layout->addWidget(ok, 0, Qt::AlignRight);
}

}  // namespace vexmora
