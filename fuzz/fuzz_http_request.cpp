// Feeds arbitrary bytes to the service's own parts of request parsing: the target's split
// and percent-decoding (the input's first line) and the body's nesting scan (all of it).
// Each must hold its promises for any input; a broken one aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "atsmsd/HttpTarget.h"
#include "atsmsd/JsonDepth.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string_view target = input.substr(0, input.find('\n'));
    std::string path;
    std::multimap<std::string, std::string> params;
    if (atsms::smsd::SplitTarget(target, path, params)) {
        // Decoding only shortens; nothing comes from outside the target.
        std::size_t decoded = path.size();
        for (const auto& [name, value] : params) {
            decoded += name.size() + value.size();
        }
        Check(decoded <= target.size());
        Check(target.substr(0, target.find('?')).size() >= path.size());
    }
    // Deeper limits admit more, and a prefix too deep makes the whole too deep.
    for (std::size_t most : {std::size_t{0}, std::size_t{1}, std::size_t{32}}) {
        const bool within = atsms::smsd::IsJsonDepthWithin(input, most);
        if (within) {
            Check(atsms::smsd::IsJsonDepthWithin(input, most + 1));
        }
        if (!atsms::smsd::IsJsonDepthWithin(input.substr(0, size / 2), most)) {
            Check(!within);
        }
    }
    return 0;
}
