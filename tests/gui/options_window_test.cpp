// The options window opened from the main window: what it stores, when, and
// what the main window takes from it.
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <QToolButton>
#include <filesystem>

#include "app/gui/conversion_list_model.h"
#include "app/gui/editor_commands.h"
#include "app/gui/main_actions.h"
#include "app/gui/profile_panel.h"
#include "platform/ini_file.h"
#include "profiles/language_texts.h"
#include "app/gui/editors/controls/folder_field.h"
#include "app/gui/editors/pages/options_window_pages.h"
#include "app/gui/editors/dialogs/options_window.h"
#include "tests/gui/window_test_support.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;
using Column = ConversionListModel::Column;

// Drives the options window through its real controls and checks each outcome in up to three
// places: the settings in memory, the settings file read afresh, and the core that runs
// conversions. Folder pickers are replaced by process-wide hooks that answer from NextFolder and
// NextFileSystem, so a test picks a folder without a dialog. The fixture installs these hooks on
// construction and puts the old ones back on destruction. Tests call OpenWindow first, then pass
// their clicks to InOptions, which runs them while the window is open, and check the results once
// it has closed.
class OptionsWindowTest : public MainWindowTest {
 protected:
  // The current hooks are copied in the initialiser list, before the body overwrites them.
  OptionsWindowTest() : SavedChooser(FolderField::Chooser()), SavedFileSystemOf(FolderField::FileSystemOf()) {
    fs::create_directories(Folder.File("shots"));
    fs::create_directories(Folder.File("elsewhere"));
    // Both hooks read the members when called, not when installed, so ChooseFolder can change the
    // answer before each click.
    FolderField::Chooser() = [this](QWidget*, const QString&, const QString&) { return NextFolder; };
    FolderField::FileSystemOf() = [this](const QString&) { return NextFileSystem; };
  }
  // The installed hooks capture this fixture, so leaving them in place would let a later folder
  // click use a destroyed object.
  ~OptionsWindowTest() override {
    FolderField::Chooser() = SavedChooser;
    FolderField::FileSystemOf() = SavedFileSystemOf;
  }

  // Opens the options window from the main window and runs `act` in it.
  void InOptions(const std::function<void(OptionsWindow&)>& act) {
    // Stays false when no modal window appears or it is of another type: an ASSERT inside the
    // lambda leaves only the lambda, so the check after the trigger is what reports that no
    // options window was handled.
    bool opened = false;
    OnNextModal([&](QWidget* modal) {
      auto* window = qobject_cast<OptionsWindow*>(modal);
      ASSERT_NE(window, nullptr);
      opened = true;
      act(*window);
      // A window that `act` left open, for instance after a failed ASSERT in it, is closed here so
      // that the main window gets control back.
      if (window->isVisible()) window->reject();
    });
    // The handler has to be registered before this, as `opened` is checked as soon as the trigger
    // returns.
    Window->Actions().options->trigger();
    EXPECT_TRUE(opened);
  }

  // Sets both answers before clicking, because the click consults the hooks. The file system falls
  // back to "ext4" on each call, so an earlier "iso9660" does not carry over.
  void ChooseFolder(FolderField& field, const std::string& folder, const std::string& fileSystem = "ext4") {
    NextFolder = QString::fromStdString(folder);
    NextFileSystem = fileSystem;
    field.button->click();
  }

  // Reads the file again on each call, which tells what was written to disk apart from what
  // Files->Settings() holds in memory.
  TProgramSettings SettingsInFile() const {
    return ReadProgramSettings(Files->SettingsFile(), Files->Environment());
  }

  FolderField::TChooser SavedChooser;
  FolderField::TFileSystemOf SavedFileSystemOf;
  QString NextFolder;
  std::string NextFileSystem = "ext4";
};

