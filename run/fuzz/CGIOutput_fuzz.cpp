// Any bytes a CGI program may print: the header reader never reads past them, the body starts
// inside them, the status is a final one or flagged, and no "Status" line is passed on.
#include "CGIOutput.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view output(reinterpret_cast<const char *>(data), size);
    const run::TCGIHeader header = run::ParseCGIHeader(output);
    Check(header.BodyOffset <= output.size());
    if (!header.Found) {
        Check(header.BodyOffset == 0);
        Check(header.Lines.empty());
        Check(header.StatusCode == 200);
        return 0;
    }
    Check(header.BodyOffset >= 2);
    Check(header.BadStatus || (header.StatusCode >= 200 && header.StatusCode <= 599));
    int contentTypes = 0;
    for (const auto &[name, value] : header.Lines) {
        Check(!name.empty());
        Check(!platform::http::SameTextAscii(name, "Status"));
        Check(name.find('\n') == std::string::npos && value.find('\n') == std::string::npos);
        if (platform::http::SameTextAscii(name, "Content-Type"))
            ++contentTypes;
    }
    Check(contentTypes <= 1);
    // The same header read from the output cut after the body's start says the same.
    const run::TCGIHeader again = run::ParseCGIHeader(output.substr(0, header.BodyOffset));
    Check(again.Found && again.BodyOffset == header.BodyOffset && again.Lines == header.Lines &&
          again.StatusCode == header.StatusCode);
    return 0;
}
