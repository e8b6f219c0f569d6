#pragma once
// One QAction per command id. Menus, keys and tool bar buttons all trigger these actions; a
// triggered action runs its command through the route of the current window, and the update
// handlers on that route set every action's enabled and checked state again. The states are
// refreshed after every command and whenever the owner asks (a window activated, a menu about to
// show, a document opened or closed).

#include "docview/Commands.h"

#include <QObject>

#include <functional>
#include <map>

class QAction;

namespace tovik::app {

class CommandBinding : public QObject {
    Q_OBJECT

public:
    // route gives the route of the moment: the current window's view, document and frame, the
    // main frame, the application.
    CommandBinding(QObject* parent, std::function<docview::CommandRoute()> route);

    // The action of id, made on first use with the command's tool tip and prompt.
    QAction* Action(docview::CommandId id);
    const std::map<docview::CommandId, QAction*>& Actions() const { return m_actions; }

    // Runs id as a menu item does: only while the route enables it. Then refreshes the states.
    bool Execute(docview::CommandId id);
    // Every action's enabled, checked and text state from the route's update handlers.
    void RefreshStates();

    // The route as it is now.
    docview::CommandRoute Route() const { return m_route(); }

signals:
    // After a command ran, before the states were refreshed.
    void commandExecuted(docview::CommandId id);

private:
    std::function<docview::CommandRoute()> m_route;
    std::map<docview::CommandId, QAction*> m_actions;
};

}  // namespace tovik::app
