/*
 * Answers from the main frame's flag, which QtAdapterUi::SetAdapterDocOpen sets.
 */
#include "app/QtLogUi.h"

#include "app/CMainFrame.h"

namespace tovik::app {

bool QtLogUi::IsAdapterDocOpen() const
{
    return m_mainFrame.m_bAdapterDocOpen != 0;
}

}  // namespace tovik::app
