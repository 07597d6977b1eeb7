/*
 * Checks the initial values of the option records and what their initialisers reset or keep. Each
 * record's fields are listed once in a macro, and the comparison helpers expand these lists, so a
 * check covers each listed field and reports it by name. Compile-time counts tie the lists to the
 * real records. The tests compare three kinds of record: freshly constructed ones, ones with the
 * expected initial values written out, and ones filled with other values. A filled record is first
 * shown to differ everywhere from the initial one, and only then passed to the initialiser. A last
 * test covers the set type used for font styles.
 */
#include "component/option_records.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <utility>

extern "C" {
#include <libavutil/avutil.h>
}

namespace vexmora {
namespace {

// Field lists of the records, in declaration order. The checks below walk
// them so that a failure names the field.
#define INPUT_FIELDS(X) X(FileName) X(FileFormat) X(TimeStart) X(ProgramID) X(ExtOptions) X(Tag) X(Data)

// Fields of the record nested in the output options as Info. There it counts as a single field,
// and its members are compared through the overloads for TStreamInfo.
#define STREAM_INFO_FIELDS(X) \
  X(TimeStamp) X(Year) X(Track) X(Title) X(Author) X(Copyright) X(Comment) X(Album) X(Genre)

// The output fields that InitOutputOptions must leave as the caller set them. A field's place in
// this list or the next decides which behaviour the tests demand of it.
#define OVERLAY_FIELDS(X)                                                                      \
  X(EnableCliped) X(FinalFileName) X(WaterMarkEnabled) X(WaterMarkImageFileName) X(FBitmapWM) \
  X(AddImgEnabled) X(AddImageFileName) X(AddImageLeft) X(AddImageTop) X(AlphaBlendValue)      \
  X(TransparentColor) X(FBitmapImg) X(AddTxetEnabled) X(AddTxet) X(AddTextLeft) X(AddTextTop) \
  X(AddTextFontDalogName) X(AddTextFontDalogSize) X(AddTextFontDalogColor)                    \
  X(AddTextFontDalogStyle)

// The output fields that InitOutputOptions must put back to their initial values.
#define OUTPUT_RESET_FIELDS(X)                                                                  \
  X(FileName) X(FileExt) X(FileFormat) X(PacketSize) X(MuxRate) X(MuxDelay) X(MuxPreload)      \
  X(AudioCodec) X(AudioPreset) X(DisableAudio) X(AudioVolume) X(AudioChannels)                 \
  X(AudioSampleRate) X(AudioBitrate) X(AudioBitRateTolerance) X(AudioLanguage)                 \
  X(AudioSyncMethod) X(AudioTag) X(VideoCodec) X(VideoPreset) X(DisableVideo) X(FrameRate)     \
  X(FrameSize) X(FrameAspectRatio) X(CropTop) X(CropBottom) X(CropLeft) X(CropRight) X(PadTop) \
  X(PadBottom) X(PadLeft) X(PadRight) X(PadColor) X(GroupPictureSize) X(VideoBitrate)          \
  X(VideoMaxRate) X(VideoMinRate) X(VideoBitRateTolerance) X(VideoBufSize)                     \
  X(VideoSyncMethod) X(VideoTag) X(VideoFilters) X(VideoLanguage) X(SubtitleCodec)             \
  X(SubtitlePreset) X(DisableSubtitle) X(SubtitleLanguage) X(CopyTimestamp) X(TimeStart)       \
  X(TimeLength) X(Info) X(TargetType) X(NormType) X(NormDefault) X(CustomHook) X(Join)         \
  X(UseMaxRecordingTime) X(ExtOptions) X(Tag) X(Data)

// Number of fields of an aggregate: the most initialisers it accepts.
struct TAnyField {
  // Converts to whatever type a field has. It needs no body because it is used only inside a
  // requires expression, which is never evaluated.
  template <class T>
  operator T() const;
};
template <class T, std::size_t... I>
constexpr bool AcceptsInitialisers(std::index_sequence<I...>) {
  // The comma drops each index and leaves one TAnyField per index, so three indexes try T{any,
  // any, any}. Too many initialisers make the expression invalid, which gives false here instead
  // of a compile error.
  return requires { T{(void(I), TAnyField{})...}; };
}
template <class T, std::size_t N = 0>
constexpr std::size_t FieldCount() {
  // Tries one initialiser more than are known to fit and stops at the first refusal: for
  // TInputOptions 7 are accepted and 8 refused, so the result is 7. It must be if constexpr, since
  // a plain if would instantiate the recursion without end.
  if constexpr (AcceptsInitialisers<T>(std::make_index_sequence<N + 1>{})) {
    return FieldCount<T, N + 1>();
  } else {
    return N;
  }
}

// A field added to a record but not to its list (and to the helpers below)
// would escape every check here.
#define COUNT_FIELD(F) +1
// Each listed field expands to +1, so the right side reads 0 +1 +1 and so on, 7 in this case.
static_assert(FieldCount<TInputOptions>() == 0 INPUT_FIELDS(COUNT_FIELD));
static_assert(FieldCount<TStreamInfo>() == 0 STREAM_INFO_FIELDS(COUNT_FIELD));
static_assert(FieldCount<TOutputOptions>() ==
              0 OVERLAY_FIELDS(COUNT_FIELD) OUTPUT_RESET_FIELDS(COUNT_FIELD));
// Moving a field from one output list to the other would leave their sum unchanged, so the size of
// the overlay group is pinned separately.
static_assert(0 OVERLAY_FIELDS(COUNT_FIELD) == 20);

template <class T>
void ExpectSame(const char* field, const T& actual, const T& expected) {
  // EXPECT rather than ASSERT, so one run reports every field that is wrong and not just the
  // first.
  EXPECT_EQ(actual, expected) << field;
}
template <class T>
void ExpectDiffer(const char* field, const T& actual, const T& expected) {
  EXPECT_NE(actual, expected) << field;
}
// Being no template, this overload is preferred for Info. The trace adds the outer field name to a
// failure inside it, while the members themselves go to the template above.
void ExpectSame(const char* field, const TStreamInfo& actual, const TStreamInfo& expected) {
  SCOPED_TRACE(field);
#define SAME_INFO_FIELD(F) ExpectSame(#F, actual.F, expected.F);
  STREAM_INFO_FIELDS(SAME_INFO_FIELD)
}
// Demands that every member differs. A plain inequality of the two records would already hold with
// a single different member.
void ExpectDiffer(const char* field, const TStreamInfo& actual, const TStreamInfo& expected) {
  SCOPED_TRACE(field);
#define DIFFERENT_INFO_FIELD(F) ExpectDiffer(#F, actual.F, expected.F);
  STREAM_INFO_FIELDS(DIFFERENT_INFO_FIELD)
}

// These expand to statements that use the names actual and expected, so a function applying them
// must call its parameters that.
#define SAME_FIELD(F) ExpectSame(#F, actual.F, expected.F);
#define DIFFERENT_FIELD(F) ExpectDiffer(#F, actual.F, expected.F);

void ExpectSameInput(const TInputOptions& actual, const TInputOptions& expected) {
  INPUT_FIELDS(SAME_FIELD)
}
// Guards the reset tests: a field filled with its initial value would look reset even if the
// initialiser had skipped it.
void ExpectEveryInputFieldDiffers(const TInputOptions& actual, const TInputOptions& expected) {
  INPUT_FIELDS(DIFFERENT_FIELD)
}
void ExpectSameOverlay(const TOutputOptions& actual, const TOutputOptions& expected) {
  OVERLAY_FIELDS(SAME_FIELD)
}
void ExpectSameResetGroup(const TOutputOptions& actual, const TOutputOptions& expected) {
  OUTPUT_RESET_FIELDS(SAME_FIELD)
}
// Covers both groups, since an overlay field left at its initial value could not show whether it
// was kept or reset.
void ExpectEveryOutputFieldDiffers(const TOutputOptions& actual, const TOutputOptions& expected) {
  OVERLAY_FIELDS(DIFFERENT_FIELD)
  OUTPUT_RESET_FIELDS(DIFFERENT_FIELD)
}

// The initial values of the tables, every field spelled out so that they do
// not depend on the records' own member initialisers.
TInputOptions DocumentedInput() {
  // Designated initialisers must follow declaration order, and one left out would silently take
  // the record's own default, the very value under test. An unset start time is AV_NOPTS_VALUE
  // because 0 is a usable time.
  return {.FileName = "",
          .FileFormat = "",
          .TimeStart = AV_NOPTS_VALUE,
          .ProgramID = -1,
          .ExtOptions = "",
          .Tag = 0,
          .Data = nullptr};
}

TStreamInfo DocumentedStreamInfo() {
  // Unset numbers are -1 here, which leaves 0 as a real value; the filled record below uses a
  // TimeStamp of 0.0 for that reason.
  return {.TimeStamp = -1.0,
          .Year = -1,
          .Track = -1,
          .Title = "",
          .Author = "",
          .Copyright = "",
          .Comment = "",
          .Album = "",
          .Genre = ""};
}

// Overlay group zero, empty and off, as in a newly created record.
TOutputOptions DocumentedOutput() {
  // The overlay numbers start at 0, but those of the reset group mostly at -1. Exceptions there
  // are AudioSyncMethod, PadColor and Tag at 0, and the two times at AV_NOPTS_VALUE.
  return {.EnableCliped = 0,
          .FinalFileName = "",
          .WaterMarkEnabled = 0,
          .WaterMarkImageFileName = "",
          .FBitmapWM = nullptr,
          .AddImgEnabled = 0,
          .AddImageFileName = "",
          .AddImageLeft = 0,
          .AddImageTop = 0,
          .AlphaBlendValue = 0,
          .TransparentColor = 0,
          .FBitmapImg = nullptr,
          .AddTxetEnabled = 0,
          .AddTxet = "",
          .AddTextLeft = 0,
          .AddTextTop = 0,
          .AddTextFontDalogName = "",
          .AddTextFontDalogSize = 0,
          .AddTextFontDalogColor = 0,
          .AddTextFontDalogStyle = {},
          .FileName = "",
          .FileExt = "",
          .FileFormat = "",
          .PacketSize = -1,
          .MuxRate = -1,
          .MuxDelay = -1.0f,
          .MuxPreload = -1.0f,
          .AudioCodec = "",
          .AudioPreset = "",
          .DisableAudio = false,
          .AudioVolume = -1,
          .AudioChannels = -1,
          .AudioSampleRate = -1,
          .AudioBitrate = -1,
          .AudioBitRateTolerance = -1,
          .AudioLanguage = "",
          .AudioSyncMethod = 0,
          .AudioTag = "",
          .VideoCodec = "",
          .VideoPreset = "",
          .DisableVideo = false,
          .FrameRate = "",
          .FrameSize = "",
          .FrameAspectRatio = "",
          .CropTop = -1,
          .CropBottom = -1,
          .CropLeft = -1,
          .CropRight = -1,
          .PadTop = -1,
          .PadBottom = -1,
          .PadLeft = -1,
          .PadRight = -1,
          .PadColor = 0,
          .GroupPictureSize = -1,
          .VideoBitrate = -1,
          .VideoMaxRate = -1,
          .VideoMinRate = -1,
          .VideoBitRateTolerance = -1,
          .VideoBufSize = -1,
          .VideoSyncMethod = -1,
          .VideoTag = "",
          .VideoFilters = "",
          .VideoLanguage = "",
          .SubtitleCodec = "",
          .SubtitlePreset = "",
          .DisableSubtitle = false,
          .SubtitleLanguage = "",
          .CopyTimestamp = false,
          .TimeStart = AV_NOPTS_VALUE,
          .TimeLength = AV_NOPTS_VALUE,
          .Info = DocumentedStreamInfo(),
          .TargetType = ttIgnore,
          .NormType = ntAuto,
          .NormDefault = ntPAL,
          .CustomHook = false,
          .Join = false,
          .UseMaxRecordingTime = false,
          .ExtOptions = "",
          .Tag = 0,
          .Data = nullptr};
}

// Only its address matters, as a non-null value for the Data fields. At namespace scope it
// outlives the records that point to it.
int CallerData = 0;

// Records with every field away from its initial value, as a caller that
// used all of them would leave them.
TInputOptions FilledInput() {
  return {.FileName = "/tmp/Öl und Ähren/clip 1.flv",
          .FileFormat = "flv",
          .TimeStart = 1'500'000,
          .ProgramID = 2,
          .ExtOptions = "-threads 2",
          .Tag = 7,
          .Data = &CallerData};
}

// The record merely stores the two pointers. The caller keeps ownership and must pass non-null
// ones, or the check that every field differs fails.
TOutputOptions FilledOutput(TBitmap* watermark, TBitmap* image) {
  // Each value has to differ from the one in DocumentedOutput, also for a field added later.
  // NormDefault, for example, starts as ntPAL and so is ntNTSC here.
  return {.EnableCliped = -1,
          .FinalFileName = "/tmp/out/clip 1.mp4",
          .WaterMarkEnabled = -1,
          .WaterMarkImageFileName = "/tmp/mark.png",
          .FBitmapWM = watermark,
          .AddImgEnabled = -1,
          .AddImageFileName = "/tmp/logo.bmp",
          .AddImageLeft = 12,
          .AddImageTop = 34,
          .AlphaBlendValue = 128,
          .TransparentColor = 0x00FF00FF,
          .FBitmapImg = image,
          .AddTxetEnabled = -1,
          .AddTxet = "Grüße",
          .AddTextLeft = 5,
          .AddTextTop = 6,
          .AddTextFontDalogName = "DejaVu Sans",
          .AddTextFontDalogSize = 14,
          .AddTextFontDalogColor = 0x000000FF,
          .AddTextFontDalogStyle = {fsBold, fsUnderline},
          .FileName = "/tmp/out/.~temp.mp4",
          .FileExt = ".mp4",
          .FileFormat = "mp4",
          .PacketSize = 2324,
          .MuxRate = 1411200,
          .MuxDelay = 0.7f,
          .MuxPreload = 0.5f,
          .AudioCodec = "aac",
          .AudioPreset = "default",
          .DisableAudio = true,
          .AudioVolume = 512,
          .AudioChannels = 2,
          .AudioSampleRate = 44100,
          .AudioBitrate = 128000,
          .AudioBitRateTolerance = 4000,
          .AudioLanguage = "deu",
          .AudioSyncMethod = 1,
          .AudioTag = "mp4a",
          .VideoCodec = "libx264",
          .VideoPreset = "fast",
          .DisableVideo = true,
          .FrameRate = "25",
          .FrameSize = "320x240",
          .FrameAspectRatio = "4:3",
          .CropTop = 1,
          .CropBottom = 2,
          .CropLeft = 3,
          .CropRight = 4,
          .PadTop = 5,
          .PadBottom = 6,
          .PadLeft = 7,
          .PadRight = 8,
          .PadColor = 0x00FFFFFF,
          .GroupPictureSize = 250,
          .VideoBitrate = 800000,
          .VideoMaxRate = 1000000,
          .VideoMinRate = 200000,
          .VideoBitRateTolerance = 8000,
          .VideoBufSize = 224 * 1024,
          .VideoSyncMethod = 1,
          .VideoTag = "avc1",
          .VideoFilters = "hflip",
          .VideoLanguage = "eng",
          .SubtitleCodec = "copy",
          .SubtitlePreset = "sub",
          .DisableSubtitle = true,
          .SubtitleLanguage = "fra",
          .CopyTimestamp = true,
          .TimeStart = 2'000'000,
          .TimeLength = 10'000'000,
          .Info = {.TimeStamp = 0.0,
                   .Year = 2010,
                   .Track = 3,
                   .Title = "Title",
                   .Author = "Author",
                   .Copyright = "(c)",
                   .Comment = "Comment",
                   .Album = "Album",
                   .Genre = "Genre"},
          .TargetType = ttDVD,
          .NormType = ntNTSC,
          .NormDefault = ntNTSC,
          .CustomHook = true,
          .Join = true,
          .UseMaxRecordingTime = true,
          .ExtOptions = "-g 12",
          .Tag = 9,
          .Data = &CallerData};
}

TEST(OptionRecords, DefaultConstructedRecordsHoldTheInitialValues) {
  ExpectSameInput(TInputOptions{}, DocumentedInput());
  ExpectSame("Info", TStreamInfo{}, DocumentedStreamInfo());

  // A const object without an initialiser compiles only if its plain members have default values,
  // so this line also rules out a member left uninitialised.
  const TOutputOptions fresh;
  const TOutputOptions documented = DocumentedOutput();
  ExpectSameOverlay(fresh, documented);
  ExpectSameResetGroup(fresh, documented);
}

TEST(OptionRecords, InitInputOptionsResetsEveryField) {
  TInputOptions options = FilledInput();
  // Without this the test could pass on a field that was never changed in the first place.
  ExpectEveryInputFieldDiffers(options, DocumentedInput());

  InitInputOptions(options);
  ExpectSameInput(options, DocumentedInput());
}

TEST(OptionRecords, InitOutputOptionsKeepsTheOverlayGroupAndResetsTheRest) {
  // Owned here, so a picture freed by the initialiser shows up as a double
  // free under AddressSanitizer.
  auto watermark = std::make_unique<TBitmap>(4, 2);
  auto image = std::make_unique<TBitmap>(2, 4);
  // Stays const as the reference for the overlay group, while the initialiser works on a copy.
  const TOutputOptions filled = FilledOutput(watermark.get(), image.get());
  ExpectEveryOutputFieldDiffers(filled, DocumentedOutput());

  // The copy shares the bitmap pointers, so equal pointers afterwards show that they were neither
  // cleared nor replaced.
  TOutputOptions options = filled;
  InitOutputOptions(options);
  // The two groups have different references: overlay fields must match the filled record, the
  // others the documented initial values.
  ExpectSameOverlay(options, filled);
  ExpectSameResetGroup(options, DocumentedOutput());
}

TEST(FontStyles, EachStyleIsAMemberOfItsOwn) {
  const TFontStyle styles[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
  EXPECT_TRUE(TFontStyles{}.Empty());
  for (TFontStyle style : styles) {
    SCOPED_TRACE(static_cast<int>(style));
    TFontStyles single{style};
    // Starts with all four styles and loses one. With fsItalic, single holds just that style and
    // allButOne the other three.
    TFontStyles allButOne{fsBold, fsItalic, fsUnderline, fsStrikeOut};
    allButOne.Exclude(style);
    for (TFontStyle other : styles) {
      // Two styles sharing one value would fail here, because single would then contain a second
      // member.
      EXPECT_EQ(single.Contains(other), other == style);
      EXPECT_EQ(allButOne.Contains(other), other != style);
    }
    // Include and Exclude change the set itself and also return it, which allows the chained call.
    // Both sets are altered from here on, so these checks come after the inner loop.
    EXPECT_TRUE(single.Exclude(style).Empty());
    EXPECT_EQ(allButOne.Include(style), (TFontStyles{fsBold, fsItalic, fsUnderline, fsStrikeOut}));
  }
}

}  // namespace
}  // namespace vexmora
