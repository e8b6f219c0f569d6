// One copy per user: a second program started while a first runs exits without a window and
// brings the first to the front, handing over the trace logs named on its command line; a lock and
// socket left by a killed first copy do not stop the next.

#include "tests/app/AppTestSupport.h"

#include "app/SingleInstance.h"
#include "tests/views/ViewsTestSupport.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>

namespace tovik::test {
namespace {

constexpr int kProgramPatienceMs = 30000;

// The program, started as a user would, under the instance name of the test.
class Program {
public:
    explicit Program(const QString& instanceName, const QStringList& arguments = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TOVIK_INSTANCE_NAME"), instanceName);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(TOVIKMON_PROGRAM), arguments);
    }
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Runs the test's event loop meanwhile, so that a first copy in the test can answer.
    bool Exited()
    {
        return WaitFor([this] { return m_process.state() == QProcess::NotRunning; }, kProgramPatienceMs);
    }
    int ExitCode() const { return m_process.exitCode(); }
    void Kill()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

private:
    QProcess m_process;
};

class SingleInstanceTest : public AppFixture {};

TEST_F(SingleInstanceTest, SecondCopyExitsAndBringsTheFirstToTheFrontWithItsModalDialog)
{
    // The first copy is the fixture's program: minimised, with a message box open.
    Main().showMinimized();
    ProcessEvents();
    ASSERT_TRUE(Main().isMinimized());
    QSignalSpy asked(&App().Instance(), &app::SingleInstance::activationRequested);

    bool secondExited = false;
    int exitCode = -1;
    bool restoredWhileModal = false;
    QMessageBox box(QMessageBox::Information, "TovikMon", "a modal box of the first copy", QMessageBox::Ok, &Main());
    box.setProperty("tovikAnswered", true);  // the answerer leaves it alone
    QTimer::singleShot(0, &box, [&] {
        Program second(UniqueInstanceName("app"));
        secondExited = second.Exited();
        exitCode = second.ExitCode();
        WaitFor([&] { return asked.count() > 0 && !Main().isMinimized(); }, 10000);
        restoredWhileModal = !Main().isMinimized() && QApplication::activeModalWidget() == &box;
        box.accept();
    });
    box.exec();

    EXPECT_TRUE(secondExited);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(asked.count(), 1);
    EXPECT_TRUE(restoredWhileModal);
    EXPECT_TRUE(Main().isVisible());
}

// The sample trace log of the source tree.
QString SampleLog()
{
    const char* source = std::getenv("TOVIK_SOURCE_DIR");
    return QString::fromLocal8Bit(source ? source : ".") + QStringLiteral("/res/sample-trace.log");
}

TEST_F(SingleInstanceTest, SecondCopyStartedWithATraceLogOpensItInTheFirst)
{
    QSignalSpy asked(&App().Instance(), &app::SingleInstance::activationRequested);
    Program second(UniqueInstanceName("app"), {SampleLog()});
    ASSERT_TRUE(second.Exited());
    EXPECT_EQ(second.ExitCode(), 0);

    ASSERT_TRUE(WaitFor([&] { return App().m_pLogTemplate->GetDocuments().size() == 1; }, 10000));
    EXPECT_EQ(App().m_pLogTemplate->GetDocuments().front()->GetPathName(), SampleLog().toStdString());
    EXPECT_TRUE(WaitFor([&] { return asked.count() == 1; }, 10000));
}

TEST(SingleInstance, FileNamesPassUnchangedWhateverTheirBytes)
{
    const QString name = UniqueInstanceName("names");
    app::SingleInstance first(name);
    ASSERT_EQ(first.ClaimInstance(), app::SingleInstance::Claim::First);
    QSignalSpy opened(&first, &app::SingleInstance::openRequested);
    QSignalSpy asked(&first, &app::SingleInstance::activationRequested);

    const QStringList files = {QStringLiteral("/logs/plain.log"), QStringLiteral("/logs/two\nlines %41 + space.log"),
                               QStringLiteral("/logs/\u00e9t\u00e9/trace.log")};
    app::SingleInstance second(name);
    ASSERT_EQ(second.ClaimInstance(files), app::SingleInstance::Claim::Another);
    ASSERT_TRUE(WaitFor([&] { return asked.count() == 1; }, 10000));
    ASSERT_EQ(opened.count(), files.size());
    for (qsizetype i = 0; i < files.size(); ++i)
        EXPECT_EQ(opened.at(i).at(0).toString(), files[i]);
}

TEST(SingleInstance, AKilledFirstCopyLeavesNothingThatStopsTheNext)
{
    const QString name = UniqueInstanceName("stale");
    app::SingleInstance probe(name);
    {
        Program first(name);
        ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(probe.SocketPath()); }, kProgramPatienceMs));
        first.Kill();
    }
    ASSERT_TRUE(QFileInfo::exists(probe.LockPath()));
    ASSERT_TRUE(QFileInfo::exists(probe.SocketPath()));

    // This copy becomes the first and listens on a fresh socket; a later one hands over to it.
    ASSERT_EQ(probe.ClaimInstance(), app::SingleInstance::Claim::First);
    EXPECT_TRUE(probe.IsListening());
    QSignalSpy asked(&probe, &app::SingleInstance::activationRequested);
    Program second(name);
    ASSERT_TRUE(second.Exited());
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_TRUE(WaitFor([&] { return asked.count() == 1; }, 10000));
}

}  // namespace
}  // namespace tovik::test
