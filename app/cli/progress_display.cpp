#include "app/cli/progress_display.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace vexmora {

namespace {

// Longer lines would wrap and spoil the cursor movements.
std::size_t TerminalWidth(std::FILE* stream) {
  winsize size{};
  if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col - 1;
  return 79;
}

}  // namespace

std::string ProgressLine(const TProgressFigures& figures) {
  const std::string& progress = figures.Progress;
  const std::string percent = progress.empty() ? "0%" : progress == "---" ? progress : progress + "%";
  std::string line = figures.Position.empty() ? std::string() : "[" + figures.Position + "] ";
  line += figures.Caption + "  " + percent;
  if (figures.Fps > 0) line += "  " + std::to_string(figures.Fps) + " fps";
  return line + "  " + figures.Times + "  " + figures.Size;
}

void TProgressDisplay::Show(int row, const std::string& line) {
  std::string& last = FLastShown[row];
  if (last == line) return;
  last = line;
  if (!FTerminal) {
    std::fprintf(FStream, "%s\n", line.c_str());
    std::fflush(FStream);
    return;
  }
  FLines[row] = line;
  Redraw();
}

void TProgressDisplay::Done(int row) {
  if (FTerminal && FLines.erase(row) > 0) Redraw();
}

void TProgressDisplay::Message(const std::string& line) {
  if (FTerminal && FDrawn > 0) std::fprintf(FStream, "\x1b[%dA\r\x1b[J", FDrawn);
  std::fprintf(FStream, "%s\n", line.c_str());
  FDrawn = 0;
  if (FTerminal) Redraw();
  std::fflush(FStream);
}

void TProgressDisplay::Close() {
  if (!FTerminal) return;
  FLines.clear();
  Redraw();
}

void TProgressDisplay::Redraw() {
  if (FDrawn == 0 && FLines.empty()) return;
  if (FDrawn > 0) std::fprintf(FStream, "\x1b[%dA", FDrawn);
  const std::size_t width = TerminalWidth(FStream);
  for (const auto& [row, line] : FLines)
    std::fprintf(FStream, "\r\x1b[2K%s\n", line.substr(0, width).c_str());
  std::fprintf(FStream, "\r\x1b[J");
  std::fflush(FStream);
  FDrawn = static_cast<int>(FLines.size());
}

}  // namespace vexmora
