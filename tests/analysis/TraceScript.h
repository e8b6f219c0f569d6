#pragma once
// A small trace written as a script of frames for the analysis tests: each step is a time (in
// hundredths from 10:00:00), the sending side and the frame as hex text ("00 81 7F"), or a
// layer-1 status. The records are built as a loaded log builds them.

#include "tests/support/TraceBytes.h"
#include "tests/trace/HexFrame.h"

#include "trace/CTraceBuffer.h"
#include "tracefile/TraceFormat.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>

namespace tovik::test {

// Direction octets of the trace records: bit 0 set for the network side.
inline constexpr std::uint8_t kFromTe = 0x00;
inline constexpr std::uint8_t kFromNt = 0x01;

struct ScriptStep {
    std::uint32_t hundredths = 0;
    enum Kind { Frame, Layer1, Text } kind = Frame;
    std::uint8_t direction = kFromTe;
    std::string_view hex;        // the frame, or the text of an ASCII record
    std::uint8_t receive = 0;    // layer 1
    std::uint8_t transmit = 0;
};

inline ScriptStep Te(std::uint32_t hundredths, std::string_view hex)
{
    return {hundredths, ScriptStep::Frame, kFromTe, hex};
}
inline ScriptStep Nt(std::uint32_t hundredths, std::string_view hex)
{
    return {hundredths, ScriptStep::Frame, kFromNt, hex};
}
inline ScriptStep L1(std::uint32_t hundredths, std::uint8_t receive, std::uint8_t transmit)
{
    return {hundredths, ScriptStep::Layer1, kFromTe, {}, receive, transmit};
}
inline ScriptStep Ascii(std::uint32_t hundredths, std::string_view text)
{
    return {hundredths, ScriptStep::Text, kFromTe, text};
}

inline RecordHead HeadAt(std::uint32_t hundredths, std::uint16_t sequence)
{
    const std::uint32_t seconds = hundredths / 100;
    RecordHead head;
    head.sequence = sequence;
    head.hour = static_cast<std::uint8_t>(10 + seconds / 3600);
    head.minute = static_cast<std::uint8_t>(seconds / 60 % 60);
    head.second = static_cast<std::uint8_t>(seconds % 60);
    head.hundredths = static_cast<std::uint8_t>(hundredths % 100);
    head.line = 0;
    return head;
}

inline Bytes StepRecord(const ScriptStep& step, std::uint16_t sequence)
{
    const RecordHead head = HeadAt(step.hundredths, sequence);
    switch (step.kind) {
    case ScriptStep::Layer1: return Layer1Record(step.receive, step.transmit, head);
    case ScriptStep::Text: return AsciiRecord(step.hex, head);
    case ScriptStep::Frame: break;
    }
    const HexFrame frame(step.hex);
    return FrameRecord(step.direction, Bytes(frame.Octets().begin(), frame.Octets().end()), head);
}

// Appends the steps' records to buffer.
inline void AppendScript(trace::CTraceBuffer& buffer, std::initializer_list<ScriptStep> steps)
{
    std::uint16_t sequence = static_cast<std::uint16_t>(buffer.GetRecordCount() + 1);
    for (const ScriptStep& step : steps) {
        const Bytes record = StepRecord(step, sequence++);
        buffer.AppendRecord(tracefile::RecordView(record.data(), static_cast<std::uint32_t>(record.size())));
    }
}

}  // namespace tovik::test
