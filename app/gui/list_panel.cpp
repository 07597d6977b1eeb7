#include "app/gui/list_panel.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QTableView>
#include <QVBoxLayout>

#include "app/gui/action_binding.h"
#include "app/gui/artwork.h"
#include "app/gui/conversion_list_model.h"
#include "app/gui/list_item_delegate.h"
#include "app/gui/main_actions.h"
#include "app/gui/rename_editor.h"
#include "app/gui/editors/controls/qt_text.h"
#include "profiles/language_texts.h"

namespace vexmora {

ListPanel::ListPanel(ConversionListModel& model, MainActions& actions, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnlList"));
  m_files = new QTableView(this);
  m_files->setObjectName(QStringLiteral("lvFiles"));
  m_files->setModel(&model);
  m_files->setItemDelegate(new ListItemDelegate(m_files));
  m_files->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_files->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_files->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_files->setShowGrid(true);
  m_files->setWordWrap(false);
  m_files->setContextMenuPolicy(Qt::CustomContextMenu);
  m_files->verticalHeader()->hide();
  m_files->verticalHeader()->setDefaultSectionSize(m_files->fontMetrics().height() + 8);
  m_files->horizontalHeader()->setSectionsClickable(false);
  m_files->horizontalHeader()->setHighlightSections(false);
  m_files->horizontalHeader()->setStretchLastSection(true);
  // Each column starts at its usual width, or wider where its caption needs it.
  for (int column = 0; column < ConversionListModel::ColumnCount; ++column)
    m_files->setColumnWidth(column, std::max(ConversionListModel::DefaultColumnWidth(column),
                                             m_files->horizontalHeader()->sectionSizeHint(column)));
  m_files->setStyleSheet(QStringLiteral("QTableView { background: rgb(242,242,242); }"));

  m_logo = new QLabel(this);
  m_logo->setObjectName(QStringLiteral("imgLogo"));
  m_logo->setAlignment(Qt::AlignCenter);
  m_logo->setAutoFillBackground(true);
  m_logo->setStyleSheet(QStringLiteral("QLabel { background: rgb(242,242,242); border: 1px solid #c8c8c8; }"));
  m_logo->setContextMenuPolicy(Qt::CustomContextMenu);

  m_stack = new QStackedLayout;
  m_stack->addWidget(m_files);
  m_stack->addWidget(m_logo);

  btnRemove = MakeActionButton(actions.remove, "btnRemove", this);
  btnClear = MakeActionButton(actions.clear, "btnClear", this);
  btnDown = MakeActionButton(actions.down, "btnDown", this);
  btnUp = MakeActionButton(actions.up, "btnUp", this);
  btnRename = MakeActionButton(actions.rename, "btnRename", this);
  m_mergeSwitch = new QCheckBox(this);
  m_mergeSwitch->setObjectName(QStringLiteral("chkMergeAll"));
  m_mergeKind = new QComboBox(this);
  m_mergeKind->setObjectName(QStringLiteral("cbxMergeAll"));

  auto* buttons = new QHBoxLayout;
  for (QWidget* widget : {static_cast<QWidget*>(btnRemove), static_cast<QWidget*>(btnClear),
                          static_cast<QWidget*>(btnDown), static_cast<QWidget*>(btnUp),
                          static_cast<QWidget*>(btnRename)})
    buttons->addWidget(widget);
  buttons->addStretch();
  // The merge switch and kind on a line of their own: beside five buttons
  // they had no room for a translated kind at the window's smallest width.
  auto* merge = new QHBoxLayout;
  merge->addWidget(m_mergeSwitch);
  merge->addWidget(m_mergeKind);
  merge->addStretch();
  m_mergeKind->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  m_mergeKind->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 4, 8, 4);
  layout->addLayout(m_stack, 1);
  layout->addLayout(buttons);
  layout->addLayout(merge);
  m_renamer = new RenameEditor(*m_files, ConversionListModel::OutputFile);
  // The editor stays on its cell while the list scrolls or its columns change.
  connect(m_files->horizontalHeader(), &QHeaderView::sectionResized, m_renamer, &RenameEditor::Place);
  connect(m_files->verticalScrollBar(), &QScrollBar::valueChanged, m_renamer, &RenameEditor::Place);
  connect(m_files->horizontalScrollBar(), &QScrollBar::valueChanged, m_renamer, &RenameEditor::Place);

  connect(m_files->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ListPanel::selectionChanged);
  connect(m_files, &QAbstractItemView::doubleClicked, this, &ListPanel::rowDoubleClicked);
  connect(m_files, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& position) { emit menuRequested(m_files->viewport()->mapToGlobal(position)); });
  connect(m_logo, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& position) { emit menuRequested(m_logo->mapToGlobal(position)); });
  connect(m_mergeSwitch, &QCheckBox::toggled, this, &ListPanel::mergeSwitched);
  connect(m_mergeKind, &QComboBox::currentIndexChanged, this, &ListPanel::mergeKindChosen);
  UpdateLanguage();
  ShowLogo(true);
}

std::vector<int> ListPanel::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& index : m_files->selectionModel()->selectedRows()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The row with the cursor when it is selected, else the first selected one.
int ListPanel::CurrentRow() const {
  const QItemSelectionModel* selection = m_files->selectionModel();
  const QModelIndex current = selection->currentIndex();
  if (current.isValid() && selection->isRowSelected(current.row())) return current.row();
  const std::vector<int> rows = SelectedRows();
  return rows.empty() ? -1 : rows.front();
}

void ListPanel::SelectRow(int row) {
  const QModelIndex index = m_files->model()->index(row, 0);
  m_files->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  m_files->scrollTo(index);
}

void ListPanel::ScrollToBottom() { m_files->scrollToBottom(); }

void ListPanel::FocusList() { m_files->setFocus(); }

void ListPanel::ShowMergeOn(bool on) {
  if (m_mergeSwitch->isChecked() == on) return;
  const QSignalBlocker blocker(m_mergeSwitch);
  m_mergeSwitch->setChecked(on);
}

void ListPanel::EnableMerge(bool enabled) {
  m_mergeSwitch->setEnabled(enabled);
  m_mergeKind->setEnabled(enabled);
}

void ListPanel::ShowLogo(bool show) { m_stack->setCurrentWidget(show ? static_cast<QWidget*>(m_logo) : m_files); }

bool ListPanel::LogoShown() const { return m_stack->currentWidget() == m_logo; }

void ListPanel::SetWizardMode(bool wizard) {
  m_wizard = wizard;
  ShowLogoPicture();
}

void ListPanel::ShowLogoPicture() {
  const QString name = QString::fromLatin1(m_wizard ? artwork::LogoWizard : artwork::LogoStandard);
  // The logo fills the list area, keeping its proportions.
  const QSize natural = artwork::PictureSize(name);
  const QSize area = m_logo->size().isEmpty() ? natural : m_logo->size() - QSize(2, 2);
  m_logo->setPixmap(artwork::Picture(name, natural.scaled(area, Qt::KeepAspectRatio)));
}

void ListPanel::UpdateLanguage() {
  const TMainTexts& main = LanguageTexts().Main;
  m_mergeSwitch->setToolTip(ToQString(LanguageTexts().Hint.ChkMergeHint));
  m_mergeSwitch->setText(ToQString(main.MergeAll));
  const QSignalBlocker blocker(m_mergeKind);
  const int kind = m_mergeKind->currentIndex();
  m_mergeKind->clear();
  m_mergeKind->addItems({ToQString(main.MergeListItem0), ToQString(main.MergeListItem1)});
  m_mergeKind->setCurrentIndex(kind < 0 ? 1 : kind);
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
