#include "app/core/run_outcomes.h"

#include <algorithm>

#include "app/core/list_formats.h"
#include "platform/text_utils.h"
#include "profiles/language_texts.h"

namespace vexmora {

namespace {

constexpr int64_t Second = 1000000;

}  // namespace

std::string ReadShortNote(int64_t readTo, int64_t length) {
  if (length <= 0 || readTo < 0) return {};
  const int64_t missing = length - readTo;
  // A second and a fiftieth of the length: more than the last frames and
  // sound packets that a complete file may lack.
  if (missing < Second || missing * 50 < length) return {};
  return FillInText(LanguageTexts().Finished.ReadShort,
                    {FormatDuration(readTo / Second), FormatDuration((length + Second / 2) / Second)});
}

TEndOfRun SummariseRun(const std::vector<TListRow>& rows, bool mergeRow, const std::vector<std::string>& inputs,
                       std::vector<std::string> stopped) {
  TEndOfRun end;
  end.Lines = std::move(stopped);
  const auto addLine = [&end](const std::string& what, const std::string& why) {
    end.Lines.push_back(std::to_string(end.Lines.size() + 1) + ". " + what + " -- " + why);
  };
  const std::size_t fileRows = rows.size() - (mergeRow ? 1 : 0);
  int converted = 0;
  int ran = 0;
  for (std::size_t row = 0; row < fileRows; ++row) {
    const TListRow& cells = rows[row];
    if (cells.Outcome == TRowOutcome::None) continue;
    ++ran;
    if (cells.Outcome == TRowOutcome::Converted) ++converted;
    if (cells.Outcome == TRowOutcome::Failed || cells.Outcome == TRowOutcome::Incomplete)
      addLine(row < inputs.size() ? inputs[row] : cells.Caption, cells.Note);
  }
  if (mergeRow && rows.back().Outcome == TRowOutcome::Failed)
    addLine(rows.back().Caption + " " + rows.back()[TListCell::OutputName], rows.back().Note);
  if (end.Lines.empty()) {
    end.Text = LanguageTexts().Dialog.Finished;
  } else if (ran > 0) {
    end.Text = FillInText(LanguageTexts().Finished.Converted, {std::to_string(converted), std::to_string(ran)});
  }
  return end;
}

}  // namespace vexmora
