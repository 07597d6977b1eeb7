/*
 * Declares the owning, ordered container of tasks, through which one call can reach all of them.
 */
#pragma once

#include <memory>
#include <vector>

#include "component/ffmpeg_task.h"

namespace vexmora {

// The component's tasks, in order.
class TFFmpegList {
 public:
  int Add(std::unique_ptr<TFFmpeg> task);
  int Insert(int index, std::unique_ptr<TFFmpeg> task);
  void Delete(int index);
  void Clear();
  void Exchange(int index1, int index2);
  // The reference survives Insert and Exchange, which move only the pointers, and ends when Delete
  // or Clear destroys the task.
  TFFmpeg& Items(int index) const;
  int IndexOf(const TFFmpeg* task) const;
  int Count() const { return static_cast<int>(FList.size()); }

  void PauseAll();
  void ResumeAll();
  void StopAll(bool waitFor);
  void SetPostHook(TPostHook hook, bool on);

 private:
  std::vector<std::unique_ptr<TFFmpeg>> FList;
};

}  // namespace vexmora
