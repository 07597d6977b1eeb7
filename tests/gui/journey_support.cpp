/*
 * Drives the real main window with synthesized key and mouse events and answers the modal windows
 * that open on the way. A 10 ms timer looks for a new modal window, records what it shows and
 * hands it to the oldest queued answer. An answer therefore has to be queued before its window
 * opens, in the order the windows will come. The call that opens a window may not return until
 * that window closes, so answers run from timers inside whichever event loop is active. Tests then
 * wait for the queue to drain, and check texts, screenshots and decoded video.
 */
#include "tests/gui/journey_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "app/gui/editors/controls/message_box.h"
#include "probe/av_probe.h"

namespace vexmora::test {

namespace {

// A caption as it reads: "&File" is "File", "Crop && Pad" is "Crop & Pad".
QString WithoutAccelerator(const QString& caption) {
  QString shown;
  for (qsizetype index = 0; index < caption.size(); ++index) {
    // The mark is skipped and the character after it copied unexamined, which is how the second of
    // a doubled pair survives. A lone mark at the very end has nothing after it and is kept.
    if (caption[index] == QLatin1Char('&') && index + 1 < caption.size()) ++index;
    shown += caption[index];
  }
  return shown;
}

QAction* ActionCaptioned(const QList<QAction*>& actions, const QString& caption) {
  for (QAction* action : actions)
    if (!action->isSeparator() && WithoutAccelerator(action->text()) == caption) return action;
  return nullptr;
}

// Takes a copy of the texts, because the window may be closed or destroyed by the time a test
// reads the record.
TSeenWindow Describe(QWidget* window) {
  TSeenWindow seen;
  seen.Class = QString::fromLatin1(window->metaObject()->className());
  seen.Name = window->objectName();
  seen.Title = window->windowTitle();
  if (auto* box = qobject_cast<QMessageBox*>(window)) {
    seen.Text = box->text();
  } else {
    QStringList labels;
    // Hidden labels are left out, such as those on a tab page that is not in front. The list items
    // below are taken whether or not their list is visible.
    for (const QLabel* label : window->findChildren<QLabel*>())
      if (label->isVisible() && !label->text().isEmpty()) labels << label->text();
    seen.Text = labels.join(QLatin1Char('\n'));
  }
  for (const QListWidget* list : window->findChildren<QListWidget*>())
    for (int row = 0; row < list->count(); ++row) seen.Items << list->item(row)->text();
  return seen;
}

QString ScreenshotFolder() {
  // The environment variable, when set, wins over the folder compiled in.
  if (const char* folder = std::getenv("VEXMORA_SCREENSHOT_DIR")) return QString::fromLocal8Bit(folder);
  return QStringLiteral(VEXMORA_JOURNEY_SCREENSHOTS);
}

}  // namespace

JourneyTest::JourneyTest() {
  // Every box is a real one here, answered with keys.
  SetMessageRecorder(nullptr);
  // The dialogs Qt draws itself: the same on every desktop, typed into like any window.
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  // Timer events are also delivered by the nested loop of a modal dialog, so the watch keeps
  // running while the code that opened the dialog is blocked.
  m_watch = new QTimer;
  m_watch->setInterval(10);
  QObject::connect(m_watch, &QTimer::timeout, [this] { ServeModal(); });
  m_watch->start();
}

JourneyTest::~JourneyTest() {
  // The watch goes first, so that it cannot call into a fixture that is being torn down. The
  // dialog attribute belongs to the whole application and would otherwise carry over into later
  // tests.
  delete m_watch;
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs, false);
  EXPECT_TRUE(m_answers.empty()) << m_answers.size() << " expected window(s) never opened";
}

void JourneyTest::Expect(TAnswer answer) { m_answers.push_back(std::move(answer)); }

