#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTimer>
#include <QUrl>
#include <QMenuBar>
#include <filesystem>
#include <fstream>

#include "app/gui/add_progress_window.h"
#include "app/gui/conversion_list_model.h"
#include "app/gui/file_adding.h"
#include "app/gui/list_panel.h"
#include "app/gui/main_actions.h"
#include "app/gui/output_folder_control.h"
#include "app/gui/profile_panel.h"
#include "platform/ini_file.h"
#include "profiles/language_texts.h"
#include "tests/gui/window_test_support.h"

namespace vexmora::test {
namespace {

namespace fs = std::filesystem;
using Column = ConversionListModel::Column;


TEST_F(MainWindowTest, AddsFilesAFolderWithSubfoldersAndADroppedFolder) {
  MakeFlv("top.flv");
  MakeFlv("sub/deeper.flv");
  OpenWindow();
  EXPECT_TRUE(Window->List().LogoShown());

  // A folder with its subfolders: the folder's own files first.
  Window->Adding().ChooseFolder = [this](QWidget*, const QString&) { return QString::fromStdString(InFolder()); };
  Window->Adding().AddFolderDialog(true);
  EXPECT_EQ(Captions(), (QStringList{"top.flv", "deeper.flv"}));
  EXPECT_FALSE(Window->List().LogoShown());

  // A dropped folder adds the files directly inside it, next to dropped files.
  MakeFlv("drop/one.flv");
  MakeFlv("drop/two.flv");
  const std::string single = MakeFlv("single.flv");
  int gaugeMaximum = 0;
  QTimer watcher;  // goes before what it records
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (Window->Adding().ProgressWindow() != nullptr)
      gaugeMaximum = std::max(gaugeMaximum, Window->Adding().ProgressWindow()->Maximum());
  });
  watcher.start(1);
  Drop(*Window, {QString::fromStdString(InFolder() + "/drop"), QString::fromStdString(single)});
  ASSERT_TRUE(WaitFor([&] { return Captions().size() == 5; }));
  QStringList dropped = Captions().mid(2, 2);
  dropped.sort();  // the folder's files come in the file system's order
  EXPECT_EQ(dropped, (QStringList{"one.flv", "two.flv"}));
  EXPECT_EQ(Captions().back(), "single.flv");
  EXPECT_EQ(Window->Adding().Running(), false);
  EXPECT_GE(gaugeMaximum, 3);
  EXPECT_TRUE(Messages.empty());
  // Every row names its planned output.
  EXPECT_EQ(Cell(4, Column::OutputFile).right(4), ".avi");
}

TEST_F(MainWindowTest, ListsAFileThatIsNoFlashVideoInTheAddWindow) {
  const std::string good = MakeFlv("good.flv");
  const std::string text = MakeTextFile("notes.txt");
  OpenWindow();
  QStringList shownErrors;
  QString label;
  CloseNextModal([&](QWidget* modal) {
    auto* window = qobject_cast<AddProgressWindow*>(modal);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->ErrorsShown());
    for (int item = 0; item < window->findChild<QListWidget*>("lbErrors")->count(); ++item)
      shownErrors << window->findChild<QListWidget*>("lbErrors")->item(item)->text();
    label = window->findChild<QLabel*>("lblFile")->text();
  });
  AddFiles({QString::fromStdString(good), QString::fromStdString(text)});
  EXPECT_EQ(Captions(), QStringList{"good.flv"});
  ASSERT_EQ(shownErrors.size(), 1);
  EXPECT_TRUE(shownErrors[0].startsWith(QString::fromStdString(text)));
  EXPECT_EQ(label.toStdString(), LanguageTexts().AddFile.ErrFiles);
}

