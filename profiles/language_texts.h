#pragma once

// Every text the windows show, by language-file section and key, with its
// built-in English default. The loader fills one program-wide table from the
// language file; a missing key keeps its default, a key present with an empty
// value gives an empty text, and values keep their leading and trailing
// blanks (a value with outer blanks is written between double quotes).

#include <functional>
#include <string>
#include <vector>

namespace vexmora {

inline constexpr const char* LanguageFileName = "Languages/En.lang";

// X(key, default) per text, one list per section.
#define VEXMORA_MAIN_TEXTS(X)                                                          \
  X(Profile, "Profile:")                                                               \
  X(Output, "Output:")                                                                 \
  X(Settings, "Settings")                                                              \
  X(Open, "Open")                                                                      \
  X(RealtimePreview, "Realtime Preview")                                               \
  X(Preview, "Preview")                                                                \
  X(EnableRealtimePreview, "Enable Realtime Preview")                                  \
  X(Open_output_folder, "&Open output folder")                                         \
  X(Open_Imageoutput_folder, "&Open output folder")                                    \
  X(Selete_Imageoutput_folder, "&Selete output folder")                                \
  X(OutPutDir, "OutPut")                                                               \
  X(SnapshotDir, "Snapshot")                                                           \
  X(ListTitle0, "Input File")                                                          \
  X(ListTitle1, "Duration")                                                            \
  X(ListTitle2, "File Size")                                                           \
  X(ListTitle3, "Output File")                                                         \
  X(ListTitle4, "Progress")                                                            \
  X(ListTitle5, "Time Elapsed/Remaining")                                              \
  X(ListTitle6, "File Size")                                                           \
  X(AllFiles, "All Files")                                                             \
  X(VideoAudioFiles, "Video/Audio Files")                                              \
  X(VideoFiles, "Video Files")                                                         \
  X(AudioFiles, "Audio Files")                                                         \
  X(Userdefined, "User defined")                                                       \
  X(MergeListItem0, "Merge the output files in the list")                              \
  X(MergeListItem1, "Merge the input files in the list")                               \
  X(AboveAll, "[Above All]")                                                           \
  X(MergeAll, "Merge into one file")                                                   \
  X(AddDialogTitle, "Add file(s)")                                                     \
  X(OpenDialogTitle, "Open file")                                                      \
  X(SelectDirectoryDialogTitle, "Select folder(not include subdirectories)")           \
  X(SelectDirectoryDialogTitle1, "Select folder(include subdirectories)")              \
  X(SelectOutputDialogTitle, "Select output folder")                                   \
  X(SelectSnapShotDialogTitle, "Select snapshot folder")                               \
  X(Menu_File, "&File")                                                                \
  X(Menu_File_AddFiles, "&Add file(s)...")                                             \
  X(Menu_File_AddFolder1, "Add &folder ( Not include subdirectories )...")             \
  X(Menu_File_AddFolder2, "A&dd folder ( Include subdirectories )...")                 \
  X(Menu_File_Exit, "E&xit")                                                           \
  X(Menu_Edit, "&Edit")                                                                \
  X(Menu_Edit_Edit, "&Edit")                                                           \
  X(Menu_Edit_Remove, "&Remove")                                                       \
  X(Menu_Edit_Clear, "&Clear")                                                         \
  X(Menu_Edit_Up, "&Up")                                                               \
  X(Menu_Edit_Down, "Do&wn")                                                           \
  X(Menu_Edit_Rename, "Re&name")                                                       \
  X(Menu_Actions, "&Actions")                                                          \
  X(Menu_Actions_Start, "&Start")                                                      \
  X(Main_btnStop, "St&op")                                                             \
  X(Menu_Actions_StopAll, "St&op All")                                                 \
  X(Menu_Actions_StopSel, "Stop S&elected")                                            \
  X(Menu_Actions_Pause, "&Pause")                                                      \
  X(Menu_Actions_Resume, "&Resume")                                                    \
  X(Menu_Help, "&Help")                                                                \
  X(Menu_Help_Content, "&Help Content")                                                \
  X(Menu_Help_Support, "&Support")                                                     \
  X(Menu_Help_Updates, "&Check for updates")                                           \
  X(Menu_Help_Page, "&Product Page")                                                   \
  X(Menu_Help_About, "&About")

#define VEXMORA_DIALOG_TEXTS(X)                                                        \
  X(LoadLibErr, " Cannot find files, Load library error!")                             \
  X(DirectXVer,                                                                        \
    "The current version of DirectX installed on your computer is too low,\r\n\r\n"   \
    " you need to download and install version 9.0 or later")                          \
  X(OpenDefaultFileErr, "Open the default file error! you need to reinstall the software. ") \
  X(BeforeExit, " Before exiting ,you need to stop converting! ")                      \
  X(Exit, "Exit")                                                                      \
  X(DecoderErr,                                                                        \
    "Can not play this file, you need to install the corresponding decoder. %sNow "    \
    "download it? Click \"Yes\" will open the download page. ")                        \
  X(CaptionError, "Error")                                                             \
  X(NotFlv, "is not Flash Video file. ")                                               \
  X(NotMTS, "is not MTS Video file. ")                                                 \
  X(InvalidDir,                                                                        \
    " Video/Audio Output folder is invalid! you need to selete a valid Directory. ")   \
  X(InvalidSnapshotDir,                                                                \
    "Snapshot output folder is invalid! you need to selete a valid Directory. ")       \
  X(FilInList, " : This file has been in the list, can not be renamed. ")              \
  X(FileExist, " : This file already exists, can not be renamed. ")                    \
  X(NotFindHelpFile, " Can not find help content, try reinstalling the software. ")    \
  X(CannotOpenFolder, "The desktop cannot open this folder. Open it by hand: %s")      \
  X(CannotOpenAddress, "The desktop cannot open this address. Open it by hand: %s")    \
  X(ProfileFileNotFound, "The profile file %s was not found: there is no profile to convert with.")\
  X(ProfileFileEmpty, "The profile file %s holds no profile: there is no profile to convert with.")\
  X(PowerOffCountdown, "The computer will shut down in %s seconds.")                   \
  X(HibernateCountdown, "The computer will hibernate in %s seconds.")                  \
  X(StandbyCountdown, "The computer will stand by in %s seconds.")                     \
  X(PowerOffFailed, "The shut-down failed: %s")                                        \
  X(HibernateFailed, "Hibernating failed: %s")                                         \
  X(StandbyFailed, "Standing by failed: %s")                                           \
  X(Update, "Update")                                                                  \
  X(NewVer, "Find new version of %s. Would you like to download now? ")                \
  X(LasterVer, "Your current software is the latest version. ")                        \
  X(NetworkErr,                                                                        \
    "Network connectivity errors, may be the computer is not connected to the "        \
    "Internet,%s or the current server busy, please try again later.")                 \
  X(InputWrong, "Input format is wrong !")                                             \
  X(DeleteProfileCaption, "Delete Profile")                                            \
  X(DeleteProfile, "Are you sure to delete this profile ?")                            \
  X(SaveProfileCaption, "Save Profile")                                                \
  X(SaveProfile, "The profile \" %s \" is Existing , do you want to overwrite it ?")  \
  X(Finished, "All files conversion are completed.")                                   \
  X(RestoreList, "Restore the list from last time?")                                   \
  X(ListSetAside, "The list kept from last time is damaged and was set aside as %s; the list starts empty.") \
  X(ListNotRestored, "These files could not be put back in the list:")

#define VEXMORA_HINT_TEXTS(X)                                                          \
  X(AddFilesHint, "Add file(s) to the list.")                                          \
  X(EditHint, "Edit the selected file in the list.")                                   \
  X(OptionsHint, "Open the Program Options window.")                                   \
  X(ProfileHint, "Select or change the output video or audio file format.")            \
  X(ClearHint, "Clear all files in the list")                                          \
  X(RemoveHint, "Remove the selected file in the list")                                \
  X(UpHint, "Move up the selected file.")                                              \
  X(DownHint, "Move down the selected file.")                                          \
  X(RenameHint, "Rename the output file name.")                                        \
  X(ChkMergeHint, "Activate merge video capabilities.")                                \
  X(OutputHint, "Output folder, click the button to select folder.")                   \
  X(OpenHint, "Open the output folder.")                                               \
  X(PlayHint, "Play the selected file in the list.")                                   \
  X(PausePreHint, "Pause")                                                             \
  X(StopPreHint, "Stop")                                                               \
  X(SnapShotHint, "SnapShot")                                                          \
  X(OpenSnapShoHint, "Open or select the snapshot folder.")                            \
  X(StartHint, "Start to converter the file(s) in the list.")                          \
  X(StopHint, "Stop current task.")                                                    \
  X(PauseHint, "Pause current task.")                                                  \
  X(ResumeHint, "Resume current task.")

#define VEXMORA_SETTINGS_TEXTS(X)                                                      \
  X(Title, "Profile Settings")                                                         \
  X(Profile, "Profile:")                                                               \
  X(Video, "Video")                                                                    \
  X(Resolution, "Resolution:")                                                         \
  X(FrameRate, "FrameRate:")                                                           \
  X(Encoder, "Encoder:")                                                               \
  X(BitRate, "BitRate:")                                                               \
  X(Quality, "Quality:")                                                               \
  X(QualityUnit, "(lower is better)")                                                  \
  X(Audio, "Audio")                                                                    \
  X(SampleRate, "SampleRate:")                                                         \
  X(Channel, "Channel:")                                                               \
  X(Default, "Save as default")                                                        \
  X(OK, "OK")                                                                          \
  X(Cancel, "Cancel")                                                                  \
  X(SaveAs, "Save as...")                                                              \
  X(Menu_Delete, "Delete")                                                             \
  X(Menu_Modify, "Modify")

#define VEXMORA_OPTIONS_TEXTS(X)                                                       \
  X(Title, "Options")                                                                  \
  X(Priority, "  Priority in converting background   ")                                \
  X(idle, "only when system is idle")                                                  \
  X(Lowest, "in the Lowest priority")                                                  \
  X(Lower, "in Lower priority")                                                        \
  X(Normal, "in Normal priority")                                                      \
  X(Processes, "Maximum Simultaneous Running Processes : ")                            \
  X(ShowRunningMode, "Showing running mode selection window")                          \
  X(General, "General")                                                                \
  X(CPU, "CPU")                                                                        \
  X(ShowRealtimePreview, "Showing Realtime Preview when converting")                   \
  X(AfterConDone, "After Conversion Done")                                             \
  X(Recommended, "Recommended")                                                        \
  X(NoAction, "No Action")                                                             \
  X(OpenFolder, "Open Output Folder")                                                  \
  X(Exit, "Exit")                                                                      \
  X(Shutdown, "Shutdown")                                                              \
  X(Hibernate, "Hibernate")                                                            \
  X(Standby, "Standby")                                                                \
  X(Output, "Output")                                                                  \
  X(OutputAVFolder, "Output video/audio folder:")                                      \
  X(SnapshotFolder, "Snapshot  folder:")                                               \
  X(SnapshotFormats, "  Snapshot Image Formats  ")                                     \
  X(CheckNewVer, "Automatically checks for new version")                               \
  X(KeepList, "Keep the list between starts")                                          \
  X(OK, "OK")                                                                          \
  X(Cancel, "Cancel")

#define VEXMORA_OUTPUT_SETTINGS_TEXTS(X)                                               \
  X(Title, "Output Settings")                                                          \
  X(SaveAsDefault, "Save as default")                                                  \
  X(DefaultHint, "Keep the current settings as default value for editing the video")   \
  X(Inputfile, "Input file:")                                                          \
  X(Profile, "Profile:")                                                               \
  X(Settings, "Settings")                                                              \
  X(Output, "Output:")                                                                 \
  X(Back, "< &Back")                                                                   \
  X(Next, "&Next >")                                                                   \
  X(Finish, "Finish")                                                                  \
  X(Cancel, "Cancel")                                                                  \
  X(Trim, "Trim")                                                                      \
  X(Trimclip, "Trim a piece of clip (Seconds)")                                        \
  X(SeStartTime, "Set Start Time")                                                     \
  X(SetEndTime, "Set End Time")                                                        \
  X(EnableTrim, "Enable")                                                              \
  X(PTS, "PTS : ")                                                                     \
  X(ClipStartHint, "Clip start")                                                       \
  X(PrevKeyFrameHint, "Previous key frame")                                            \
  X(PrevFrameHint, "Previous frame")                                                   \
  X(NextFrameHint, "Next frame")                                                       \
  X(NextKeyFrameHint, "Next key frame")                                                \
  X(ClipEndHint, "Clip end")                                                           \
  X(Norm, "Norm")                                                                      \
  X(VideoNorm, "Video Norm ( VCD/SVCD/DVD )")                                          \
  X(VideoAspectRatio, "Video Aspect Ratio")                                            \
  X(AdjustAudioVolume, "Adjust Audio Volume")                                          \
  X(EnabledAdjustAudioVolume, "Enable")                                                \
  X(Original, "Original")                                                              \
  X(CropPad, "Crop && Pad")                                                            \
  X(Crop, "Crop")                                                                      \
  X(EnableCrop, "Enable")                                                              \
  X(Pad, "Pad")                                                                        \
  X(EnablePad, "Enable")                                                               \
  X(Top, "Top :")                                                                      \
  X(TransparentColor, "Transparent Color :")                                           \
  X(AlphaBlendValue, "Alpha Blend Value :")                                            \
  X(AlphaBendDescription,                                                              \
    "(Set the image transparency, the smaller the more transparent, 0-255)")           \
  X(Bottom, "Bottom :")                                                                \
  X(Left, "Left :")                                                                    \
  X(Right, "Right :")                                                                  \
  X(Filter, "Filter")                                                                  \
  X(VideoFilter, "Video Filter")                                                       \
  X(VerticallyFlip, "Vertically Flip")                                                 \
  X(HorizontallyFlip, "Horizontally Flip")                                             \
  X(Negate, "Negate")                                                                  \
  X(Scale, "Scale")                                                                    \
  X(Rotate, "Rotate")                                                                  \
  X(AddTextImage, "Add Text && Image")                                                 \
  X(WaterMark, "WaterMark")                                                            \
  X(EnableWaterMark, "Enable")                                                         \
  X(ImageFile, "Image File: ")                                                         \
  X(Image, "Image(WaterMark)")                                                         \
  X(EnableImage, "Enable")                                                             \
  X(Text, "Text")                                                                      \
  X(EnableText, "Enable")                                                              \
  X(Other, "Other")                                                                    \
  X(CopyTimestamp, "Copy Timestamp (decoding rm/rmvb maybe need this)")                \
  X(FileInfo, "File Info")                                                             \
  X(InputFileInfo, "Input File Info:")

#define VEXMORA_ADD_FILE_TEXTS(X)                                                      \
  X(Title, "Add File(s) to list")                                                      \
  X(OK, "OK")                                                                          \
  X(File, "File : ")                                                                   \
  X(ErrFiles, "Unknown format , failed to load file(s): ")

#define VEXMORA_RUNNING_MODE_TEXTS(X)                                                  \
  X(Title, "Running Mode")                                                             \
  X(Label, "Please select running mode:")                                              \
  X(NextTime, "Next time do not show")                                                 \
  X(OK, "OK")

#define VEXMORA_SAVEAS_TEXTS(X)                                                        \
  X(WinTitle, "Save Profile As")                                                       \
  X(Title, "Title: ")                                                                  \
  X(Caption, "Caption: ")                                                              \
  X(OK, "OK")                                                                          \
  X(Cancel, "Cancel")                                                                   \
  X(TitleBlanks, "The title may not start or end with a blank.")                      \
  X(TitleCharacter, "The title may not hold \"%s\".")                                  \
  X(TitleStart, "The title may not start with \"%s\".")                                \
  X(TitleControl, "The title may not hold control characters.")                       \
  X(TitleInUse, "Another user-defined profile has this title.")                       \
  X(BadCaption, "The caption may not hold \"|\", \"&\", \"@\", \"+\" or control characters.")

#define VEXMORA_FINISHED_TEXTS(X)                                                      \
  X(Caption, "Conversion complete")                                                    \
  X(Title, "The following file conversion process is stopped abnormally:")             \
  X(OK, "OK")                                                                          \
  X(UserStop, "Users to stop conversion.")                                             \
  X(Converted, "%s of %s files were converted.")                                       \
  X(Failed, "Failed: %s")                                                              \
  X(ReadShort, "Only %s of %s could be read: the input ends early or is damaged.")     \
  X(RowFailed, "Failed")                                                               \
  X(RowStopped, "Stopped")                                                             \
  X(RowIncomplete, "Incomplete")

// X(section struct type, member, section name, key list)
#define VEXMORA_LANGUAGE_SECTIONS(X)                                          \
  X(TMainTexts, Main, "Main", VEXMORA_MAIN_TEXTS)                             \
  X(TDialogTexts, Dialog, "Dialog", VEXMORA_DIALOG_TEXTS)                     \
  X(THintTexts, Hint, "Hint", VEXMORA_HINT_TEXTS)                             \
  X(TSettingsTexts, Settings, "Settings", VEXMORA_SETTINGS_TEXTS)             \
  X(TOptionsTexts, Options, "Options", VEXMORA_OPTIONS_TEXTS)                 \
  X(TOutputSettingsTexts, OutputSettings, "OutputSettings", VEXMORA_OUTPUT_SETTINGS_TEXTS) \
  X(TAddFileTexts, AddFile, "AddFile", VEXMORA_ADD_FILE_TEXTS)                \
  X(TRunningModeTexts, RunningMode, "RunningMode", VEXMORA_RUNNING_MODE_TEXTS) \
  X(TSaveasTexts, Saveas, "Saveas", VEXMORA_SAVEAS_TEXTS)                     \
  X(TFinishedTexts, Finished, "Finished", VEXMORA_FINISHED_TEXTS)

#define VEXMORA_TEXT_MEMBER(key, text) std::string key = text;
#define VEXMORA_SECTION_STRUCT(type, member, name, keys) \
  struct type {                                          \
    keys(VEXMORA_TEXT_MEMBER)                            \
  };
VEXMORA_LANGUAGE_SECTIONS(VEXMORA_SECTION_STRUCT)
#undef VEXMORA_SECTION_STRUCT
#undef VEXMORA_TEXT_MEMBER

// The whole text table, every text at its English default.
struct TLanguageTexts {
#define VEXMORA_SECTION_MEMBER(type, member, name, keys) type member;
  VEXMORA_LANGUAGE_SECTIONS(VEXMORA_SECTION_MEMBER)
#undef VEXMORA_SECTION_MEMBER
};

// Reads every key of the ten sections; a missing or unreadable file gives
// the defaults. Main/OutPutDir and Main/SnapshotDir name folders inside the
// program's documents folder: an absolute one, or one with a ".." part, is
// refused and the default used. What went wrong, naming the file, is added
// to `problems`.
TLanguageTexts LoadLanguageTexts(const std::string& fileName, std::vector<std::string>* problems = nullptr);

// The program-wide table the windows read. Holds the defaults until the
// program assigns what LoadLanguageTexts read.
TLanguageTexts& LanguageTexts();

// A text with its first "%s" replaced by `value` (as messages are shown).
std::string WithValue(std::string text, const std::string& value);

// Calls `visit` for every text in table order, with its section, key and
// built-in default.
using TLanguageTextVisitor =
    std::function<void(const char* section, const char* key, const char* defaultText,
                       std::string& text)>;
void ForEachLanguageText(TLanguageTexts& texts, const TLanguageTextVisitor& visit);

}  // namespace vexmora
