#pragma once

// The realtime preview during runs: the group "Realtime Preview" with its
// switch, and an inner group whose caption names the output of the active
// tab, holding one tab per running task with the task's newest picture
// (tabs at the bottom, hidden while there is none). The merge run has a
// group of its own with one picture. Everything here lives in the GUI
// thread; pictures arrive through the conversion component's previewers.

#include <QGroupBox>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "component/ffmpeg_task.h"

class QCheckBox;
class QTabWidget;

namespace vexmora {

// Paints a picture as large as fits with its aspect kept, on black.
class PictureView : public QWidget {
  Q_OBJECT

 public:
  explicit PictureView(QWidget* parent = nullptr);
  void SetPicture(QImage picture);
  const QImage& Picture() const { return m_picture; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_picture;
};

class RealtimePreview : public QGroupBox {
  Q_OBJECT

 public:
  explicit RealtimePreview(QWidget* parent = nullptr);

  // A previewer for a task whose temporary output is named `hint` (no
  // folder); its tab is made with the first picture and goes with it.
  std::unique_ptr<TPreviewer> MakePreviewer(const std::string& hint);
  // The caption of the inner group for a tab's hint; empty when unknown.
  std::function<std::string(const std::string& hint)> OutputNameOf;

  // Shown instead of the task tabs while a merge runs.
  void ShowMergePreview(bool shown, const QString& outputName = {});
  void ShowMergePicture(QImage picture);

  void UpdateLanguage();

  QCheckBox* chkRealtimePreview;
  QGroupBox* grpRealtimeTask;
  QTabWidget* pcRealtime;
  QGroupBox* grpMergePreview;
  QCheckBox* chkMergePreview;
  PictureView* imgMergePreview;

 signals:
  // The user switched the task previews or the merge picture.
  void realtimePreviewSwitched(bool on);
  void mergePreviewSwitched(bool on);

 private:
  class TabPreviewer;
  friend class TabPreviewer;

  PictureView* AddTab(const QString& hint);
  void RemoveTab(QWidget* page);
  // Numbers the tabs "1", "2", … and names the active tab's output in the caption.
  void OnTabShown();
};

}  // namespace vexmora
