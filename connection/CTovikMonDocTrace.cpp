// The trace commands, the record hand-off, and the Card Status and Information commands.

#include "connection/CTovikMonDoc.h"

#include "connection/ConnectionTexts.h"
#include "docview/View.h"
#include "service/TavProtocol.h"

namespace tovik::connection {

std::uint32_t CTovikMonDoc::BuildTraceMask() const
{
    return (m_bDChannelTrace ? tav::kTraceMaskDChannel : 0) | (m_bAsciiTrace ? tav::kTraceMaskAscii : 0) |
           (m_bLayer1Trace ? tav::kTraceMaskLayer1 : 0);
}

void CTovikMonDoc::OnDChannelTrace()
{
    OnTraceCommand(TraceKind::DChannel);
}

void CTovikMonDoc::OnAsciiTrace()
{
    OnTraceCommand(TraceKind::Ascii);
}

void CTovikMonDoc::OnLayer1Trace()
{
    OnTraceCommand(TraceKind::Layer1);
}

void CTovikMonDoc::OnTraceCommand(TraceKind kind)
{
    const std::uint32_t oldMask = m_nTraceMask;
    m_nTraceMask = 0;
    int& flag = kind == TraceKind::DChannel ? m_bDChannelTrace : kind == TraceKind::Ascii ? m_bAsciiTrace : m_bLayer1Trace;
    flag = flag ? 0 : 1;
    m_nTraceMask = BuildTraceMask();

    // Switching the last kind off stops only the reader; the adapter keeps tracing.
    if (m_pTraceBuffer->IsReaderRunning() && !m_bDChannelTrace && !m_bAsciiTrace && !m_bLayer1Trace) {
        m_pTraceBuffer->StopReader();
        return;
    }

    std::string failure;
    if (m_nTraceMask != oldMask && m_ui.AskYesNo(kRestartTraceQuestion, kInformationCaption)) {
        if (DisableTrace(failure) && !EnableTrace(failure)) {
            m_ui.ShowMessage(kCouldNotRestartTraceText);
            return;
        }
    }

    const int others = m_bDChannelTrace + m_bAsciiTrace + m_bLayer1Trace - flag;
    if (!flag || others != 0)
        return;

    if (m_pTraceBuffer->GetRecordCount() > 0)
        UpdateAllViews(nullptr, docview::kHintTraceRestarted, 0);
    m_pTraceView = GetFirstView();
    if (m_pTraceView)
        m_pTraceBuffer->SetTargetWindow(dynamic_cast<trace::TraceRecordTarget*>(m_pTraceView));

    if (!EnableTrace(failure)) {
        m_ui.ShowMessage(kCouldNotStartTraceText);
        return;
    }
    // A capture path the reader cannot take has been reported by the reader itself.
    if (m_pTraceBuffer->StartReader())
        m_ui.SetTraceStatusText(std::string(kTraceStatusPrefix) + m_pTraceBuffer->GetCaptureFilePath());
}

int CTovikMonDoc::OnTraceRecord(const trace::TraceReaderParams& params)
{
    const int index = m_pTraceBuffer->AppendRecord(params);
    UpdateAllViews(nullptr, docview::kHintRecordAppended, index);
    m_pTraceBuffer->AcknowledgeRecord();
    return 1;
}

void CTovikMonDoc::OnCardStatus()
{
    if (m_bStatusShown) {
        if (m_pStatusFrame) {
            m_pStatusFrame->DestroyWindow();
            m_pStatusFrame = nullptr;
        }
        m_bStatusShown = 0;
        return;
    }
    if (EnableStatsUpdate(-1))
        EnableStatsUpdate(0);
    m_pStatusFrame = m_ui.CreateCardStatusWindow(*this, kCardStatusTitle);
    if (m_pStatusFrame)
        m_bStatusShown = 1;
    EnableStatsUpdate(1);
}

void CTovikMonDoc::OnInformation()
{
    ReadConfiguration();
    m_ui.ShowInformation(kAdapterInformationCaption, GetConfiguration());
}

}  // namespace tovik::connection
