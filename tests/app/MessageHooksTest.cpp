// The platform's message, question and beep hooks of the program: on the window thread a modal
// box; from another thread (the monitor thread beeps) a posted box, never a wait.

#include "tests/app/AppTestSupport.h"

#include "platform/MessageHooks.h"
#include "tests/views/ViewsTestSupport.h"

#include <thread>

namespace tovik::test {
namespace {

class MessageHooksTest : public AppFixture {};

TEST_F(MessageHooksTest, OnTheWindowThreadTheBoxesAreModal)
{
    answerer.buttons = {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No};
    platform::ShowMessage("shown at once");
    EXPECT_TRUE(platform::AskYesNo("answered Yes"));
    EXPECT_FALSE(platform::AskYesNo("answered No"));
    EXPECT_EQ(answerer.boxTexts, (std::vector<QString>{"shown at once", "answered Yes", "answered No"}));
}

TEST_F(MessageHooksTest, OffTheWindowThreadNothingWaits)
{
    bool answer = true;
    std::thread other([&answer] {
        platform::ShowMessage("posted from another thread");
        answer = platform::AskYesNo("asked from another thread");
        platform::Beep(440, 100);
    });
    // The thread finishes without the window thread doing anything for it.
    other.join();
    EXPECT_FALSE(answer);
    EXPECT_TRUE(answerer.boxTexts.empty());

    answerer.buttons = {QMessageBox::Ok};
    ASSERT_TRUE(WaitFor([&] { return !answerer.boxTexts.empty(); }, 10000));
    EXPECT_EQ(answerer.boxTexts, std::vector<QString>{"posted from another thread"});
}

}  // namespace
}  // namespace tovik::test
