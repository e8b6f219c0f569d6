#pragma once
// The adapter document's window side for the benchmarks: no boxes, every question answered No,
// the first adapter chosen, no save dialog and no status windows.

#include "connection/AdapterDocumentUi.h"
#include "connection/CTovikMonDoc.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::bench {

class QuietUi : public connection::AdapterDocumentUi {
public:
    void ShowMessage(std::string_view) override {}
    bool AskYesNo(std::string_view) override { return false; }
    std::optional<int> SelectAdapter(const std::vector<std::string>&) override { return 0; }
    std::optional<connection::SaveFileChoice> AskSaveFile(const connection::SaveFileDialog&) override
    {
        return std::nullopt;
    }
    connection::CardStatusWindow* CreateCardStatusWindow(connection::CTovikMonDoc&, std::string_view) override
    {
        return nullptr;
    }
    void ShowInformation(std::string_view, const connection::ConfigurationTexts&) override {}
    void SetTraceStatusText(const connection::CTovikMonDoc&, std::string_view) override {}
    void SetAdapterDocOpen(const connection::CTovikMonDoc&, bool) override {}
    void SetAdapterInUse(int, bool) override {}
};

}  // namespace tovik::bench
