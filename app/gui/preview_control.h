#pragma once

// Drives the player in the preview panel: opening the selected file paused,
// Play, Pause and Stop, the position slider and the time label, and the
// buttons after every state the player reports (the decisions are in
// preview_rules.h). The player's events arrive in the GUI thread.

#include <QObject>
#include <cstdint>
#include <string>

#include "app/gui/preview_rules.h"
#include "player/custom_player.h"

namespace vexmora {

class MainWindow;
class PreviewPanel;

class PreviewControl : public QObject {
  Q_OBJECT

 public:
  PreviewControl(MainWindow& window, PreviewPanel& panel);
  // Stops the player; its threads have ended when the control is gone.
  ~PreviewControl() override;

  // Opens row `row`'s input paused; -1 (or the merge row) stops the preview.
  void ShowRow(int row);
  // Opens `file` paused in the display; a still picture is shown and never
  // played. False (the cover stays) when the player cannot open it.
  bool PreviewOpen(const std::string& file, bool stillPicture);
  // Covers the display and stops the player.
  void StopPreview();

  void Play();
  void Pause();
  void Stop();

  TFFPlayer& Player() { return *m_player; }
  // The file open for preview (also after a stop); empty before the first.
  const std::string& OpenFile() const { return m_file; }
  const TPreviewFlags& Flags() const { return m_flags; }
  int64_t Duration() const { return m_duration; }

 signals:
  // A state the player reported (a TPlayState), after the panel followed it.
  void stateReported(int state);

 private:
  TPreviewSelection Selection() const;
  void OnFileOpen(int64_t duration);
  void OnPosition(int64_t pts);
  void OnState(TPlayState state);
  void SeekToSlider();
  void ShowPosition(int64_t position);
  bool EnsureLibraries();

  MainWindow& m_main;
  PreviewPanel& m_panel;
  TPreviewFlags m_flags;
  int64_t m_duration = 0;
  std::string m_file;          // the file open for preview
  bool m_stillPicture = false;  // the player's tag 0
  bool m_userMove = false;
  // Last: goes first, so no player event reaches a half-destroyed control.
  std::unique_ptr<TFFPlayer> m_player;
};

}  // namespace vexmora