TEST_F(MainWindowTest, RunOfTwoFilesAdvancesBothRowsAndEndsWithTheNotice) {
  const std::string first = MakeFlv("first.flv", 4.0);
  const std::string second = MakeFlv("second.flv", 4.0);
  OpenWindow();
  AddFiles({QString::fromStdString(first), QString::fromStdString(second)});
  ASSERT_EQ(Captions().size(), 2);
  EXPECT_EQ(Cell(0, Column::Times), "00:00/00:00");

  ASSERT_TRUE(Window->Actions().start->isEnabled());
  ActivateWindow();
  QTest::keyClick(Window.get(), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(Core->Converting());
  EXPECT_FALSE(Window->Actions().start->isEnabled());
  EXPECT_TRUE(Window->Actions().pause->isEnabled());
  EXPECT_FALSE(Window->Actions().addFiles->isEnabled());
  std::vector<QString> seenProgress[2];
  auto sample = [&] {
    for (int row = 0; row < 2; ++row) {
      const QString progress = Cell(row, Column::Progress);
      if (seenProgress[row].empty() || seenProgress[row].back() != progress) seenProgress[row].push_back(progress);
    }
    return !Core->Busy();
  };
  ASSERT_TRUE(WaitFor(sample, 120000));
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(seenProgress[row].front(), "0");
    EXPECT_EQ(seenProgress[row].back(), "100");
    EXPECT_EQ(Cell(row, Column::OutputSize).right(2), "MB");
  }
  EXPECT_TRUE(fs::exists(OutFolder() + "/first.avi"));
  EXPECT_TRUE(fs::exists(OutFolder() + "/second.avi"));
  ASSERT_FALSE(Messages.empty());
  EXPECT_EQ(Messages.back().Kind, TMessageKind::Information);
  EXPECT_EQ(Messages.back().Text.toStdString(), LanguageTexts().Dialog.Finished);
  EXPECT_TRUE(Window->Actions().start->isEnabled());
  EXPECT_TRUE(Power.Requests.empty());
}

TEST_F(MainWindowTest, CloseIsRefusedDuringARunAndTheProfileSelectionIsStored) {
  const std::string file = MakeFlv("long.flv", 6.0);
  OpenWindow();
  AddFiles({QString::fromStdString(file)});
  Window->Profile().cbxProfile1->setCurrentIndex(2);
  Window->Profile().cbxProfile2->setCurrentIndex(1);
  Window->Actions().start->trigger();
  ASSERT_TRUE(Core->Converting());
  EXPECT_FALSE(Window->close());
  EXPECT_TRUE(Window->isVisible());
  ASSERT_FALSE(Messages.empty());
  EXPECT_EQ(Messages.back().Kind, TMessageKind::Warning);
  EXPECT_EQ(Messages.back().Caption.toStdString(), LanguageTexts().Dialog.Exit);
  EXPECT_EQ(Messages.back().Text.toStdString(), LanguageTexts().Dialog.BeforeExit);
  EXPECT_EQ(TIniFile(Files->SettingsFile()).ReadInteger("Options", "profile1", -1), 2);
  EXPECT_EQ(TIniFile(Files->SettingsFile()).ReadInteger("Options", "profile2", -1), 1);
  Window->Actions().stopAll->trigger();
  ASSERT_TRUE(WaitForRunEnd());
  EXPECT_TRUE(Window->close());
}

// Writes a language file whose texts differ from the built-in ones and makes
// it the program's table; the defaults come back at the end of the test.
class ChangedLanguage {
 public:
  ChangedLanguage(const std::string& fileName, const std::string& fileMenu) {
    std::ofstream(fileName) << "[Main]\nMenu_File=" << fileMenu << "\nMenu_File_AddFiles=&Dateien...\n"
                               "Profile=Profil:\nListTitle0=Eingabe\n[Options]\nNoAction=Nichts\n";
    LanguageTexts() = LoadLanguageTexts(fileName);
  }
  ~ChangedLanguage() { LanguageTexts() = TLanguageTexts{}; }
};

