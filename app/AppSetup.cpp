#include "app/AppSetup.h"

#include "app/AppStrings.h"
#include "app/QtText.h"

#include <QApplication>
#include <QIcon>

// The resources live in a static library: they are registered by hand.
static void InitResources()
{
    Q_INIT_RESOURCE(tovikmon);
}

namespace tovik::app {

void SetUpApplication()
{
    InitResources();
    QApplication::setOrganizationName(Latin1(kMainFrameTitle));
    QApplication::setApplicationName(Latin1(kMainFrameTitle));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/128.svg")));
}

}  // namespace tovik::app
