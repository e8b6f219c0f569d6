#pragma once
// B-channel, PPP and X.25 records (types 4 to 6): opaque bytes, shown as a hex dump under a kind tag.

#include "trace/CTraceRecord.h"

namespace tovik::trace {

class COpaqueTraceRecord : public CTraceRecord {
public:
    COpaqueTraceRecord(std::uint16_t recordType, std::uint32_t dataLength,
                       std::pmr::memory_resource* memory = std::pmr::new_delete_resource());

    std::string GetKindTag() const override;

private:
    std::uint16_t m_recordType;
};

}  // namespace tovik::trace
