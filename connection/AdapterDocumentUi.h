#pragma once
// What the adapter document needs from windows, in one interface (the boxes and dialogs every
// document needs come from DocumentUi): the desktop program implements it with its dialogs and
// frames, the CLI and the tests with scripted answers. Everything is called on the window thread.

#include "connection/DocumentUi.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovik::connection {

class CTovikMonDoc;

// The card status window; it deletes itself once its window has been destroyed.
class CardStatusWindow {
public:
    virtual ~CardStatusWindow() = default;
    virtual void DestroyWindow() = 0;
};

// The six texts the configuration page shows.
struct ConfigurationTexts {
    std::string phone1;
    std::string spid1;
    std::string phone2;
    std::string spid2;
    std::string switchType;
    std::string termMgmt;
};

class AdapterDocumentUi : public DocumentUi {
public:
    // The adapter selection dialog over the 8-bit names; the chosen index (within names), or
    // nothing on Cancel.
    virtual std::optional<int> SelectAdapter(const std::vector<std::string>& names) = 0;

    // Creates, centres and shows the card status window of document (which reads its texts once
    // through GetCardStatus); null when the window cannot be made.
    virtual CardStatusWindow* CreateCardStatusWindow(CTovikMonDoc& document, std::string_view title) = 0;
    // The modal information sheet with the configuration and product pages.
    virtual void ShowInformation(std::string_view caption, const ConfigurationTexts& configuration) = 0;
    // The status bar text of document's trace, shown while a window of document is the current one.
    virtual void SetTraceStatusText(const CTovikMonDoc& document, std::string_view text) = 0;

    // The main frame's m_bAdapterDocOpen as document comes (open) or goes; a document that goes
    // takes its trace text with it. Also the application's m_bAdapterInUse of an index.
    virtual void SetAdapterDocOpen(const CTovikMonDoc& document, bool open) = 0;
    virtual void SetAdapterInUse(int index, bool inUse) = 0;
};

}  // namespace tovik::connection