void JourneyTest::ServeModal() {
  // Forgets windows that have closed. A dialog object that is hidden and later shown again then
  // counts as a new window and takes another answer.
  std::erase_if(m_answering, [](const QPointer<QWidget>& window) {
    const QWidget* answering = window.data();
    return answering == nullptr || !answering->isVisible();
  });
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || !modal->isVisible()) return;
  // The timer ticks many times while one window is being answered. Without this check each tick
  // would hand the same window the next answer in the queue.
  for (const QPointer<QWidget>& answering : m_answering)
    if (answering == modal) return;
  m_answering.emplace_back(modal);
  Seen.push_back(Describe(modal));
  QPointer<QWidget> window(modal);
  if (m_answers.empty() && AnswerExtraMessages && qobject_cast<QMessageBox*>(modal) != nullptr) {
    // Posted instead of sent here, so this slot returns before the window closes. The guarded
    // pointer covers a window deleted in between.
    QTimer::singleShot(0, [window] {
      if (window) QTest::keyClick(window, Qt::Key_Return);
    });
    return;
  }
  if (m_answers.empty()) {
    ADD_FAILURE() << "a window nobody expected: " << Seen.back().Class.toStdString() << " \""
                  << Seen.back().Title.toStdString() << "\": " << Seen.back().Text.toStdString();
    QTimer::singleShot(0, [window] {
      if (window) QTest::keyClick(window, Qt::Key_Escape);
    });
    return;
  }
  // The answer runs from a timer of its own: one that opens another window
  // waits inside it, and this watch must go on meanwhile.
  TAnswer answer = std::move(m_answers.front());
  // Removed before it runs, so a window opened from inside this answer gets the next one. An empty
  // queue thus means only that the last answer was handed out, not that it has finished.
  m_answers.pop_front();
  QTimer::singleShot(0, [window, answer] {
    if (window) answer(window);
  });
}

