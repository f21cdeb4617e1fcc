#pragma once
// One HTTP request as the built-in server hands it to its handler, and the response the handler
// fills. Text on the wire is bytes, so both keep std::string; paths are the decoded bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace platform::http {

using THeaderList = std::vector<std::pair<std::string, std::string>>;

// True when a and b are equal ignoring ASCII case (header names, host names).
bool SameTextAscii(std::string_view a, std::string_view b);

struct THttpRequest {
    std::string Method;       // as sent, e.g. "GET"
    std::string Path;         // the document path, %-decoded, without the query
    std::string RawPath;      // the document path as sent
    std::string Query;        // the raw text after "?", not decoded
    std::string Version;      // e.g. "HTTP/1.1"
    THeaderList Headers;      // in the order received
    std::string Body;         // the raw body for any content type (chunked bodies decoded)
    // A body too large to keep in memory is in this file instead (Body is then empty): a private
    // file of the server, open while the handler runs, read with pread from offset 0.
    int BodyFile = -1;
    uint64_t BodyFileSize = 0;
    std::string ClientAddress;
    uint16_t ClientPort = 0;
    std::string LocalAddress;
    uint16_t LocalPort = 0;

    // The value of the first header named Name (ignoring case), or empty.
    std::string Header(std::string_view Name) const;
    bool HasHeader(std::string_view Name) const;
    uint64_t BodySize() const { return BodyFile >= 0 ? BodyFileSize : Body.size(); }
};

// Status, content type, header lines and a body from memory or from a file. The server sends
// ContentType as "Content-Type" unless HeaderLines already carry one.
class THttpResponse {
public:
    THttpResponse() = default;
    ~THttpResponse();
    THttpResponse(const THttpResponse &) = delete;
    THttpResponse &operator=(const THttpResponse &) = delete;

    int StatusCode = 200;
    std::string ContentType = "text/html";
    THeaderList HeaderLines;   // in order; repeated names kept

    // The body from memory; clears a file body.
    void SetBody(std::string Body);
    const std::string &Body() const { return FBody; }
    // The body is Size bytes of the open file Fd from Offset; the response owns Fd from now on.
    void SetBodyFile(int Fd, off_t Offset, uint64_t Size);
    bool HasBodyFile() const { return FFd >= 0; }
    // Hands the file body over to the caller (the server), who closes it; -1 when there is none.
    int TakeBodyFile(off_t &Offset, uint64_t &Size);
    std::string TakeBody() { return std::move(FBody); }
    // Length of the body, whichever kind.
    uint64_t BodyLength() const { return FFd >= 0 ? FFileSize : FBody.size(); }

    void AddHeader(std::string Name, std::string Value) { HeaderLines.emplace_back(std::move(Name), std::move(Value)); }
    bool HasHeader(std::string_view Name) const;

private:
    void CloseFile();
    std::string FBody;
    int FFd = -1;
    off_t FFileOffset = 0;
    uint64_t FFileSize = 0;
};

} // namespace platform::http
