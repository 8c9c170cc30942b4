#pragma once

#include "base/Operator.h"

#include <deque>
#include <string>
#include <vector>

namespace vexlor::test {

// An operator that records every message and question and answers questions from a script.
class ScriptedOperator : public Operator {
public:
    struct Message {
        std::string text;
        std::string caption;
        MessageIcon icon;
        bool operator==(const Message&) const = default;
    };

    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override {
        messages.push_back({text, caption, icon});
    }
    Answer Ask(const Question& question) override {
        questions.push_back({question.text, question.caption, question.icon});
        defaults.push_back(question.defaultAnswer);
        if (answers.empty())
            return Answer::Cancel;
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<Message> messages;
    std::vector<Message> questions;
    std::vector<Answer> defaults; // the preselected button of each question
    std::deque<Answer> answers;
};

} // namespace vexlor::test
