#include "app/gui/add_progress_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/gui/editors/controls/qt_text.h"
#include "profiles/language_texts.h"

namespace vexmora {

AddProgressWindow::AddProgressWindow(int fileCount, bool stayOnTop, QWidget* parent)
    : QDialog(parent, stayOnTop ? Qt::Dialog | Qt::WindowStaysOnTopHint : Qt::Dialog) {
  const TAddFileTexts& texts = LanguageTexts().AddFile;
  setObjectName(QStringLiteral("frmAddFile"));
  setWindowTitle(ToQString(texts.Title));
  setMinimumWidth(460);
  m_file = new QLabel(this);
  m_file->setObjectName(QStringLiteral("lblFile"));
  m_file->setTextFormat(Qt::PlainText);
  m_file->setWordWrap(true);
  m_gauge = new QProgressBar(this);
  m_gauge->setObjectName(QStringLiteral("ggAdd"));
  m_gauge->setRange(0, std::max(fileCount, 1));
  m_gauge->setValue(0);
  m_errors = new QListWidget(this);
  m_errors->setObjectName(QStringLiteral("lbErrors"));
  m_errors->hide();
  m_ok = new QPushButton(ToQString(texts.OK), this);
  m_ok->setObjectName(QStringLiteral("btnOK"));
  m_ok->hide();
  connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_file);
  layout->addWidget(m_gauge);
  layout->addWidget(m_errors, 1);
  layout->addWidget(m_ok, 0, Qt::AlignRight);
}

void AddProgressWindow::RaiseMaximum(int moreFiles) { m_gauge->setMaximum(m_gauge->maximum() + moreFiles); }

int AddProgressWindow::Maximum() const { return m_gauge->maximum(); }

void AddProgressWindow::ShowCurrentFile(const QString& path) {
  m_file->setText(ToQString(LanguageTexts().AddFile.File) + path);
}

void AddProgressWindow::Advance() { m_gauge->setValue(std::min(m_gauge->value() + 1, m_gauge->maximum())); }

int AddProgressWindow::Position() const { return m_gauge->value(); }

void AddProgressWindow::ShowErrors(const QStringList& errors) {
  m_errors->clear();
  m_errors->addItems(errors);
  m_gauge->hide();
  m_file->setText(ToQString(LanguageTexts().AddFile.ErrFiles));
  m_errors->show();
  m_ok->show();
  m_ok->setDefault(true);
  m_ok->setFocus();
  m_closable = true;
  resize(width(), std::max(height(), 260));
}

void AddProgressWindow::closeEvent(QCloseEvent* event) {
  if (!m_closable) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void AddProgressWindow::reject() {
  if (m_closable) QDialog::reject();
}

}  // namespace vexmora
