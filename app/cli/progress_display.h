#pragma once

#include <cstdio>
#include <map>
#include <string>

namespace vexmora {

// Shows the progress of running files. On a terminal the lines of the files
// that are running form a block that is redrawn in place; elsewhere (a pipe,
// a log file) every report is appended as a line of its own.
class TProgressDisplay {
 public:
  TProgressDisplay(std::FILE* stream, bool terminal) : FStream(stream), FTerminal(terminal) {}
  ~TProgressDisplay() { Close(); }
  TProgressDisplay(const TProgressDisplay&) = delete;
  TProgressDisplay& operator=(const TProgressDisplay&) = delete;

  // The current line of a row.
  void Show(int row, const std::string& line);
  // The row is no longer running.
  void Done(int row);
  // A message line; on a terminal it goes above the block of running files.
  void Message(const std::string& line);
  // Removes the block from a terminal, before the results are printed.
  void Close();

 private:
  void Redraw();

  std::FILE* FStream;
  bool FTerminal;
  std::map<int, std::string> FLines;
  int FDrawn = 0;  // lines of the block on the terminal
};

// "caption  45%  00:03/00:01  1.23MB"
std::string ProgressLine(const std::string& caption, const std::string& progress, const std::string& times,
                         const std::string& size);

}  // namespace vexmora
