/*
 * Installs hooks that store messages, questions and beeps in this object, and puts the previous
 * hooks back at the end. One mutex guards all of it, since hooks may be called from other threads
 * while the test reads; the getters therefore return copies.
 */
#include "tests/support/MessageCapture.h"

namespace tovik::test {

MessageCapture::MessageCapture()
{
    platform::MessageHooks hooks;
    hooks.showMessage = [this](std::string_view text) {
        std::lock_guard lock(m_mutex);
        m_messages.emplace_back(text);
    };
    hooks.askYesNo = [this](std::string_view text) {
        std::lock_guard lock(m_mutex);
        m_questions.emplace_back(text);
        if (m_answers.empty())
            return false;
        bool answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    };
    hooks.beep = [this](unsigned, unsigned) {
        std::lock_guard lock(m_mutex);
        ++m_beeps;
    };
    m_previous = platform::InstallMessageHooks(std::move(hooks));
}

// The hooks hold a pointer to this object, so they must be replaced before its members go. Nested
// captures have to end in reverse order.
MessageCapture::~MessageCapture()
{
    platform::InstallMessageHooks(std::move(m_previous));
}

void MessageCapture::QueueAnswers(std::initializer_list<bool> answers)
{
    std::lock_guard lock(m_mutex);
    m_answers.insert(m_answers.end(), answers.begin(), answers.end());
}

std::vector<std::string> MessageCapture::Messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

std::vector<std::string> MessageCapture::Questions() const
{
    std::lock_guard lock(m_mutex);
    return m_questions;
}

int MessageCapture::BeepCount() const
{
    std::lock_guard lock(m_mutex);
    return m_beeps;
}

}  // namespace tovik::test
