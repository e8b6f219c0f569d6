/*
 * Shows a table of version texts, driven by kRows: the constructor makes a label and a value for
 * each row, and OnInitDialog replaces placeholders with what ReadVersion finds on disk. The two
 * halves meet only through the control id, which names the value label and is looked up again by
 * that name. An id added to kReadOrder therefore needs a row in kRows.
 */
#include "app/CProductPage.h"

#include "platform/SystemInfo.h"
#include "platform/VersionInfo.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace tovik::app {
namespace {

// The table's order is the order on the page. file and value are either both set or both null.
struct ProductRow {
    const char* label;
    int controlId;
    const char* placeholder;
    const char* file;   // under the system directory; null for a row that is never filled
    const char* value;  // in the US English, Unicode block of the version information
};

constexpr ProductRow kRows[] = {
    {"Product Version:", 1012, "3.1.3", "\\fennisdn.dll", "ProductVersion"},
    {"Software Revision:", 1210, "1.28", "\\fennisdn.dll", "FileVersion"},
    {"FennLine Driver Version:", 1207, "Driver version", "\\drivers\\fennline.sys", "FileVersion"},
    {"FennTav Driver Version:", 1206, "Driver version", "\\drivers\\fenntav.sys", "FileVersion"},
    {"Firmware :", 1205, "Firmware version", nullptr, nullptr},
};
// The rows in the order they are read.
constexpr int kReadOrder[] = {1012, 1210, 1206, 1207};
constexpr const char* kStringBlock = "\\StringFileInfo\\040904b0\\";
constexpr std::size_t kVersionTextLimit = 239;
constexpr const char* kGroupTitle = " Fenn Tarnwell PCI 1 S/T Adapter Setup ";

const ProductRow* RowOf(int controlId)
{
    for (const ProductRow& row : kRows)
        if (row.controlId == controlId)
            return &row;
    return nullptr;
}

// The version text of the row's file, or nothing when the file or its value is missing.
std::optional<std::string> ReadVersion(const ProductRow& row)
{
    // row.file must not be null, which holds because kReadOrder leaves out 1205, the one row
    // without a file. Each file begins with its own backslash, as nothing is put between the two
    // parts.
    const std::string path = platform::SystemDirectory() + row.file;
    const std::uint32_t size = platform::GetFileVersionInfoSize(path);
    if (size == 0)
        return std::nullopt;
    std::vector<std::uint8_t> info(size);
    if (!platform::GetFileVersionInfo(path, size, info.data()))
        return std::nullopt;
    std::string value;
    // The block and the value name form the query path, which for "FileVersion" is
    // \StringFileInfo\040904b0\FileVersion.
    if (!platform::QueryVersionString(info, std::string(kStringBlock) + row.value, value))
        return std::nullopt;
    // Only ever shortens: 300 characters become 239, while 5 stay 5. Without the minimum, resize
    // would pad short texts with null characters.
    value.resize(std::min(value.size(), kVersionTextLimit));
    return value;
}

}  // namespace

CProductPage::CProductPage(QWidget* parent) : QWidget(parent)
{
    auto* group = new QGroupBox(QString::fromLatin1(kGroupTitle), this);
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(14);
    grid->setHorizontalSpacing(16);
    int line = 0;
    for (const ProductRow& row : kRows) {
        auto* label = new QLabel(QString::fromLatin1(row.label), group);
        auto* value = new QLabel(QString::fromLatin1(row.placeholder), group);
        value->setObjectName(QStringLiteral("value%1").arg(row.controlId));
        value->setTextFormat(Qt::PlainText);
        grid->addWidget(label, line, 0);
        grid->addWidget(value, line, 1);
        ++line;
        if (!row.file) {
            // Made, but never shown.
            label->setObjectName(QStringLiteral("firmwareLabel"));
            label->setVisible(false);
            value->setVisible(false);
        }
    }
    grid->setColumnStretch(1, 1);
    // line is now one past the last row, 5 for the present table; the stretch there takes the
    // spare height and keeps the rows together at the top.
    grid->setRowStretch(line, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
}

void CProductPage::OnInitDialog()
{
    for (int controlId : kReadOrder) {
        const ProductRow* row = RowOf(controlId);
        if (!row)
            continue;
        // The lookup result is used unchecked, since the constructor named a value label for every
        // row of kRows.
        if (const std::optional<std::string> version = ReadVersion(*row))
            findChild<QLabel*>(QStringLiteral("value%1").arg(controlId))
                ->setText(QString::fromLatin1(version->data(), static_cast<qsizetype>(version->size())));
    }
}

}  // namespace tovik::app
