// The Keep original profiles in the window: files whose codecs the chosen
// container cannot hold are listed in the add window with the reason, and
// choosing such a profile for a listed file is refused with it.
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include "app/gui/add_progress_window.h"
#include "app/gui/conversion_list_model.h"
#include "app/gui/list_commands.h"
#include "app/gui/profile_panel.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/gui/window_test_support.h"

namespace vexmora::test {
namespace {

constexpr const char* KeepMp4 = "MP4 - keep original video and sound";

// Picks group and profile in the main window's boxes with the keys, as a
// person does: the group box, then the profile box.
void ChooseWithKeys(ProfilePanel& panel, const QString& group, const QString& profile) {
  panel.cbxProfile1->setFocus();
  QTest::keyClick(panel.cbxProfile1, Qt::Key_Home);
  for (int step = 0; step < panel.cbxProfile1->count() && panel.cbxProfile1->currentText() != group; ++step)
    QTest::keyClick(panel.cbxProfile1, Qt::Key_Down);
  panel.cbxProfile2->setFocus();
  QTest::keyClick(panel.cbxProfile2, Qt::Key_Home);
  for (int step = 0; step < panel.cbxProfile2->count() && panel.cbxProfile2->currentText() != profile; ++step)
    QTest::keyClick(panel.cbxProfile2, Qt::Key_Down);
}

TEST_F(MainWindowTest, KeepingTheStreamsRefusesVp6AndFlv1ForMp4WithTheReason) {
  TFlvParams params;
  params.Width = 160;
  params.Height = 120;
  params.DurationSeconds = 1;
  const std::string vp6 = WriteVp6LabelledFlv(params, InFolder() + "/vp6.flv");
  const std::string flv1 = MakeFlv("flv1.flv");
  params.VideoCodec = TFlvVideoCodec::H264;
  params.AudioCodec = TFlvAudioCodec::Aac;
  const std::string h264 = WriteFlv(params, InFolder() + "/h264.flv");
  OpenWindow();
  ChooseWithKeys(Window->Profile(), QStringLiteral("Keep original"), QString::fromLatin1(KeepMp4));
  ASSERT_EQ(Window->Profile().cbxProfile2->currentText().toStdString(), KeepMp4);

  QStringList shownErrors;
  CloseNextModal([&](QWidget* modal) {
    auto* window = qobject_cast<AddProgressWindow*>(modal);
    ASSERT_NE(window, nullptr);
    auto* errors = window->findChild<QListWidget*>("lbErrors");
    for (int item = 0; item < errors->count(); ++item) shownErrors << errors->item(item)->text();
  });
  AddFiles({QString::fromStdString(vp6), QString::fromStdString(flv1), QString::fromStdString(h264)});
  EXPECT_EQ(Captions(), QStringList{"h264.flv"});
  const QString mkv = QStringLiteral("; choose \"MKV - keep original video and sound\" (Keep original), which keeps it");
  EXPECT_EQ(shownErrors, (QStringList{QString::fromStdString(vp6) + ": MP4 cannot hold its VP6 video unchanged" + mkv,
                                      QString::fromStdString(flv1) +
                                          ": MP4 cannot hold its Sorenson Spark (FLV1) video unchanged" + mkv}));

  // An FLV1 file listed with the MKV profile (which keeps it): choosing the
  // MP4 one for it says why not, and the row keeps its output.
  QTest::keyClick(Window->Profile().cbxProfile2, Qt::Key_Down);
  ASSERT_EQ(Window->Profile().cbxProfile2->currentText(), QStringLiteral("MKV - keep original video and sound"));
  AddFiles({QString::fromStdString(flv1)});
  ASSERT_EQ(Captions(), (QStringList{"h264.flv", "flv1.flv"}));
  EXPECT_EQ(Cell(1, ConversionListModel::OutputFile), QStringLiteral("flv1.mkv"));
  Window->Editing().SelectRow(1);
  const std::size_t messagesBefore = Messages.size();
  Window->Profile().cbxProfile2->setFocus();
  QTest::keyClick(Window->Profile().cbxProfile2, Qt::Key_Up);
  ASSERT_EQ(Messages.size(), messagesBefore + 1);
  EXPECT_EQ(Messages.back().Text, "flv1.flv: MP4 cannot hold its Sorenson Spark (FLV1) video unchanged" + mkv);
  EXPECT_EQ(Cell(1, ConversionListModel::OutputFile), QStringLiteral("flv1.mkv"));
}

}  // namespace
}  // namespace vexmora::test
