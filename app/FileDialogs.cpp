/*
 * Translates between the program's own file-dialog conventions and Qt's: filter strings cut by
 * bars become name lists, and 1-based filter positions become list indexes and back. Opening and
 * saving follow the same path: parse the filter, set the dialog's mode, apply the common set-up,
 * run it modally, then read the answer. The parsed list must stay the same from set-up to answer,
 * because the chosen filter is found again by its text.
 */
#include "app/FileDialogs.h"

#include "app/QtText.h"

#include <QFileDialog>
#include <QFileInfo>

namespace tovik::app {
namespace {

void SetUp(QFileDialog& dialog, const QStringList& filters, int initialFilter, std::string_view defaultExtension,
           std::string_view initialName)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(filters);
    // With two filters, position 2 becomes index 1; position 0 becomes -1, fails the range check
    // and leaves Qt's own selection.
    const qsizetype index = initialFilter - 1;
    if (index >= 0 && index < filters.size())
        dialog.selectNameFilter(filters[index]);
    dialog.setDefaultSuffix(Latin1(defaultExtension));
    // Only an absolute name moves the dialog to its folder; for a relative one just the file name
    // is used.
    const QFileInfo initial(Latin1(initialName));
    if (initial.isAbsolute())
        dialog.setDirectory(initial.absolutePath());
    dialog.selectFile(initial.fileName());
}

int ChosenFilter(const QFileDialog& dialog, const QStringList& filters)
{
    const qsizetype index = filters.indexOf(dialog.selectedNameFilter());
    return index < 0 ? 1 : static_cast<int>(index) + 1;
}

}  // namespace

QStringList ParseFileFilter(std::string_view filter)
{
    QStringList filters;
    const QStringList parts = Latin1(filter).split(QLatin1Char('|'));
    // Parts come in name and pattern pairs, and the pattern is skipped because Qt reads it from
    // the name's parentheses. "A (*.a)|*.a||" splits into four parts, the last two empty, so the
    // loop stops at i = 2 with one filter.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;  // the "||" that ends the list
        filters.push_back(parts[i]);
    }
    return filters;
}

std::optional<std::string> AskOpenFile(QWidget* parent, std::string_view defaultExtension, std::string_view initialName,
                                       std::string_view filter)
{
    const QStringList filters = ParseFileFilter(filter);
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    SetUp(dialog, filters, 1, defaultExtension, initialName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

std::optional<connection::SaveFileChoice> AskSaveFile(QWidget* parent, const connection::SaveFileDialog& setup)
{
    const QStringList filters = ParseFileFilter(setup.filter);
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    SetUp(dialog, filters, setup.initialFilter, setup.defaultExtension, setup.initialName);
    if (!setup.promptOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return connection::SaveFileChoice{dialog.selectedFiles().front().toStdString(), ChosenFilter(dialog, filters)};
}

}  // namespace tovik::app
