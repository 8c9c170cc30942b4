#pragma once

#include "base/Operator.h"

#include <ostream>

namespace vexlor::cli {

// The operator of the command line: prints every message and question with the answer it took, so that a
// script sees why a command was refused. Questions are answered from the command's flags.
class CliOperator : public Operator {
public:
    CliOperator(std::ostream& out, Answer answer) : m_out(out), m_answer(answer) {}

    void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
    Answer Ask(const Question& question) override;

    // The text as one line: the carriage returns between its lines become spaces.
    static std::string OneLine(const std::string& text);
    // The last message or question shown, as one line.
    const std::string& LastText() const { return m_last; }

private:
    std::ostream& m_out;
    Answer m_answer;
    std::string m_last;
};

} // namespace vexlor::cli
