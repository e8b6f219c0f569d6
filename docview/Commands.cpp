/*
 * Keeps handlers by command id in each target and walks an ordered list of targets to run a
 * command or work out its state. Execute asks Update first and dispatches only when the result is
 * enabled. The two searches are separate, so one target may set the state while another runs the
 * command. A route holds plain pointers and owns no target.
 */
#include "docview/Commands.h"

#include "docview/Document.h"
#include "docview/View.h"

#include <algorithm>

namespace tovik::docview {

bool CommandTarget::TakesCommand(CommandId id) const
{
    // An entry may hold only an update handler, so finding it is not enough.
    const Handlers* handlers = Find(id);
    return handlers && handlers->command;
}

bool CommandTarget::HasUpdateHandler(CommandId id) const
{
    const Handlers* handlers = Find(id);
    return handlers && handlers->update;
}

void CommandTarget::AddCommandHandler(CommandId id, std::function<void()> handler)
{
    // Only this half of the entry changes; an update handler registered earlier for the id stays.
    m_handlers[id].command = std::move(handler);
}

void CommandTarget::AddUpdateHandler(CommandId id, std::function<void(CommandUpdate&)> handler)
{
    m_handlers[id].update = std::move(handler);
}

const CommandTarget::Handlers* CommandTarget::Find(CommandId id) const
{
    auto it = m_handlers.find(id);
    return it == m_handlers.end() ? nullptr : &it->second;
}

CommandRoute::CommandRoute(const std::vector<CommandTarget*>& targets)
{
    // A repeated target keeps its first, highest-priority position.
    for (CommandTarget* target : targets)
        if (target && std::find(m_targets.begin(), m_targets.end(), target) == m_targets.end())
            m_targets.push_back(target);
}

CommandRoute CommandRoute::ForActiveFrame(Frame* activeFrame, CommandTarget* mainFrame, CommandTarget* application)
{
    View* view = activeFrame ? activeFrame->GetActiveView() : nullptr;
    Document* document = view ? view->GetDocument() : nullptr;
    return CommandRoute({view, document, activeFrame, mainFrame, application});
}

bool CommandRoute::Dispatch(CommandId id) const
{
    for (CommandTarget* target : m_targets) {
        if (!target->TakesCommand(id))
            continue;
        // A copy, so that a handler that destroys its target does not destroy itself while it runs.
        const std::function<void()> handler = target->Find(id)->command;
        handler();
        return true;
    }
    return false;
}

CommandUpdate CommandRoute::Update(CommandId id) const
{
    CommandUpdate state(id);
    for (CommandTarget* target : m_targets) {
        // The first update handler ends the search even if it never calls Enable.
        if (target->HasUpdateHandler(id)) {
            const std::function<void(CommandUpdate&)> handler = target->Find(id)->update;
            handler(state);
            break;
        }
    }
    // The flag tells an explicit Enable(false), which must stand, from the initial false.
    if (!state.m_enableSet)
        state.m_enabled = std::any_of(m_targets.begin(), m_targets.end(),
                                      [id](const CommandTarget* target) { return target->TakesCommand(id); });
    return state;
}

bool CommandRoute::Execute(CommandId id) const
{
    // Can still be false when enabled, if an update handler enabled an id that no target takes.
    return Update(id).IsEnabled() && Dispatch(id);
}

}  // namespace tovik::docview
