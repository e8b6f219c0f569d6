// TOVIKMON: the desktop program. It opens nothing by itself and ignores its command line.

#include "app/AppStrings.h"
#include "app/AppSetup.h"
#include "app/CTovikMonApp.h"
#include "app/SingleInstance.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    tovik::app::SetUpApplication();

    tovik::app::CTovikMonApp theApp(
        {tovik::app::SingleInstance::NameFromEnvironment(QString::fromLatin1(tovik::app::kMainWindowClassName)), {}});
    if (!theApp.InitInstance())
        return 0;
    const int result = QApplication::exec();
    theApp.ExitInstance();
    return result;
}
