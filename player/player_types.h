#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/bitmap.h"

namespace vexmora {

enum TPlayState { psPlay, psPause, psResume, psStep, psStop, psEnd };

// What happens when `PlayTime` has been played.
enum TRepeatType { rtNone, rtStop, rtLoop };

// Audio output of SDL: its own choice, the sound server, or the sound device
// directly.
enum TAudioDriver { adDefault, adDirectSound, adWaveOut };
// A video back end as the settings name it. The player draws through its
// display sink and starts no SDL video, so none of them changes anything.
enum TVideoDriver { vdDefault, vdDirectDraw, vdGDI };

// SDL audio driver names of this platform; empty leaves the choice to SDL.
std::string AudioDriverName(TAudioDriver driver);

enum Tav_sync_type { AV_SYNC_AUDIO_MASTER, AV_SYNC_VIDEO_MASTER, AV_SYNC_EXTERNAL_CLOCK };

class TCustomPlayer;

// The handler may change the screen size.
using TFileOpenEvent =
    std::function<void(TCustomPlayer* Sender, const int64_t ADuration, const int32_t AFrameWidth,
                       const int32_t AFrameHeight, int32_t& AScreenWidth, int32_t& AScreenHeight)>;
using TPositionEvent = std::function<void(TCustomPlayer* Sender, const int64_t APTS)>;
using TPlayStateEvent = std::function<void(TCustomPlayer* Sender, const TPlayState AState)>;
// The handler may draw on the bitmap; what it leaves there is shown.
using THookEvent = std::function<void(TCustomPlayer* Sender, TBitmap& ABitmap, const int64_t APTS)>;

}  // namespace vexmora
