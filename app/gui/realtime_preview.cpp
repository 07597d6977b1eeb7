#include "app/gui/realtime_preview.h"

#include <QCheckBox>
#include <QPainter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/gui/bitmap_image.h"
#include "app/gui/editors/controls/qt_text.h"
#include "profiles/language_texts.h"
#include "app/gui/editors/controls/option_controls.h"

namespace vexmora {

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(120, 90);
}

void PictureView::SetPicture(QImage picture) {
  m_picture = std::move(picture);
  update();
}

// The picture keeps its aspect: a 16:9 frame in a tall tab is letterboxed.
void PictureView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (m_picture.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(LetterboxRect(m_picture.size(), size()), m_picture);
}

// One task's tab. Made, fed and destroyed in the GUI thread by the component.
class RealtimePreview::TabPreviewer : public TPreviewer {
 public:
  TabPreviewer(RealtimePreview& owner, QString hint) : m_owner(&owner), m_hint(std::move(hint)) {}
  ~TabPreviewer() override {
    if (m_owner != nullptr && m_view != nullptr) m_owner->RemoveTab(m_view);
  }

  bool ShowFrame(const TBitmap& bitmap, int, int64_t) override {
    if (m_owner == nullptr) return false;  // the window is gone
    if (m_view == nullptr) m_view = m_owner->AddTab(m_hint);
    m_view->SetPicture(ImageOf(bitmap));
    return true;
  }

 private:
  QPointer<RealtimePreview> m_owner;
  QString m_hint;
  PictureView* m_view = nullptr;
};

RealtimePreview::RealtimePreview(QWidget* parent) : QGroupBox(parent) {
  setObjectName(QStringLiteral("grpRealtimePreview"));
  chkRealtimePreview = new QCheckBox(this);
  chkRealtimePreview->setObjectName(QStringLiteral("chkRealtimePreview"));
  chkRealtimePreview->setChecked(true);
  grpRealtimeTask = new QGroupBox(this);
  grpRealtimeTask->setObjectName(QStringLiteral("grpRealtimeTask"));
  pcRealtime = new QTabWidget(grpRealtimeTask);
  pcRealtime->setObjectName(QStringLiteral("pcRealtime"));
  pcRealtime->setTabPosition(QTabWidget::South);
  pcRealtime->hide();
  auto* taskLayout = new QVBoxLayout(grpRealtimeTask);
  taskLayout->setContentsMargins(2, 2, 2, 2);
  taskLayout->addWidget(pcRealtime);

  grpMergePreview = new QGroupBox(this);
  grpMergePreview->setObjectName(QStringLiteral("grpMergePreview"));
  chkMergePreview = new QCheckBox(grpMergePreview);
  chkMergePreview->setObjectName(QStringLiteral("chkMergePreview"));
  chkMergePreview->setChecked(true);
  imgMergePreview = new PictureView(grpMergePreview);
  imgMergePreview->setObjectName(QStringLiteral("imgMergePreview"));
  auto* mergeLayout = new QVBoxLayout(grpMergePreview);
  mergeLayout->setContentsMargins(2, 2, 2, 2);
  mergeLayout->addWidget(chkMergePreview);
  mergeLayout->addWidget(imgMergePreview, 1);
  grpMergePreview->hide();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(chkRealtimePreview);
  layout->addWidget(grpRealtimeTask, 1);
  layout->addWidget(grpMergePreview, 1);

  connect(chkRealtimePreview, &QCheckBox::toggled, this, [this](bool on) {
    grpRealtimeTask->setVisible(on);
    emit realtimePreviewSwitched(on);
  });
  connect(chkMergePreview, &QCheckBox::toggled, this, [this](bool on) {
    imgMergePreview->setVisible(on);
    emit mergePreviewSwitched(on);
  });
  connect(pcRealtime, &QTabWidget::currentChanged, this, &RealtimePreview::OnTabShown);
  UpdateLanguage();
}

std::unique_ptr<TPreviewer> RealtimePreview::MakePreviewer(const std::string& hint) {
  return std::make_unique<TabPreviewer>(*this, ToQString(hint));
}

PictureView* RealtimePreview::AddTab(const QString& hint) {
  auto* view = new PictureView(pcRealtime);
  const int index = pcRealtime->addTab(view, QString());
  pcRealtime->setTabToolTip(index, hint);
  pcRealtime->setCurrentIndex(index);
  pcRealtime->show();
  OnTabShown();
  return view;
}

void RealtimePreview::RemoveTab(QWidget* page) {
  const int index = pcRealtime->indexOf(page);
  if (index >= 0) pcRealtime->removeTab(index);
  delete page;
  pcRealtime->setVisible(pcRealtime->count() > 0);
  OnTabShown();
}

void RealtimePreview::OnTabShown() {
  for (int index = 0; index < pcRealtime->count(); ++index) pcRealtime->setTabText(index, QString::number(index + 1));
  const int active = pcRealtime->currentIndex();
  if (active < 0 || !OutputNameOf) return;
  const std::string name = OutputNameOf(pcRealtime->tabToolTip(active).toStdString());
  if (!name.empty()) grpRealtimeTask->setTitle(ToQString(name));
}

void RealtimePreview::ShowMergePreview(bool shown, const QString& outputName) {
  grpMergePreview->setVisible(shown);
  chkRealtimePreview->setVisible(!shown);
  grpRealtimeTask->setVisible(!shown && chkRealtimePreview->isChecked());
  if (shown) {
    grpMergePreview->setTitle(outputName);
    imgMergePreview->SetPicture({});
    imgMergePreview->setVisible(chkMergePreview->isChecked());
  }
}

void RealtimePreview::ShowMergePicture(QImage picture) { imgMergePreview->SetPicture(std::move(picture)); }

void RealtimePreview::UpdateLanguage() {
  const TMainTexts& main = LanguageTexts().Main;
  setTitle(ToQString(main.RealtimePreview));
  chkRealtimePreview->setText(ToQString(main.EnableRealtimePreview));
  chkMergePreview->setText(ToQString(main.EnableRealtimePreview));
}

}  // namespace vexmora
