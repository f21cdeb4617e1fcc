/*
 * Converts the packet head between host-order fields and its sixteen wire bytes, and holds the
 * check that ReceivePacket makes before it reads a body.
 */
#include "PacketHeader.h"

#include "ByteOrder.h"
#include "WireCodes.h"

namespace listener {

void PacketHeader::EncodeTo(std::uint8_t *out) const
{
    StoreWord(out + 0, htonl(Magic));
    StoreWord(out + 4, htonl(Command));
    StoreWord(out + 8, htonl(Flags));
    StoreWord(out + 12, htonl(BodySize));
}

PacketHeader PacketHeader::DecodeFrom(const std::uint8_t *in)
{
    return {ntohl(LoadWord(in + 0)), ntohl(LoadWord(in + 4)), ntohl(LoadWord(in + 8)),
            ntohl(LoadWord(in + 12))};
}

bool PacketHeader::IsValid() const
{
    // The limit is inclusive: 0xA00000 passes, 0xA00001 does not.
    return Magic == kPacketMagic && BodySize <= kMaxBodySize;
}

} // namespace listener
