#include "app/gui/run_mode_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/gui/artwork.h"
#include "app/gui/editors/controls/qt_text.h"
#include "profiles/language_texts.h"

namespace vexmora {

namespace {

QLabel* ModePicture(const char* name, const char* objectName, QWidget* parent) {
  auto* picture = new QLabel(parent);
  picture->setObjectName(QString::fromLatin1(objectName));
  picture->setPixmap(artwork::Picture(QString::fromLatin1(name)));
  picture->setCursor(Qt::PointingHandCursor);
  return picture;
}

}  // namespace

RunModeDialog::RunModeDialog(int runMode, QWidget* parent) : QDialog(parent) {
  const TRunningModeTexts& texts = LanguageTexts().RunningMode;
  setObjectName(QStringLiteral("frmSelete"));
  setWindowTitle(QStringLiteral("Vexmora - ") + ToQString(texts.Title));

  auto* group = new QGroupBox(ToQString(texts.Label), this);
  group->setObjectName(QStringLiteral("gbRunMode"));
  m_standard = new QRadioButton(group);
  m_standard->setObjectName(QStringLiteral("rbStandard"));
  m_wizard = new QRadioButton(group);
  m_wizard->setObjectName(QStringLiteral("rbWizard"));
  QLabel* standardPicture = ModePicture(artwork::RunStandard, "imgStandard", group);
  QLabel* wizardPicture = ModePicture(artwork::RunWizard, "imgWizard", group);
  standardPicture->setProperty("selects", QVariant::fromValue(static_cast<QObject*>(m_standard)));
  wizardPicture->setProperty("selects", QVariant::fromValue(static_cast<QObject*>(m_wizard)));
  standardPicture->installEventFilter(this);
  wizardPicture->installEventFilter(this);
  m_standard->setAccessibleName(QStringLiteral("Standard mode"));
  m_wizard->setAccessibleName(QStringLiteral("Wizard mode"));

  auto* grid = new QGridLayout(group);
  grid->addWidget(m_standard, 0, 0, Qt::AlignVCenter);
  grid->addWidget(standardPicture, 0, 1);
  grid->addWidget(m_wizard, 0, 2, Qt::AlignVCenter);
  grid->addWidget(wizardPicture, 0, 3);

  m_dontShow = new QCheckBox(ToQString(texts.NextTime), this);
  m_dontShow->setObjectName(QStringLiteral("chkNextTime"));
  auto* ok = new QPushButton(ToQString(texts.OK), this);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(m_dontShow);
  bottom->addStretch();
  bottom->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(bottom);

  (runMode == WizardMode ? m_wizard : m_standard)->setChecked(true);
}

int RunModeDialog::RunMode() const { return m_standard->isChecked() ? StandardMode : WizardMode; }

bool RunModeDialog::ShowNextTime() const { return !m_dontShow->isChecked(); }

void RunModeDialog::done(int result) {
  if (!m_reported) {
    m_reported = true;
    emit choiceMade(RunMode(), ShowNextTime());
  }
  QDialog::done(result);
}

bool RunModeDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    if (auto* radio = qobject_cast<QRadioButton*>(watched->property("selects").value<QObject*>())) {
      radio->setChecked(true);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace vexmora
