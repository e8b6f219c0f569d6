#include "cli/AdapterSession.h"

#include "cli/CliOutput.h"
#include "connection/ConnectionTexts.h"
#include "connection/TraceSaving.h"
#include "driver/FennTavDriver.h"
#include "platform/ByteText.h"
#include "platform/TextFormat.h"

#include <csignal>
#include <utility>

namespace tovik::cli {
namespace {

// Column widths of the row, after the fixed-format numbers.
struct Column {
    std::string (trace::CTraceBuffer::*text)(int) const;
    int width;
    std::string_view heading;
};
// The heading and the rows both walk this table, so a column added or moved here changes in both.
constexpr Column kTextColumns[] = {
    {&trace::CTraceBuffer::GetKindTag, 3, "MOD"},     {&trace::CTraceBuffer::GetSource, 8, "Source"},
    {&trace::CTraceBuffer::GetAddress, 9, "Address"}, {&trace::CTraceBuffer::GetFrameType, 5, "FTYP"},
    {&trace::CTraceBuffer::GetPollFinal, 2, "P"},     {&trace::CTraceBuffer::GetSendSeq, 3, "NS"},
    {&trace::CTraceBuffer::GetRecvSeq, 3, "NR"},      {&trace::CTraceBuffer::GetCallRef, 10, "CRV"},
};
// The fixed-format numbers: sequence, time, B channel and line.
constexpr std::string_view kNumbersHeading = "Seq  Time          B  L";

// The width is a minimum: "NS" at width 3 gets one space after it, while a longer text stays whole
// and pushes the rest right.
void AppendPadded(std::string& row, std::string_view text, int width)
{
    row += ' ';
    row += text;
    // Also guards the unsigned subtraction, which would wrap to a huge count for a longer text.
    if (static_cast<int>(text.size()) < width)
        row.append(static_cast<std::size_t>(width) - text.size(), ' ');
}

// This type may be written in a signal handler and read outside it; 0 means no signal has come.
volatile std::sig_atomic_t g_stopSignal = 0;

// Does no more than store the number, since few functions may be called inside a handler.
extern "C" void OnStopSignal(int signal)
{
    g_stopSignal = signal;
}

// With SIGPIPE caught, writing to a closed pipe fails with an error that the trace view can
// notice, instead of ending the process.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

}  // namespace

// The stop signals caught for as long as this lives, the earlier handlers put back afterwards.
class AdapterSession::StopSignals {
public:
    StopSignals()
    {
        // Cleared before the handlers go in, so that a signal arriving during the installation is
        // kept.
        g_stopSignal = 0;
        // The flags stay zero, without SA_RESTART, so a blocking system call that can be
        // interrupted returns early on a signal.
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
            ::sigaction(kStopSignals[i], &action, &m_previous[i]);
    }
    ~StopSignals()
    {
        for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
            ::sigaction(kStopSignals[i], &m_previous[i], nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    struct sigaction m_previous[std::size(kStopSignals)] {};
};

void CliAdapterUi::SaveCaptureAs(std::string path, bool text)
{
    // Exactly the kind asked for, under that name; one without an extension gets the kind's own.
    m_save = connection::ChoiceForTypedName(path, text ? connection::kTextSaveFilter : connection::kBinarySaveFilter,
                                            text ? connection::kTextExtension : connection::kLogExtension);
}

bool CliAdapterUi::AskYesNo(std::string_view text)
{
    if (text == connection::kRestartTraceQuestion)
        return true;
    // Every other question gets Yes only if SaveCaptureAs has set a choice, so that call must come
    // before the close.
    return m_save.has_value();
}

// Takes the first adapter without asking; an empty list gives no selection.
std::optional<int> CliAdapterUi::SelectAdapter(const std::vector<std::string>& names)
{
    if (names.empty())
        return std::nullopt;
    return 0;
}

std::optional<connection::SaveFileChoice> CliAdapterUi::AskSaveFile(const connection::SaveFileDialog&)
{
    // Offered once: a second dialog means the choice was turned down or could not be saved.
    if (m_saveOffered)
        return std::nullopt;
    m_saveOffered = true;
    return m_save;
}

void CliAdapterUi::SetTraceStatusText(const connection::CTovikMonDoc&, std::string_view text)
{
    std::fprintf(m_io.err, "%.*s\n", static_cast<int>(text.size()), text.data());
}

std::string FormatListHeading()
{
    std::string heading(kNumbersHeading);
    for (const Column& column : kTextColumns)
        AppendPadded(heading, column.heading, column.width);
    heading += " Message";
    return heading;
}

std::string FormatListRow(const trace::CTraceBuffer& buffer, int index, bool terminal)
{
    // Numbers are padded with zeros to a minimum: sequence 7 prints as 007, and 9:05:03 with 7
    // hundredths as 09:05:03.07.
    std::string row = platform::FormatText("%03d", buffer.GetSequence(index));
    platform::AppendFormat(row, "  %.2d:%.2d:%.2d.%.2d", buffer.GetHour(index), buffer.GetMinute(index),
                           buffer.GetSecond(index), buffer.GetHundredths(index));
    platform::AppendFormat(row, " %2d %2d", buffer.GetBChannel(index), buffer.GetLine(index));
    for (const Column& column : kTextColumns)
        AppendPadded(row, (buffer.*column.text)(index), column.width);
    row += ' ';
    // An ASCII record's text may hold line breaks; the row stays one line.
    std::string message = buffer.GetMessage(index);
    for (char& c : message)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    row += message;
    // Drops the column padding left when the message is empty, and blanks made from line breaks at
    // its end.
    while (!row.empty() && row.back() == ' ')
        row.pop_back();
    return terminal ? platform::VisibleControlOctets(row) : row;
}

void CliTraceView::OnUpdate(docview::View*, docview::UpdateHint hint, docview::HintValue value)
{
    if (hint != docview::kHintRecordAppended)
        return;
    auto* document = dynamic_cast<connection::CTovikMonDoc*>(GetDocument());
    if (!document || !document->GetTraceBuffer())
        return;
    // A closed or full standard output ends the printing; the record is counted as shown.
    ++m_printed;
    if (m_outputFailed)
        return;
    // The count was raised just above, so 1 means the first record; piped output gets no heading.
    if (m_printed == 1 && m_terminal)
        std::fprintf(m_out, "%s\n", FormatListHeading().c_str());
    std::string row = FormatListRow(*document->GetTraceBuffer(), static_cast<int>(value), m_terminal);
    row += '\n';
    // Flushing each row shows it at once and brings a write error to light here rather than at
    // exit.
    if (std::fwrite(row.data(), 1, row.size(), m_out) != row.size() || std::fflush(m_out) != 0)
        m_outputFailed = true;
}

AdapterSession::AdapterSession(const CommandIo& io, std::string_view command, Capture capture)
    : m_io(io),
      m_command(command),
      m_capture(capture),
      m_signals(std::make_unique<StopSignals>()),
      m_shownBefore(ScopedCliMessages::Shown()),
      m_ui(io),
      m_document(m_ui)
{
    m_document.SetCaptureWanted(capture == Capture::Wanted);
}

AdapterSession::~AdapterSession()
{
    // Runs while all members are still alive, so a stop signal during the closing and saving is
    // still caught.
    Close();
}


void AdapterSession::Complain(std::string_view text) const
{
    std::fprintf(m_io.err, "tovik %.*s: %.*s\n", static_cast<int>(m_command.size()), m_command.data(),
                 static_cast<int>(text.size()), text.data());
}

bool AdapterSession::Open()
{
    if (!driver::EnsureEmbeddedFennTavDriver()) {
        Complain("the simulated adapter cannot serve \\\\.\\FENNTAV");
        return false;
    }
    // Nothing is captured into a file that cannot be created: say so before the adapter opens.
    if (m_capture == Capture::Wanted && !m_document.CreateCaptureFile()) {
        Complain("cannot create the capture file " + m_document.GetFailedCaptureFilePath() + ": " +
                 platform::DescribeError(m_document.GetCaptureFileError()) + "; nothing was captured");
        return false;
    }
    std::string failure;
    if (!m_document.OpenAdapter(failure)) {
        Complain("the adapter could not be opened" + (failure.empty() ? std::string() : ": " + failure));
        return false;
    }
    // A signal during the wait only set the flag, so it is checked before the configuration is
    // read.
    if (Interrupted()) {
        Complain("stopped while the adapter was being opened");
        return false;
    }
    m_document.ReadConfiguration();
    return true;
}

void AdapterSession::Close()
{
    // The flag is set before the document closes, so a repeated call returns here.
    if (std::exchange(m_closed, true))
        return;
    m_document.Close();
}

bool AdapterSession::Interrupted() const
{
    return g_stopSignal != 0;
}

int AdapterSession::End(int status)
{
    // Closing comes first because saving the capture can itself show a failure, which the checks
    // below must count.
    Close();
    if (const std::uint32_t lost = m_document.GetRecordsLost()) {
        Complain(std::to_string(lost) +
                 " trace records could not be stored in the capture file (is the disk full?); it holds the "
                 "others, each whole");
        status = kExitFailure;
    }
    // Any message shown since the session was constructed turns even a successful status into a
    // failure.
    if (ScopedCliMessages::Shown() != m_shownBefore)
        status = kExitFailure;
    return status;
}

}  // namespace tovik::cli
