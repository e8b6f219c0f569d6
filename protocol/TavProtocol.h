#pragma once
// The wire protocol between tavagent and the FennTav driver: the one control code, the 332-byte
// request block and its per-operation fields, the management message headers and opcodes, the
// trace mask, and the status and statistics blocks of the answers. Definitions only; the library
// and the driver (the simulated one included) both take their numbers from here.
//
// All integers are little-endian. A read returns the message at offset 16 (at most 316 bytes); a
// write carries a class byte at 16 and the message from 17 (at most 315 bytes). The trace event
// messages a read also returns are laid out by the trace log format (tracefile/TraceFormat.h),
// whose record writers take them apart.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovik::protocol {

// ---- Device and control request -------------------------------------------------------------

inline constexpr std::string_view kDeviceNameNt = "\\\\.\\FENNTAV";
inline constexpr std::string_view kDeviceNameVxd = "\\\\.\\FENNTAV.VXD";
// The device name without its "\\.\" prefix, as a driver registers it.
inline constexpr std::string_view kDeviceShortName = "FENNTAV";

// Device type 0xCCCC, function 0x801, buffered, any access.
inline constexpr std::uint32_t kControlCode = 0xCCCC2004u;
inline constexpr std::size_t kRequestSize = 332;
using RequestBlock = std::array<std::uint8_t, kRequestSize>;

// The adapter's clock, in which the trace events and the statistics count time: hundredths of a
// second.
inline constexpr std::uint32_t kTicksPerSecond = 100;

// The one time-out of the protocol: a request the driver has not completed, or a management
// message it has not answered, within this is given up (scaled only by the platform's test factor).
inline constexpr std::uint32_t kDriverTimeoutMs = 10000;

enum Operation : std::uint32_t {
    kOpRegister = 1,
    kOpOpen = 2,
    kOpClose = 3,
    kOpRead = 4,
    kOpWrite = 5,
    kOpUnregister = 6,
};

// Every operation.
inline constexpr std::size_t kReqOffOperation = 0;
inline constexpr std::size_t kReqOffRegistration = 4;

// Op 1, register.
inline constexpr std::size_t kRegisterOffAdapterCount = 8;
inline constexpr std::size_t kRegisterOffNames = 12;
inline constexpr std::size_t kNameSlotSize = 40;  // UTF-16LE, 16-bit terminator: 19 characters at most
inline constexpr std::size_t kNameSlotCount = 8;
inline constexpr std::size_t kMaxNameUnits = kNameSlotSize / 2 - 1;

// Op 2, open.
inline constexpr std::size_t kOpenOffName = 8;
inline constexpr std::size_t kOpenOffConnection = 48;
inline constexpr std::size_t kOpenOffResponse = 52;

// Op 3, close.
inline constexpr std::size_t kCloseOffConnection = 8;
inline constexpr std::size_t kCloseOffResponse = 12;

// Op 4, read.
inline constexpr std::size_t kReadOffConnection = 8;
inline constexpr std::size_t kReadOffHeaderLength = 12;  // 16 bits
inline constexpr std::size_t kReadOffDataLength = 14;    // 16 bits
inline constexpr std::size_t kReadOffMessage = 16;
inline constexpr std::size_t kMaxReadMessage = kRequestSize - kReadOffMessage;  // 316

// Op 5, write.
inline constexpr std::size_t kWriteOffConnection = 8;
inline constexpr std::size_t kWriteOffHeaderLength = 12;  // 16 bits
inline constexpr std::size_t kWriteOffDataLength = 14;    // 16 bits
inline constexpr std::size_t kWriteOffClass = 16;
inline constexpr std::size_t kWriteOffMessage = 17;
inline constexpr std::size_t kMaxWriteMessage = kRequestSize - kWriteOffMessage;  // 315
inline constexpr std::uint8_t kWriteClassManagement = 2;

// ---- Management messages --------------------------------------------------------------------

