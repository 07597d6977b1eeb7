#pragma once

// The program's message boxes. Every box the windows show goes through here,
// so that tests can record them, and answer the questions, instead of waiting
// for a click.

#include <QString>
#include <functional>

class QWidget;

namespace vexmora {

enum class TMessageKind { Information, Warning, Error };

// A modal box with one OK button; returns when it is closed.
void ShowMessage(QWidget* parent, TMessageKind kind, const QString& caption, const QString& text);

// While set, boxes are handed to the recorder and not shown.
using TMessageRecorder = std::function<void(TMessageKind kind, const QString& caption, const QString& text)>;
void SetMessageRecorder(TMessageRecorder recorder);

// A question with Yes and No; true for Yes.
bool AskQuestion(QWidget* parent, const QString& caption, const QString& text);
// While set, questions are handed to the answerer and not shown.
using TQuestionAnswerer = std::function<bool(const QString& caption, const QString& text)>;
void SetQuestionAnswerer(TQuestionAnswerer answerer);

// The program's title, the caption of most boxes.
QString ProgramTitle();

}  // namespace vexmora
