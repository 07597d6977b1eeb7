#pragma once

// The owner of an opened SDL audio device. Header only: the platform library
// does not link SDL; code that opens devices (the player) does, and includes
// this.

#include <SDL.h>

namespace vexmora {

class TAudioDevice {
 public:
  TAudioDevice() = default;
  explicit TAudioDevice(SDL_AudioDeviceID device) : FDevice(device) {}
  ~TAudioDevice() { reset(); }
  TAudioDevice(TAudioDevice&& other) noexcept : FDevice(other.FDevice) { other.FDevice = 0; }
  TAudioDevice& operator=(TAudioDevice&& other) noexcept {
    if (this != &other) {
      reset(other.FDevice);
      other.FDevice = 0;
    }
    return *this;
  }
  TAudioDevice(const TAudioDevice&) = delete;
  TAudioDevice& operator=(const TAudioDevice&) = delete;

  // 0 when no device is open.
  SDL_AudioDeviceID get() const { return FDevice; }
  explicit operator bool() const { return FDevice != 0; }
  // Closes the device held (its callback has returned when this returns) and
  // takes `device`.
  void reset(SDL_AudioDeviceID device = 0) {
    if (FDevice != 0) SDL_CloseAudioDevice(FDevice);
    FDevice = device;
  }

 private:
  SDL_AudioDeviceID FDevice = 0;
};

}  // namespace vexmora
