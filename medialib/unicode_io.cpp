#include "medialib/unicode_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <memory>
#include <utility>

#include "medialib/av_owners.h"
#include "medialib/ffmpeg.h"

namespace vexmora {

namespace {

constexpr int IOBufferSize = 32768;

// The library's byte I/O over one of our file handles.
int ReadPacket(void* opaque, uint8_t* buffer, int size) {
  const int count = UnicodeRead(*static_cast<TUnicodeContext*>(opaque), buffer, size);
  if (count < 0) return AVERROR(EIO);
  return count == 0 ? AVERROR_EOF : count;
}

int WritePacket(void* opaque, uint8_t* buffer, int size) {
  const int count = UnicodeWrite(*static_cast<TUnicodeContext*>(opaque), buffer, size);
  return count < 0 ? AVERROR(EIO) : count;
}

int64_t SeekPacket(void* opaque, int64_t offset, int whence) {
  const int64_t position =
      UnicodeSeek(*static_cast<TUnicodeContext*>(opaque), offset, whence & ~AVSEEK_FORCE);
  return position < 0 ? AVERROR(EIO) : position;
}

// Builds an I/O context over a file opened with the unicode operations.
int MakeUnicodeIO(AVIOContext** io, std::unique_ptr<TUnicodeContext> context, int flags);

int OpenUnicodeIO(AVIOContext** io, const std::string& url, int flags) {
  auto context = std::make_unique<TUnicodeContext>();
  if (UnicodeOpen(*context, url, flags) != 0) return AVERROR(ENOENT);
  return MakeUnicodeIO(io, std::move(context), flags);
}

int MakeUnicodeIO(AVIOContext** io, std::unique_ptr<TUnicodeContext> context, int flags) {
  TAVMemoryPtr<uint8_t> buffer(static_cast<uint8_t*>(av_malloc(IOBufferSize)));
  const bool writing = flags == UnicodeWriteOnly || flags == UnicodeReadWrite;
  AVIOContext* created =
      !buffer ? nullptr
              : avio_alloc_context(buffer.get(), IOBufferSize, writing ? 1 : 0, context.get(), ReadPacket,
                                   writing ? WritePacket : nullptr, SeekPacket);
  if (created == nullptr) {
    UnicodeClose(*context);
    return AVERROR(ENOMEM);
  }
  buffer.release();  // the I/O context's now, freed with it
  created->seekable = AVIO_SEEKABLE_NORMAL;
  context.release();  // now owned by the I/O context, freed in CloseUnicodeIO
  *io = created;
  return 0;
}

// Returns the write error of the last flush, if any.
int CloseUnicodeIO(AVIOContext** io) {
  if (*io == nullptr) return 0;
  avio_flush(*io);
  const int error = (*io)->error;
  std::unique_ptr<TUnicodeContext> owned(static_cast<TUnicodeContext*>((*io)->opaque));
  TIOContextPtr(std::exchange(*io, nullptr)).reset();
  const int closed = owned ? UnicodeClose(*owned) : 0;
  return error < 0 ? error : (closed < 0 ? AVERROR(EIO) : 0);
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
  auto file = std::make_unique<TUnicodeContext>();
  int opened = OpenRegularFile(URLToName(url), *file);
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
  if (!IsUnicodeURL(url)) return avio_open(&context->pb, url.c_str(), AVIO_FLAG_WRITE);
  const int result = OpenUnicodeIO(&context->pb, url, UnicodeWriteOnly);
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
