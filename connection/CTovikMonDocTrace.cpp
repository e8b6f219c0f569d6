// The trace commands, the record hand-off, and the Card Status and Information commands.

#include "connection/CTovikMonDoc.h"

#include "connection/ConnectionTexts.h"
#include "docview/View.h"
#include "protocol/TavProtocol.h"

#include <algorithm>

namespace tovik::connection {

std::uint32_t CTovikMonDoc::BuildTraceMask() const
{
    return (m_bDChannelTrace ? protocol::kTraceMaskDChannel : 0) | (m_bAsciiTrace ? protocol::kTraceMaskAscii : 0) |
           (m_bLayer1Trace ? protocol::kTraceMaskLayer1 : 0);
}

void CTovikMonDoc::OnDChannelTrace()
{
    SetTraceKinds(m_nTraceMask ^ protocol::kTraceMaskDChannel);
}

void CTovikMonDoc::OnAsciiTrace()
{
    SetTraceKinds(m_nTraceMask ^ protocol::kTraceMaskAscii);
}

void CTovikMonDoc::OnLayer1Trace()
{
    SetTraceKinds(m_nTraceMask ^ protocol::kTraceMaskLayer1);
}

void CTovikMonDoc::SetTraceKinds(std::uint32_t mask)
{
    const std::uint32_t oldMask = m_nTraceMask;
    const bool anyKindBefore = m_bDChannelTrace || m_bAsciiTrace || m_bLayer1Trace;
    m_bDChannelTrace = (mask & protocol::kTraceMaskDChannel) ? 1 : 0;
    m_bAsciiTrace = (mask & protocol::kTraceMaskAscii) ? 1 : 0;
    m_bLayer1Trace = (mask & protocol::kTraceMaskLayer1) ? 1 : 0;
    m_nTraceMask = BuildTraceMask();

    // Switching the last kind off stops only the reader; the adapter keeps tracing.
    const bool anyKind = m_bDChannelTrace || m_bAsciiTrace || m_bLayer1Trace;
    if (!anyKind)
        m_bTraceAwaitsView = false;
    if (m_pTraceBuffer->IsReaderRunning() && !anyKind) {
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

    // The trace starts when the first kind goes on.
    if (anyKindBefore || !anyKind)
        return;

    if (m_pTraceBuffer->GetRecordCount() > 0)
        UpdateAllViews(nullptr, docview::kHintTraceRestarted, 0);
    TargetTraceView(NextTraceView(nullptr));
    m_bTraceAwaitsView = false;

    if (!EnableTrace(failure)) {
        m_ui.ShowMessage(kCouldNotStartTraceText);
        return;
    }
    // A capture path the reader cannot take has been reported by the reader itself.
    if (m_pTraceBuffer->StartReader())
        m_ui.SetTraceStatusText(*this, std::string(kTraceStatusPrefix) + m_pTraceBuffer->GetCaptureFilePath());
}

int CTovikMonDoc::OnTraceRecord(const trace::TraceReaderParams& params)
{
    const int index = m_pTraceBuffer->AppendRecord(params);
    UpdateAllViews(nullptr, docview::kHintRecordAppended, index);
    m_pTraceBuffer->AcknowledgeRecord();
    return 1;
}

const CTovikMonDoc::TraceViewEntry* CTovikMonDoc::NextTraceView(const docview::View* excluded) const
{
    const std::vector<docview::View*>& shown = GetViews();
    for (const TraceViewEntry& entry : m_traceViews) {
        if (entry.view != excluded && std::find(shown.begin(), shown.end(), entry.view) != shown.end())
            return &entry;
    }
    return nullptr;
}

void CTovikMonDoc::TargetTraceView(const TraceViewEntry* entry)
{
    m_pTraceView = entry ? entry->view : nullptr;
    if (m_pTraceBuffer)
        m_pTraceBuffer->SetTargetWindow(entry ? entry->target : nullptr);
}

void CTovikMonDoc::AddTraceView(docview::View& view, trace::TraceRecordTarget& target)
{
    auto known = std::find_if(m_traceViews.begin(), m_traceViews.end(),
                              [&](const TraceViewEntry& entry) { return entry.view == &view; });
    if (known != m_traceViews.end()) {
        if (known->target == &target)
            return;
        // A view that registers again with another target goes to the back with it.
        ReleaseTraceView(view);
    }
    m_traceViews.push_back(TraceViewEntry{&view, &target});
    if (m_pTraceView || !m_pTraceBuffer)
        return;
    // A trace that runs, or waits, with nobody to take its records: this view takes them.
    const bool running = m_pTraceBuffer->IsReaderRunning();
    if (!running && !m_bTraceAwaitsView)
        return;
    const TraceViewEntry* next = NextTraceView(nullptr);
    if (!next)
        return;  // not one of the document's views yet
    if (running)
        m_pTraceBuffer->StopReader();
    TargetTraceView(next);
    m_bTraceAwaitsView = false;
    m_pTraceBuffer->StartReader();
}

void CTovikMonDoc::ReleaseTraceView(docview::View& view)
{
    std::erase_if(m_traceViews, [&](const TraceViewEntry& entry) { return entry.view == &view; });
    if (m_pTraceView != &view)
        return;
    if (!m_pTraceBuffer || !m_pTraceBuffer->IsReaderRunning()) {
        TargetTraceView(NextTraceView(&view));
        return;
    }
    // The stop drops the record on its way to the view, unless the view took it; the restart
    // hands every record not taken to the next view, from where the last one taken ended.
    m_pTraceBuffer->StopReader();
    const TraceViewEntry* next = NextTraceView(&view);
    TargetTraceView(next);
    if (next)
        m_pTraceBuffer->StartReader();
    else
        m_bTraceAwaitsView = true;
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
