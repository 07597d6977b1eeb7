#include "medialib/loader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <atomic>
#include <thread>
#include <stdexcept>

#include "medialib/ffmpeg.h"
#include "platform/main_thread.h"
#include "tests/fixtures/temp_dir.h"
#include "platform/worker_thread.h"

namespace vexmora {
namespace {

constexpr TLibrary AllLibraries[] = {avCodec, avDevice,   avFilter, avFormat, avUtil,
                                     swScale, swResample, myUtil,   lbSDL};

class LoaderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (TLibrary library : AllLibraries) Loader().SetLibraryName(library, "");
    Loader().SetLibraryPath("");
  }
  static TFFmpegLoader& Loader() { return TFFmpegLoader::Instance(); }

  static void ExpectNoneLoaded(TLibraries set) {
    for (TLibrary library : AllLibraries) {
      if (set.Contains(library)) {
        EXPECT_FALSE(Loader().Loaded(library)) << library;
      }
    }
  }
};

TEST_F(LoaderTest, EachProgramSetLoadsAndUnloads) {
  for (TLibraries set : {ConverterLibraries, ProbeLibraries, PlayerLibraries}) {
    ASSERT_TRUE(Loader().Load(set)) << Loader().LastErrMsg();
    EXPECT_TRUE(Loader().Loaded(set));
    Loader().Unload(set);
    EXPECT_FALSE(Loader().Loaded(set));
    ExpectNoneLoaded(set);
  }
}

TEST_F(LoaderTest, SetsShareLoadedLibraries) {
  ASSERT_TRUE(Loader().Load(ConverterLibraries));
  ASSERT_TRUE(Loader().Load(PlayerLibraries));
  Loader().Unload(lbSDL);
  EXPECT_TRUE(Loader().Loaded(ConverterLibraries));
  EXPECT_FALSE(Loader().Loaded(PlayerLibraries));
}

TEST_F(LoaderTest, EmptySetIsRefused) {
  EXPECT_THROW(Loader().Load(TLibraries{}), std::invalid_argument);
  EXPECT_THROW(Loader().Loaded(TLibraries{}), std::invalid_argument);
}

TEST_F(LoaderTest, MissingModuleFailsTheWholeSet) {
  Loader().Unload(ConverterLibraries);
  Loader().SetLibraryName(avFormat, "libvexmora-missing.so.1");
  EXPECT_FALSE(Loader().Load(ConverterLibraries));
  EXPECT_EQ(Loader().LastErrMsg().rfind("Load library libvexmora-missing.so.1 error: ", 0), 0u)
      << Loader().LastErrMsg();
  ExpectNoneLoaded(ConverterLibraries);

  // A later attempt with the right module starts from scratch and succeeds.
  Loader().SetLibraryName(avFormat, "");
  EXPECT_TRUE(Loader().Load(ConverterLibraries)) << Loader().LastErrMsg();
}

TEST_F(LoaderTest, ModuleWithoutTheFunctionsIsUnloadedAgain) {
  Loader().Unload(ConverterLibraries);
  // zlib loads fine but has none of the filter library's functions.
  Loader().SetLibraryName(avFilter, "libz.so.1");
  EXPECT_FALSE(Loader().Load(avFilter));
  EXPECT_EQ(Loader().LastErrMsg().rfind("Load function avfilter_version@libz.so.1 error: ", 0), 0u)
      << Loader().LastErrMsg();
  EXPECT_FALSE(Loader().Loaded(avFilter));
  EXPECT_FALSE(Loader().Load(ConverterLibraries));
  ExpectNoneLoaded(ConverterLibraries);
}

TEST_F(LoaderTest, ModuleInLibraryPathIsPreferredToTheSystemCopy) {
  test::TTempDir folder;
  Loader().Unload(avCodec);
  Loader().SetLibraryPath(folder.Path());
  // The folder has no codec library yet: the system's copy is used.
  EXPECT_TRUE(Loader().Load(avCodec)) << Loader().LastErrMsg();
  Loader().Unload(avCodec);

  const std::string fileName = Loader().FileName(avCodec);
  std::ofstream(folder.File(fileName)) << "not a shared object";
  EXPECT_FALSE(Loader().Load(avCodec));
  EXPECT_EQ(Loader().LastErrMsg().rfind("Load library " + folder.File(fileName) + " error: ", 0),
            0u)
      << Loader().LastErrMsg();
  EXPECT_FALSE(Loader().Loaded(avCodec));
}

TEST_F(LoaderTest, FileNamesFollowTheBuildVersions) {
  EXPECT_EQ(Loader().FileName(avCodec), "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR));
  EXPECT_EQ(Loader().FileName(myUtil), "libc.so.6");
  EXPECT_EQ(Loader().FileName(lbSDL), "libSDL2-2.0.so.0");
}

TEST(CodecLock, IsHeldAcrossThreadsAndReentrant) {
  TCodecLockGuard outer(CodecLock());
  TCodecLockGuard inner(CodecLock());
  bool otherGotIt = true;
  TWorkerThread([&] { otherGotIt = CodecLock().try_lock(); }).Join();
  EXPECT_FALSE(otherGotIt);
}

// A worker that holds the codec lock and waits for the main thread (a log line
// delivered in the main thread, say) must not deadlock against a main thread
// that is waiting for the codec lock.
TEST(CodecLock, MainThreadWaitingForTheLockServesSyncCalls) {
  std::atomic<bool> workerHoldsLock{false};
  bool served = false;
  TWorkerThread worker([&] {
    TCodecLockGuard guard(CodecLock());
    workerHoldsLock = true;
    SyncCall([&] { served = true; });
  });
  while (!workerHoldsLock) std::this_thread::yield();
  {
    TCodecLockGuard guard(CodecLock());
    EXPECT_TRUE(served);
  }
  worker.Join();
}

}  // namespace
}  // namespace vexmora
