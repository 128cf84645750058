/*
 * Resolves an ad tag in a cycle of three steps: fetch downloads a document, read parses it and
 * picks its ads, and resolveAds walks them one at a time, going back to fetch for a wrapper. The
 * Chain handed along holds the addresses visited and the wrappers above, and each branch works on
 * its own copy. A failed ad doesn't end the walk: its error is remembered and the next ad gets its
 * turn. The outcome reaches the caller through done, which travels along by value.
 */
#include "VastResolver.hpp"

#include "BeaconSender.hpp"
#include "VastMacros.hpp"
#include "zel/platform/net/HttpLoader.hpp"

#include <algorithm>

namespace zel::platform::ads {

namespace {

/// The pod when the document has one, else its first ad.
std::vector<VastAd> chooseAds(std::vector<VastAd> ads) {
    std::vector<VastAd> pod;
    // One ad with a sequence is enough to leave out those without: ads numbered 2, none and 1 give
    // the pod 1, 2.
    for (auto& ad : ads)
        if (ad.sequence)
            pod.push_back(ad);
    // Stable, so ads with the same sequence number stay in document order. The lambda may
    // dereference because only ads with a sequence got in.
    std::stable_sort(pod.begin(), pod.end(),
                     [](const VastAd& a, const VastAd& b) { return *a.sequence < *b.sequence; });
    if (!pod.empty())
        return pod;
    // front() below needs at least one ad.
    if (ads.empty())
        return {};
    return {std::move(ads.front())};
}

void append(std::vector<std::string>& to, const std::vector<std::string>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

/// `wrappers` run from the one closest to the inline ad outwards.
ResolvedAd merged(ResolvedAd ad, const std::vector<ResolvedAd>& wrappers) {
    // The lists grow outwards: the inline ad's own entries first, then the closest wrapper's, and
    // the outermost wrapper's last.
    for (const auto& wrapper : wrappers) {
        append(ad.impressions, wrapper.impressions);
        append(ad.errors, wrapper.errors);
        // Indexing creates the list of an event the inline ad doesn't track itself, so the
        // wrapper's beacons for it are kept.
        for (const auto& [event, urls] : wrapper.linear.tracking)
            append(ad.linear.tracking[event], urls);
        // Each progress beacon keeps its own offset.
        ad.linear.progress.insert(ad.linear.progress.end(), wrapper.linear.progress.begin(),
                                  wrapper.linear.progress.end());
        append(ad.linear.clickTracking, wrapper.linear.clickTracking);
        // The click-through closest to the inline ad wins.
        if (ad.linear.clickThrough.empty())
            ad.linear.clickThrough = wrapper.linear.clickThrough;
        ad.verifications.insert(ad.verifications.end(), wrapper.verifications.begin(),
                                wrapper.verifications.end());
    }
    return ad;
}

} // namespace

void VastResolver::resolve(const std::string& adTagUrl, Done done) {
    fetch(adTagUrl, Chain{}, std::move(done));
}

void VastResolver::fetch(const std::string& url, Chain chain, Done done) {
    // Only a wrapper adds to `inherited`, so an empty list means this is the caller's own ad tag;
    // the error codes below depend on it.
    const bool wrapped = !chain.inherited.empty();
    if (!isHttpUrl(url)) {
        AdError error{wrapped ? AdErrorCode::wrapperFailed : AdErrorCode::undefined,
                      "only http and https ad tags are fetched"};
        fail({}, chain, error);
        done(error);
        return;
    }
    // Addresses are compared as plain text, and only with those on the way to this document, not
    // with those of other branches.
    if (std::find(chain.visited.begin(), chain.visited.end(), url) != chain.visited.end()) {
        AdError error{AdErrorCode::wrapperLimitReached, "the wrappers lead in a circle"};
        fail({}, chain, error);
        done(error);
        return;
    }
    // Recorded before the request goes out, so that a document that wraps its own address is
    // caught on the next fetch.
    chain.visited.push_back(url);
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = fetchTimeout;
    request.maxBodyBytes = VastLimits::maxDocumentBytes;
    // The callback holds the resolver, which thus lives until the reply even if the caller lets go
    // of it.
    auto self = shared_from_this();
    HttpLoader::shared()->send(std::move(request), [self, chain, done,
                                                    wrapped](HttpReply reply) mutable {
        // A missing status counts as a failure too and is reported as "status 0". A 404 below a
        // wrapper gives wrapperTimeout with "status 404": that code covers failed fetches of other
        // kinds than timeouts.
        if (reply.transportError || !reply.status || *reply.status < 200 || *reply.status >= 300) {
            const auto why = reply.transportError
                                 ? *reply.transportError
                                 : "status " + std::to_string(reply.status.value_or(0));
            AdError error{wrapped ? AdErrorCode::wrapperTimeout : AdErrorCode::undefined,
                          "the ad tag could not be fetched: " + why};
            self->fail({}, chain, error);
            done(error);
            return;
        }
        self->read(reply.bodyText(), std::move(chain), std::move(done));
    });
}

void VastResolver::read(const std::string& body, Chain chain, Done done) {
    auto result = readVast(body);
    if (auto* error = std::get_if<VastReadError>(&result)) {
        AdError failure{error->code, error->message};
        fail({}, chain, failure);
        done(failure);
        return;
    }
    auto& document = std::get<VastDocument>(result);
    auto ads = chooseAds(std::move(document.ads));
    if (ads.empty()) {
        AdError failure{AdErrorCode::noAds, "the response holds no ad"};
        // Without an ad, the error URLs of the document itself are called along with those of the
        // wrappers above.
        fail(document.errors, chain, failure);
        done(failure);
        return;
    }
    resolveAds(std::move(ads), 0, std::move(chain), {}, std::nullopt, std::move(done));
}

void VastResolver::resolveAds(std::vector<VastAd> ads, std::size_t index, Chain chain,
                              std::vector<ResolvedAd> found, std::optional<AdError> firstError,
                              Done done) {
    // End of the walk. One ad found is enough for success, and the remembered error is then
    // dropped; it is the result only when nothing was found.
    if (index >= ads.size()) {
        if (found.empty())
            done(firstError.value_or(AdError{AdErrorCode::noAds, "the response holds no ad"}));
        else
            done(std::move(found));
        return;
    }
    auto& ad = ads[index];
    // Used for both kinds of ad: an inline ad is the base that the wrappers are merged into, a
    // wrapper is what the ads below it inherit. A wrapper without a linear part adds an empty one.
    ResolvedAd own{ad.id, ad.impressions, ad.errors, ad.linear.value_or(VastLinear{}),
                   ad.verifications};
    if (!ad.isWrapper) {
        if (ad.linear) {
            found.push_back(merged(std::move(own), chain.inherited));
        } else if (ad.hasNonLinear) {
            AdError error{AdErrorCode::unexpectedLinearity,
                          "the ad has only non-linear creatives, which the player does not show"};
            fail(ad.errors, chain, error);
            if (!firstError)
                firstError = error;
        } else if (!firstError) {
            firstError = AdError{AdErrorCode::noAds, "the ad has no linear creative"};
        }
        resolveAds(std::move(ads), index + 1, std::move(chain), std::move(found),
                   std::move(firstError), std::move(done));
        return;
    }
    // A copy, because the ads after this one go on with `chain` and must not inherit this wrapper.
    Chain inner = chain;
    // Goes in front, which keeps the order merged() relies on: closest to the inline ad first.
    inner.inherited.insert(inner.inherited.begin(), own);
    // The count includes this wrapper: with a limit of 3, the third is still followed and the
    // fourth refused. Its own error URLs are already in `inner`, hence the empty list passed to
    // fail.
    if (static_cast<int>(inner.inherited.size()) > VastLimits::maxWrapperDepth) {
        AdError error{AdErrorCode::wrapperLimitReached, "too many wrappers"};
        fail({}, inner, error);
        if (!firstError)
            firstError = error;
        resolveAds(std::move(ads), index + 1, std::move(chain), std::move(found),
                   std::move(firstError), std::move(done));
        return;
    }
    // Copied first, since `ad` points into `ads`, which the callback's capture moves away.
    const auto uri = ad.adTagUri;
    auto self = shared_from_this();
    // The next ad starts only when this wrapper has its result, so `found` stays in pod order.
    fetch(uri, std::move(inner),
          [self, ads = std::move(ads), index, chain, found = std::move(found), firstError,
           done](Result result) mutable {
              // A wrapper can lead to a whole pod; its ads all take the wrapper's place in the
              // list.
              if (auto* resolved = std::get_if<std::vector<ResolvedAd>>(&result)) {
                  for (auto& ad : *resolved)
                      found.push_back(std::move(ad));
              } else if (!firstError) {
                  firstError = std::get<AdError>(result);
              }
              self->resolveAds(std::move(ads), index + 1, std::move(chain), std::move(found),
                               std::move(firstError), std::move(done));
          });
}

void VastResolver::fail(const std::vector<std::string>& errorUrls, const Chain& chain,
                        const AdError& error) {
    VastMacroValues values;
    values.errorCode = error.code;
    for (const auto& url : errorUrls)
        beacons_->send(fillVastMacros(url, values));
    // The wrappers' error URLs get the same code as the ad's own, from the closest wrapper
    // outwards.
    for (const auto& wrapper : chain.inherited)
        for (const auto& url : wrapper.errors)
            beacons_->send(fillVastMacros(url, values));
}

} // namespace zel::platform::ads
