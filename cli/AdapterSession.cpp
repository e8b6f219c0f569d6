#include "cli/AdapterSession.h"

#include "connection/ConnectionTexts.h"
#include "connection/TraceSaving.h"
#include "driver/FennTavDriver.h"
#include "platform/TextFormat.h"

#include <utility>

namespace tovik::cli {
namespace {

// Column widths of the row, after the fixed-format numbers.
struct Column {
    std::string (trace::CTraceBuffer::*text)(int) const;
    int width;
};
constexpr Column kTextColumns[] = {
    {&trace::CTraceBuffer::GetKindTag, 3},  {&trace::CTraceBuffer::GetSource, 8}, {&trace::CTraceBuffer::GetAddress, 9},
    {&trace::CTraceBuffer::GetFrameType, 5}, {&trace::CTraceBuffer::GetPollFinal, 2}, {&trace::CTraceBuffer::GetSendSeq, 3},
    {&trace::CTraceBuffer::GetRecvSeq, 3},  {&trace::CTraceBuffer::GetCallRef, 10},
};

}  // namespace

void CliAdapterUi::SaveCaptureAs(std::string path, bool text)
{
    // As the save dialog gives it back: absolute, the default extension added where none was typed.
    const connection::SaveFileDialog dialog = connection::TraceSaveDialog(std::string());
    m_save = connection::ChoiceForTypedName(path, text ? connection::kTextSaveFilter : connection::kBinarySaveFilter,
                                            dialog.defaultExtension);
}

bool CliAdapterUi::AskYesNo(std::string_view text)
{
    if (text == connection::kRestartTraceQuestion)
        return true;
    return m_save.has_value();
}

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

void CliAdapterUi::SetTraceStatusText(std::string_view text)
{
    std::fprintf(m_io.err, "%.*s\n", static_cast<int>(text.size()), text.data());
}

std::string FormatListRow(const trace::CTraceBuffer& buffer, int index)
{
    std::string row = platform::FormatText("%03d", buffer.GetSequence(index));
    platform::AppendFormat(row, "  %.2d:%.2d:%.2d.%.2d", buffer.GetHour(index), buffer.GetMinute(index),
                           buffer.GetSecond(index), buffer.GetHundredths(index));
    platform::AppendFormat(row, " %2d %2d", buffer.GetBChannel(index), buffer.GetLine(index));
    for (const Column& column : kTextColumns) {
        std::string text = (buffer.*column.text)(index);
        row += ' ';
        row += text;
        if (static_cast<int>(text.size()) < column.width)
            row.append(static_cast<std::size_t>(column.width) - text.size(), ' ');
    }
    row += ' ';
    // An ASCII record's text may hold line breaks; the row stays one line.
    for (char c : buffer.GetMessage(index))
        row += c == '\n' || c == '\r' || c == '\t' ? ' ' : c;
    while (!row.empty() && row.back() == ' ')
        row.pop_back();
    return row;
}

void CliTraceView::OnUpdate(docview::View*, docview::UpdateHint hint, docview::HintValue value)
{
    if (hint != docview::kHintRecordAppended)
        return;
    auto* document = dynamic_cast<connection::CTovikMonDoc*>(GetDocument());
    if (!document || !document->GetTraceBuffer())
        return;
    std::string row = FormatListRow(*document->GetTraceBuffer(), static_cast<int>(value));
    std::fprintf(m_out, "%s\n", row.c_str());
    std::fflush(m_out);
    ++m_printed;
}

AdapterSession::AdapterSession(const CommandIo& io, std::string_view command)
    : m_io(io), m_command(command), m_ui(io), m_document(m_ui)
{
}

AdapterSession::~AdapterSession()
{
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
    std::string failure;
    if (!m_document.OpenAdapter(failure)) {
        Complain("the adapter could not be opened" + (failure.empty() ? std::string() : ": " + failure));
        return false;
    }
    m_document.ReadConfiguration();
    return true;
}

void AdapterSession::Close()
{
    if (std::exchange(m_closed, true))
        return;
    m_document.Close();
}

}  // namespace tovik::cli
