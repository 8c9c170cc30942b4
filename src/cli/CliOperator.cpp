/*
 * Stands in for a user at the command line: each message or question is flattened to one line,
 * printed and kept as the last text, and every question gets the answer fixed at construction.
 */
#include "cli/CliOperator.h"

namespace vexlor::cli {

namespace {

const char* AnswerText(Answer answer) {
    switch (answer) {
    case Answer::Yes:
        return "Да";
    case Answer::No:
        return "Нет";
    case Answer::Cancel:
        return "Отмена";
    }
    return "";
}

} // namespace

// A run of line breaks gives one space, and leading breaks give none: "a\r\n\r\nb" becomes "a b".
std::string CliOperator::OneLine(const std::string& text) {
    std::string line;
    for (const char c : text) {
        if (c == '\r' || c == '\n') {
            if (!line.empty() && line.back() != ' ')
                line += ' ';
        } else {
            line += c;
        }
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

void CliOperator::ShowMessage(const std::string& text, const std::string& caption, MessageIcon) {
    m_last = OneLine(text);
    m_out << "[" << caption << "] " << m_last << std::endl;
}

Answer CliOperator::Ask(const Question& question) {
    Answer answer = m_answer;
    // A Yes/No question has no Cancel to take, so it is declined with No, and No is also what gets
    // printed.
    if (answer == Answer::Cancel && question.buttons == QuestionButtons::YesNo)
        answer = Answer::No;
    m_last = OneLine(question.text);
    m_out << "[" << question.caption << "] " << m_last << " -> " << AnswerText(answer) << std::endl;
    return answer;
}

} // namespace vexlor::cli