TEST_F(OptionsWindowTest, EveryChoiceIsStoredByOkAndTakenByTheMainWindow) {
  OpenWindow();
  InOptions([&](OptionsWindow& options) {
    EXPECT_EQ(options.objectName(), "frmMainSet");
    EXPECT_EQ(options.pages->currentWidget(), options.cpu);
    EXPECT_EQ(options.general->edOutPath->Folder().toStdString(), OutFolder());
    // The list starts at one thread, so the count is the index plus one: index 16 is stored as 17.
    options.cpu->ThreadMode->setCurrentIndex(16);
    options.cpu->priorities->button(0)->click();
    options.general->chbwizardstyle->setChecked(false);
    options.general->chbRealTimePreview->setChecked(false);
    options.general->cmbAfterConversionDone->setCurrentIndex(acStandBy);
    options.general->imageFormats->button(3)->click();
    options.general->chbCheckNewVer->setChecked(false);
    options.general->chbKeepList->setChecked(true);
    ChooseFolder(*options.general->edOutPath, Folder.File("elsewhere"));
    ChooseFolder(*options.general->edSnapshot, Folder.File("shots"));
    options.btnOK->click();
    EXPECT_FALSE(options.isVisible());
  });
  EXPECT_TRUE(Messages.empty());

  // Copied after OK, so this first comparison tests just the fields assigned below; the others are
  // tested by the comparison with the file.
  TProgramSettings expected = Files->Settings();
  expected.ThreadCount = 17;
  expected.ThreadPriority = 0;
  expected.ShowRunMode = false;
  expected.ShowRTPreview = false;
  expected.AfterDone = acStandBy;
  expected.ImageFormats = 3;
  expected.AutoCheckNewVer = false;
  expected.KeepList = true;
  expected.VideoOPP = Folder.File("elsewhere");
  expected.ImgOPP = Folder.File("shots");
  EXPECT_EQ(Files->Settings(), expected);
  TProgramSettings inFile = SettingsInFile();
  inFile.profile1 = expected.profile1;  // written only when the main window closes
  inFile.profile2 = expected.profile2;
  EXPECT_EQ(inFile, expected);

  // The running core and the main window's own controls must show the new values at once, without
  // a restart.
  EXPECT_EQ(Core->ThreadCount(), 17);
  EXPECT_EQ(Core->ThreadPriority(), 0);
  EXPECT_EQ(Core->AfterConversionDoneMode(), acStandBy);
  EXPECT_EQ(Window->Actions().AfterConverterDone(), acStandBy);
  EXPECT_EQ(Core->OutputFolder(), Folder.File("elsewhere"));
  EXPECT_EQ(Window->Profile().edOutPath->text().toStdString(), Folder.File("elsewhere"));

  // Opened again, the window shows what was stored.
  InOptions([&](OptionsWindow& options) {
    EXPECT_EQ(options.cpu->ThreadMode->currentIndex(), 16);
    EXPECT_EQ(options.cpu->priorities->checkedId(), 0);
    EXPECT_FALSE(options.general->chbwizardstyle->isChecked());
    EXPECT_FALSE(options.general->chbRealTimePreview->isChecked());
    EXPECT_EQ(options.general->cmbAfterConversionDone->currentIndex(), acStandBy);
    EXPECT_EQ(options.general->imageFormats->checkedId(), 3);
    EXPECT_FALSE(options.general->chbCheckNewVer->isChecked());
    EXPECT_TRUE(options.general->chbKeepList->isChecked());
    EXPECT_EQ(options.general->edSnapshot->Folder().toStdString(), Folder.File("shots"));
    options.btnCancel->click();
  });
}

TEST_F(OptionsWindowTest, CancelDropsTheChoicesButKeepsAChosenSnapshotFolder) {
  OpenWindow();
  const TProgramSettings before = Files->Settings();
  InOptions([&](OptionsWindow& options) {
    options.cpu->ThreadMode->setCurrentIndex(0);
    // Inverted from the stored value, so the box differs from it whatever the default is.
    options.general->chbCheckNewVer->setChecked(!before.AutoCheckNewVer);
    ChooseFolder(*options.general->edSnapshot, Folder.File("shots"));
    options.btnCancel->click();
    EXPECT_FALSE(options.isVisible());
  });
  EXPECT_EQ(Files->Settings().ThreadCount, before.ThreadCount);
  EXPECT_EQ(Files->Settings().AutoCheckNewVer, before.AutoCheckNewVer);
  // Index 0 would have made this 1 had Cancel applied it.
  EXPECT_EQ(Core->ThreadCount(), 2);
  // The snapshot folder was applied when it was chosen.
  EXPECT_EQ(Files->Settings().ImgOPP, Folder.File("shots"));
  EXPECT_EQ(SettingsInFile().ImgOPP, Folder.File("shots"));
  // Reads the raw key with "none" as the fallback: getting "none" back shows that storing the
  // snapshot folder did not write the dropped thread count along with it.
  const TIniFile file(Files->SettingsFile());
  EXPECT_EQ(file.ReadString(SettingsSection, settings_key::ThreadCount, "none"), "none");
}

