// The profile editor and its naming dialog over the main window: selections
// kept for the run or written as defaults, the user-defined group saved,
// renamed and deleted in the profile file, and the main window following.
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <QToolButton>

#include "app/gui/editor_commands.h"
#include "app/gui/list_commands.h"
#include "app/gui/profile_panel.h"
#include "profiles/language_texts.h"
#include "profiles/profile_choices.h"
#include "profiles/profile_options.h"
#include "app/gui/editors/dialogs/naming_dialog.h"
#include "app/gui/editors/dialogs/profile_editor.h"
#include "profiles/user_profiles.h"
#include "tests/gui/window_test_support.h"

namespace vexmora::test {
namespace {

class ProfileEditorTest : public MainWindowTest {
 protected:
  ProfileEditorTest() {
    SetQuestionAnswerer([this](const QString& caption, const QString&) {
      Questions.push_back(caption);
      return Answer;
    });
  }
  ~ProfileEditorTest() override { SetQuestionAnswerer(nullptr); }

  // Opens the profile editor with the main window's Settings button and runs `act` in it.
  void InProfileEditor(const std::function<void(ProfileEditor&)>& act) {
    bool opened = false;
    OnNextModal([&](QWidget* modal) {
      auto* editor = qobject_cast<ProfileEditor*>(modal);
      ASSERT_NE(editor, nullptr);
      opened = true;
      act(*editor);
      if (editor->isVisible()) editor->reject();
    });
    Window->Profile().btnSettings->click();
    EXPECT_TRUE(opened);
  }

  // Triggers `action` of the editor and types `title` into the naming dialog it opens.
  void Name(QAction* action, const QString& title, bool expectClosed = true) {
    bool opened = false;
    OnNextModal([&](QWidget* modal) {
      auto* naming = qobject_cast<NamingDialog*>(modal);
      ASSERT_NE(naming, nullptr);
      opened = true;
      naming->edTitle->setText(title);
      naming->btnOk->click();
      EXPECT_EQ(naming->isVisible(), !expectClosed);
      if (naming->isVisible()) naming->reject();
    });
    action->trigger();
    EXPECT_TRUE(opened);
  }

  // The profiles of the user-defined group as the profile file holds them now.
  std::vector<std::string> UserProfilesInFile() {
    TProfileStore store;
    store.Load(Files->ProfileFile());
    std::vector<std::string> titles;
    const std::string userGroup = LanguageTexts().Main.Userdefined;
    for (int32_t column = 0; column < store.Table().ColumnCount(); ++column)
      for (int32_t row = 0; !store.Table().Cell(column, row).empty(); ++row) {
        const TProfileCell cell = SplitProfileCell(store.Table().Cell(column, row));
        if (cell.Section == userGroup) titles.push_back(cell.Key);
      }
    return titles;
  }

  int UserGroupIndex() { return Window->ProfileLists().FindGroup(LanguageTexts().Main.Userdefined); }

