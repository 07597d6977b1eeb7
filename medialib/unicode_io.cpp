#include "medialib/unicode_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

#include "medialib/ac3_packet_times.h"
#include "medialib/av_owners.h"
#include "medialib/ffmpeg.h"

namespace vexmora {

namespace {

constexpr int IOBufferSize = 32768;

// What an I/O context of ours reads and writes: one of our file handles, and
// for program streams the rewriter their bytes pass through.
struct TIOFile {
  TUnicodeContext File;
  std::unique_ptr<TAC3PacketTimes> Rewriter;
};

// The library's byte I/O over one of our file handles.
int ReadPacket(void* opaque, uint8_t* buffer, int size) {
  const int count = UnicodeRead(static_cast<TIOFile*>(opaque)->File, buffer, size);
  if (count < 0) return AVERROR(EIO);
  return count == 0 ? AVERROR_EOF : count;
}

bool WriteAll(TUnicodeContext& file, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const int count = UnicodeWrite(file, bytes.data(), static_cast<int>(std::min<size_t>(bytes.size(), 1 << 30)));
    if (count <= 0) return false;
    bytes = bytes.subspan(static_cast<size_t>(count));
  }
  return true;
}

int WritePacket(void* opaque, uint8_t* buffer, int size) {
  auto& io = *static_cast<TIOFile*>(opaque);
  if (!io.Rewriter) return WriteAll(io.File, {buffer, static_cast<size_t>(size)}) ? size : AVERROR(EIO);
  io.Rewriter->Append(buffer, static_cast<size_t>(size));
  const bool written = WriteAll(io.File, io.Rewriter->Ready());
  io.Rewriter->Release();
  return written ? size : AVERROR(EIO);
}

int64_t SeekPacket(void* opaque, int64_t offset, int whence) {
  const int64_t position = UnicodeSeek(static_cast<TIOFile*>(opaque)->File, offset, whence & ~AVSEEK_FORCE);
  return position < 0 ? AVERROR(EIO) : position;
}

// Builds an I/O context over a file opened with the unicode operations. A
// context with a rewriter cannot seek: the rewriter follows the stream in order.
int MakeUnicodeIO(AVIOContext** io, std::unique_ptr<TIOFile> file, int flags) {
  TAVMemoryPtr<uint8_t> buffer(static_cast<uint8_t*>(av_malloc(IOBufferSize)));
  const bool writing = flags == UnicodeWriteOnly || flags == UnicodeReadWrite;
  const bool seekable = !file->Rewriter;
  AVIOContext* created =
      !buffer ? nullptr
              : avio_alloc_context(buffer.get(), IOBufferSize, writing ? 1 : 0, file.get(), ReadPacket,
                                   writing ? WritePacket : nullptr, seekable ? SeekPacket : nullptr);
  if (created == nullptr) {
    UnicodeClose(file->File);
    return AVERROR(ENOMEM);
  }
  buffer.release();  // the I/O context's now, freed with it
  created->seekable = seekable ? AVIO_SEEKABLE_NORMAL : 0;
  file.release();  // now owned by the I/O context, freed in CloseUnicodeIO
  *io = created;
  return 0;
}

int OpenUnicodeIO(AVIOContext** io, const std::string& url, int flags, bool rewriteAC3Times) {
  auto file = std::make_unique<TIOFile>();
  if (UnicodeOpen(file->File, url, flags) != 0) return AVERROR(ENOENT);
  if (rewriteAC3Times) file->Rewriter = std::make_unique<TAC3PacketTimes>();
  return MakeUnicodeIO(io, std::move(file), flags);
}

// Returns the write error of the last flush, if any; a rewriter's held-back
// bytes are written first.
int CloseUnicodeIO(AVIOContext** io) {
  if (*io == nullptr) return 0;
  avio_flush(*io);
  int error = (*io)->error;
  std::unique_ptr<TIOFile> owned(static_cast<TIOFile*>((*io)->opaque));
  TIOContextPtr(std::exchange(*io, nullptr)).reset();
  if (!owned) return error;
  if (owned->Rewriter) {
    owned->Rewriter->Finish();
    if (!WriteAll(owned->File, owned->Rewriter->Ready()) && error >= 0) error = AVERROR(EIO);
  }
  const int closed = UnicodeClose(owned->File);
  return error < 0 ? error : (closed < 0 ? AVERROR(EIO) : 0);
}

// The program stream muxers: DVD players and readers of these files need the
// AC-3 packet times rewritten.
bool IsProgramStream(const AVOutputFormat* format) {
  if (format == nullptr || format->name == nullptr) return false;
  for (const char* name : {"mpeg", "vob", "dvd", "svcd", "vcd"})
    if (std::strcmp(format->name, name) == 0) return true;
  return false;
}

// A name the library would open with a protocol of its own ("http:...",
// "pipe:..."); a path (absolute, or without such a prefix) is a local file.
bool IsProtocolURL(const std::string& url) {
  if (url.empty() || url[0] == '/') return false;
  const auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = url[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.' && c != '_') return false;
  }
  return true;
}

// A local input opened so that nothing can hold the open or the reads after
// it: without O_NONBLOCK a FIFO would wait for a writer for ever. Only a
// regular file is taken.
int OpenRegularFile(const std::string& name, TUnicodeContext& context) {
  const int handle = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (handle < 0) return AVERROR(errno);
  struct stat info {};
  if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(handle);
    return NotRegularFileError;
  }
  ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK);
  context.Handle = handle;
  return 0;
}

}  // namespace

