#pragma once

// A person in front of the real main window: keys, shortcuts, menus, buttons
// and the mouse go through Qt's own dispatch, every window that opens on top
// (message boxes, file dialogs, editors) is a real one, answered with keys in
// the order the test expects them. Nothing here calls a controller or the
// core in place of a user command; the core is read only to check what the
// list shows.

#include <QKeySequence>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <deque>
#include <filesystem>
#include <string>
#include <functional>
#include <vector>

#include "app/gui/conversion_list_model.h"
#include "tests/gui/window_test_support.h"

class QMenu;
class QTimer;

// Lines as one text, for comparisons whose failures read as text.
inline std::string Lines(const QStringList& lines) { return lines.join(QStringLiteral(" | ")).toStdString(); }

namespace vexmora::test {

using Column = ConversionListModel::Column;

// A window that opened on top of the others, as the user saw it.
struct TSeenWindow {
  QString Class;
  QString Name;   // object name
  QString Title;
  QString Text;   // a message box's text, or a label of the window
  QStringList Items;  // the lines of a list in it
};

class JourneyTest : public MainWindowTest {
 protected:
  JourneyTest();
  ~JourneyTest() override;

  // Windows on top. The next window that opens modally is handed to the
  // first answer waiting; its answer closes it with keys or clicks. A window
  // nobody expected fails the test and is closed with Escape.
  using TAnswer = std::function<void(QWidget* window)>;
  void Expect(TAnswer answer);
  // A message box: kept in Seen and closed with Enter.
  void ExpectMessage();
  // A file or folder dialog: `text` is typed into its name field and Enter pressed.
  void ExpectFileDialog(const QString& text, const QString& title = {});
  // The add window's list of refused files: pictured, closed with Enter.
  void ExpectRefusals(const QString& picture);
  // Ctrl+Return, and the run to its end with its closing message box, which
  // is kept in Seen and closed with Enter; the box's text ("" when none came).
  std::string RunToTheClosingMessage();
  // Serves the event loop until every expected window was answered.
  bool WaitForAnswers(int timeoutMs = 60000);
  int AnswersLeft() const { return static_cast<int>(m_answers.size()); }
  // While set, message boxes nobody expected are kept in Seen and closed
  // with Enter instead of failing the test (a refusal may be told twice).
  bool AnswerExtraMessages = false;

  // Input.
  // A key with modifiers, sent to the widget with the focus (or the window).
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // Types into the focus widget.
  void Type(const QString& text);
  // Replaces the text of a field by typing.
  static void TypeInto(QWidget* field, const QString& text);
  // Types into a field, letters beyond ASCII too.
  static void TypeText(QWidget* field, const QString& text);
  // A menu bar entry, then its items down the path ("Actions", "After
  // Conversion Done", "Exit"); captions without their accelerator marks.
  // False (and the menus closed again) when an item is disabled.
  bool ChooseMenu(const QStringList& path);
  // Clicks an item of a menu that is open.
  bool ChooseItem(QMenu* menu, const QString& caption);
  // The drop-down part of a button with a menu (it waits for the choice),
  // then an item of that menu.
  bool ChooseFromButtonMenu(QWidget* button, const QString& caption);
  // The list's context menu at a row (a right click), or below the rows when `row` < 0.
  QMenu* OpenListMenu(int row);
  static void Click(QWidget* widget);
  // A click on a row of the list (Ctrl held: added to the selection).
  void ClickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  // F2 on a row, `text` typed over its output name, Enter.
  void RenameWithF2(int row, const QString& text);
  // Clicks a page tab of a tab widget by its caption.
  static void ClickTab(QWidget* tabs, const QString& caption);
  // Ticks or clears a check box by clicking its square.
  static void ClickCheckBox(QWidget* box);

  // What the user sees.
  template <typename T = QWidget>
  T* Find(const char* name) const {
    return Window->findChild<T*>(QString::fromLatin1(name));
  }
  QStringList ColumnTexts(int column) const;
  // The main window's picture: build/screenshots/journey-<Journey>-<name>.png.
  void Picture(const QString& name) const;
  static void PictureOf(QWidget* window, const QString& name);
  // The journey's number in the pictures' names.
  static QString& Journey();
  // Windows seen on top so far.
  std::vector<TSeenWindow> Seen;

 private:
  void ServeModal();

  std::deque<TAnswer> m_answers;
  std::vector<QPointer<QWidget>> m_answering;  // answered and still open
  QTimer* m_watch = nullptr;
};

// Reads a picture of a video file back: its `index`th decoded picture as RGB.
QImage DecodedPictureOf(const std::string& file, int index);
// The length of a video file in seconds, as the probe reads it; -1 when it cannot be opened.
double DurationOf(const std::filesystem::path& file);
inline QString QText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace vexmora::test
