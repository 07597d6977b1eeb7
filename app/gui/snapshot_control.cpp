#include "app/gui/snapshot_control.h"

#include <QAction>
#include <QDir>
#include <QImageWriter>
#include <QToolButton>

#include "app/core/program_files.h"
#include "app/gui/bitmap_image.h"
#include "app/gui/chosen_folder.h"
#include "app/gui/desktop_actions.h"
#include "app/gui/gif_writer.h"
#include "app/gui/main_window.h"
#include "app/gui/editors/controls/message_box.h"
#include "app/gui/preview_control.h"
#include "app/gui/preview_panel.h"
#include "app/gui/preview_rules.h"
#include "app/gui/editors/controls/qt_text.h"
#include "profiles/language_texts.h"

namespace vexmora {

namespace {

bool SavePicture(const QImage& picture, const QString& path, int32_t imageFormat, QString& error) {
  if (imageFormat == sfGif) {
    if (WriteGif(picture, path)) return true;
    error = QStringLiteral("Cannot write %1").arg(path);
    return false;
  }
  QImageWriter writer(path, QByteArray::fromStdString(SnapshotWriterFormat(imageFormat)));
  // WebP at its best quality is lossless: the file holds what was on screen.
  if (imageFormat == sfWebp) writer.setQuality(100);
  if (writer.write(picture)) return true;
  error = writer.errorString();
  return false;
}

}  // namespace

SnapshotControl::SnapshotControl(MainWindow& window, PreviewPanel& panel, PreviewControl& preview)
    : QObject(&window), m_main(window), m_preview(preview) {
  ChooseFolder = AskForFolder;
  FileSystemOf = FileSystemTypeOf;
  connect(panel.btnSnapShot, &QToolButton::clicked, this, &SnapshotControl::TakeSnapshot);
  connect(panel.menuOpenSnapShotFolder, &QAction::triggered, this, &SnapshotControl::OpenFolder);
  connect(panel.menuSelectSnapShotFolder, &QAction::triggered, this, &SnapshotControl::Browse);
}

QString SnapshotControl::TakeSnapshot() {
  const TProgramSettings& settings = m_main.Files().Settings();
  const QString folder = ToQString(settings.ImgOPP);
  if (folder.isEmpty() || !QDir(folder).exists()) {
    ShowMessage(&m_main, TMessageKind::Error, ToQString(LanguageTexts().Dialog.CaptionError),
                ToQString(LanguageTexts().Dialog.InvalidSnapshotDir));
    emit optionsRequested();
    return {};
  }
  // A frame of width 0 (nothing shown yet, or no video) gives no file.
  const QImage picture = ImageOf(m_preview.Player().CurrentFrame());
  if (picture.isNull() || m_preview.OpenFile().empty()) return {};
  const QString path = ToQString(SnapshotFileName(settings.ImgOPP, m_preview.OpenFile(), settings.ImageFormats));
  QString error;
  if (!SavePicture(picture, path, settings.ImageFormats, error)) {
    ShowMessage(&m_main, TMessageKind::Error, ToQString(LanguageTexts().Dialog.CaptionError), error);
    return {};
  }
  return path;
}

bool SnapshotControl::Choose(const QString& folder) {
  if (!AcceptChosenFolder(&m_main, folder, LanguageTexts().Dialog.InvalidSnapshotDir, FileSystemOf)) return false;
  m_main.Files().SaveSnapshotFolder(QDir(folder).absolutePath().toStdString());
  return true;
}

void SnapshotControl::Browse() {
  const QString folder = ChooseFolder(&m_main, ToQString(LanguageTexts().Main.SelectSnapShotDialogTitle),
                                      ToQString(m_main.Files().Settings().ImgOPP));
  if (!folder.isEmpty()) Choose(folder);
}

void SnapshotControl::OpenFolder() { m_main.Desktop().OpenFolder(m_main.Files().Settings().ImgOPP); }

}  // namespace vexmora