// Both headers start with a module word and a version word (read together: 0x00010001 for the
// GSM, 0x00010002 for the line), then the command or opcode and the status.
inline constexpr std::size_t kMsgOffModule = 0;   // 16 bits
inline constexpr std::size_t kMsgOffVersion = 2;  // 16 bits, always 1
inline constexpr std::size_t kMsgOffOpcode = 4;   // 32 bits; the message type of what the driver returns
inline constexpr std::size_t kMsgOffStatus = 8;   // 32 bits; 0 in requests, the status code in answers
inline constexpr std::uint16_t kModuleGsm = 1;
inline constexpr std::uint16_t kModuleLine = 2;
inline constexpr std::uint16_t kMessageVersion = 1;

// GSM header.
inline constexpr std::size_t kGsmHeaderSize = 12;
inline constexpr std::uint32_t kGsmOpen = 1;
inline constexpr std::uint32_t kGsmClose = 2;
inline constexpr std::size_t kGsmOpenDataSize = 8;
inline constexpr std::uint8_t kGsmOpenData[kGsmOpenDataSize] = {0x00, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00};

// Line header.
inline constexpr std::size_t kMsgOffAddressing = 12;  // 0x11 + link * 256
inline constexpr std::size_t kMsgOffTraceMask = 16;   // trace control only
inline constexpr std::size_t kLineHeaderSize = 16;
inline constexpr std::size_t kTraceControlHeaderSize = 20;
inline constexpr std::uint32_t kAddressingBase = 0x11;
inline constexpr std::uint32_t kAddressingBaseMask = 0xFF;
// A basic-rate line carries at most two logical terminals: links 1 and 2 (link 0 is the line).
inline constexpr unsigned kMaxLinks = 2;
inline constexpr unsigned kAddressingLinkShift = 8;
inline constexpr std::uint32_t kAddressingLinkMask = 0xFF;

enum Opcode : std::uint32_t {
    kOpLineGetStatus = 0x8800,
    kOpLinkGetStatus = 0x8900,
    kOpLineGetStatistics = 0x8B00,
    kOpLineZeroStatistics = 0x8C00,
    kOpLinkGetStatistics = 0x8D00,
    kOpLinkZeroStatistics = 0x8E00,
    kOpLineDisable = 0x8F00,
    kOpLineEnable = 0x9000,
    kOpLineSetConfig = 0x9400,
    kOpLinkSetConfig = 0x9600,
    kOpLineTraceControl = 0x9900,
};

inline constexpr std::uint32_t kStatusSuccess = 0;

// Line configuration: one 32-bit data word holding the 16-bit value.
inline constexpr std::size_t kLineConfigDataSize = 4;
inline constexpr std::uint32_t kLineConfigValueMask = 0xFFFF;

// Link configuration body: 8 fixed bytes, then three tagged elements each padded to a multiple of
// 4 bytes (tag, length, text), then 8 more bytes.
inline constexpr std::size_t kLinkConfigFixedSize = 8;
inline constexpr std::uint8_t kLinkConfigFixed[kLinkConfigFixedSize] = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00};
inline constexpr std::uint8_t kLinkConfigTagSecond = 0xFA;
inline constexpr std::uint8_t kLinkConfigTagEmpty = 0xFB;
inline constexpr std::uint8_t kLinkConfigTagFirst = 0xFC;
inline constexpr std::size_t kLinkConfigTrailerSize = 8;
inline constexpr std::size_t kLinkConfigMaxText = 127;

// ---- Trace ----------------------------------------------------------------------------------

inline constexpr std::uint32_t kTraceMaskDChannel = 4;
inline constexpr std::uint32_t kTraceMaskAscii = 8;
inline constexpr std::uint32_t kTraceMaskLayer1 = 16;
inline constexpr std::uint32_t kTraceMaskAll = kTraceMaskDChannel | kTraceMaskAscii | kTraceMaskLayer1;

// ---- Answer data blocks ---------------------------------------------------------------------

// Line status block. The F state and the link count are filled in by the driver; the library
// reads neither.
inline constexpr std::size_t kLineStatusOffCode = 0;
inline constexpr std::size_t kLineStatusOffFState = 1;
inline constexpr std::size_t kLineStatusOffLinks = 2;
inline constexpr std::size_t kLineStatusOffReceive = 6;
inline constexpr std::size_t kLineStatusOffTransmit = 7;
inline constexpr std::size_t kLineStatusMinSize = 8;