TEST_F(OptionsWindowTest, AnInvalidFolderKeepsTheWindowOpenUntilAValidOneIsChosen) {
  OpenWindow();
  // Removed while the main window is already open, so the options window starts with an output
  // folder that no longer exists.
  fs::remove_all(OutFolder());
  InOptions([&](OptionsWindow& options) {
    // With an existing snapshot folder chosen, the missing output folder is what the error below
    // is about.
    ChooseFolder(*options.general->edSnapshot, Folder.File("shots"));
    options.btnCancel->click();
    EXPECT_TRUE(options.isVisible());
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages.back().Kind, TMessageKind::Error);
    EXPECT_EQ(Messages.back().Caption.toStdString(), LanguageTexts().Dialog.CaptionError);
    EXPECT_EQ(Messages.back().Text.toStdString(), LanguageTexts().Dialog.InvalidDir);
    // The window opens on the processor page, so the refused Cancel must also have switched to the
    // page holding the bad folder.
    EXPECT_EQ(options.pages->currentWidget(), options.general);

    // A folder on a disc is refused where it is chosen.
    ChooseFolder(*options.general->edOutPath, Folder.File("elsewhere"), "iso9660");
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_EQ(Messages.back().Text, "Output folder cannot be located in CD-ROM.");
    EXPECT_EQ(Messages.back().Caption, "Vexmora");
    EXPECT_EQ(options.general->edOutPath->Folder().toStdString(), OutFolder());

    // The same folder as before, now reported as "ext4", is accepted, so the refusal came from the
    // file system and not the path.
    ChooseFolder(*options.general->edOutPath, Folder.File("elsewhere"));
    options.btnCancel->click();
    EXPECT_FALSE(options.isVisible());
  });
  // The window was closed with Cancel, yet the output folder is applied and stored, as a chosen
  // snapshot folder is.
  EXPECT_EQ(Core->OutputFolder(), Folder.File("elsewhere"));
  EXPECT_EQ(SettingsInFile().VideoOPP, Folder.File("elsewhere"));
}

TEST_F(OptionsWindowTest, AThreadCountOfOneMakesTheNextRunConvertOneFileAtATime) {
  const std::string first = MakeFlv("first.flv", 4.0);
  const std::string second = MakeFlv("second.flv", 4.0);
  OpenWindow();
  AddFiles({QString::fromStdString(first), QString::fromStdString(second)});
  ASSERT_EQ(Captions().size(), 2);
  InOptions([&](OptionsWindow& options) {
    ChooseFolder(*options.general->edSnapshot, Folder.File("shots"));
    options.cpu->ThreadMode->setCurrentIndex(0);
    options.btnOK->click();
  });
  ASSERT_EQ(Core->ThreadCount(), 1);

  Window->Actions().start->trigger();
  // Without this, a run that never started would end the wait below at once, with nothing sampled.
  ASSERT_TRUE(Core->Converting());
  int mostAtWork = 0;
  // Called repeatedly by WaitFor: each call keeps the highest task count seen so far and returns
  // true once the core is idle.
  auto sample = [&] {
    if (Core->Converting()) mostAtWork = std::max(mostAtWork, Core->RunningTaskCount());
    return !Core->Busy();
  };
  ASSERT_TRUE(WaitFor(sample, 120000));
  // Exactly 1 rules out both failures: 2 would mean the files overlapped, 0 that no poll saw a
  // task at work.
  EXPECT_EQ(mostAtWork, 1);
  // Both outputs must exist, so the second file waited its turn and was not dropped.
  EXPECT_TRUE(fs::exists(OutFolder() + "/first.avi"));
  EXPECT_TRUE(fs::exists(OutFolder() + "/second.avi"));
}

}  // namespace
}  // namespace vexmora::test