std::string JourneyTest::RunToTheClosingMessage() {
  const std::size_t seenBefore = Seen.size();
  // Queued before the key press, so a box that opens at once is met as well.
  ExpectMessage();
  Press(Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(WaitForAnswers(120000));
  EXPECT_TRUE(WaitForRunEnd());
  return Seen.size() > seenBefore ? Seen.back().Text.toStdString() : std::string();
}

bool JourneyTest::WaitForAnswers(int timeoutMs) {
  // The second condition waits for the last window to close, since its answer leaves the queue
  // before it runs.
  return WaitFor([this] { return m_answers.empty() && QApplication::activeModalWidget() == nullptr; }, timeoutMs);
}

void JourneyTest::ExpectMessage() {
  Expect([](QWidget* window) {
    // A non-fatal check: the key below is still sent to a window of the wrong kind.
    EXPECT_NE(qobject_cast<QMessageBox*>(window), nullptr) << window->metaObject()->className();
    QTest::keyClick(window, Qt::Key_Return);
  });
}

void JourneyTest::ExpectFileDialog(const QString& text, const QString& title) {
  Expect([text, title](QWidget* window) {
    auto* dialog = qobject_cast<QFileDialog*>(window);
    ASSERT_NE(dialog, nullptr) << window->metaObject()->className();
    if (!title.isEmpty()) {
      EXPECT_EQ(dialog->windowTitle(), title);
    }
    // This is the object name Qt gives the name field of its own dialog. A native dialog would
    // have no such child, hence the attribute set in the constructor.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    TypeInto(name, text);
    // The completion list that typing may open takes an Enter for itself.
    if (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_Escape);
    QTest::keyClick(name, Qt::Key_Return);
    // A dialog still open here would keep its caller blocked, so it is rejected after the failure
    // is noted.
    if (dialog->isVisible()) {
      ADD_FAILURE() << "the dialog did not take " << text.toStdString();
      dialog->reject();
    }
  });
}

void JourneyTest::ExpectRefusals(const QString& picture) {
  Expect([picture](QWidget* window) {
    EXPECT_EQ(window->objectName(), QStringLiteral("frmAddFile"));
    PictureOf(window, picture);
    QTest::keyClick(window, Qt::Key_Return);
  });
}

void JourneyTest::Press(int key, Qt::KeyboardModifiers modifiers) {
  // The window manager gives the focus back to the window once a window on
  // top of it closes; the offscreen platform has none.
  if (QApplication::activeModalWidget() == nullptr && QApplication::activeWindow() != Window.get()) ActivateWindow();
  QWidget* target = QApplication::focusWidget();
  // Focus in any other window is replaced by the main window, so this cannot send keys to a dialog
  // from inside an answer. Type, in contrast, follows the focus wherever it is.
  if (target == nullptr || target->window() != Window.get()) target = Window.get();
  QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

void JourneyTest::Type(const QString& text) {
  QWidget* target = QApplication::focusWidget();
  ASSERT_NE(target, nullptr);
  TypeText(target, text);
}

void JourneyTest::TypeInto(QWidget* field, const QString& text) {
  field->setFocus(Qt::TabFocusReason);
  // Old text is selected and deleted first, so an empty `text` leaves the field empty.
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Backspace);
  TypeText(field, text);
}

void JourneyTest::TypeText(QWidget* field, const QString& text) {
  for (const QChar character : text) {
    if (character.unicode() < 0x80) {
      QTest::keyClick(field, character.toLatin1());
    } else {
      // A key of a keyboard laid out for the language, giving its letter.
      QTest::sendKeyEvent(QTest::Press, field, Qt::Key_unknown, QString(character), Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, field, Qt::Key_unknown, QString(character), Qt::NoModifier);
    }
  }
}

bool JourneyTest::ChooseMenu(const QStringList& path) {
  QMenuBar* bar = Window->menuBar();
  QAction* top = ActionCaptioned(bar->actions(), path.front());
  EXPECT_NE(top, nullptr) << path.front().toStdString();
  if (top == nullptr) return false;
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
  QMenu* menu = top->menu();
  if (!WaitFor([menu] { return menu->isVisible(); }, 5000)) {
    ADD_FAILURE() << "the menu " << path.front().toStdString() << " did not open";
    return false;
  }
  // Opens the submenus between the first and last captions. For "Actions", "After Conversion
  // Done", "Exit" it runs once, for step 1, and "Exit" is left to ChooseItem. The last caption is
  // looked up inside a menu, so a path needs at least two.
  for (qsizetype step = 1; step + 1 < path.size(); ++step) {
    QAction* item = ActionCaptioned(menu->actions(), path[step]);
    EXPECT_NE(item, nullptr) << path[step].toStdString();
    if (item == nullptr || item->menu() == nullptr) return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    menu = item->menu();
    if (!WaitFor([menu] { return menu->isVisible(); }, 5000)) return false;
  }
  return ChooseItem(menu, path.back());
}

bool JourneyTest::ChooseItem(QMenu* menu, const QString& caption) {
  QAction* item = ActionCaptioned(menu->actions(), caption);
  EXPECT_NE(item, nullptr) << caption.toStdString();
  // Escape closes one popup level at a time, so it is repeated until none is left to catch later
  // clicks.
  if (item == nullptr || !item->isEnabled()) {
    // A disabled item does nothing; the menus close again.
    while (QWidget* popup = QApplication::activePopupWidget()) QTest::keyClick(popup, Qt::Key_Escape);
    return false;
  }
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  return true;
}

bool JourneyTest::ChooseFromButtonMenu(QWidget* button, const QString& caption) {
  bool chosen = false;
  bool answered = false;
  // Started before the click, because the click may not return while the button's menu is open;
  // this timer then chooses from inside the menu's own loop.
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || !menu->isVisible()) return;
    // Stopped before choosing: the chosen item may open a dialog, in whose event loop further
    // ticks would choose again.
    watch.stop();
    answered = true;
    chosen = ChooseItem(menu, caption);
  });
  watch.start();
  // The arrow at the button's right edge (a button that is all menu opens it anywhere).
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 4, button->height() / 2));
  EXPECT_TRUE(WaitFor([&answered] { return answered; }, 5000)) << "no menu opened";
  return chosen;
}

QMenu* JourneyTest::OpenListMenu(int row) {
  auto* list = Find<QTableView>("lvFiles");
  // When the list is hidden, the event goes to the picture shown in its place.
  QWidget* target = list->isVisible() ? list->viewport() : Find("imgLogo");
  QPoint at(10, target->height() - 5);
  if (row >= 0) {
    ClickRow(row);
    at = list->visualRect(list->model()->index(row, 0)).center();
  }
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
  QApplication::sendEvent(target, &event);
  QMenu* menu = nullptr;
  // The event above is delivered synchronously, so this wait is reached only if the handler shows
  // the menu without blocking on it.
  WaitFor([&menu] {
    menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu != nullptr;
  }, 5000);
  EXPECT_NE(menu, nullptr) << "no context menu";
  return menu;
}

