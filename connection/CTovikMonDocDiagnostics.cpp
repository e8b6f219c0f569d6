// The diagnostics report: the registry configuration and the card status, as plain text.

#include "connection/CTovikMonDoc.h"

#include "connection/ConnectionTexts.h"
#include "listing/ListingFiles.h"
#include "platform/TextFormat.h"

namespace tovik::connection {
namespace {

// Space reserved up front for a status text, not a limit: a longer one still fits, since the
// string grows.
constexpr std::size_t kStatusTextCapacity = 100;

// Writes the pieces of the report; remembers whether any write fell short.
class ReportWriter {
public:
    // Keeps a reference, so the file must outlive the writer.
    explicit ReportWriter(platform::File& file) : m_file(file) {}

    // The first failure sticks: later calls write nothing, so the caller can write the whole
    // report and ask Failed once. Empty text never reaches the file.
    void Write(std::string_view text)
    {
        if (!m_failed && !text.empty() && m_file.Write(text.data(), text.size()) != platform::kErrorSuccess)
            m_failed = true;
    }
    void Line(std::string_view label, std::string_view value, bool newline = true)
    {
        Write(label);
        Write(value);
        if (newline)
            Write("\n");
    }
    bool Failed() const { return m_failed; }

private:
    platform::File& m_file;
    bool m_failed = false;
};

}  // namespace

// A cancelled dialog returns no choice and nothing is written. The result of WriteDiagnostics can
// be dropped because it reports its own failures to the user.
void CTovikMonDoc::OnSaveDiagnostics()
{
    SaveFileDialog dialog;
    dialog.defaultExtension = kDiagnosticsDefaultExtension;
    dialog.initialName = kDiagnosticsDefaultName;
    dialog.filter = kDiagnosticsFilter;
    dialog.promptOverwrite = true;
    dialog.pathMustExist = true;
    dialog.hideReadOnly = true;
    if (std::optional<SaveFileChoice> choice = m_ui.AskSaveFile(dialog))
        WriteDiagnostics(choice->path);
}

bool CTovikMonDoc::WriteDiagnostics(const std::string& path)
{
    // Written beside the file it replaces and put in its place once complete: a report that
    // cannot be written whole leaves an earlier one of that name as it was.
    listing::ReplacementFile replacement(path);
    platform::File file = platform::File::Open(replacement.WritePath(), platform::kAccessWrite, platform::kShareNone,
                                               platform::Disposition::CreateAlways);
    if (!file.IsOpen()) {
        m_ui.ShowMessage(std::string(kFileNotOpenedStart) + path + std::string(kFileNotOpenedEnd));
        return false;
    }
    ReadConfiguration();

    ReportWriter report(file);
    report.Write(kRegistryHeading);
    report.Line(kLine1SpidLabel, m_strSpid1);
    report.Line(kLine1PhoneLabel, m_strPhone1);
    report.Line(kSwitchTypeLabel, m_strSwitchType);
    report.Line(kTermMgmtLabel, m_strTermMgmt);
    report.Write(platform::FormatText(kTerminalCountFormat, static_cast<int>(m_nLinks)));
    if (m_nLinks > 1) {
        report.Line(kLine2SpidLabel, m_strSpid2);
        report.Line(kLine2PhoneLabel, m_strPhone2);
    }
    report.Write(kCardHeading);

    // The order matches the CardStatusTexts members filled below and the labels written after
    // that.
    std::string texts[7];
    for (std::string& text : texts)
        text.reserve(kStatusTextCapacity);
    std::string failure;
    // Result and failure text are not used: GetCardStatus presets all seven texts, so the report
    // has wording for them even when the card does not answer.
    GetCardStatus(failure, m_nLinks,
                  CardStatusTexts{&texts[0], &texts[1], &texts[2], &texts[3], &texts[4], &texts[5], &texts[6]});
    report.Line(kLineStatusLabel, texts[0]);
    report.Line(kReceivingLabel, texts[1]);
    report.Line(kTransmissionLabel, texts[2]);
    report.Line(kL2Link1Label, texts[3]);
    report.Line(kL3Link1Label, texts[4]);
    report.Line(kL2Link2Label, texts[5]);
    report.Line(kL3Link2Label, texts[6], false);

    // The flush is skipped after a failed write, as the outcome is settled by then.
    bool failed = report.Failed() || file.Flush() != platform::kErrorSuccess;
    // Closed before Discard or Commit, because the file was opened without sharing and an open
    // handle would stand in the way of removing or renaming it.
    file.Close();
    if (failed)
        replacement.Discard();
    else
        failed = !replacement.Commit();
    // Covers a failed write, flush or commit alike; the message names the path the user chose, not
    // the one written to.
    if (failed) {
        m_ui.ShowMessage(std::string(kFileNotOpenedStart) + path + std::string(kFileNotWrittenEnd));
        return false;
    }
    return true;
}

}  // namespace tovik::connection
