#include "app/core/kept_list.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>
#include <algorithm>
#include <array>
#include <limits>
#include <utility>
#include <variant>

#include "platform/text_file.h"

namespace vexmora {

namespace {

constexpr const char* FormatName = "Vexmora conversion list";
constexpr int FormatVersion = 1;
constexpr auto OneSecond = std::chrono::milliseconds(1000);

// Every field of an entry under its own name; the font is an object of its own.
using TEntryField = std::variant<std::string TOutFileSet::*, int32_t TOutFileSet::*, int64_t TOutFileSet::*,
                                 bool TOutFileSet::*>;
const std::array<std::pair<const char*, TEntryField>, 42> EntryFields{{
    {"FileName", &TOutFileSet::FileName},
    {"OutputFileName", &TOutFileSet::OutputFileName},
    {"cbxProfile1ItemIndex", &TOutFileSet::cbxProfile1ItemIndex},
    {"cbxProfile2ItemIndex", &TOutFileSet::cbxProfile2ItemIndex},
    {"trcPreviewSelStart", &TOutFileSet::trcPreviewSelStart},
    {"trcPreviewSelEnd", &TOutFileSet::trcPreviewSelEnd},
    {"StartPositionFrames", &TOutFileSet::StartPositionFrames},
    {"chkCutClipChecked", &TOutFileSet::chkCutClipChecked},
    {"grpNormItemIndex", &TOutFileSet::grpNormItemIndex},
    {"grpAspectRatioItemIndex", &TOutFileSet::grpAspectRatioItemIndex},
    {"chkAudioVolumeChecked", &TOutFileSet::chkAudioVolumeChecked},
    {"edtAudioVolumeText", &TOutFileSet::edtAudioVolumeText},
    {"chkCropChecked", &TOutFileSet::chkCropChecked},
    {"edtCropTopText", &TOutFileSet::edtCropTopText},
    {"edtCropBottomText", &TOutFileSet::edtCropBottomText},
    {"edtCropLeftText", &TOutFileSet::edtCropLeftText},
    {"edtCropRightText", &TOutFileSet::edtCropRightText},
    {"chkPadChecked", &TOutFileSet::chkPadChecked},
    {"edtPadTopText", &TOutFileSet::edtPadTopText},
    {"edtPadBottomText", &TOutFileSet::edtPadBottomText},
    {"edtPadLeftText", &TOutFileSet::edtPadLeftText},
    {"edtPadRightText", &TOutFileSet::edtPadRightText},
    {"chkVertFlipChecked", &TOutFileSet::chkVertFlipChecked},
    {"chkHoriFlipChecked", &TOutFileSet::chkHoriFlipChecked},
    {"chkNegateChecked", &TOutFileSet::chkNegateChecked},
    {"chkScaleChecked", &TOutFileSet::chkScaleChecked},
    {"chkRotateChecked", &TOutFileSet::chkRotateChecked},
    {"chkSetPTSChecked", &TOutFileSet::chkSetPTSChecked},
    {"edtScaleText", &TOutFileSet::edtScaleText},
    {"edtRotateText", &TOutFileSet::edtRotateText},
    {"edtSetPTSText", &TOutFileSet::edtSetPTSText},
    {"chkAddImageChecked", &TOutFileSet::chkAddImageChecked},
    {"edtImageFileText", &TOutFileSet::edtImageFileText},
    {"sEdAddImageLeftValue", &TOutFileSet::sEdAddImageLeftValue},
    {"sEdAddImageTopValue", &TOutFileSet::sEdAddImageTopValue},
    {"btnTransparentColorColorValue", &TOutFileSet::btnTransparentColorColorValue},
    {"edtAlphaBlendValue", &TOutFileSet::edtAlphaBlendValue},
    {"chkHookTxtChecked", &TOutFileSet::chkHookTxtChecked},
    {"edtHookTxtText", &TOutFileSet::edtHookTxtText},
    {"sEdAddTextLeftValue", &TOutFileSet::sEdAddTextLeftValue},
    {"sEdAddTextTopValue", &TOutFileSet::sEdAddTextTopValue},
    {"chkCopyTimestampChecked", &TOutFileSet::chkCopyTimestampChecked},
}};

constexpr std::array<std::pair<const char*, TFontStyle>, 4> FontStyleNames{
    {{"bold", fsBold}, {"italic", fsItalic}, {"underline", fsUnderline}, {"strikeout", fsStrikeOut}}};

constexpr std::array<std::pair<const char*, TKeptRowState>, 3> StateNames{
    {{"waiting", TKeptRowState::Waiting}, {"running", TKeptRowState::Running}, {"done", TKeptRowState::Done}}};

QString Latin(const char* text) { return QString::fromLatin1(text); }

// UTF-8 text as a JSON string; any other bytes as {"base64": ...}.
QJsonValue TextValue(const std::string& text) {
  const QByteArray bytes = QByteArray::fromStdString(text);
  const QString decoded = QString::fromUtf8(bytes);
  if (decoded.toUtf8() == bytes) return decoded;
  return QJsonObject{{Latin("base64"), QString::fromLatin1(bytes.toBase64())}};
}

// Reading stops at the first value that does not fit: the file is then
// damaged, and `Problem` says where.
class TReader {
 public:
  bool Failed() const { return !FProblem.empty(); }
  const std::string& Problem() const { return FProblem; }

