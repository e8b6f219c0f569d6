#!/usr/bin/env python3
"""Writes the D-channel frames of a trace log as a LINKTYPE_LINUX_LAPD (177) capture, so that
tshark can read the same frames that tovik lists. Other records have no LAPD frame and are left
out. Usage: tracelog-to-pcap.py IN.log OUT.pcap"""
import struct
import sys

LINKTYPE_LINUX_LAPD = 177
ETH_P_LAPD = 0x0030
PACKET_HOST, PACKET_OUTGOING = 0, 4


def main(source, target):
    data = open(source, 'rb').read()
    out = open(target, 'wb')
    out.write(struct.pack('<IHHiIII', 0xA1B2C3D4, 2, 4, 0, 0, 65535, LINKTYPE_LINUX_LAPD))
    pos, frames = 52, 0
    while pos + 16 <= len(data):
        total, rtype = struct.unpack_from('<IH', data, pos)
        if total < 20 or pos + total > len(data):
            break
        if rtype == 3:
            hour, minute, second, hundredths = data[pos + 8:pos + 12]
            direction = data[pos + 17]
            length = struct.unpack_from('<I', data, pos + 20)[0]
            frame = data[pos + 24:pos + 24 + length]
            # Bits 0 and 2 of the direction octet equal: the terminal sent the frame.
            from_network = (direction & 1) != ((direction >> 2) & 1)
            header = struct.pack('>HHH8sH', PACKET_HOST if from_network else PACKET_OUTGOING, 0, 1,
                                 b'\x01' if from_network else b'\x00', ETH_P_LAPD)
            seconds = hour * 3600 + minute * 60 + second
            packet = header + frame
            out.write(struct.pack('<IIII', seconds, hundredths * 10000, len(packet), len(packet)))
            out.write(packet)
            frames += 1
        pos += total
    out.close()
    print(frames)


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
