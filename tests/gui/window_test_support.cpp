#include "tests/gui/window_test_support.h"

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "app/gui/conversion_list_model.h"
#include "app/gui/file_adding.h"
#include "app/gui/list_panel.h"
#include "tests/fixtures/flv_fixtures.h"

#include <QTableView>

namespace vexmora::test {

namespace fs = std::filesystem;

void Drop(QWidget& target, const QStringList& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  data.setUrls(urls);
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &enter);
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &drop);
}

MainWindowTest::MainWindowTest() {
  fs::create_directories(Folder.File("in"));
  fs::create_directories(Folder.File("out"));
  // A program folder of its own: the delivered profiles, a fresh settings file.
  fs::create_directories(Folder.File("program"));
  fs::copy_file(VEXMORA_TEST_PROFILE_FILE, Folder.File("program/VXMRA.qzt"));
  Files = std::make_unique<TProgramFiles>(Folder.File("program"));
  if (!Files->Start(false).Ok) ADD_FAILURE() << "the profiles cannot be loaded";
  Loop = std::make_unique<QtEventLoop>();
  Core = std::make_unique<TAppCore>(Files->Profiles().Table(), *Loop);
  if (!Core->LoadLibraries()) ADD_FAILURE() << Core->LastErrMsg();
  Core->SetOutputFolder(OutFolder());
  Core->SetThreadCount(2);
  Core->SetAfterConverterDone(acNoAction);
  Core->SetTimings({std::chrono::milliseconds(100), std::chrono::milliseconds(20), std::chrono::milliseconds(50)});
  SetMessageRecorder([this](TMessageKind kind, const QString& caption, const QString& text) {
    Messages.push_back({kind, caption, text});
  });
  Setup.Core = Core.get();
  Setup.Files = Files.get();
  Setup.Power = &Power;
}

MainWindowTest::~MainWindowTest() {
  // A run still going ends before the window and the core go.
  if (Core && (Core->Converting() || Core->Merging())) Core->StopAll();
  Window.reset();
  Core.reset();
  Loop.reset();
  SetMessageRecorder(nullptr);
}

void MainWindowTest::OpenWindow() {
  Window = std::make_unique<MainWindow>(Setup);
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  ActivateWindow();
}

void MainWindowTest::ActivateWindow() {
  // Shortcuts reach the active window only.
  QApplication::setActiveWindow(Window.get());
  EXPECT_TRUE(QTest::qWaitForWindowActive(Window.get()));
}

std::string MainWindowTest::MakeFlv(const std::string& name, double seconds) {
  TFlvParams params;
  params.Width = 160;
  params.Height = 120;
  params.DurationSeconds = seconds;
  const fs::path path = fs::path(Folder.File("in")) / name;
  fs::create_directories(path.parent_path());
  return WriteFlv(params, path.string());
}

std::string MainWindowTest::MakeTextFile(const std::string& name) {
  const std::string path = Folder.File("in/" + name);
  std::ofstream(path) << "not a video\n";
  return path;
}

void MainWindowTest::AddFiles(const QStringList& files) {
  Window->Adding().ChooseFiles = [files](QWidget*, const QString&, const QString&, const QString&) { return files; };
  Window->Adding().AddFilesDialog();
}

QString MainWindowTest::Cell(int row, int column) const {
  const QAbstractItemModel* model = Window->findChild<QTableView*>(QStringLiteral("lvFiles"))->model();
  return model->data(model->index(row, column)).toString();
}

QStringList MainWindowTest::Captions() const {
  QStringList captions;
  const QAbstractItemModel* model = Window->findChild<QTableView*>(QStringLiteral("lvFiles"))->model();
  for (int row = 0; row < model->rowCount(); ++row) captions << Cell(row, ConversionListModel::InputFile);
  return captions;
}

bool MainWindowTest::WaitFor(const std::function<bool()>& done, int timeoutMs) {
  return QTest::qWaitFor(done, timeoutMs);
}

bool MainWindowTest::WaitForRunEnd(int timeoutMs) {
  return WaitFor([this] { return !Core->Busy(); }, timeoutMs);
}

void MainWindowTest::CloseNextModal(std::function<void(QWidget* modal)> inspect) {
  OnNextModal([inspect](QWidget* modal) {
    if (inspect) inspect(modal);
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->accept();
    else modal->close();
  });
}

void MainWindowTest::OnNextModal(std::function<void(QWidget* modal)> act) {
  auto* timer = new QTimer(Window.get());
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    act(modal);
  });
  timer->start();
}

void MainWindowTest::ChooseFromMenuBar(const QStringList& menus, QAction* item) {
  QMenuBar* bar = Window->menuBar();
  QWidget* opener = bar;
  for (const QString& name : menus) {
    auto* menu = bar->findChild<QMenu*>(name);
    ASSERT_NE(menu, nullptr) << name.toStdString();
    if (opener == bar) {
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    } else {
      // The arrow keys walk to the submenu's item; Right opens it.
      auto* parent = static_cast<QMenu*>(opener);
      for (int step = 0; step < 20 && parent->activeAction() != menu->menuAction(); ++step)
        QTest::keyClick(parent, Qt::Key_Down);
      QTest::keyClick(parent, Qt::Key_Right);
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu)) << name.toStdString();
    opener = menu;
  }
  QTest::mouseClick(opener, Qt::LeftButton, {}, static_cast<QMenu*>(opener)->actionGeometry(item).center());
}

std::vector<QString> MainWindowTest::MessageTexts() const {
  std::vector<QString> texts;
  for (const TShownMessage& message : Messages) texts.push_back(message.Text);
  return texts;
}

}  // namespace vexmora::test