  void Fail(const std::string& problem) {
    if (FProblem.empty()) FProblem = problem;
  }

  void Text(const QJsonValue& value, const std::string& name, std::string& text) {
    if (value.isString()) {
      text = value.toString().toStdString();
      return;
    }
    const QJsonValue base64 = value.toObject().value(Latin("base64"));
    if (!value.isObject() || !base64.isString()) return Fail(name + " is no text");
    const auto decoded = QByteArray::fromBase64Encoding(base64.toString().toLatin1(),
                                                         QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return Fail(name + " holds no base64 text");
    text = (*decoded).toStdString();
  }

  template <typename TInteger>
  void Integer(const QJsonValue& value, const std::string& name, TInteger& number) {
    // A whole number reads the same whichever fallback is given.
    const qint64 low = value.toInteger(std::numeric_limits<qint64>::min());
    const qint64 high = value.toInteger(std::numeric_limits<qint64>::max());
    if (low != high || low < std::numeric_limits<TInteger>::min() || low > std::numeric_limits<TInteger>::max())
      return Fail(name + " is no whole number in range");
    number = static_cast<TInteger>(low);
  }

  void Bool(const QJsonValue& value, const std::string& name, bool& flag) {
    if (!value.isBool()) return Fail(name + " is neither true nor false");
    flag = value.toBool();
  }

  // A field the file does not hold keeps the value of a new entry.
  void Entry(const QJsonObject& object, const std::string& where, TOutFileSet& entry) {
    for (const auto& [name, field] : EntryFields) {
      const QJsonValue value = object.value(Latin(name));
      if (value.isUndefined()) continue;
      const std::string described = where + name;
      std::visit(
          [&](auto member) {
            auto& target = entry.*member;
            using TTarget = std::remove_reference_t<decltype(target)>;
            if constexpr (std::is_same_v<TTarget, std::string>)
              Text(value, described, target);
            else if constexpr (std::is_same_v<TTarget, bool>)
              Bool(value, described, target);
            else
              Integer(value, described, target);
          },
          field);
    }
    const QJsonValue font = object.value(Latin("TextFontDalog"));
    if (!font.isUndefined()) Font(font, where + "TextFontDalog", entry.TextFontDalog);
    if (entry.FileName.empty()) Fail(where + "FileName is missing");
  }

  void Font(const QJsonValue& value, const std::string& name, TTextFont& font) {
    if (!value.isObject()) return Fail(name + " is no font");
    const QJsonObject object = value.toObject();
    Text(object.value(Latin("Name")), name + ".Name", font.Name);
    Integer(object.value(Latin("Size")), name + ".Size", font.Size);
    Integer(object.value(Latin("Color")), name + ".Color", font.Color);
    if (!object.value(Latin("Style")).isArray()) return Fail(name + ".Style is no list");
    font.Style = {};
    for (const QJsonValue& style : object.value(Latin("Style")).toArray()) {
      const auto known = std::find_if(FontStyleNames.begin(), FontStyleNames.end(),
                                      [&](const auto& named) { return style.toString() == Latin(named.first); });
      if (known == FontStyleNames.end()) return Fail(name + ".Style holds an unknown style");
      font.Style.Include(known->second);
    }
  }

  void Row(const QJsonValue& value, const std::string& where, TKeptRow& row) {
    if (!value.isObject()) return Fail(where + "is no row");
    const QJsonObject object = value.toObject();
    const QString state = object.value(Latin("state")).toString();
    const auto known = std::find_if(StateNames.begin(), StateNames.end(),
                                    [&](const auto& named) { return state == Latin(named.first); });
    if (known == StateNames.end()) return Fail(where + "state is not waiting, running or done");
    row.State = known->second;
    Text(object.value(Latin("folder")), where + "folder", row.Folder);
    if (!object.value(Latin("entry")).isObject()) return Fail(where + "entry is missing");
    Entry(object.value(Latin("entry")).toObject(), where + "entry.", row.Entry);
  }

 private:
  std::string FProblem;
};

QJsonObject EntryObject(const TOutFileSet& entry) {
  QJsonObject object;
  for (const auto& [name, field] : EntryFields) {
    std::visit(
        [&, name = name](auto member) {
          const auto& value = entry.*member;
          using TValue = std::remove_cvref_t<decltype(value)>;
          if constexpr (std::is_same_v<TValue, std::string>)
            object.insert(Latin(name), TextValue(value));
          else if constexpr (std::is_same_v<TValue, bool>)
            object.insert(Latin(name), value);
          else
            object.insert(Latin(name), static_cast<qint64>(value));
        },
        field);
  }
  QJsonArray styles;
  for (const auto& [name, style] : FontStyleNames)
    if (entry.TextFontDalog.Style.Contains(style)) styles.append(Latin(name));
  object.insert(Latin("TextFontDalog"), QJsonObject{{Latin("Name"), TextValue(entry.TextFontDalog.Name)},
                                                    {Latin("Size"), entry.TextFontDalog.Size},
                                                    {Latin("Color"), entry.TextFontDalog.Color},
                                                    {Latin("Style"), styles}});
  return object;
}

TKeptListReading Damaged(const std::string& bytes, const std::string& fileName, const std::string& why) {
  TKeptListReading reading;
  reading.State = TKeptListFile::Damaged;
  reading.Bytes = bytes;
  reading.Problem = fileName + " is damaged: " + why + ".";
  return reading;
}

}  // namespace

std::string KeptListText(const TKeptList& list) {
  QJsonArray rows;
  for (const TKeptRow& row : list.Rows) {
    const auto state = std::find_if(StateNames.begin(), StateNames.end(),
                                    [&](const auto& named) { return named.second == row.State; });
    rows.append(QJsonObject{{Latin("state"), Latin(state->first)},
                            {Latin("folder"), TextValue(row.Folder)},
                            {Latin("entry"), EntryObject(row.Entry)}});
  }
  const QJsonObject top{{Latin("format"), Latin(FormatName)},
                        {Latin("version"), FormatVersion},
                        {Latin("closed"), list.Closed},
                        {Latin("rows"), rows}};
  return QJsonDocument(top).toJson(QJsonDocument::Indented).toStdString();
}

TKeptListReading ParseKeptList(const std::string& bytes, const std::string& fileName) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(bytes), &error);
  if (error.error != QJsonParseError::NoError)
    return Damaged(bytes, fileName,
                   error.errorString().toStdString() + " at byte " + std::to_string(error.offset));
  const QJsonObject top = document.object();
  if (!document.isObject() || top.value(Latin("format")).toString() != Latin(FormatName))
    return Damaged(bytes, fileName, "it is no Vexmora conversion list");
  if (top.value(Latin("version")).toInteger(-1) != FormatVersion)
    return Damaged(bytes, fileName, "it is of a version this program does not read");
  TReader reader;
  TKeptListReading reading;
  reader.Bool(top.value(Latin("closed")), "closed", reading.List.Closed);
  if (!top.value(Latin("rows")).isArray()) reader.Fail("rows is no list");
  const QJsonArray rows = top.value(Latin("rows")).toArray();
  for (qsizetype index = 0; index < rows.size() && !reader.Failed(); ++index) {
    TKeptRow row;
    reader.Row(rows[index], "row " + std::to_string(index + 1) + " ", row);
    reading.List.Rows.push_back(std::move(row));
  }
  if (reader.Failed()) return Damaged(bytes, fileName, reader.Problem());
  reading.State = TKeptListFile::Read;
  reading.Bytes = bytes;
  return reading;
}

