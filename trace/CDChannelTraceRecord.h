#pragma once
// A D-channel record: one LAPD frame, decoded into the layer-2 summary, the Q.931 message and its
// information elements.

#include "trace/CTraceRecord.h"

namespace tovik::trace {

struct FrameDecode;

class CDChannelTraceRecord : public CTraceRecord {
public:
    using CTraceRecord::CTraceRecord;

    int Decode(const tracefile::RecordView& raw, unsigned options) override;
    std::string GetKindTag() const override;
    std::string GetSource() const override;
    std::string GetAddress() const override;
    std::string GetFrameType() const override;
    std::string GetPollFinal() const override;
    std::string GetSendSeq() const override;
    std::string GetRecvSeq() const override;
    std::string GetCallRef() const override;
    int GetElementCount() const override;
    const CDecodedElement* GetElementAt(int index) const override;

private:
    void Keep(const FrameDecode& decode);
};

}  // namespace tovik::trace
