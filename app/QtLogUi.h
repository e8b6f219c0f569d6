#pragma once
// What the log document asks of the windows, done with the program's message boxes, its save
// dialog, a progress dialog over the loading, and the main frame's flag.

#include "app/QtDocumentUi.h"

namespace tovik::app {

class CMainFrame;

class QtLogUi : public QtDocumentUi<connection::LogDocumentUi> {
public:
    using QtDocumentUi::QtDocumentUi;

    bool IsAdapterDocOpen() const override;
};

}  // namespace tovik::app
