// Every command a person can reach in the main window (from the menu bar, a
// popup menu, a button's menu, a button or a shortcut) is connected and does
// something one can see: a window opens, the list or a state changes, or a
// message says why not. Each is reached as a person reaches it.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTest>
#include <QUrl>
#include <map>
#include <set>

#include "app/gui/conversion_list_model.h"
#include "app/gui/desktop_actions.h"
#include "tests/gui/journey_support.h"
#include "tests/gui/loopback_http_server.h"

namespace vexmora::test {
namespace {

using Column = ConversionListModel::Column;

// How the person reaches the command.
struct TRoute {
  enum TKind { MenuBar, ListMenu, ButtonMenu, Key, Button } Kind;
  QStringList Path;  // menu captions, or the button's object name first for a button's menu
  int KeyCode = 0;
  Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
};

// The list before the command: empty, two files, or a run of them held by Pause.
enum class TState { TwoRows, Running, Paused };

struct TCommandCase {
  const char* Action;  // the action's object name
  TRoute Route;
  TState State;
  int SelectedRow;        // clicked before the command; -1: none
  std::string Expected;   // what the person sees afterwards
};

class ActionTableTest : public JourneyTest {
 protected:
  ActionTableTest() {
    Server.AnswerWith("20100322");  // the program's own build: the latest
    Setup.UpdateServer = Server.BaseAddress().toStdString();
    for (const char* name : {"one.flv", "two.flv"}) Inputs << QText(MakeFlv(name, 30.0));
  }

  void Reach(TState state) {
    if (Find("btnStop")->isEnabled()) Click(Find("btnStop"));
    // The list is ready for files again once the steps after a run are done.
    ASSERT_TRUE(WaitFor([this] { return Find("btnAdd")->isEnabled(); }));
    // Two rows as they were added: none moved, none with the outcome of a run.
    const QAbstractItemModel* model = Find<QTableView>("lvFiles")->model();
    bool ran = false;
    for (int row = 0; row < model->rowCount(); ++row)
      ran = ran || !model->data(model->index(row, Column::Progress), ConversionListModel::OutcomeRole).toString().isEmpty();
    if (ran || ColumnTexts(Column::InputFile) != QStringList{"one.flv", "two.flv"}) {
      if (Find("btnClear")->isEnabled()) Click(Find("btnClear"));
      ExpectFileDialog(QStringLiteral("\"%1\" \"%2\"").arg(Inputs[0], Inputs[1]));
      Press(Qt::Key_O, Qt::ControlModifier);
      ASSERT_TRUE(WaitForAnswers());
    }
    if (state == TState::TwoRows) return;
    Press(Qt::Key_Return, Qt::ControlModifier);
    if (state == TState::Paused) Click(Find("btnPause"));
  }

  // Reaches the command; false when the person could not (a disabled item).
  bool Use(const TRoute& route) {
    switch (route.Kind) {
      case TRoute::MenuBar: return ChooseMenu(route.Path);
      case TRoute::ListMenu: {
        QMenu* menu = OpenListMenu(-1);
        return menu != nullptr && ChooseItem(menu, route.Path.front());
      }
      case TRoute::ButtonMenu:
        return ChooseFromButtonMenu(Find(route.Path[0].toLatin1().constData()), route.Path[1]);
      case TRoute::Key:
        Press(route.KeyCode, route.Modifiers);
        return true;
      case TRoute::Button: {
        QWidget* button = Find(route.Path[0].toLatin1().constData());
        if (button == nullptr || !button->isEnabled()) return false;
        Click(button);
        return true;
      }
    }
    return false;
  }

  // What can be seen now, in words: the rows, the run, the rename editor,
  // the after-conversion choice and what was opened on the desktop.
  std::string Observed(bool withChoice) const {
    std::string seen = "rows: " + Lines(ColumnTexts(Column::InputFile));
    const QAbstractItemModel* model = Find<QTableView>("lvFiles")->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      const QString outcome = model->data(model->index(row, Column::Progress), ConversionListModel::OutcomeRole).toString();
      if (!outcome.isEmpty()) seen += "; row " + std::to_string(row + 1) + " " + outcome.toStdString();
    }
    if (Find("btnResume")->isEnabled()) seen += "; paused";
    else if (Find("btnPause")->isEnabled()) seen += "; running";
    if (Find("edtFinalFilename")->isVisible()) seen += "; renaming";
    for (QAction* item : Window->findChildren<QAction*>())
      if (withChoice && item->isCheckable() && item->isChecked()) seen += "; checked " + item->objectName().toStdString();
    for (const QString& place : Opened) seen += "; opened " + place.toStdString();
    return seen;
  }

