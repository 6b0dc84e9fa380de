/*
 * Translates between codecs and four-character codes; the round trip is not exact, as 0 comes back
 * as "DIB ".
 */
#include "platform/avi/AviTypes.h"

AviCodec AviCodecFromFourCC(uint32_t fourCC)
{
    if (fourCC == 0 || fourCC == AviFourCC('D', 'I', 'B', ' '))
        return AviCodec::Uncompressed;
    return AviCodec::MotionJpeg;
}

uint32_t AviCodecFourCC(AviCodec codec)
{
    return codec == AviCodec::Uncompressed ? AviFourCC('D', 'I', 'B', ' ') : AviFourCC('M', 'J', 'P', 'G');
}