  std::vector<QString> Questions;
  bool Answer = true;
};

TEST_F(ProfileEditorTest, SaveAsModifyAndDeleteKeepTheProfileFileAndEveryListInStep) {
  OpenWindow();
  ASSERT_EQ(UserGroupIndex(), -1);
  ASSERT_TRUE(UserProfilesInFile().empty());

  InProfileEditor([&](ProfileEditor& editor) {
    EXPECT_EQ(editor.objectName(), "frmSettings");
    EXPECT_FALSE(editor.pupmenuDelete->isEnabled());  // a delivered profile
    EXPECT_FALSE(editor.cmbResolution->isEditable());
    Name(editor.pupmenuSaveas, "Mine");
    EXPECT_EQ(editor.cbxProfile1->currentText().toStdString(), LanguageTexts().Main.Userdefined);
    EXPECT_EQ(editor.cbxProfile2->currentText(), "Mine");
    EXPECT_TRUE(editor.pupmenuDelete->isEnabled());
    EXPECT_TRUE(editor.cmbResolution->isEditable());
    Name(editor.pupmenuSaveas, "Second");
    editor.btnCancel->click();
  });
  // The main window's lists follow, and the profiles survive a restart.
  ASSERT_GE(UserGroupIndex(), 0);
  EXPECT_EQ(Window->Profile().cbxProfile1->itemText(UserGroupIndex()).toStdString(),
            LanguageTexts().Main.Userdefined);
  EXPECT_EQ(UserProfilesInFile(), (std::vector<std::string>{"Mine", "Second"}));

  // Modify renames: the key moves to the end of the section.
  Window->ProfileLists().SelectGroup(UserGroupIndex());
  Window->Profile().ShowLists(Window->ProfileLists());
  InProfileEditor([&](ProfileEditor& editor) {
    ASSERT_EQ(editor.cbxProfile2->currentText(), "Mine");
    Name(editor.pupmenuModify, "Renamed");
    EXPECT_EQ(editor.cbxProfile2->currentText(), "Renamed");
    editor.btnCancel->click();
  });
  EXPECT_EQ(UserProfilesInFile(), (std::vector<std::string>{"Second", "Renamed"}));
  EXPECT_EQ(Window->Profile().cbxProfile2->itemText(0), "Renamed");

  // Delete asks first; No keeps the profile, Yes removes it.
  InProfileEditor([&](ProfileEditor& editor) {
    Answer = false;
    editor.pupmenuDelete->trigger();
    EXPECT_EQ(editor.cbxProfile2->count(), 2);
    Answer = true;
    editor.pupmenuDelete->trigger();
    EXPECT_EQ(editor.cbxProfile2->count(), 1);
    editor.pupmenuDelete->trigger();  // the last one: the group goes
    EXPECT_EQ(editor.Lists().FindGroup(LanguageTexts().Main.Userdefined), -1);
    editor.btnCancel->click();
  });
  ASSERT_EQ(Questions.size(), 3u);
  EXPECT_EQ(Questions[0].toStdString(), LanguageTexts().Dialog.DeleteProfileCaption);
  EXPECT_TRUE(UserProfilesInFile().empty());
  EXPECT_EQ(UserGroupIndex(), -1);
  EXPECT_TRUE(Messages.empty());
}

TEST_F(ProfileEditorTest, ABadTitleIsRefusedWithItsReasonAndAnExistingOneAsksFirst) {
  OpenWindow();
  InProfileEditor([&](ProfileEditor& editor) {
    Name(editor.pupmenuSaveas, "bad=title", false);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages.back().Text.toStdString(), TitleProblemText(TTitleProblem::ForbiddenCharacter, "bad=title"));
    Name(editor.pupmenuSaveas, " padded", false);
    EXPECT_EQ(Messages.back().Text.toStdString(), TitleProblemText(TTitleProblem::OuterBlanks, " padded"));
    Name(editor.pupmenuSaveas, "", false);  // empty: the focus stays, no box
    EXPECT_EQ(Messages.size(), 2u);
    EXPECT_TRUE(UserProfilesInFile().empty());

    Name(editor.pupmenuSaveas, "Kept");
    Answer = false;  // "overwrite?" No: nothing is written
    Name(editor.pupmenuSaveas, "Kept");
    ASSERT_EQ(Questions.size(), 1u);
    EXPECT_EQ(Questions[0].toStdString(), LanguageTexts().Dialog.SaveProfileCaption);
    editor.btnCancel->click();
  });
  EXPECT_EQ(UserProfilesInFile(), std::vector<std::string>{"Kept"});
}

// Typed as a user does: the Save as button, the title typed over the shown
// one, Enter. A title holding a separator of the profile text is refused with
// a box naming the character, the dialog keeps the typed text, and the
// profile that is finally saved reads back with the selections it was saved
// from.
TEST_F(ProfileEditorTest, ATitleWithASeparatorIsRefusedNamingItAndWhatIsSavedReadsBack) {
  OpenWindow();
  std::string source;
  std::vector<QString> keptTexts;
  bool closedAtLast = false;
  OnNextModal([&](QWidget* modal) {
    auto& editor = *qobject_cast<ProfileEditor*>(modal);
    source = editor.Lists().CurrentCell();
    OnNextModal([&](QWidget* dialog) {
      auto& naming = *qobject_cast<NamingDialog*>(dialog);
      for (const char* bad : {"Tom & Jerry", "C++ for phones", "me@home"}) {
        naming.edTitle->setFocus();
        QTest::keyClick(naming.edTitle, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(naming.edTitle, QString::fromLatin1(bad));
        QTest::keyClick(naming.edTitle, Qt::Key_Return);
        EXPECT_TRUE(naming.isVisible()) << bad;
        keptTexts.push_back(naming.edTitle->text());
      }
      QTest::keyClick(naming.edTitle, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(naming.edTitle, QStringLiteral("Tom and Jerry"));
      QTest::keyClick(naming.edTitle, Qt::Key_Return);
      closedAtLast = !naming.isVisible();
    });
    QTest::mouseClick(editor.btnSaveAs, Qt::LeftButton, {}, QPoint(8, editor.btnSaveAs->height() / 2));
    QTest::mouseClick(editor.btnCancel, Qt::LeftButton);
  });
  QTest::mouseClick(Window->Profile().btnSettings, Qt::LeftButton);

  EXPECT_EQ(keptTexts, (std::vector<QString>{"Tom & Jerry", "C++ for phones", "me@home"}));
  EXPECT_TRUE(closedAtLast);
  EXPECT_EQ(MessageTexts(), (std::vector<QString>{"The title may not hold \"&\".", "The title may not hold \"+\".",
                                                  "The title may not hold \"@\"."}));
  // The next start reads the saved profile whole, with its source's selections.
  TProfileStore reread;
  reread.Load(Files->ProfileFile());
  EXPECT_TRUE(reread.Warnings().empty());
  EXPECT_EQ(UserProfilesInFile(), std::vector<std::string>{"Tom and Jerry"});
  const int32_t group = static_cast<int32_t>(reread.LoadedGroups().size()) - 1;
  const std::string saved = reread.Table().Cell(group, 0);
  EXPECT_EQ(ParseProfileSelections(saved), ParseProfileSelections(source));
  EXPECT_EQ(ParseProfileOptions(saved), ParseProfileOptions(source));
}

// Without a profile file the program starts with empty lists: a file
// cannot be added (the reason is shown) and the profile editor opens empty.
TEST_F(ProfileEditorTest, WithoutAProfileFileTheWindowStartsWithEmptyLists) {
  std::filesystem::remove(Files->ProfileFile());
  const TProgramStart start = Files->Start(false);
  ASSERT_TRUE(start.Ok) << start.Error;
  ASSERT_EQ(start.Warnings.size(), 1u);
  EXPECT_NE(start.Warnings[0].find("was not found"), std::string::npos) << start.Warnings[0];
  OpenWindow();
  EXPECT_EQ(Window->Profile().cbxProfile1->count(), 0);
  EXPECT_EQ(Window->Profile().cbxProfile2->count(), 0);
  AddFiles({QString::fromStdString(MakeFlv("a.flv"))});
  EXPECT_TRUE(Captions().isEmpty());
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_TRUE(Messages[0].Text.contains("no profile")) << Messages[0].Text.toStdString();

  bool opened = false;
  OnNextModal([&](QWidget* modal) {
    auto& editor = *qobject_cast<ProfileEditor*>(modal);
    opened = true;
    EXPECT_EQ(editor.cbxProfile2->count(), 0);
    EXPECT_FALSE(editor.pupmenuSaveas->isEnabled());
    QTest::keyClick(&editor, Qt::Key_Escape);
  });
  QTest::mouseClick(Window->Profile().btnSettings, Qt::LeftButton);
  EXPECT_TRUE(opened);
}

TEST_F(ProfileEditorTest, OkKeepsTheSelectionsForTheRunSaveAsDefaultWritesThemAndRowsFollow) {
  const std::string file = MakeFlv("a.flv");
  OpenWindow();
  AddFiles({QString::fromStdString(file)});
  Window->Editing().SelectRow(0);
  const std::string before = Files->Profiles().Table().Cell(0, 0);
  int chosenGroup = -1;
  InProfileEditor([&](ProfileEditor& editor) {
    editor.cbxProfile1->setCurrentIndex(1);
    chosenGroup = editor.Lists().GroupIndex();
    ASSERT_GT(editor.cmbVBitRate->count(), 1);
    editor.cmbVBitRate->setCurrentIndex(editor.cmbVBitRate->count() - 1);
    editor.btnOK->click();
    EXPECT_FALSE(editor.isVisible());
  });
  // The table holds the new bit rate; the file does not.
  const std::string changed = Files->Profiles().Table().Cell(chosenGroup, 0);
  TProfileStore reread;
  reread.Load(Files->ProfileFile());
  EXPECT_NE(ParseProfileSelections(changed), ParseProfileSelections(reread.Table().Cell(chosenGroup, 0)));
  // The selected row took the editor's profile.
  EXPECT_EQ(Core->Entry(0).cbxProfile1ItemIndex, chosenGroup);
  EXPECT_EQ(Window->ProfileLists().GroupIndex(), chosenGroup);

  InProfileEditor([&](ProfileEditor& editor) {
    editor.btnDefault->click();
    EXPECT_TRUE(editor.isVisible());
    editor.btnCancel->click();
  });
  reread.Load(Files->ProfileFile());
  EXPECT_EQ(ParseProfileSelections(reread.Table().Cell(chosenGroup, 0)), ParseProfileSelections(changed));
  (void)before;
}

TEST_F(ProfileEditorTest, AUserDefinedSizeMustBeTwoNumbersJoinedByAStar) {
  OpenWindow();
  InProfileEditor([&](ProfileEditor& editor) {
    Name(editor.pupmenuSaveas, "Sized");
    ASSERT_TRUE(editor.cmbResolution->isEditable());
    for (const char* bad : {"320x240", "320*abc"}) {
      editor.cmbResolution->setCurrentText(QString::fromLatin1(bad));
      editor.btnOK->click();
      EXPECT_TRUE(editor.isVisible()) << bad;
      EXPECT_EQ(Messages.back().Text.toStdString(), LanguageTexts().Dialog.InputWrong);
    }
    editor.cmbResolution->setCurrentText(QStringLiteral("400*300"));
    editor.btnOK->click();
    EXPECT_FALSE(editor.isVisible());
  });
  EXPECT_EQ(ParseProfileSelections(Window->ProfileLists().CurrentCell()).Resolution, "400*300");
}

// A profile rated by a constant quality shows its quality, not a bit rate;
// the user picks another with the keys and keeps it for the run or in the file.
TEST_F(ProfileEditorTest, TheQualityOfAConstantQualityProfileIsShownAndChosenWithTheKeys) {
  OpenWindow();
  int group = -1;
  InProfileEditor([&](ProfileEditor& editor) {
    EXPECT_TRUE(editor.cmbVBitRate->isVisibleTo(&editor));
    EXPECT_FALSE(editor.cmbQuality->isVisibleTo(&editor));
    editor.cbxProfile1->setFocus();
    QTest::keyClick(editor.cbxProfile1, Qt::Key_End);  // the last group: the modern formats
    group = editor.Lists().GroupIndex();
    ASSERT_EQ(editor.cbxProfile2->currentText(), QStringLiteral("MP4 - H.264 web (constant quality, fast start)"));
    EXPECT_FALSE(editor.cmbVBitRate->isVisibleTo(&editor));
    ASSERT_TRUE(editor.cmbQuality->isVisibleTo(&editor));
    EXPECT_EQ(editor.cmbQuality->currentText(), QStringLiteral("23"));
    editor.cmbQuality->setFocus();
    QTest::keyClick(editor.cmbQuality, Qt::Key_Down);
    EXPECT_EQ(editor.cmbQuality->currentText(), QStringLiteral("26"));
    QTest::mouseClick(editor.btnOK, Qt::LeftButton);
    EXPECT_FALSE(editor.isVisible());
  });
  ASSERT_GE(group, 0);
  EXPECT_EQ(ParseProfileOptions(Files->Profiles().Table().Cell(group, 0)).V_Quality, 26);
  EXPECT_EQ(ParseProfileSelections(Files->Profiles().Table().Cell(group, 0)).VideoBitRate, "q26");

  // Shown again as chosen; "Save as default" keeps it in the file.
  InProfileEditor([&](ProfileEditor& editor) {
    EXPECT_EQ(editor.Lists().GroupIndex(), group);
    EXPECT_EQ(editor.cmbQuality->currentText(), QStringLiteral("26"));
    QTest::keyClick(editor.cmbQuality, Qt::Key_Up);
    QTest::keyClick(editor.cmbQuality, Qt::Key_Up);
    QTest::mouseClick(editor.btnDefault, Qt::LeftButton);
    editor.btnCancel->click();
  });
  TProfileStore reread;
  reread.Load(Files->ProfileFile());
  EXPECT_EQ(ParseProfileOptions(reread.Table().Cell(group, 0)).V_Quality, 21);
}

}  // namespace
}  // namespace vexmora::test
