// TOVIKMON: the desktop program. It opens the trace logs named on its command line (after Qt has
// taken its own options), or hands them to the copy that runs already.

#include "app/AppStrings.h"
#include "app/AppSetup.h"
#include "app/CTovikMonApp.h"
#include "app/SingleInstance.h"

#include <QApplication>
#include <QFileInfo>
#include <QStringList>

namespace {

// Absolute, since a copy that runs already has its own current folder.
QStringList FilesFromCommandLine()
{
    QStringList files;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        files << QFileInfo(arguments[i]).absoluteFilePath();
    return files;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    tovik::app::SetUpApplication();

    tovik::app::CTovikMonApp theApp(
        {tovik::app::SingleInstance::NameFromEnvironment(QString::fromLatin1(tovik::app::kMainWindowClassName)), {}});
    if (!theApp.InitInstance(FilesFromCommandLine()))
        return 0;
    const int result = QApplication::exec();
    theApp.ExitInstance();
    return result;
}