  // Every action the window offers: in the menu bar and its menus, in the
  // popup menus and the buttons' menus, and those that carry a shortcut.
  std::set<std::string> OfferedActions() const {
    std::set<std::string> offered;
    std::vector<const QMenu*> menus;
    for (QAction* top : Window->menuBar()->actions())
      if (top->menu() != nullptr) menus.push_back(top->menu());
    for (const QMenu* menu : Window->findChildren<QMenu*>()) menus.push_back(menu);
    while (!menus.empty()) {
      const QMenu* menu = menus.back();
      menus.pop_back();
      for (QAction* item : menu->actions()) {
        if (item->menu() != nullptr) menus.push_back(item->menu());
        else if (!item->isSeparator()) offered.insert(item->objectName().toStdString());
      }
    }
    for (QAction* item : Window->actions())
      if (!item->shortcut().isEmpty()) offered.insert(item->objectName().toStdString());
    return offered;
  }

  LoopbackHttpServer Server;
  QStringList Inputs;
  QStringList Opened;
};

TEST_F(ActionTableTest, EveryCommandOfTheWindowDoesWhatItSays) {
  Journey() = QStringLiteral("actions");
  OpenWindow();
  Window->Desktop().OpenInFileManager = [this](const QString&) { Opened << QStringLiteral("folder"); };
  Window->Desktop().OpenInBrowser = [this](const QUrl& address) { Opened << address.fileName(); };
  const std::string twoRows = "rows: one.flv | two.flv";
  const std::string window = "window ";
  const std::string afterDone = "; checked menuACD";
  const TCommandCase cases[] = {
      {"menuAddFiles", {TRoute::MenuBar, {"File", "Add file(s)..."}}, TState::TwoRows, -1, window + "Add file(s)"},
      {"menuAddFiles", {TRoute::Key, {}, Qt::Key_O, Qt::ControlModifier}, TState::TwoRows, -1, window + "Add file(s)"},
      {"menuAddFiles", {TRoute::ButtonMenu, {"btnAdd", "Add file(s)..."}}, TState::TwoRows, -1, window + "Add file(s)"},
      {"menuAddFolder", {TRoute::ListMenu, {"Add folder ( Not include subdirectories )..."}}, TState::TwoRows, -1,
       window + "Select folder(not include subdirectories)"},
      {"menuAddFolderRecursive", {TRoute::MenuBar, {"File", "Add folder ( Include subdirectories )..."}},
       TState::TwoRows, -1, window + "Select folder(include subdirectories)"},
      {"menuEdit", {TRoute::MenuBar, {"Edit", "Edit"}}, TState::TwoRows, 0, window + "Output Settings"},
      {"menuEdit", {TRoute::Button, {"btnEdit"}}, TState::TwoRows, 1, window + "Output Settings"},
      {"menuRemove", {TRoute::MenuBar, {"Edit", "Remove"}}, TState::TwoRows, 1, "rows: one.flv"},
      {"menuRemove", {TRoute::Key, {}, Qt::Key_Delete}, TState::TwoRows, 0, "rows: two.flv"},
      {"menuClear", {TRoute::Button, {"btnClear"}}, TState::TwoRows, -1, "rows: "},
      {"menuUp", {TRoute::MenuBar, {"Edit", "Up"}}, TState::TwoRows, 1, "rows: two.flv | one.flv"},
      {"menuDown", {TRoute::Button, {"btnDown"}}, TState::TwoRows, 0, "rows: two.flv | one.flv"},
      {"menuRename", {TRoute::MenuBar, {"Edit", "Rename"}}, TState::TwoRows, 0, twoRows + "; renaming"},
      {"menuRename", {TRoute::Key, {}, Qt::Key_F2}, TState::TwoRows, 1, twoRows + "; renaming"},
      {"menuOptions", {TRoute::MenuBar, {"Edit", "Options"}}, TState::TwoRows, -1, window + "Options"},
      {"menuOptions", {TRoute::Button, {"btnOptions"}}, TState::TwoRows, -1, window + "Options"},
      {"menuStart", {TRoute::MenuBar, {"Actions", "Start"}}, TState::TwoRows, -1, twoRows + "; running"},
      {"menuStart", {TRoute::Key, {}, Qt::Key_Return, Qt::ControlModifier}, TState::TwoRows, -1, twoRows + "; running"},
      {"menuPause", {TRoute::MenuBar, {"Actions", "Pause"}}, TState::Running, -1, twoRows + "; paused"},
      {"menuResume", {TRoute::Button, {"btnResume"}}, TState::Paused, -1, twoRows + "; running"},
      {"menuMainStopSelected", {TRoute::MenuBar, {"Actions", "Stop Selected"}}, TState::Paused, 0,
       twoRows + "; row 1 Stopped; paused"},
      {"menuStopSelected", {TRoute::ButtonMenu, {"btnStop", "Stop Selected"}}, TState::Paused, 1,
       twoRows + "; row 2 Stopped; paused"},
      {"menuStopAll", {TRoute::MenuBar, {"Actions", "Stop All"}}, TState::Paused, -1,
       twoRows + "; row 1 Stopped; row 2 Stopped"},
      {"menuACDNoAction", {TRoute::MenuBar, {"Actions", "After Conversion Done", "No Action"}}, TState::TwoRows, -1,
       twoRows + afterDone + "NoAction"},
      {"menuACDOpenOutputFolder", {TRoute::MenuBar, {"Actions", "After Conversion Done", "Open Output Folder"}},
       TState::TwoRows, -1, twoRows + afterDone + "OpenOutputFolder"},
      {"menuACDExit", {TRoute::MenuBar, {"Actions", "After Conversion Done", "Exit"}}, TState::TwoRows, -1,
       twoRows + afterDone + "Exit"},
      {"menuACDShutDown", {TRoute::MenuBar, {"Actions", "After Conversion Done", "Shutdown"}}, TState::TwoRows, -1,
       twoRows + afterDone + "ShutDown"},
      {"menuACDHibernate", {TRoute::MenuBar, {"Actions", "After Conversion Done", "Hibernate"}}, TState::TwoRows, -1,
       twoRows + afterDone + "Hibernate"},
      {"menuACDStandBy", {TRoute::MenuBar, {"Actions", "After Conversion Done", "Standby"}}, TState::TwoRows, -1,
       twoRows + afterDone + "StandBy"},
      {"menuOpenOutputFolder", {TRoute::ListMenu, {"Open output folder"}}, TState::TwoRows, -1,
       twoRows + "; opened folder"},
      {"menuOpenSnapShotFolder", {TRoute::ButtonMenu, {"btnSnapShotFolder", "Open output folder"}}, TState::TwoRows, -1,
       twoRows + "; opened folder"},
      {"menuSelectSnapShotFolder", {TRoute::ButtonMenu, {"btnSnapShotFolder", "Selete output folder"}},
       TState::TwoRows, -1, window + "Select snapshot folder"},
      {"menuHelpContent", {TRoute::Key, {}, Qt::Key_F1}, TState::TwoRows, -1, "guide or why not"},
      {"menuCheckUpdates", {TRoute::MenuBar, {"Help", "Check for updates"}}, TState::TwoRows, -1,
       window + "Vexmora - Update: Your current software is the latest version. "},
      {"menuProductPage", {TRoute::MenuBar, {"Help", "Product Page"}}, TState::TwoRows, -1,
       twoRows + "; opened vexmora.html"},
      {"menuAbout", {TRoute::MenuBar, {"Help", "About"}}, TState::TwoRows, -1, window + "vexmora::SplashWindow"},
      {"menuExit", {TRoute::Key, {}, Qt::Key_Q, Qt::ControlModifier}, TState::TwoRows, -1, "the window closed"},
  };

  // Nothing the window offers is left out of the table.
  std::set<std::string> tabled;
  for (const TCommandCase& command : cases) tabled.insert(command.Action);
  EXPECT_EQ(OfferedActions(), tabled);

  for (const TCommandCase& command : cases) {
    SCOPED_TRACE(std::string(command.Action) + " by " + command.Route.Path.join(QStringLiteral(" > ")).toStdString() +
                 (command.Route.Kind == TRoute::Key ? "a key" : ""));
    Reach(command.State);
    if (command.SelectedRow >= 0) ClickRow(command.SelectedRow);
    Opened.clear();
    // A window that opens is looked at and closed again with Escape.
    const std::size_t seenBefore = Seen.size();
    const bool opensWindow = command.Expected.rfind(window, 0) == 0;
    if (opensWindow) Expect([](QWidget* opened) { QTest::keyClick(opened, Qt::Key_Escape); });
    const bool helpContent = std::string(command.Action) == "menuHelpContent";
    if (helpContent) AnswerExtraMessages = true;
    ASSERT_TRUE(Use(command.Route)) << "could not be reached";
    if (opensWindow) {
      ASSERT_TRUE(WaitForAnswers(10000));
      ASSERT_GT(Seen.size(), seenBefore);
      const TSeenWindow& opened = Seen[seenBefore];
      // A box by its caption and text, a window by its caption (or its kind, when it has none).
      const std::string what = opened.Class == QStringLiteral("QMessageBox")
                                   ? opened.Title.toStdString() + ": " + opened.Text.toStdString()
                               : opened.Title.isEmpty() ? opened.Class.toStdString()
                                                        : opened.Title.toStdString();
      EXPECT_EQ(window + what, command.Expected);
    } else if (helpContent) {
      WaitForAnswers(10000);
      AnswerExtraMessages = false;
      EXPECT_TRUE(Opened.size() == 1 || Seen.size() > seenBefore) << "neither the guide nor a message";
    } else if (std::string(command.Action) == "menuExit") {
      EXPECT_FALSE(Window->isVisible()) << "the window is still open";
    } else {
      const bool choice = std::string(command.Action).rfind("menuACD", 0) == 0;
      // A task's end reaches the list a moment after the command.
      WaitFor([&] { return Observed(choice) == command.Expected; }, 10000);
      EXPECT_EQ(Observed(choice), command.Expected);
      if (Find("edtFinalFilename")->isVisible()) QTest::keyClick(Find("edtFinalFilename"), Qt::Key_Escape);
    }
  }
}

}  // namespace
}  // namespace vexmora::test
