#include "component/option_records.h"

#include <utility>

extern "C" {
#include <libavutil/avutil.h>
}

namespace vexmora {

static_assert(NoTimeValue == AV_NOPTS_VALUE);

void InitInputOptions(TInputOptions& AOptions) { AOptions = TInputOptions{}; }

void InitOutputOptions(TOutputOptions& AOptions) {
  // Start from a fresh record and carry the overlay group over, so a field
  // added after the group is reset without touching this function.
  TOutputOptions fresh;
  fresh.EnableCliped = AOptions.EnableCliped;
  fresh.FinalFileName = std::move(AOptions.FinalFileName);
  fresh.WaterMarkEnabled = AOptions.WaterMarkEnabled;
  fresh.WaterMarkImageFileName = std::move(AOptions.WaterMarkImageFileName);
  fresh.FBitmapWM = AOptions.FBitmapWM;
  fresh.AddImgEnabled = AOptions.AddImgEnabled;
  fresh.AddImageFileName = std::move(AOptions.AddImageFileName);
  fresh.AddImageLeft = AOptions.AddImageLeft;
  fresh.AddImageTop = AOptions.AddImageTop;
  fresh.AlphaBlendValue = AOptions.AlphaBlendValue;
  fresh.TransparentColor = AOptions.TransparentColor;
  fresh.FBitmapImg = AOptions.FBitmapImg;
  fresh.AddTxetEnabled = AOptions.AddTxetEnabled;
  fresh.AddTxet = std::move(AOptions.AddTxet);
  fresh.AddTextLeft = AOptions.AddTextLeft;
  fresh.AddTextTop = AOptions.AddTextTop;
  fresh.AddTextFontDalogName = std::move(AOptions.AddTextFontDalogName);
  fresh.AddTextFontDalogSize = AOptions.AddTextFontDalogSize;
  fresh.AddTextFontDalogColor = AOptions.AddTextFontDalogColor;
  fresh.AddTextFontDalogStyle = AOptions.AddTextFontDalogStyle;
  AOptions = std::move(fresh);
}

}  // namespace vexmora
