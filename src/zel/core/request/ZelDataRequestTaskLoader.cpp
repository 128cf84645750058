#include "zel/core/request/ZelDataRequestTaskLoader.hpp"

#include "zel/core/request/ZelDataRequestError.hpp"
#include "zel/platform/RunLoop.hpp"
#include "zel/platform/net/HttpLoader.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace zel {

namespace {

// Adds a value to a header, joining repeated names with a comma in one header line.
void addValue(platform::HttpHeaders& headers, const std::string& name, const std::string& value) {
    auto existing = std::find_if(headers.begin(), headers.end(), [&](const auto& header) {
        return platform::headerNameEquals(header.first, name);
    });
    if (existing == headers.end())
        headers.emplace_back(name, value);
    else
        existing->second += "," + value;
}

} // namespace

platform::HttpRequest
ZelDataRequestTaskLoaderNSURLSession::composeNSURLSessionRequest(const ZelUrlRequest& request) {
    platform::HttpRequest out;
    out.url = request.url.absoluteString();
    out.timeoutSeconds = 60.0;
    if (request.httpHeaderFields)
        for (const auto& [name, value] : *request.httpHeaderFields)
            addValue(out.headers, name, value);
    if (request.contentType)
        for (const auto& type : *request.contentType)
            addValue(out.headers, "Content-Type", type);
    out.method = rawValue(request.method);
    if (request.httpBody) {
        out.method = "POST";
        try {
            out.body = platform::toBytes(request.httpBody->dump());
        } catch (const nlohmann::json::exception&) {
            // A body that cannot be written as JSON goes out as no body, without an error.
            out.body.reset();
        }
    } else if (request.params) {
        out.body = platform::toBytes(percentEscaped(*request.params));
    }
    return out;
}

platform::rx::Single<std::vector<std::uint8_t>>
ZelDataRequestTaskLoaderNSURLSession::request(const ZelUrlRequest& request) {
    using Bytes = std::vector<std::uint8_t>;
    return platform::rx::Single<Bytes>([request](platform::rx::SingleObserver<Bytes> observer) {
        platform::HttpLoader::shared()->send(
            composeNSURLSessionRequest(request), [request, observer](platform::HttpReply reply) {
                // No HTTP response counts as 404.
                const int status = reply.status.value_or(404);
                if (status >= 300) {
                    std::exception_ptr error;
                    if (request.errorComposer) {
                        std::optional<ZelHttpResponse> response;
                        if (reply.status)
                            response = ZelHttpResponse{*reply.status, reply.headers};
                        error = request.errorComposer->composeError(response, reply.body,
                                                                    reply.transportError);
                    }
                    if (!error)
                        error = std::make_exception_ptr(
                            ZelDataRequestError(reply.status, reply.transportError));
                    observer.error(error);
                    return;
                }
                // A response without body bytes (204, an empty 200) is a success with an empty
                // body; callers that read the body decide what that means.
                observer.success(reply.body.value_or(Bytes{}));
            });
        // The exchange runs to its end whatever the subscriber does.
        return platform::rx::emptyDisposable();
    });
}

ZelDataRequestTaskLoaderType& defaultLoaderType() {
    static ZelDataRequestTaskLoaderType type = [] {
        return std::make_shared<ZelDataRequestTaskLoaderNSURLSession>();
    };
    return type;
}

} // namespace zel
