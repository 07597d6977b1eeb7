// Every editor window as a whole: the texts of a changed language file, and
// (on a real X server, when a folder is named) a picture of every window and
// page for the eye.
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/gui/editor_commands.h"
#include "app/gui/list_commands.h"
#include "app/gui/list_panel.h"
#include "app/gui/main_actions.h"
#include "app/gui/profile_panel.h"
#include "app/gui/picture_button.h"
#include "app/gui/title_panel.h"
#include "probe/av_probe.h"
#include "profiles/language_texts.h"
#include "app/gui/editors/dialogs/naming_dialog.h"
#include "app/gui/editors/dialogs/option_editor.h"
#include "app/gui/editors/pages/options_window_pages.h"
#include "app/gui/editors/dialogs/options_window.h"
#include "app/gui/editors/dialogs/profile_editor.h"
#include "app/gui/editors/pages/trim_page.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/gui/window_test_support.h"

namespace vexmora::test {
namespace {

// Opens the editor windows one after another through the main window's own commands, so a test
// only supplies what is to be done with each window.
class EditorWindowsTest : public MainWindowTest {
 protected:
  // The language texts are shared by the whole process and outlive the window; without this reset
  // the changed captions would leak into later tests.
  ~EditorWindowsTest() override { LanguageTexts() = TLanguageTexts{}; }

  // Opens each editor window from the main window and hands it to `look`.
  // The options window closes only over existing folders.
  void UseExistingFolders() {
    // Changes the two folders in a copy of the current settings and hands the whole set back, so
    // the other settings keep their values.
    TProgramSettings settings = Files->Settings();
    settings.VideoOPP = OutFolder();
    settings.ImgOPP = Folder.File("shots");
    std::filesystem::create_directories(settings.ImgOPP);
    Files->TakeOptions(settings, *Core);
  }

