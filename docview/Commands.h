#pragma once
// Command handlers, update states and routing.
//
// A command travels along a route of targets: the active view, its document, its frame, the main
// frame, the application. The first target with a handler for the id runs it. An update state
// (enabled, checked, text) travels the same way: the first update handler on the route sets it;
// when that handler leaves the enabled state alone, or there is none, the command is enabled
// exactly when some target on the route takes it, so a command nobody answers shows disabled.

#include "docview/CommandIds.h"

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tovik::docview {

class Frame;

// The state of one menu item, tool bar button or indicator, as the update handlers leave it.
class CommandUpdate {
public:
    explicit CommandUpdate(CommandId id) : m_id(id) {}

    CommandId Id() const { return m_id; }

    void Enable(bool enabled = true)
    {
        m_enabled = enabled;
        m_enableSet = true;
    }
    void SetCheck(bool checked = true) { m_checked = checked; }
    void SetText(std::string text) { m_text = std::move(text); }

    bool IsEnabled() const { return m_enabled; }
    bool IsChecked() const { return m_checked; }
    // Nothing when the item keeps its own text.
    const std::optional<std::string>& Text() const { return m_text; }

private:
    friend class CommandRoute;

    CommandId m_id;
    bool m_enabled = false;
    bool m_enableSet = false;
    bool m_checked = false;
    std::optional<std::string> m_text;
};

class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    CommandTarget(const CommandTarget&) = delete;
    CommandTarget& operator=(const CommandTarget&) = delete;

    bool TakesCommand(CommandId id) const;
    bool HasUpdateHandler(CommandId id) const;

protected:
    CommandTarget() = default;

    // Registering again for the same id replaces the handler, so a derived class overrides what
    // its base registered.
    void AddCommandHandler(CommandId id, std::function<void()> handler);
    void AddUpdateHandler(CommandId id, std::function<void(CommandUpdate&)> handler);

private:
    friend class CommandRoute;

    struct Handlers {
        std::function<void()> command;
        std::function<void(CommandUpdate&)> update;
    };
    const Handlers* Find(CommandId id) const;

    std::unordered_map<CommandId, Handlers> m_handlers;
};

class CommandRoute {
public:
    // Targets in the order they are asked; null entries and repeats are dropped.
    explicit CommandRoute(const std::vector<CommandTarget*>& targets);

    // The route while activeFrame is the active child frame: its active view, that view's
    // document, the frame itself, then the main frame and the application. Any may be null.
    static CommandRoute ForActiveFrame(Frame* activeFrame, CommandTarget* mainFrame, CommandTarget* application);

    // Runs the first handler for id; false when no target takes it. The handler may destroy its
    // own target (a document that closes itself): nothing of it is touched afterwards.
    bool Dispatch(CommandId id) const;
    CommandUpdate Update(CommandId id) const;
    // As a menu item, a tool bar button or a key sends it: only while enabled.
    bool Execute(CommandId id) const;

    const std::vector<CommandTarget*>& Targets() const { return m_targets; }

private:
    std::vector<CommandTarget*> m_targets;
};

}  // namespace tovik::docview
