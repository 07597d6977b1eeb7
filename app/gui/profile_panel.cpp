#include "app/gui/profile_panel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>

#include "app/gui/artwork.h"
#include "app/gui/editors/controls/qt_text.h"
#include "profiles/language_texts.h"
#include "profiles/profile_lists.h"
#include "app/gui/editors/controls/profile_boxes.h"

namespace vexmora {

ProfilePanel::ProfilePanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnlProfile"));
  lblProfile = new QLabel(this);
  lblProfile->setObjectName(QStringLiteral("lblProfile"));
  cbxProfile1 = new QComboBox(this);
  cbxProfile1->setObjectName(QStringLiteral("cbxProfile1"));
  cbxProfile1->setIconSize(QSize(20, 20));
  cbxProfile1->setMinimumContentsLength(18);
  cbxProfile2 = new QComboBox(this);
  cbxProfile2->setObjectName(QStringLiteral("cbxProfile2"));
  cbxProfile2->setIconSize(QSize(20, 20));
  cbxProfile2->setMinimumContentsLength(28);
  cbxProfile2->setMaxVisibleItems(20);
  btnSettings = new QPushButton(this);
  btnSettings->setObjectName(QStringLiteral("btnSettings"));
  lblProfile->setBuddy(cbxProfile1);

  lblOutput = new QLabel(this);
  lblOutput->setObjectName(QStringLiteral("lblOutput"));
  edOutPath = new QLineEdit(this);
  edOutPath->setObjectName(QStringLiteral("edOutPath"));
  edOutPath->setReadOnly(true);
  btnOutPath = new QToolButton(this);
  btnOutPath->setObjectName(QStringLiteral("btnOutPath"));
  btnOutPath->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  btnOpen = new QPushButton(this);
  btnOpen->setObjectName(QStringLiteral("btnOpen"));
  lblOutput->setBuddy(btnOutPath);

  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(8, 6, 8, 6);
  grid->addWidget(lblProfile, 0, 0);
  grid->addWidget(cbxProfile1, 0, 1);
  grid->addWidget(cbxProfile2, 0, 2, 1, 2);
  grid->addWidget(btnSettings, 0, 4);
  grid->addWidget(lblOutput, 1, 0);
  grid->addWidget(edOutPath, 1, 1, 1, 2);
  grid->addWidget(btnOutPath, 1, 3);
  grid->addWidget(btnOpen, 1, 4);
  grid->setColumnStretch(2, 1);
  UpdateLanguage();
}

void ProfilePanel::ShowLists(const TProfileLists& lists) {
  ShowProfileLists(*cbxProfile1, *cbxProfile2, lists, &artwork::FormatIcon);
}

void ProfilePanel::ShowProfiles(const TProfileLists& lists) {
  vexmora::ShowProfiles(*cbxProfile2, lists, &artwork::FormatIcon);
}

void ProfilePanel::ShowOutputFolder(const QString& folder) {
  edOutPath->setText(folder);
  edOutPath->setToolTip(folder);
}

void ProfilePanel::UpdateLanguage() {
  const TMainTexts& main = LanguageTexts().Main;
  const THintTexts& hints = LanguageTexts().Hint;
  lblProfile->setText(ToQString(main.Profile));
  lblOutput->setText(ToQString(main.Output));
  btnSettings->setText(ToQString(main.Settings));
  btnOpen->setText(ToQString(main.Open));
  btnOpen->setToolTip(ToQString(hints.OpenHint));
  cbxProfile1->setToolTip(ToQString(hints.ProfileHint));
  cbxProfile2->setToolTip(ToQString(hints.ProfileHint));
  edOutPath->setPlaceholderText(QString());
  btnOutPath->setToolTip(ToQString(hints.OutputHint));
  btnOutPath->setAccessibleName(ToQString(main.SelectOutputDialogTitle));
}

void ProfilePanel::mousePressEvent(QMouseEvent* event) {
  emit backgroundPressed();
  QWidget::mousePressEvent(event);
}

}  // namespace vexmora