void JourneyTest::Click(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget, Qt::LeftButton);
}

void JourneyTest::ClickRow(int row, Qt::KeyboardModifiers modifiers) {
  auto* list = Find<QTableView>("lvFiles");
  // The rectangle is in viewport coordinates, so the click must go to the viewport and not to the
  // table itself.
  const QRect cell = list->visualRect(list->model()->index(row, 0));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, cell.center());
}

void JourneyTest::RenameWithF2(int row, const QString& text) {
  ClickRow(row);
  Press(Qt::Key_F2);
  QWidget* editor = Find("edtFinalFilename");
  // Finding the editor does not prove that it opened, so its visibility is checked.
  ASSERT_TRUE(editor->isVisible()) << "F2 opened no editor";
  TypeInto(editor, text);
  QTest::keyClick(editor, Qt::Key_Return);
}

void JourneyTest::ClickTab(QWidget* tabs, const QString& caption) {
  QTabBar* bar = tabs->findChild<QTabBar*>();
  ASSERT_NE(bar, nullptr);
  for (int index = 0; index < bar->count(); ++index) {
    if (WithoutAccelerator(bar->tabText(index)) != caption) continue;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    return;
  }
  ADD_FAILURE() << "no page " << caption.toStdString();
}

void JourneyTest::ClickCheckBox(QWidget* box) {
  auto* check = qobject_cast<QCheckBox*>(box);
  ASSERT_NE(check, nullptr);
  QStyleOptionButton option;
  option.initFrom(check);
  // The style knows where the square is; the centre of a box stretched wide can lie outside its
  // clickable part. A click toggles, so the result depends on the state before.
  const QRect square = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
  QTest::mouseClick(check, Qt::LeftButton, {}, square.center());
}

QStringList JourneyTest::ColumnTexts(int column) const {
  QStringList texts;
  for (int row = 0; row < Window->findChild<QTableView*>(QStringLiteral("lvFiles"))->model()->rowCount(); ++row)
    texts << Cell(row, column);
  return texts;
}

QString& JourneyTest::Journey() {
  // Shared by all tests in the process and kept until the next assignment, so each journey sets it
  // before its first picture.
  static QString journey;
  return journey;
}

void JourneyTest::Picture(const QString& name) const { PictureOf(Window.get(), name); }

void JourneyTest::PictureOf(QWidget* window, const QString& name) {
  const QString folder = ScreenshotFolder();
  QDir().mkpath(folder);
  // Journey "1" with the name "two-files" gives journey-1-two-files.png; a repeated name
  // overwrites the earlier picture.
  const QString file = folder + QStringLiteral("/journey-") + Journey() + QLatin1Char('-') + name + QStringLiteral(".png");
  EXPECT_TRUE(window->grab().save(file)) << file.toStdString();
}

QImage DecodedPictureOf(const std::string& file, int index) {
  TAVProbe probe;
  if (!probe.LoadFile(file) || !probe.Decode(probe.FirstVideoStreamIndex())) return {};
  // The first Decode above already gave picture 0, so index 30 takes 30 more calls. Running out of
  // pictures returns a null image, whose width is 0.
  for (int picture = 0; picture < index; ++picture)
    if (!probe.Decode(-1)) return {};
  TBitmap bitmap;
  if (!probe.CopyToBitmap(bitmap)) return {};
  // This QImage only wraps the bitmap's memory. The conversion makes a copy with its own pixels,
  // which outlives the local bitmap.
  return QImage(bitmap.Bits(), bitmap.Width(), bitmap.Height(), bitmap.Stride(), QImage::Format_BGR888)
      .convertToFormat(QImage::Format_RGB888);
}

double DurationOf(const std::filesystem::path& file) {
  TAVProbe probe;
  if (!probe.LoadFile(file.string())) return -1;
  // The probe counts in microseconds: 8000000 becomes 8.0.
  return static_cast<double>(probe.GetFileStreamInfo().Duration) / 1e6;
}

}  // namespace vexmora::test
