#include "engine/x264_preset_translation.h"

#include <map>

namespace vexmora {

namespace {

using TTranslator = std::vector<TOptionLine> (*)(const std::string& value);

// "+parti8x8+partp8x8-partb8x8" -> "i8x8,p8x8"; nothing left -> "none".
std::vector<TOptionLine> Partitions(const std::string& value) {
  std::string list;
  size_t position = 0;
  while (position < value.size()) {
    const char sign = value[position];
    const size_t end = value.find_first_of("+-", position + 1);
    std::string part = value.substr(position + 1, end - position - 1);
    if (part.rfind("part", 0) == 0) part.erase(0, 4);
    if (sign == '+' && !part.empty()) list += (list.empty() ? "" : ",") + part;
    position = end == std::string::npos ? value.size() : end;
  }
  return {{"partitions", list.empty() ? "none" : list}};
}

// The old "flags2" bits became libx264 options of their own.
std::vector<TOptionLine> Flags2(const std::string& value) {
  struct TFlag {
    const char* OldName;
    const char* Option;
    const char* On;
    const char* Off;
  };
  static const TFlag flags[] = {
      {"wpred", "weightb", "1", "0"},      {"mixed_refs", "mixed-refs", "1", "0"},
      {"dct8x8", "8x8dct", "1", "0"},      {"fastpskip", "fast-pskip", "1", "0"},
      {"mbtree", "mbtree", "1", "0"},      {"bpyramid", "b-pyramid", "normal", "none"},
  };
  std::vector<TOptionLine> lines;
  size_t position = 0;
  while (position < value.size()) {
    const char sign = value[position];
    const size_t end = value.find_first_of("+-", position + 1);
    const std::string name = value.substr(position + 1, end - position - 1);
    for (const TFlag& flag : flags)
      if (name == flag.OldName) lines.emplace_back(flag.Option, sign == '+' ? flag.On : flag.Off);
    position = end == std::string::npos ? value.size() : end;
  }
  return lines;
}

// 0 none, 1 spatial, 2 temporal, 3 auto.
std::vector<TOptionLine> DirectPrediction(const std::string& value) {
  static const std::map<std::string, std::string> modes{
      {"0", "none"}, {"1", "spatial"}, {"2", "temporal"}, {"3", "auto"}};
  const auto mode = modes.find(value);
  if (mode == modes.end()) return {};
  return {{"direct-pred", mode->second}};
}

std::vector<TOptionLine> MotionEstimation(const std::string& value) {
  return {{"motion-est", value}};
}

std::vector<TOptionLine> ConstantQuantiser(const std::string& value) { return {{"qp", value}}; }

// Old names whose meaning moved; every other name (coder, bf, g, keyint_min,
// sc_threshold, i_qfactor, b_strategy, qcomp, qmin, qmax, qdiff, refs, subq,
// me_range, trellis, level, maxrate, bufsize, wpredp, flags, cmp) is still
// understood as it is.
const std::map<std::string, TTranslator>& Translators() {
  static const std::map<std::string, TTranslator> translators{
      {"partitions", Partitions},   {"flags2", Flags2},     {"directpred", DirectPrediction},
      {"me_method", MotionEstimation}, {"cqp", ConstantQuantiser},
  };
  return translators;
}

}  // namespace

std::vector<TOptionLine> TranslatePresetLine(const std::string& key, const std::string& value) {
  const auto translator = Translators().find(key);
  if (translator == Translators().end()) return {{key, value}};
  return translator->second(value);
}

}  // namespace vexmora
