#pragma once
// What the log document needs from windows beyond DocumentUi: the main frame's flag that tells
// whether an adapter document exists. The desktop program implements it with its main frame, the
// tests with a script.

#include "connection/DocumentUi.h"

namespace tovik::connection {

class LogDocumentUi : public DocumentUi {
public:
    // The main frame's m_bAdapterDocOpen; the log document only reads it.
    virtual bool IsAdapterDocOpen() const = 0;
};

}  // namespace tovik::connection
