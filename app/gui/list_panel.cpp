#include "app/gui/list_panel.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QTableView>
#include <QVBoxLayout>

#include "app/gui/action_binding.h"
#include "app/gui/artwork.h"
#include "app/gui/conversion_list_model.h"
#include "app/gui/list_item_delegate.h"
#include "app/gui/main_actions.h"
#include "app/gui/editors/controls/qt_text.h"
#include "profiles/language_texts.h"

namespace vexmora {

ListPanel::ListPanel(ConversionListModel& model, MainActions& actions, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnlList"));
  lvFiles = new QTableView(this);
  lvFiles->setObjectName(QStringLiteral("lvFiles"));
  lvFiles->setModel(&model);
  lvFiles->setItemDelegate(new ListItemDelegate(lvFiles));
  lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvFiles->setShowGrid(true);
  lvFiles->setWordWrap(false);
  lvFiles->setContextMenuPolicy(Qt::CustomContextMenu);
  lvFiles->verticalHeader()->hide();
  lvFiles->verticalHeader()->setDefaultSectionSize(lvFiles->fontMetrics().height() + 8);
  lvFiles->horizontalHeader()->setSectionsClickable(false);
  lvFiles->horizontalHeader()->setHighlightSections(false);
  lvFiles->horizontalHeader()->setStretchLastSection(true);
  // Each column starts at its usual width, or wider where its caption needs it.
  for (int column = 0; column < ConversionListModel::ColumnCount; ++column)
    lvFiles->setColumnWidth(column, std::max(ConversionListModel::DefaultColumnWidth(column),
                                             lvFiles->horizontalHeader()->sectionSizeHint(column)));
  lvFiles->setStyleSheet(QStringLiteral("QTableView { background: rgb(242,242,242); }"));

  imgLogo = new QLabel(this);
  imgLogo->setObjectName(QStringLiteral("imgLogo"));
  imgLogo->setAlignment(Qt::AlignCenter);
  imgLogo->setAutoFillBackground(true);
  imgLogo->setStyleSheet(QStringLiteral("QLabel { background: rgb(242,242,242); border: 1px solid #c8c8c8; }"));
  imgLogo->setContextMenuPolicy(Qt::CustomContextMenu);

  m_stack = new QStackedLayout;
  m_stack->addWidget(lvFiles);
  m_stack->addWidget(imgLogo);

  btnRemove = MakeActionButton(actions.remove, "btnRemove", this);
  btnClear = MakeActionButton(actions.clear, "btnClear", this);
  btnDown = MakeActionButton(actions.down, "btnDown", this);
  btnUp = MakeActionButton(actions.up, "btnUp", this);
  btnRename = MakeActionButton(actions.rename, "btnRename", this);
  chkMergeAll = new QCheckBox(this);
  chkMergeAll->setObjectName(QStringLiteral("chkMergeAll"));
  cbxMergeAll = new QComboBox(this);
  cbxMergeAll->setObjectName(QStringLiteral("cbxMergeAll"));

  auto* buttons = new QHBoxLayout;
  for (QWidget* widget : {static_cast<QWidget*>(btnRemove), static_cast<QWidget*>(btnClear),
                          static_cast<QWidget*>(btnDown), static_cast<QWidget*>(btnUp),
                          static_cast<QWidget*>(btnRename)})
    buttons->addWidget(widget);
  buttons->addStretch();
  // The merge switch and kind on a line of their own: beside five buttons
  // they had no room for a translated kind at the window's smallest width.
  auto* merge = new QHBoxLayout;
  merge->addWidget(chkMergeAll);
  merge->addWidget(cbxMergeAll);
  merge->addStretch();
  cbxMergeAll->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  cbxMergeAll->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 4, 8, 4);
  layout->addLayout(m_stack, 1);
  layout->addLayout(buttons);
  layout->addLayout(merge);
  UpdateLanguage();
  ShowLogo(true);
}

void ListPanel::ShowLogo(bool show) { m_stack->setCurrentWidget(show ? static_cast<QWidget*>(imgLogo) : lvFiles); }

bool ListPanel::LogoShown() const { return m_stack->currentWidget() == imgLogo; }

void ListPanel::SetWizardMode(bool wizard) {
  m_wizard = wizard;
  ShowLogoPicture();
}

void ListPanel::ShowLogoPicture() {
  const QString name = QString::fromLatin1(m_wizard ? artwork::LogoWizard : artwork::LogoStandard);
  // The logo fills the list area, keeping its proportions.
  const QSize natural = artwork::PictureSize(name);
  const QSize area = imgLogo->size().isEmpty() ? natural : imgLogo->size() - QSize(2, 2);
  imgLogo->setPixmap(artwork::Picture(name, natural.scaled(area, Qt::KeepAspectRatio)));
}

void ListPanel::UpdateLanguage() {
  const TMainTexts& main = LanguageTexts().Main;
  chkMergeAll->setToolTip(ToQString(LanguageTexts().Hint.ChkMergeHint));
  chkMergeAll->setText(ToQString(main.MergeAll));
  const QSignalBlocker blocker(cbxMergeAll);
  const int kind = cbxMergeAll->currentIndex();
  cbxMergeAll->clear();
  cbxMergeAll->addItems({ToQString(main.MergeListItem0), ToQString(main.MergeListItem1)});
  cbxMergeAll->setCurrentIndex(kind < 0 ? 1 : kind);
}

void ListPanel::mousePressEvent(QMouseEvent* event) {
  emit backgroundPressed();
  QWidget::mousePressEvent(event);
}

void ListPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ShowLogoPicture();
}

}  // namespace vexmora
