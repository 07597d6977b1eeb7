// Pictures of another size than the input's (cropped, padded, scaled, turned)
// go to the preview tabs while the file converts, in the containers people
// convert to. Their widths are not multiples of 16: that is where the
// conversion into the preview's picture wrote past its buffer and aborted the
// program.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "component/task_runner.h"
#include "platform/main_thread.h"
#include "probe/av_probe.h"
#include "tests/fixtures/flv_fixtures.h"
#include "tests/fixtures/temp_dir.h"

namespace vexmora::test {
namespace {

constexpr int InputWidth = 160;
constexpr int InputHeight = 120;

struct TShownPicture {
  int Width = 0;
  int Height = 0;
  uint8_t Blue = 0, Green = 0, Red = 0;  // at the sample point
};

// A tab that keeps the size of every picture and the colour at one point.
class TRecordingPreviewer : public TPreviewer {
 public:
  TRecordingPreviewer(std::vector<TShownPicture>& shown, int sampleX, int sampleY)
      : FShown(shown), FSampleX(sampleX), FSampleY(sampleY) {}
  bool ShowFrame(const TBitmap& bitmap, int, int64_t) override {
    EXPECT_TRUE(TMainThreadDispatcher::Instance().IsMainThread());
    TShownPicture picture{bitmap.Width(), bitmap.Height()};
    if (FSampleX < bitmap.Width() && FSampleY < bitmap.Height()) {
      const uint8_t* pixel = bitmap.ScanLine(FSampleY) + FSampleX * 3;
      picture.Blue = pixel[0];
      picture.Green = pixel[1];
      picture.Red = pixel[2];
    }
    FShown.push_back(picture);
    return true;
  }

 private:
  std::vector<TShownPicture>& FShown;
  int FSampleX, FSampleY;
};

struct TGeometry {
  const char* Name;
  std::string Options;  // the task's settings besides the container's
  int Width, Height;    // of the converted picture
  // A point of the converted picture and the quarter of the input it shows
  // (-1: the pad colour, black).
  int SampleX, SampleY, Quarter;
};

struct TContainer {
  const char* Name;
  std::string Extension;
  std::string Options;
};

bool Near(uint8_t value, uint8_t expected) { return std::abs(int(value) - int(expected)) <= 48; }

class PreviewGeometry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Component.LoadAVLib(""));
    Component.Verbose = -1;
    Component.SetProgressInterval(100);
    TFlvParams params;
    params.Width = InputWidth;
    params.Height = InputHeight;
    params.DurationSeconds = 1.2;
    params.Picture = TFlvPicture::Quadrants;
    Input = WriteFlv(params, Folder.File("quadrants.flv"));
    Component.OnTerminate = [this](TCustomFFmpegVCL*, const TTerminateInfo& info) {
      std::lock_guard<std::mutex> guard(Lock);
      if (info.TaskIndex == -1)
        RunOver = true;
      else
        Ends.push_back(info);
    };
  }

  TTempDir Folder;
  std::string Input;
  TFFmpegVCL Component;
  std::mutex Lock;
  std::vector<TTerminateInfo> Ends;
  std::atomic<bool> RunOver{false};
};

TEST_F(PreviewGeometry, CroppedPaddedScaledAndTurnedPicturesReachThePreviewInEveryContainer) {
  const TGeometry geometries[] = {
      {"crop", "croptop=16\ncropbottom=16\ncropleft=10\ncropright=10", 140, 88, 20, 20, 0},
      {"pad", "padtop=8\npadbottom=8\npadleft=14\npadright=14", 188, 136, 4, 60, -1},
      {"crop and pad", "croptop=16\ncropbottom=16\ncropleft=10\ncropright=10\npadtop=8\npadbottom=8\npadleft=8\npadright=8",
       156, 104, 30, 30, 0},
      {"scale", "vfilters=scale=200:150", 200, 150, 150, 40, 1},
      {"rotate", "vfilters=rotate=30", 160, 120, 80, 60, -2},
  };
  const TContainer containers[] = {
      {"AVI", ".avi", "vcodec=mpeg4\nacodec=libmp3lame"},
      {"MP4", ".mp4", "vcodec=libx264\nacodec=aac"},
      {"FLV", ".flv", "vcodec=flv\nacodec=libmp3lame\nar=22050"},
  };
  for (const TContainer& container : containers) {
    for (const TGeometry& geometry : geometries) {
      SCOPED_TRACE(std::string(container.Name) + ", " + geometry.Name);
      std::vector<TShownPicture> shown;
      Component.PreviewerFactory = [&](TFFmpeg&) {
        return std::make_unique<TRecordingPreviewer>(shown, geometry.SampleX, geometry.SampleY);
      };
      Component.SetPreview(true);
      const std::string output = Folder.File(std::string(geometry.Name) + container.Extension);
      ASSERT_EQ(Component.AddTask(Input, std::string()), 0) << Component.LastErrMsg();
      ASSERT_TRUE(Component.SetOutputFile(0, output, container.Options + "\n" + geometry.Options))
          << Component.LastErrMsg();
      RunOver = false;
      Ends.clear();
      Component.Start(1);
      TMainThreadDispatcher::Instance().WaitUntil([this] { return RunOver.load(); });
      // The run can end before the delivery thread has handed over a picture
      // it took: wait for one (the deadline only guards against a hang).
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      TMainThreadDispatcher::Instance().WaitUntil(
          [&] { return !shown.empty() || std::chrono::steady_clock::now() > deadline; });
      Component.ClearTasks();  // joins the delivery threads; the last pictures are in
      ASSERT_EQ(Ends.size(), 1u);
      EXPECT_TRUE(Ends[0].Finished) << Ends[0].ExceptionMsg;
      EXPECT_FALSE(Ends[0].Exception) << Ends[0].ExceptionMsg;

      ASSERT_FALSE(shown.empty()) << "no picture reached the preview";
      for (const TShownPicture& picture : shown) {
        EXPECT_EQ(picture.Width, geometry.Width);
        EXPECT_EQ(picture.Height, geometry.Height);
        if (geometry.Quarter == -1) {
          EXPECT_TRUE(Near(picture.Red, 0) && Near(picture.Green, 0) && Near(picture.Blue, 0)) << "pad colour";
        } else if (geometry.Quarter >= 0) {
          const TRgb colour = QuadrantColours[static_cast<std::size_t>(geometry.Quarter)];
          EXPECT_TRUE(Near(picture.Red, colour.R) && Near(picture.Green, colour.G) && Near(picture.Blue, colour.B))
              << int(picture.Red) << "," << int(picture.Green) << "," << int(picture.Blue);
        }
      }
      // The file holds pictures of the same size.
      TAVProbe probe;
      ASSERT_TRUE(probe.LoadFile(output)) << output;
      ASSERT_TRUE(probe.Decode(probe.FirstVideoStreamIndex()));
      TBitmap decoded;
      ASSERT_TRUE(probe.CopyToBitmap(decoded));
      EXPECT_EQ(decoded.Width(), geometry.Width);
      EXPECT_EQ(decoded.Height(), geometry.Height);
    }
  }
}

}  // namespace
}  // namespace vexmora::test
