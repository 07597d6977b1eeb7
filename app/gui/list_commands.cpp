#include "app/gui/list_commands.h"

#include <QComboBox>
#include <QMenu>
#include <QSignalBlocker>
#include <utility>

#include "app/core/app_core.h"
#include "app/gui/editors/controls/message_box.h"
#include "app/gui/editors/controls/qt_text.h"
#include "app/gui/list_panel.h"
#include "app/gui/main_actions.h"
#include "app/gui/main_window.h"
#include "app/gui/profile_panel.h"
#include "app/gui/rename_editor.h"
#include "app/gui/run_panel.h"
#include "app/gui/title_panel.h"
#include "profiles/language_texts.h"

namespace vexmora {

ListCommands::ListCommands(MainWindow& window)
    : QObject(&window), m_main(window), m_renamer(&window.List().Renamer()) {
  ListPanel& list = window.List();
  ProfilePanel& profile = window.Profile();
  MainActions& actions = window.Actions();
  connect(&list, &ListPanel::selectionChanged, this, &ListCommands::OnSelectionChanged);
  connect(&list, &ListPanel::menuRequested, this, &ListCommands::ShowPopup);
  connect(profile.cbxProfile1, &QComboBox::currentIndexChanged, this, &ListCommands::OnGroupShown);
  connect(profile.cbxProfile2, &QComboBox::currentIndexChanged, this, &ListCommands::OnProfileShown);
  // Only the user's own choice in the boxes changes the selected rows.
  connect(profile.cbxProfile1, &QComboBox::activated, this, &ListCommands::OnProfileChosen);
  connect(profile.cbxProfile2, &QComboBox::activated, this, &ListCommands::OnProfileChosen);
  connect(actions.remove, &QAction::triggered, this, &ListCommands::Remove);
  connect(actions.clear, &QAction::triggered, this, &ListCommands::Clear);
  connect(actions.edit, &QAction::triggered, this, &ListCommands::Edit);
  connect(actions.rename, &QAction::triggered, this, &ListCommands::Rename);
  connect(actions.up, &QAction::triggered, this, [this] { Move(true); });
  connect(actions.down, &QAction::triggered, this, [this] { Move(false); });
  connect(&list, &ListPanel::rowDoubleClicked, this, &ListCommands::Rename);
  connect(m_renamer, &RenameEditor::commitRequested, this, &ListCommands::CommitRename);
  connect(&window.Title(), &TitlePanel::backgroundPressed, this, &ListCommands::HideRenameEditor);
  connect(&window.Profile(), &ProfilePanel::backgroundPressed, this, &ListCommands::HideRenameEditor);
  connect(&list, &ListPanel::backgroundPressed, this, &ListCommands::HideRenameEditor);
  connect(&window.Run(), &RunPanel::startButtonPressed, this, &ListCommands::HideRenameEditor);
  connect(&list, &ListPanel::mergeSwitched, this, &ListCommands::OnMergeSwitched);
  connect(&list, &ListPanel::mergeKindChosen, this, &ListCommands::OnMergeKindChosen);
}

std::vector<int> ListCommands::SelectedRows() const { return m_main.List().SelectedRows(); }

int ListCommands::CurrentRow() const { return m_main.List().CurrentRow(); }

void ListCommands::SelectRow(int row) { m_main.List().SelectRow(row); }

void ListCommands::HideRenameEditor() {
  if (!m_renamer->IsOpen()) return;
  if (m_renamer->isVisible()) {
    m_renamer->hide();
    CommitRename(false);
  }
  m_renamer->Close();
}

void ListCommands::Rename() {
  HideRenameEditor();
  const int row = CurrentRow();
  if (row < 0 || !m_main.Actions().rename->isEnabled()) return;
  const TAppCore& core = m_main.Core();
  const std::string& name = core.Row(row)[TListCell::OutputName];
  const std::string extension = core.RenameExtension(row);
  const bool hasExtension = name.size() >= extension.size() &&
                            name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
  m_renamer->Open(row, ToQString(hasExtension ? name.substr(0, name.size() - extension.size()) : name));
}

void ListCommands::CommitRename(bool keepOpen) {
  const int row = m_renamer->Row();
  if (row < 0 || row >= m_main.Core().RowCount()) {
    m_renamer->Close();
    return;
  }
  const TRenameResult result = m_main.Core().RenameOutput(row, m_renamer->text().toStdString());
  if (result.Renamed() || result.Problem == TNameProblem::Empty) {
    m_renamer->Close();
    m_main.List().FocusList();
    return;
  }
  if (!keepOpen) m_renamer->Close();
  // One box; after Enter the editor stays with the text for correction.
  m_renamer->SetReporting(true);
  ShowMessage(&m_main, TMessageKind::Error, ToQString(LanguageTexts().Dialog.CaptionError), ToQString(result.Message));
  m_renamer->SetReporting(false);
  if (keepOpen && m_renamer->IsOpen()) {
    m_renamer->show();
    m_renamer->setFocus();
  }
}

void ListCommands::Move(bool up) {
  HideRenameEditor();
  const int row = CurrentRow();
  if (row < 0 || !(up ? m_main.Actions().up : m_main.Actions().down)->isEnabled()) return;
  TAppCore& core = m_main.Core();
  if (!(up ? core.MoveUp(row) : core.MoveDown(row))) return;
  SelectRow(up ? row - 1 : row + 1);
  m_main.List().FocusList();
}

void ListCommands::OnSelectionChanged() {
  TAppCore& core = m_main.Core();
  if (core.Busy()) {
    HideRenameEditor();
    return;
  }
  const int row = CurrentRow();
  if (row < 0) {
    HideRenameEditor();
    emit previewRequested(-1);
    return;
  }
  if (core.IsMergeRow(row)) emit previewRequested(-1);
  else emit previewRequested(row);
  ShowProfileOf(row);
}

// The boxes show the row's profile; choosing it here is the program's doing,
// so the rows keep theirs.
void ListCommands::ShowProfileOf(int row) {
  TAppCore& core = m_main.Core();
  const bool merge = core.IsMergeRow(row);
  const int group = merge ? core.MergeProfile1() : core.Entry(row).cbxProfile1ItemIndex;
  const int profile = merge ? core.MergeProfile2() : core.Entry(row).cbxProfile2ItemIndex;
  ProfilePanel& panel = m_main.Profile();
  TProfileLists& lists = m_main.ProfileLists();
  if (lists.GroupIndex() != group && lists.SelectGroup(group)) {
    const QSignalBlocker blocker(panel.cbxProfile1);
    panel.cbxProfile1->setCurrentIndex(group);
    panel.ShowProfiles(lists);
  }
  if (lists.SelectProfile(profile)) {
    const QSignalBlocker blocker(panel.cbxProfile2);
    panel.cbxProfile2->setCurrentIndex(profile);
  }
  core.SetProfileSelection(lists.GroupIndex(), lists.ProfileIndex());
}

void ListCommands::OnGroupShown(int index) {
  TProfileLists& lists = m_main.ProfileLists();
  if (!lists.SelectGroup(index)) return;
  m_main.Profile().ShowProfiles(lists);
  // A new group selects its first profile.
  OnProfileShown(lists.ProfileIndex());
}

void ListCommands::OnProfileShown(int index) {
  TProfileLists& lists = m_main.ProfileLists();
  if (!lists.SelectProfile(index)) return;
  m_main.Core().SetProfileSelection(lists.GroupIndex(), lists.ProfileIndex());
  m_profileShownSinceChoice = true;
}

// Choosing the profile the box already showed leaves the rows' own settings alone.
void ListCommands::OnProfileChosen() {
  if (!std::exchange(m_profileShownSinceChoice, false)) return;
  const std::vector<int> rows = SelectedRows();
  if (rows.empty() || !m_main.Actions().start->isEnabled()) return;
  HideRenameEditor();
  const TProfileLists& lists = m_main.ProfileLists();
  m_main.Core().ChangeProfile(rows, lists.GroupIndex(), lists.ProfileIndex());
  m_main.UpdateCommands();
}

void ListCommands::Remove() {
  if (!m_main.Actions().remove->isEnabled()) return;
  HideRenameEditor();
  m_main.Core().RemoveRows(SelectedRows());
  if (m_main.Core().RowCount() == 0) emit previewRequested(-1);
  m_main.UpdateCommands();
}

void ListCommands::Clear() {
  if (!m_main.Actions().clear->isEnabled()) return;
  HideRenameEditor();
  m_main.List().ShowMergeOn(false);
  m_main.Core().Clear();
  emit previewRequested(-1);
  m_main.UpdateCommands();
}

void ListCommands::Edit() {
  HideRenameEditor();
  const int row = CurrentRow();
  if (row < 0 || m_main.Core().IsMergeRow(row) || !m_main.Actions().edit->isEnabled()) return;
  emit editRequested(row);
}

void ListCommands::OnMergeSwitched(bool on) {
  TAppCore& core = m_main.Core();
  core.SetMergeOn(on);
  m_main.List().ShowMergeOn(core.MergeOn());
  if (core.MergeOn()) SelectRow(core.RowCount() - 1);
  m_main.UpdateCommands();
}

void ListCommands::OnMergeKindChosen(int kind) {
  if (kind >= 0) m_main.Core().SetMergeKind(kind);
  m_main.UpdateCommands();
}

void ListCommands::ShowPopup(const QPoint& position) {
  m_main.UpdateCommands();
  QMenu* menu = m_main.Core().Converting() || m_main.Core().Merging() ? m_main.Actions().StopMenu()
                                                                       : m_main.Actions().ListMenu();
  menu->popup(position);
}

}  // namespace vexmora
