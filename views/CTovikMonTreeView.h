#pragma once
// The decode tree of the record selected in the list: its header under "Frame", its layer-2 texts
// under "Layer 2" and its information elements under "Layer 3". The tree is built again for every
// newly selected record, and the branches the user expanded and the item selected stay expanded
// and selected from record to record: they are remembered by label (an item's text up to its first
// colon), not by position, in a map that lives as long as the view.
//
// After a rebuild the other views hear of the selection exactly once (while the tree is built its
// own selection signals are held back); a selection by the user tells them too. The item data sent
// is the record index for the three top items and 0 for any other.

#include "docview/View.h"

#include <QTreeWidget>

#include <cstdint>
#include <map>
#include <string>

namespace tovik::views {

class CTovikMonTreeView : public QTreeWidget, public docview::View {
public:
    explicit CTovikMonTreeView(QWidget* parent = nullptr);

    // docview::View: a list selection rebuilds the tree; nothing else changes it.
    void OnUpdate(docview::View* sender, docview::UpdateHint hint, docview::HintValue value) override;

    // The label key of an item text: up to, not including, its first colon.
    static std::string LabelKey(const QString& text);

private:
    struct SavedState {
        bool expanded = false;
        bool selected = false;
    };

    void Rebuild(int record);
    void SaveStates();
    void BuildTree(int record);
    // Expands the items whose labels were expanded; the item to select, or null.
    QTreeWidgetItem* RestoreStates();
    void OnCurrentItemChanged(QTreeWidgetItem* current);

    std::map<std::string, SavedState> m_labelStates;
};

}  // namespace tovik::views
