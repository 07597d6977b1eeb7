/*
 * Draws a task's added picture and text into a frame bitmap and wraps that drawing as a hook
 * handler. The handler looks up the task by the index in the hook record, and DrawOverlays changes
 * the record's bitmap in place: the picture is blended in first and the text is painted over it
 * with Qt. Each overlay is skipped when its switch is 0 or its content is absent.
 */
#include "component/overlay_drawing.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include "component/alpha_blend.h"

namespace vexmora {

namespace {

QColor FromColorRef(int32_t colour) {
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

void DrawText(const TFFmpeg& task, TBitmap& frame) {
  // A view over the bitmap's own memory: drawing lands in the frame directly.
  QImage view(frame.Bits(), frame.Width(), frame.Height(), frame.Stride(), QImage::Format_BGR888);
  QPainter painter(&view);
  QFont font(QString::fromStdString(task.AddTextFontDalogName));
  font.setPointSize(task.AddTextFontDalogSize > 0 ? task.AddTextFontDalogSize : 12);
  const TFontStyles style = task.AddTextFontDalogStyle;
  font.setBold(style.Contains(fsBold));
  font.setItalic(style.Contains(fsItalic));
  font.setUnderline(style.Contains(fsUnderline));
  font.setStrikeOut(style.Contains(fsStrikeOut));
  painter.setFont(font);
  painter.setPen(FromColorRef(task.AddTextFontDalogColor));
  const QFontMetrics metrics(font);
  // drawText takes the baseline, so adding the ascent makes AddTextTop the top edge of the line.
  painter.drawText(task.AddTextLeft, task.AddTextTop + metrics.ascent(), QString::fromStdString(task.AddTxet));
}

}  // namespace

void DrawOverlays(const TFFmpeg& task, TBitmap& frame) {
  if (task.AddImgEnabled != 0 && task.FBitmapImg != nullptr)
    AlphaBlendImage(frame, *task.FBitmapImg, task.AddImageLeft, task.AddImageTop, task.TransparentColor,
                    task.AlphaBlendValue);
  if (task.AddTxetEnabled != 0 && !task.AddTxet.empty()) DrawText(task, frame);
}

TCustomHookEvent OverlayHookHandler() {
  return [](TCustomFFmpegVCL* sender, PHookInfo info) {
    DrawOverlays(sender->GetTask(info->TaskIndex), *info->Bitmap);
  };
}

}  // namespace vexmora
