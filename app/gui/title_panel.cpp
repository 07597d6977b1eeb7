#include "app/gui/title_panel.h"

#include <QMenu>
#include <QPainter>

#include "app/gui/artwork.h"
#include "app/gui/main_actions.h"
#include "app/gui/picture_button.h"

namespace vexmora {

namespace {

constexpr int BannerHeight = 95;
constexpr int ButtonTop = 31;
constexpr int AddLeft = 10;
constexpr int EditLeft = 95;
constexpr int OptionsLeft = 180;

}  // namespace

TitlePanel::TitlePanel(MainActions& actions, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnlTitle"));
  setFixedHeight(BannerHeight);
  btnAdd = new PictureButton(QString::fromLatin1(artwork::AddButton), artwork::ButtonPictureSize, this);
  btnAdd->setObjectName(QStringLiteral("btnAdd"));
  btnAdd->move(AddLeft, ButtonTop);
  btnEdit = new PictureButton(QString::fromLatin1(artwork::EditButton), artwork::ButtonPictureSize, this);
  btnEdit->setObjectName(QStringLiteral("btnEdit"));
  btnEdit->move(EditLeft, ButtonTop);
  btnOptions = new PictureButton(QString::fromLatin1(artwork::OptionsButton), artwork::ButtonPictureSize, this);
  btnOptions->setObjectName(QStringLiteral("btnOptions"));
  btnOptions->move(OptionsLeft, ButtonTop);

  // The Add button opens its drop-down below itself.
  btnAdd->BindMenu(actions.AddMenu(), actions.addFiles);
  btnEdit->BindAction(actions.edit);
  btnOptions->BindAction(actions.options);
}

void TitlePanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, artwork::WideBanner(size()));
}

void TitlePanel::mousePressEvent(QMouseEvent* event) {
  emit backgroundPressed();
  QWidget::mousePressEvent(event);
}

}  // namespace vexmora
