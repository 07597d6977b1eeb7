/*
 * Keeps the tasks in an ordered vector that owns them, and passes pause, resume, stop and hook
 * changes on to each in turn. A position out of range throws std::out_of_range, while IndexOf
 * answers -1 for a task it does not hold. An index can go stale once Insert, Delete, Clear or
 * Exchange has run.
 */
#include "component/ffmpeg_list.h"

#include <stdexcept>

namespace vexmora {

namespace {

void CheckIndex(int index, int count) {
  if (index < 0 || index >= count)
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace

int TFFmpegList::Add(std::unique_ptr<TFFmpeg> task) {
  FList.push_back(std::move(task));
  return Count() - 1;
}

int TFFmpegList::Insert(int index, std::unique_ptr<TFFmpeg> task) {
  // An index equal to Count() is allowed here and appends; CheckIndex would refuse it.
  if (index < 0 || index > Count()) throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  FList.insert(FList.begin() + index, std::move(task));
  return index;
}

void TFFmpegList::Delete(int index) {
  CheckIndex(index, Count());
  // The task is destroyed while its slot still exists, so the other tasks keep their indexes
  // during its destructor; erase closes the gap afterwards.
  FList[static_cast<size_t>(index)].reset();
  FList.erase(FList.begin() + index);
}

void TFFmpegList::Clear() {
  for (auto& task : FList) task.reset();
  FList.clear();
}

void TFFmpegList::Exchange(int index1, int index2) {
  CheckIndex(index1, Count());
  CheckIndex(index2, Count());
  std::swap(FList[static_cast<size_t>(index1)], FList[static_cast<size_t>(index2)]);
}

TFFmpeg& TFFmpegList::Items(int index) const {
  CheckIndex(index, Count());
  return *FList[static_cast<size_t>(index)];
}

int TFFmpegList::IndexOf(const TFFmpeg* task) const {
  for (size_t i = 0; i < FList.size(); ++i)
    if (FList[i].get() == task) return static_cast<int>(i);
  return -1;
}

void TFFmpegList::PauseAll() {
  for (auto& task : FList) task->Pause();
}

void TFFmpegList::ResumeAll() {
  for (auto& task : FList) task->Resume();
}

void TFFmpegList::StopAll(bool waitFor) {
  for (size_t i = 0; i < FList.size(); ++i) FList[i]->Cancel(waitFor);
}

void TFFmpegList::SetPostHook(TPostHook hook, bool on) {
  for (auto& task : FList) {
    // The set is read, changed and written back, so the task's other hooks stay as they were.
    TPostHooks hooks = task->PostHooks();
    if (on)
      hooks.Include(hook);
    else
      hooks.Exclude(hook);
    task->SetPostHooks(hooks);
  }
}

}  // namespace vexmora
