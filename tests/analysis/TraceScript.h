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
#include <span>
#include <string_view>
#include <vector>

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
inline void AppendScript(trace::CTraceBuffer& buffer, std::span<const ScriptStep> steps)
{
    std::uint16_t sequence = static_cast<std::uint16_t>(buffer.GetRecordCount() + 1);
    for (const ScriptStep& step : steps) {
        const Bytes record = StepRecord(step, sequence++);
        buffer.AppendRecord(tracefile::RecordView(record.data(), static_cast<std::uint32_t>(record.size())));
    }
}

inline void AppendScript(trace::CTraceBuffer& buffer, std::initializer_list<ScriptStep> steps)
{
    AppendScript(buffer, std::span<const ScriptStep>(steps.begin(), steps.size()));
}

// The steps as a whole trace log file.
inline Bytes ScriptLog(std::span<const ScriptStep> steps)
{
    Bytes log = FileHeaderBytes();
    std::uint16_t sequence = 1;
    for (const ScriptStep& step : steps) {
        const Bytes record = StepRecord(step, sequence++);
        log.insert(log.end(), record.begin(), record.end());
    }
    return log;
}

// An outgoing call of TEI 64 to 2125550147, answered after 6 s and cleared by the caller after
// 20.05 s, with RR frames between its messages and a frame of another link in the middle.
inline std::vector<ScriptStep> AnsweredOutgoingCall()
{
    return {
        Te(0, "00 81 00 00 08 01 01 05 04 03 80 90 A2 18 01 83 6C 0B 81 34 30 38 35 35 35 31 32 33 34 "
              "70 0B 80 32 31 32 35 35 35 30 31 34 37"),  // 0 SETUP
        Nt(8, "00 81 01 02"),                           // 1 RR
        Nt(12, "02 81 00 02 08 01 81 02 18 01 89"),     // 2 CALL PROCEEDING
        Te(15, "02 81 01 02"),                          // 3 RR
        Nt(150, "02 81 02 02 08 01 81 01 34 01 01"),    // 4 ALERTING
        Nt(600, "02 81 04 02 08 01 81 07"),             // 5 CONNECT
        Te(605, "00 81 02 06 08 01 01 0F"),             // 6 CONNECT ACKNOWLEDGE
        Te(1000, "00 85 00 00 08 00 7B"),               // 7 another link
        Te(2605, "00 81 04 06 08 01 01 45 08 02 80 90"),  // 8 DISCONNECT
        Nt(2610, "02 81 06 06 08 01 81 4D"),            // 9 RELEASE
        Te(2615, "00 81 06 08 08 01 01 5A"),            // 10 RELEASE COMPLETE
        Nt(2620, "00 81 01 08"),                        // 11 RR after the call
    };
}

}  // namespace tovik::test