const int NotRegularFileError = FFERRTAG('N', 'R', 'E', 'G');

bool IsUnicodeURL(const std::string& url) {
  const std::string prefix = UnicodeURLPrefix;
  return url.size() >= prefix.size() + 1 && url.compare(0, prefix.size(), prefix) == 0;
}

std::string NameToURL(const std::string& name) { return name; }

std::string URLToName(const std::string& url) {
  if (!IsUnicodeURL(url)) return url;
  return url.substr(std::string(UnicodeURLPrefix).size());
}

int UnicodeOpen(TUnicodeContext& context, const std::string& url, int flags) {
  const std::string name = URLToName(url);
  int mode = O_RDONLY;
  if (flags == UnicodeReadWrite)
    mode = O_RDWR | O_CREAT | O_TRUNC;
  else if (flags == UnicodeWriteOnly)
    mode = O_WRONLY | O_CREAT | O_TRUNC;
  const int handle = ::open(name.c_str(), mode | O_CLOEXEC, 0666);
  if (handle < 0) return -2;
  context.Handle = handle;
  return 0;
}

int UnicodeRead(TUnicodeContext& context, uint8_t* buffer, int size) {
  const ssize_t count = ::read(context.Handle, buffer, static_cast<size_t>(size));
  return count < 0 ? -1 : static_cast<int>(count);
}

int UnicodeWrite(TUnicodeContext& context, const uint8_t* buffer, int size) {
  const ssize_t count = ::write(context.Handle, buffer, static_cast<size_t>(size));
  return count < 0 ? -1 : static_cast<int>(count);
}

int64_t UnicodeSeek(TUnicodeContext& context, int64_t position, int whence) {
  if (whence == UnicodeSeekSize) {
    struct stat info {};
    return ::fstat(context.Handle, &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
  }
  const off_t result = ::lseek(context.Handle, position, whence);
  return result < 0 ? -1 : static_cast<int64_t>(result);
}

int UnicodeClose(TUnicodeContext& context) {
  const int result = context.Handle >= 0 ? ::close(context.Handle) : 0;
  context.Handle = -1;
  return result;
}

int OpenInputFile(AVFormatContext** context, const std::string& url, const AVInputFormat* format,
                  AVDictionary** options) {
  if (!IsUnicodeURL(url) && IsProtocolURL(url)) return avformat_open_input(context, url.c_str(), format, options);

  AVFormatContext* input = *context != nullptr ? *context : avformat_alloc_context();
  if (input == nullptr) return AVERROR(ENOMEM);
  AVIOContext* io = nullptr;
  auto file = std::make_unique<TIOFile>();
  int opened = OpenRegularFile(URLToName(url), file->File);
  if (opened == 0) opened = MakeUnicodeIO(&io, std::move(file), 0);
  if (opened < 0) {
    avformat_free_context(input);
    *context = nullptr;
    return opened;
  }
  input->pb = io;
  input->flags |= AVFMT_FLAG_CUSTOM_IO;
  *context = input;
  // On failure the library frees the context but leaves a custom I/O to us.
  const int result = avformat_open_input(context, URLToName(url).c_str(), format, options);
  if (result < 0) CloseUnicodeIO(&io);
  return result;
}

void CloseInputFile(AVFormatContext** context) {
  if (*context == nullptr) return;
  AVIOContext* io = ((*context)->flags & AVFMT_FLAG_CUSTOM_IO) != 0 ? (*context)->pb : nullptr;
  TFormatInputPtr(std::exchange(*context, nullptr)).reset();
  CloseUnicodeIO(&io);
}

int OpenOutputFile(AVFormatContext* context, const std::string& url) {
  const bool rewriteAC3Times = IsProgramStream(context->oformat) && !IsProtocolURL(url);
  if (!IsUnicodeURL(url) && !rewriteAC3Times) return avio_open(&context->pb, url.c_str(), AVIO_FLAG_WRITE);
  const int result = OpenUnicodeIO(&context->pb, url, UnicodeWriteOnly, rewriteAC3Times);
  if (result == 0) context->flags |= AVFMT_FLAG_CUSTOM_IO;
  return result;
}

int CloseOutputFile(AVFormatContext* context) {
  if ((context->flags & AVFMT_FLAG_CUSTOM_IO) != 0) return CloseUnicodeIO(&context->pb);
  if (context->pb == nullptr) return 0;
  // Closing does not report a failed last write: the flush is checked first.
  avio_flush(context->pb);
  const int error = context->pb->error;
  const int closed = avio_closep(&context->pb);
  return error < 0 ? error : closed;
}

}  // namespace vexmora
