#pragma once
// A seam for the tests: failures of the platform that cannot be brought about from outside (an
// allocation that fails, a stream that refuses unbuffered writing). Only the tests set them.

namespace tovik::listing {

enum ListingFault : unsigned {
    kNoListingFault = 0,
    kTextListingBufferFault = 1 << 0,     // the text listing's record buffer
    kExtendedListingBufferFault = 1 << 1, // the extended listing's entry and record buffers
    kUnbufferedWritingFault = 1 << 2,     // the extended listing's switch to unbuffered writing
};

unsigned ActiveListingFaults();
bool IsListingFaultActive(ListingFault fault);

// Acts out the faults while it lives.
class ScopedListingFaults {
public:
    explicit ScopedListingFaults(unsigned faults);
    ~ScopedListingFaults();
    ScopedListingFaults(const ScopedListingFaults&) = delete;
    ScopedListingFaults& operator=(const ScopedListingFaults&) = delete;

private:
    unsigned m_previous;
};

}  // namespace tovik::listing
