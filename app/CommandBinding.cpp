#include "app/CommandBinding.h"

#include "app/AppStrings.h"
#include "app/MenuTables.h"

#include <QAction>

namespace tovik::app {

CommandBinding::CommandBinding(QObject* parent, std::function<docview::CommandRoute()> route)
    : QObject(parent), m_route(std::move(route))
{
}

QAction* CommandBinding::Action(docview::CommandId id)
{
    if (auto it = m_actions.find(id); it != m_actions.end())
        return it->second;
    auto* action = new QAction(this);
    action->setCheckable(IsCheckCommand(id));
    action->setStatusTip(QString::fromLatin1(CommandPrompt(id)));
    const std::string_view toolTip = CommandToolTip(id);
    if (!toolTip.empty())
        action->setToolTip(QString::fromLatin1(toolTip));
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
    m_actions.emplace(id, action);
    return action;
}

bool CommandBinding::Execute(docview::CommandId id)
{
    // The route is taken afresh: the command may close the window it came from.
    const bool ran = m_route().Execute(id);
    if (ran)
        emit commandExecuted(id);
    // Qt flips a checkable action on its own when it is triggered: the update handler sets it.
    RefreshStates();
    return ran;
}

void CommandBinding::RefreshStates()
{
    const docview::CommandRoute route = m_route();
    for (const auto& [id, action] : m_actions) {
        const docview::CommandUpdate state = route.Update(id);
        action->setEnabled(state.IsEnabled());
        if (action->isCheckable())
            action->setChecked(state.IsChecked());
        if (state.Text())
            action->setText(QString::fromLatin1(*state.Text()));
    }
}

}  // namespace tovik::app