TKeptListReading ReadKeptList(const std::string& fileName) {
  const TFileBytes file = ReadFileWhole(fileName);
  if (file.State == TFileState::Missing) return {};
  if (file.State == TFileState::Unreadable) {
    TKeptListReading reading;
    reading.State = TKeptListFile::Unreadable;
    reading.Problem = fileName + " cannot be read: " + file.Error + ".";
    return reading;
  }
  return ParseKeptList(file.Bytes, fileName);
}

TListAtStart ListAtStart(const TKeptListReading& found, bool keepBetweenStarts, bool keptByAnotherProgram) {
  if (keptByAnotherProgram) return TListAtStart::NotKept;
  switch (found.State) {
    case TKeptListFile::Missing: return TListAtStart::StartEmpty;
    case TKeptListFile::Damaged:
    case TKeptListFile::Unreadable: return TListAtStart::SetAside;
    case TKeptListFile::Read: break;
  }
  if (found.List.Rows.empty()) return TListAtStart::StartEmpty;
  if (!found.List.Closed) return TListAtStart::Ask;
  return keepBetweenStarts ? TListAtStart::Restore : TListAtStart::StartEmpty;
}

bool RestoredAsDone(TKeptRowState stored, bool outputExists) {
  return stored == TKeptRowState::Done && outputExists;
}

std::chrono::milliseconds WriteDelay(std::chrono::steady_clock::duration sinceLastWrite) {
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(sinceLastWrite);
  return since >= OneSecond || since < std::chrono::milliseconds(0) ? std::chrono::milliseconds(0)
                                                                    : OneSecond - since;
}

}  // namespace vexmora
