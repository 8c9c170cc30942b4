#pragma once

#include "app/Operator.h"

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
    Answer Ask(const std::string& text, const std::string& caption, QuestionButtons) override {
        questions.push_back({text, caption, MessageIcon::Question});
        if (answers.empty())
            return Answer::Cancel;
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<Message> messages;
    std::vector<Message> questions;
    std::deque<Answer> answers;
};

} // namespace vexlor::test
