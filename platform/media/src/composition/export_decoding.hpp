#pragma once

#include "../decoding/stream_decoder.hpp"

namespace media::composition {

// How an export reads its sources: a source that cannot be read to its end fails the export;
// a track's times count from its own first frame; few threads per decoder, since several
// decoders and the encoder share the machine.
inline decoding::DecoderOptions exportDecoding() {
    decoding::DecoderOptions options;
    options.failure = MediaError::exportFailed;
    options.onDamage = decoding::DecoderOptions::OnDamage::fail;
    options.origin = decoding::DecoderOptions::TimeOrigin::stream;
    options.threads = 2;
    return options;
}

}  // namespace media::composition