  // The windows come in a fixed order: "options", "profile_editor", "naming", then
  // "option_editor_page1" and so on, once per page. The list needs at least one file beforehand,
  // as the last step edits row 0. `look` must not close the window it is given; that happens here.
  void LookAtEveryWindow(const std::function<void(QWidget& window, const QString& name)>& look) {
    UseExistingFolders();
    // The handler is set before the command that opens the window, because it is the handler that
    // closes the window again.
    OnNextModal([&](QWidget* modal) {
      look(*modal, "options");
      static_cast<QDialog*>(modal)->reject();
    });
    Window->Actions().options->trigger();

    OnNextModal([&](QWidget* modal) {
      auto& editor = *qobject_cast<ProfileEditor*>(modal);
      look(editor, "profile_editor");
      // Set only from inside the profile editor's handler, so that the next modal window is the
      // naming dialog and not the editor itself. The naming dialog is closed before the editor
      // under it.
      OnNextModal([&](QWidget* naming) {
        look(*naming, "naming");
        static_cast<QDialog*>(naming)->reject();
      });
      editor.pupmenuSaveas->trigger();
      editor.reject();
    });
    Window->Profile().btnSettings->click();

    OnNextModal([&](QWidget* modal) {
      auto& editor = *qobject_cast<OptionEditor*>(modal);
      // Page names count from 1: index 0 is handed over as "option_editor_page1".
      for (int page = 0; page < editor.pgcOptions->count(); ++page) {
        editor.pgcOptions->setCurrentIndex(page);
        look(editor, QStringLiteral("option_editor_page%1").arg(page + 1));
      }
      editor.reject();
    });
    // Edit is enabled only with a file row selected.
    Window->Editing().SelectRow(0);
    Window->Actions().edit->trigger();
  }
};

TEST_F(EditorWindowsTest, AChangedLanguageFileChangesTheCaptionsOfEveryWindow) {
  const std::string file = Folder.File("changed.lang");
  // `Title=Name: ` ends in a blank on purpose; the label is expected to show it trimmed.
  std::ofstream(file) << "[Options]\nTitle=Einstellungen\nGeneral=Allgemein\n"
                         "[Settings]\nTitle=Profile bearbeiten\nVideo=Bild\n"
                         "[Saveas]\nWinTitle=Speichern unter\nTitle=Name: \n"
                         "[OutputSettings]\nTitle=Ausgabe\nTrim=Schnitt\nCopyTimestamp=Zeitstempel kopieren\n"
                         "Finish=Fertig\n";
  OpenWindow();
  AddFiles({QString::fromStdString(MakeFlv("a.flv"))});
  // Loaded after the main window was opened: the editors are opened later and must pick up the new
  // texts at that moment.
  LanguageTexts() = LoadLanguageTexts(file);
  std::map<QString, QString> titles;
  QString general, video, trim, copyTimestamp, finish, titleLabel;
  // The texts are copied out while each window is open, as it is closed right after this call.
  // `qobject_cast` gives null for a window of another class, so each block runs for its own window
  // only. The option editor comes once per page and simply stores the same three texts again.
  LookAtEveryWindow([&](QWidget& window, const QString& name) {
    titles[name] = window.windowTitle();
    if (auto* options = qobject_cast<OptionsWindow*>(&window))
      general = options->pages->tabText(options->pages->indexOf(options->general));
    if (auto* profiles = qobject_cast<ProfileEditor*>(&window)) video = profiles->findChild<QGroupBox*>("gbVideo")->title();
    if (auto* naming = qobject_cast<NamingDialog*>(&window)) titleLabel = naming->findChild<QLabel*>("lblTitle")->text();
    if (auto* editor = qobject_cast<OptionEditor*>(&window)) {
      // Asks for the tab at index 0 whichever page is current, so the result does not depend on
      // the page being looked at.
      trim = editor->pgcOptions->tabText(0);
      copyTimestamp = editor->findChild<QCheckBox*>("chkCopyTimestamp")->text();
      finish = editor->btnOk->text();
    }
  });
  EXPECT_EQ(titles["options"], "Einstellungen");
  EXPECT_EQ(general, "Allgemein");
  EXPECT_EQ(titles["profile_editor"], "Profile bearbeiten");
  EXPECT_EQ(video, "Bild");
  EXPECT_EQ(titles["naming"], "Speichern unter");
  EXPECT_EQ(titleLabel, "Name:");  // outer blanks of a value without quotes go
  EXPECT_EQ(titles["option_editor_page1"], "Ausgabe");
  EXPECT_EQ(trim, "Schnitt");
  EXPECT_EQ(copyTimestamp, "Zeitstempel kopieren");
  EXPECT_EQ(finish, "Fertig");
}

// Texts that were once written into the windows in English come from the
// language file too: the merge switch, the CPU page, the frame-step hints and
// the naming dialog's refusals. Reached with the mouse and the keyboard.
TEST_F(EditorWindowsTest, EveryTextOfTheEditorsComesFromTheLanguageFile) {
  const std::string file = Folder.File("changed.lang");
  // The two refusals hold a "%s", which is to be filled with the offending character.
  std::ofstream(file) << "[Main]\nMergeAll=Zu einer Datei\n[Options]\nCPU=Prozessor\n"
                         "[OutputSettings]\nClipStartHint=Zum Anfang\nPrevKeyFrameHint=Voriges Schluesselbild\n"
                         "PrevFrameHint=Voriges Bild\nNextFrameHint=Naechstes Bild\nNextKeyFrameHint=Naechstes Schluesselbild\n"
                         "ClipEndHint=Zum Ende\n"
                         "[Saveas]\nTitleCharacter=Kein \"%s\" im Titel.\nTitleStart=Nicht mit \"%s\" beginnen.\n";
  // Loaded before `OpenWindow`, unlike in the test above, because a caption of the main window
  // itself is checked here too.
  LanguageTexts() = LoadLanguageTexts(file);
  OpenWindow();
  AddFiles({QString::fromStdString(MakeFlv("a.flv"))});
  EXPECT_EQ(Window->findChild<QCheckBox*>(QStringLiteral("chkMergeAll"))->text(), "Zu einer Datei");
  UseExistingFolders();

  // Filled inside the handler, since the tab can only be read while the options window is open. If
  // the window never came up, the empty string would fail the comparison below.
  QString cpuTab;
  OnNextModal([&](QWidget* modal) {
    auto& options = *qobject_cast<OptionsWindow*>(modal);
    cpuTab = options.pages->tabText(options.pages->indexOf(options.cpu));
    QTest::keyClick(&options, Qt::Key_Escape);
  });
  QTest::mouseClick(Window->Title().btnOptions, Qt::LeftButton);
  EXPECT_EQ(cpuTab, "Prozessor");

  QStringList hints;
  OnNextModal([&](QWidget* modal) {
    auto& editor = *qobject_cast<OptionEditor*>(modal);
    // The order of the buttons is the order of the expected hints, from the clip's start to its
    // end.
    for (QToolButton* button : {editor.tabTrim->btnGoClipStart, editor.tabTrim->btnPrevKeyFrame,
                                editor.tabTrim->btnPrevFrame, editor.tabTrim->btnNextFrame,
                                editor.tabTrim->btnNextKeyFrame, editor.tabTrim->btnGoClipEnd})
      hints << button->toolTip();
    QTest::keyClick(&editor, Qt::Key_Escape);
  });
  // Clicks the middle of the first cell, which selects the file row that Ctrl+E then edits.
  QTest::mouseClick(Window->findChild<QTableView*>(QStringLiteral("lvFiles"))->viewport(), Qt::LeftButton, {},
                    Window->findChild<QTableView*>(QStringLiteral("lvFiles"))->visualRect(Window->findChild<QTableView*>(QStringLiteral("lvFiles"))->model()->index(0, 0)).center());
  ActivateWindow();  // the window manager gives it back after a dialog; offscreen does not
  QTest::keyClick(Window->findChild<QTableView*>(QStringLiteral("lvFiles")), Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(hints, (QStringList{"Zum Anfang", "Voriges Schluesselbild", "Voriges Bild", "Naechstes Bild",
                                "Naechstes Schluesselbild", "Zum Ende"}));

  OnNextModal([&](QWidget* modal) {
    auto& editor = *qobject_cast<ProfileEditor*>(modal);
    // The inner handler waits for the naming dialog, which the click on `btnSaveAs` below opens.
    OnNextModal([&](QWidget* dialog) {
      auto& naming = *qobject_cast<NamingDialog*>(dialog);
      // Both titles are refused and the dialog stays open, so one visit covers both messages.
      // Ctrl+A selects the text left from the previous attempt, and typing replaces it: the second
      // title is "[x" and not "A+B[x".
      for (const char* title : {"A+B", "[x"}) {
        QTest::keyClick(naming.edTitle, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(naming.edTitle, QString::fromLatin1(title));
        QTest::keyClick(naming.edTitle, Qt::Key_Return);
      }
      // No title was accepted, so the naming dialog is still open and has to be closed before the
      // editor can be.
      QTest::keyClick(&naming, Qt::Key_Escape);
    });
    QTest::mouseClick(editor.btnSaveAs, Qt::LeftButton, {}, QPoint(8, editor.btnSaveAs->height() / 2));
    QTest::keyClick(&editor, Qt::Key_Escape);
  });
  QTest::mouseClick(Window->Profile().btnSettings, Qt::LeftButton);
  // The messages come in the order of the attempts: "A+B" fails on the "+" inside it, "[x" on its
  // first character. Comparing the whole list also shows that no further message appeared.
  EXPECT_EQ(MessageTexts(), (std::vector<QString>{"Kein \"+\" im Titel.", "Nicht mit \"[\" beginnen."}));
}

// Pictures for the eye, taken on a real X server by the screenshot test.
TEST_F(EditorWindowsTest, PicturesOfEveryWindowAndPage) {
  // Without this variable the test is skipped, so ordinary runs write no pictures.
  const char* folder = std::getenv("VEXMORA_SCREENSHOT_DIR");
  if (folder == nullptr) GTEST_SKIP() << "no screenshot folder named";
  QDir().mkpath(QString::fromLocal8Bit(folder));
  TFlvParams params;
  params.DurationSeconds = 2.0;
  OpenWindow();
  // The pictures need a file in the list, as the option editor opens for its first row.
  AddFiles({QString::fromStdString(WriteFlv(params, Folder.File("in/sample.flv")))});
  int saved = 0;
  LookAtEveryWindow([&](QWidget& window, const QString& name) {
    // The window's name becomes the file name, for example "naming.png", so a later run into the
    // same folder replaces the earlier pictures.
    const QString path = QString::fromLocal8Bit(folder) + "/" + name + ".png";
    const QImage picture = window.grab().toImage();
    EXPECT_FALSE(picture.isNull()) << name.toStdString();
    // A picture that cannot be written is not counted, and the total below then fails.
    if (picture.save(path)) ++saved;
  });
  // Options, profile editor and naming dialog give 3 pictures, so the option editor has to supply
  // 7 pages. Adding or removing a page changes this number.
  EXPECT_EQ(saved, 10);
}

}  // namespace
}  // namespace vexmora::test
