#pragma once
// Q.931 message decoding: the message header (protocol discriminator, call reference, message
// type) and the walk over the message's information elements with their codesets.

#include "trace/FrameDecode.h"
#include "trace/OctetReader.h"

#include <cstdint>
#include <span>

namespace tovik::trace {

// Decodes the message header at the start of layer3 (the frame from its layer-3 offset on) into
// out's protocol, call reference and message texts. A protocol other than Q.931 gets the
// unknown-protocol message and no call reference.
void DecodeMessageHeader(const OctetReader& layer3, FrameDecode& out);

// Builds out's element list from the Q.931 message that starts at layer3Offset in frame; does
// nothing unless options holds kOptionDecodeElements and the message is Q.931.
void DecodeInformationElements(std::span<const std::uint8_t> frame, std::uint32_t layer3Offset, unsigned options,
                               FrameDecode& out);

}  // namespace tovik::trace
