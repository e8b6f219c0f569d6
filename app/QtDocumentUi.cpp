/*
 * Passes document requests on to the program's free functions with the main frame as parent, and
 * keeps no state beyond that reference. The calls without a caption leave it to the box's default.
 */
#include "app/QtDocumentUi.h"

#include "app/CMainFrame.h"
#include "app/FileDialogs.h"
#include "app/LongWorkDialog.h"
#include "app/MessageBoxes.h"

namespace tovik::app {

template <class Interface>
void QtDocumentUi<Interface>::ShowMessage(std::string_view text)
{
    ShowMessageBox(&m_mainFrame, text);
}

template <class Interface>
void QtDocumentUi<Interface>::ShowMessage(std::string_view text, std::string_view caption)
{
    ShowMessageBox(&m_mainFrame, text, caption);
}

template <class Interface>
bool QtDocumentUi<Interface>::AskYesNo(std::string_view text)
{
    return AskYesNoBox(&m_mainFrame, text);
}

template <class Interface>
bool QtDocumentUi<Interface>::AskYesNo(std::string_view text, std::string_view caption)
{
    return AskYesNoBox(&m_mainFrame, text, caption);
}

template <class Interface>
std::optional<connection::SaveFileChoice> QtDocumentUi<Interface>::AskSaveFile(const connection::SaveFileDialog& dialog)
{
    // The app:: is needed: a bare AskSaveFile would find this member, which hides the free
    // function.
    return app::AskSaveFile(&m_mainFrame, dialog);
}

template <class Interface>
void QtDocumentUi<Interface>::RunLongWork(std::string_view label, const connection::LongWork& work)
{
    RunLongWorkWithProgress(&m_mainFrame, label, work);
}

// The member bodies are defined only in this source file, so an Interface without an instantiation
// here would fail to link.
template class QtDocumentUi<connection::AdapterDocumentUi>;
template class QtDocumentUi<connection::LogDocumentUi>;

}  // namespace tovik::app
