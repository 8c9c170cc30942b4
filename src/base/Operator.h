#pragma once

#include <string>

namespace vexlor {

// The operator-facing side of the engines: message boxes, questions, progress. The desktop shows
// them as dialogs, the command line prints them and answers from its flags, tests script them.
enum class MessageIcon { Error, Warning, Question, Information };
enum class Answer { Yes, No, Cancel };
enum class QuestionButtons { YesNo, YesNoCancel };

// The captions of the program's message boxes.
inline constexpr const char* kCaptionError = "Ошибка";
inline constexpr const char* kCaptionWarning = "Внимание";
inline constexpr const char* kCaptionQuestion = "Вопрос";
inline constexpr const char* kCaptionInformation = "Информация";

// The words on a question's buttons where a bare "Да" or "Нет" could be misread, so that each button
// says what it does; an empty one keeps the standard word. The command line answers as before.
struct ButtonCaptions {
    std::string yes;
    std::string no;
    std::string cancel;
    bool operator==(const ButtonCaptions&) const = default;
};

// A question box: its text, caption, icon, buttons and the button preselected when it opens.
struct Question {
    std::string text;
    std::string caption = kCaptionQuestion;
    QuestionButtons buttons = QuestionButtons::YesNo;
    Answer defaultAnswer = Answer::Yes;
    MessageIcon icon = MessageIcon::Question;
    ButtonCaptions buttonCaptions = {};
};

class Operator {
public:
    virtual ~Operator() = default;
    // A modal message with a caption and an icon.
    virtual void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
    // A modal question; the answer decides what the caller does next.
    virtual Answer Ask(const Question& question) = 0;
};

} // namespace vexlor
