#pragma once
// Records every message box, question and beep while it lives; questions get scripted answers.

#include "platform/MessageHooks.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace tovik::test {

class MessageCapture {
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    // Answers for the next questions, in order; once they run out, questions are answered No.
    void QueueAnswers(std::initializer_list<bool> answers);

    std::vector<std::string> Messages() const;
    std::vector<std::string> Questions() const;
    int BeepCount() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_messages;
    std::vector<std::string> m_questions;
    std::deque<bool> m_answers;
    int m_beeps = 0;
    platform::MessageHooks m_previous;
};

}  // namespace tovik::test