enum LineStatusCode : std::uint8_t {
    kLineLayer1Inactive = 0,
    kLineLayer1Active = 1,
    kLineLayer2Active = 2,  // for all configured links
    kLineLayer3Active = 3,  // for all configured links
};

// Receive signal codes: what the adapter hears from the network side.
enum ReceiveSignal : std::uint8_t { kReceiveInfo0 = 0, kReceiveInfo2 = 2, kReceiveInfo4 = 4 };
// Transmit signal codes: what the adapter sends (code 2 is INFO 3).
enum TransmitSignal : std::uint8_t { kTransmitInfo0 = 0, kTransmitInfo1 = 1, kTransmitInfo3 = 2 };

// Link status block (the link number and TEI are the driver's, not read by the library).
inline constexpr std::size_t kLinkStatusOffLink = 0;
inline constexpr std::size_t kLinkStatusOffTei = 1;
inline constexpr std::size_t kLinkStatusOffLayer2 = 2;
inline constexpr std::size_t kLinkStatusOffLayer3 = 3;
inline constexpr std::size_t kLinkStatusMinSize = 4;

enum Layer2State : std::uint8_t {
    kL2TeiUnassigned = 0,
    kL2AssignAwaitingTei = 1,
    kL2EstablishAwaitingTei = 2,
    kL2TeiAssigned = 3,
    kL2AwaitingEstablishment = 4,
    kL2AwaitingRelease = 5,
    kL2MultipleFrameEstablished = 6,
    kL2TimerRecovery = 7,
};

enum Layer3State : std::uint8_t {
    kL3Inactive = 0,
    kL3InitPending = 1,
    kL3InitRetrying = 2,
    kL3Active = 3,
    kL3NotInitialized = 4,
};

// Line statistics block (17 bytes used).
inline constexpr std::size_t kLineStatsOffHeader = 0;      // 8 bytes, not shown
inline constexpr std::size_t kLineStatsOffFramesIn = 0;    // the driver's frame counts in the header
inline constexpr std::size_t kLineStatsOffFramesOut = 4;
inline constexpr std::size_t kLineStatsHeaderSize = 8;
inline constexpr std::size_t kLineStatsOffFirstValue = 8;  // 32 bits, not shown
inline constexpr std::size_t kLineStatsOffLastChange = 12; // 32 bits, hundredths of a second
inline constexpr std::size_t kLineStatsOffType = 16;       // 8-bit letter
inline constexpr std::size_t kLineStatsSize = 17;
inline constexpr std::uint8_t kLineTypeST = 'K';
inline constexpr std::uint8_t kLineTypeU = 'L';

// Link statistics block (57 bytes used).
inline constexpr std::size_t kLinkStatsOffHeader = 0;      // 4 bytes, not shown
inline constexpr std::size_t kLinkStatsHeaderSize = 4;
inline constexpr std::size_t kLinkStatsOffFirstValue = 4;  // 32 bits, not shown
inline constexpr std::size_t kLinkStatsOffLastChange = 8;  // 32 bits, hundredths of a second
inline constexpr std::size_t kLinkStatsOffMtu = 12;
inline constexpr std::size_t kLinkStatsOffInOctets = 16;
inline constexpr std::size_t kLinkStatsOffInPackets = 20;
inline constexpr std::size_t kLinkStatsOffInPacketTotal = 24;
inline constexpr std::size_t kLinkStatsOffInDiscards = 28;
inline constexpr std::size_t kLinkStatsOffInErrors = 32;
inline constexpr std::size_t kLinkStatsOffOutOctets = 36;
inline constexpr std::size_t kLinkStatsOffOutPackets = 40;
inline constexpr std::size_t kLinkStatsOffOutPacketTotal = 44;
inline constexpr std::size_t kLinkStatsOffOutDiscards = 48;
inline constexpr std::size_t kLinkStatsOffOutErrors = 52;
inline constexpr std::size_t kLinkStatsOffType = 56;       // 8-bit character
inline constexpr std::size_t kLinkStatsSize = 57;
inline constexpr std::uint8_t kLinkTypeSignaling = '?';
inline constexpr std::uint8_t kLinkTypeLapd = 'L';

}  // namespace tovik::protocol
