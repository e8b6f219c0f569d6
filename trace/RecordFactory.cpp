/*
 * Turns a raw trace record into a CTraceRecord in two steps. Prepare decodes by record type into
 * the builder's scratch members, gathers the results in m_parts and returns the size needed; Place
 * then builds the record in memory of that size. BuildTraceRecord runs both with memory from the
 * given resource, and RecordDeleter returns it there.
 */
#include "trace/RecordFactory.h"

#include "trace/CAsciiTraceRecord.h"
#include "trace/CLayer1TraceRecord.h"
#include "trace/ProtocolTables.h"

namespace tovik::trace {

std::size_t RecordBuilder::Prepare(const tracefile::RecordView& raw, unsigned options)
{
    static constexpr RecordParts kEmpty{};
    // Clears what the previous record set, since most fields are filled only for a D-channel
    // record. The parts refer to raw's bytes and to m_decode, so Place has to run before the next
    // Prepare.
    m_parts = kEmpty;
    m_parts.raw = raw;
    m_parts.data = {raw.Data(), raw.DataLength()};
    switch (raw.Type()) {
    case tracefile::kRecordAscii:
        // A final 0 is the adapter's terminator, not text: it leaves the record for good.
        m_parts.data = m_parts.data.first(AsciiTextLength(raw.Data(), raw.DataLength()));
        RenderAsciiMessage(m_parts.data.data(), m_parts.data.size(), m_message);
        m_parts.message = m_message;
        break;
    case tracefile::kRecordDChannel: {
        DecodeLapdFrame(m_parts.data, raw.Direction(), options, m_decode);
        const FrameDecode& d = m_decode;
        m_parts.fromNetwork = d.source == kSourceNetwork;
        m_parts.hasLayer3 = d.hasLayer3;
        m_parts.pollFinal = d.pollFinal;
        m_parts.address = d.Text(d.address);
        m_parts.sendSeq = d.Text(d.sendSeqText);
        m_parts.recvSeq = d.Text(d.recvSeqText);
        m_parts.callRef = d.Text(d.callRef);
        m_parts.namedMessageType = d.namedMessageType;
        m_parts.message = d.Text(d.message);
        m_parts.elements = &m_decode;
        break;
    }
    case tracefile::kRecordLayer1:
        m_message.clear();
        // Shorter data leaves the message empty.
        if (raw.DataLength() >= tracefile::kLayer1StatusSize)
            platform::AppendLayout(m_message, kLayer1MessageFormat, {raw.Data()[0], raw.Data()[1]});
        m_parts.message = m_message;
        break;
    default: break;
    }
    return CTraceRecord::SizeFor(m_parts);
}

void RecordDeleter::operator()(CTraceRecord* record) const
{
    // The size and alignment must equal those of the allocation, so Size() has to match what
    // Prepare returned.
    memory->deallocate(record, record->Size(), kRecordAlignment);
}

RecordPtr BuildTraceRecord(const tracefile::RecordView& raw, unsigned options, std::pmr::memory_resource* memory)
{
    // One builder per thread, so threads do not share scratch buffers.
    thread_local RecordBuilder builder;
    const std::size_t size = builder.Prepare(raw, options);
    return RecordPtr(builder.Place(memory->allocate(size, kRecordAlignment)), RecordDeleter{memory});
}

}  // namespace tovik::trace
