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

  // The current line of a row; a line the row showed last is not shown again.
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
  std::map<int, std::string> FLines;      // the block: lines of the running rows
  std::map<int, std::string> FLastShown;  // every row's last line
  int FDrawn = 0;  // lines of the block on the terminal
};

// What a progress line shows of a running file.
struct TProgressFigures {
  std::string Position;  // "2/5": the file's place in the list; empty for the merge
  std::string Caption;
  std::string Progress;  // the list's progress cell: "45", "---" or empty
  int Fps = 0;           // frames converted per second; 0 when not known yet
  std::string Times;     // "elapsed/remaining"
  std::string Size;
};

// "[2/5] caption  45%  30 fps  00:03/00:01  1.23MB"
std::string ProgressLine(const TProgressFigures& figures);

}  // namespace vexmora
