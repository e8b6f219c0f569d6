#include "app/CaptureFiles.h"

#include "app/AppStrings.h"
#include "app/FileDialogs.h"
#include "app/MessageBoxes.h"
#include "connection/CTovikMonDoc.h"
#include "interop/PcapExport.h"
#include "interop/PcapImport.h"
#include "platform/TextFormat.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace tovik::app {
namespace {

using Magic = std::array<unsigned char, 4>;

// The first four octets of the file as written: pcap in both byte orders, with micro- and with
// nanosecond times, and pcapng's section header block.
constexpr auto kCaptureMagics = std::to_array<Magic>({
    {0xa1, 0xb2, 0xc3, 0xd4},
    {0xd4, 0xc3, 0xb2, 0xa1},
    {0xa1, 0xb2, 0x3c, 0x4d},
    {0x4d, 0x3c, 0xb2, 0xa1},
    {0x0a, 0x0d, 0x0d, 0x0a},
});

// The log a window's records are in: a log window's file, an adapter window's capture file.
std::string LogOfDocument(docview::Document& document)
{
    if (auto* adapter = dynamic_cast<connection::CTovikMonDoc*>(&document))
        return adapter->GetCaptureFilePath();
    return document.GetPathName();
}

std::string ExportMessage(const interop::ExportResult& result, const std::string& pcapPath, bool liveCapture)
{
    if (!result.ok) {
        std::string text = platform::FormatText(kExportPcapFailedFormat, result.error.c_str());
        if (liveCapture)
            text += kCaptureStillWrittenText;
        return text;
    }
    return platform::FormatText(kExportedPcapFormat, static_cast<unsigned long long>(result.summary.packets),
                                pcapPath.c_str(), static_cast<unsigned long long>(result.summary.LeftOut()));
}

std::string NotesMessage(const interop::ImportResult& result, const std::string& capturePath)
{
    std::string text = platform::FormatText(kImportNotesFormat, capturePath.c_str());
    for (const std::string& note : result.notes)
        text += note + '\n';
    if (result.notesLeftOut > 0)
        text += platform::FormatText(kMoreImportNotesFormat, static_cast<unsigned long long>(result.notesLeftOut));
    return text;
}

// A new empty file for the imported log, in the temporary directory; empty when none can be made.
std::string NewTemporaryLog()
{
    QTemporaryFile file(QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                            .filePath(QStringLiteral("tovikmon-capture-XXXXXX.log")));
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    return QFile::encodeName(file.fileName()).toStdString();
}

}  // namespace

void ExportDocumentToPcap(QWidget* parent, docview::Document& document)
{
    const std::string logPath = LogOfDocument(document);
    if (logPath.empty()) {
        ShowMessageBox(parent, kNoCaptureFileText);
        return;
    }
    connection::SaveFileDialog dialog;
    dialog.defaultExtension = kExportPcapExtension;
    dialog.initialName = std::filesystem::path(logPath).replace_extension(kExportPcapExtension).string();
    dialog.filter = kExportPcapFilter;
    dialog.promptOverwrite = true;
    const std::optional<connection::SaveFileChoice> choice = AskSaveFile(parent, dialog);
    if (!choice)
        return;
    // The complete records are exported; a capture still being written may end inside a record,
    // and the export then refuses it with the reader's own message, which the box shows.
    const bool liveCapture = dynamic_cast<connection::CTovikMonDoc*>(&document) != nullptr;
    const interop::ExportResult result = interop::ExportTraceLogToPcap(logPath, choice->path);
    ShowMessageBox(parent, ExportMessage(result, choice->path, liveCapture));
}

bool IsCaptureFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    Magic magic{};
    if (!file.read(reinterpret_cast<char*>(magic.data()), magic.size()))
        return false;
    return std::find(kCaptureMagics.begin(), kCaptureMagics.end(), magic) != kCaptureMagics.end();
}

std::optional<std::string> ImportCaptureForOpening(QWidget* parent, const std::string& capturePath)
{
    const std::string logPath = NewTemporaryLog();
    if (logPath.empty()) {
        ShowMessageBox(parent, platform::FormatText(kTemporaryLogFailedFormat, capturePath.c_str()));
        return std::nullopt;
    }
    const interop::ImportResult result = interop::ImportCaptureToLog(capturePath, logPath, interop::ImportOptions{});
    if (!result.ok) {
        std::error_code ignored;
        std::filesystem::remove(logPath, ignored);
        ShowMessageBox(parent, result.error);
        return std::nullopt;
    }
    if (!result.notes.empty())
        ShowMessageBox(parent, NotesMessage(result, capturePath));
    return logPath;
}

CCaptureLogDoc::~CCaptureLogDoc()
{
    if (m_temporaryLog.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove(m_temporaryLog, ignored);
}

}  // namespace tovik::app
