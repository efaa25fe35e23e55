// Feeds arbitrary bytes to the onboarding document's decoder: it must refuse what is not a
// document with a DecodingError, and never crash, leak or let another exception escape.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zazizi/document_decoding.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        zazizi::onboarding::decodeContainer(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const zazizi::onboarding::DecodingError&) {
    }
    return 0;
}
