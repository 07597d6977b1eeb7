#pragma once

#include <cstdint>
#include <string>

struct AVFormatContext;
struct AVInputFormat;
struct AVDictionary;

namespace vexmora {

// File names go to the media libraries as UTF-8, which they take as they are.
// The older "unicode:utf8:<name>" form is still understood: such a name is
// opened through the program's own I/O context below.
inline constexpr const char* UnicodeURLPrefix = "unicode:utf8:";

std::string NameToURL(const std::string& name);
std::string URLToName(const std::string& url);
bool IsUnicodeURL(const std::string& url);

// The file operations behind the "unicode:utf8:" form. `UnicodeOpen` returns 0
// or -2 (no such file); read and write return the bytes moved or -1;
// `UnicodeSeek` returns the new position, the size for whence 65536, or -1.
struct TUnicodeContext {
  int Handle = -1;
};
inline constexpr int UnicodeSeekSize = 0x10000;
inline constexpr int UnicodeWriteOnly = 1;
inline constexpr int UnicodeReadWrite = 2;

int UnicodeOpen(TUnicodeContext& context, const std::string& url, int flags);
int UnicodeRead(TUnicodeContext& context, uint8_t* buffer, int size);
int UnicodeWrite(TUnicodeContext& context, const uint8_t* buffer, int size);
int64_t UnicodeSeek(TUnicodeContext& context, int64_t position, int whence);
int UnicodeClose(TUnicodeContext& context);

// What opening an input gives for a FIFO, device, socket or folder.
extern const int NotRegularFileError;

// Opens an input container like avformat_open_input, taking "unicode:utf8:"
// names too. A local file is opened by the program itself, so that a FIFO or
// device in its place can hold nothing up: anything but a regular file gives
// NotRegularFileError. Names of other protocols ("http:...") go to the
// library. Close it with `CloseInputFile`.
int OpenInputFile(AVFormatContext** context, const std::string& url, const AVInputFormat* format,
                  AVDictionary** options);
void CloseInputFile(AVFormatContext** context);

// Opens the byte output of an output container (its `pb`) for `url`; close it
// with `CloseOutputFile`. Both return 0 or a negative library error code; the
// close reports a write that failed when the last data was flushed.
int OpenOutputFile(AVFormatContext* context, const std::string& url);
int CloseOutputFile(AVFormatContext* context);

}  // namespace vexmora