TEST_F(MainWindowTest, TheOutputFolderButtonTakesAFolderButRefusesAMissingOneAndOpticalDiscs) {
  OpenWindow();
  const std::string before = Core->OutputFolder();
  const std::string storedBefore = Files->Settings().VideoOPP;
  const std::string disc = Folder.File("disc");
  const std::string chosen = Folder.File("videos");
  fs::create_directories(disc);
  fs::create_directories(chosen);
  OutputFolderControl& output = Window->OutputFolder();
  output.FileSystemOf = [&](const QString& folder) {
    return folder.toStdString() == disc ? std::string("iso9660") : std::string("ext4");
  };
  std::string answer;
  output.ChooseFolder = [&](QWidget*, const QString& title, const QString& start) {
    EXPECT_EQ(title.toStdString(), LanguageTexts().Main.SelectOutputDialogTitle);
    EXPECT_EQ(start.toStdString(), Core->OutputFolder());
    return QString::fromStdString(answer);
  };
  ProfilePanel& panel = Window->Profile();
  struct Case {
    std::string Answer;
    TMessageKind Kind;
    std::string Caption;
    std::string Text;
  };
  for (const Case& c : {Case{disc, TMessageKind::Information, ProgramTitle().toStdString(),
                             "Output folder cannot be located in CD-ROM."},
                        Case{Folder.File("missing"), TMessageKind::Error, LanguageTexts().Dialog.CaptionError,
                             LanguageTexts().Dialog.InvalidDir}}) {
    SCOPED_TRACE(c.Answer);
    Messages.clear();
    answer = c.Answer;
    panel.btnOutPath->click();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Kind, c.Kind);
    EXPECT_EQ(Messages[0].Caption.toStdString(), c.Caption);
    EXPECT_EQ(Messages[0].Text.toStdString(), c.Text);
    EXPECT_EQ(Core->OutputFolder(), before);
    EXPECT_EQ(Files->Settings().VideoOPP, storedBefore);
  }

  // A folder elsewhere is taken, shown and stored at once.
  Messages.clear();
  answer = chosen;
  panel.btnOutPath->click();
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(Core->OutputFolder(), chosen);
  EXPECT_EQ(panel.edOutPath->text().toStdString(), chosen);
  TProgramFiles reread(Folder.File("program"));
  ASSERT_TRUE(reread.Start(false).Ok);
  EXPECT_EQ(reread.Settings().VideoOPP, chosen);
}

TEST_F(MainWindowTest, ShowingTheWindowAgainAppliesAChangedLanguageFile) {
  OpenWindow();
  ASSERT_EQ(Window->Actions().addFiles->text().toStdString(), TMainTexts{}.Menu_File_AddFiles);
  const ChangedLanguage language(Folder.File("changed.lang"), "&Datei");
  // Nothing changes while the window stays on screen.
  EXPECT_EQ(Window->Actions().addFiles->text().toStdString(), TMainTexts{}.Menu_File_AddFiles);
  Window->hide();
  Window->show();
  EXPECT_EQ(Window->Actions().addFiles->text(), "&Dateien...");
  EXPECT_EQ(Window->menuBar()->actions().front()->text(), "&Datei");
  EXPECT_EQ(Window->Profile().lblProfile->text(), "Profil:");
  EXPECT_EQ(Window->Actions().afterDone[0]->text(), "Nichts");
  const QAbstractItemModel* model = Window->findChild<QTableView*>(QStringLiteral("lvFiles"))->model();
  EXPECT_EQ(model->headerData(Column::InputFile, Qt::Horizontal).toString(), "Eingabe");
  // Texts the file leaves out keep their defaults.
  EXPECT_EQ(Window->Actions().edit->text().toStdString(), TMainTexts{}.Menu_Edit_Edit);
}

TEST_F(MainWindowTest, ALanguageFileWithoutTheFileMenuTextLeavesTheWindowAsItWas) {
  OpenWindow();
  const ChangedLanguage language(Folder.File("empty_menu.lang"), "");
  Window->hide();
  Window->show();
  EXPECT_EQ(Window->Actions().addFiles->text().toStdString(), TMainTexts{}.Menu_File_AddFiles);
  EXPECT_EQ(Window->Profile().lblProfile->text().toStdString(), TMainTexts{}.Profile);
}

}  // namespace
}  // namespace vexmora::test
