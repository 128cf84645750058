/*
 * Parses VAST XML into a plain document structure, or into an error with a VAST code. readVast()
 * checks size, nesting, root element and version before it reads the ads, and the helpers below it
 * each read one part of an ad. Malformed optional values are dropped or become zero so that one
 * bad attribute does not cost the whole ad. VastLimits bounds the lists and URL lengths, which
 * keeps an oversized response from growing without end.
 */
#include "zel/platform/ads/VastDocument.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

namespace zel::platform::ads {

namespace {

// Needed ahead of number parsing, because std::from_chars does not skip leading blanks.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

/// Element names compare without the namespace prefix some servers write.
bool named(const pugi::xml_node& node, const char* name) {
    const char* full = node.name();
    const char* colon = std::strrchr(full, ':');
    return std::strcmp(colon ? colon + 1 : full, name) == 0;
}

// Visits direct children only and cannot be stopped early; visitors that have enough return at
// once instead.
template <class Visit> void eachChild(const pugi::xml_node& node, const char* name, Visit visit) {
    for (auto child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && named(child, name))
            visit(child);
}

// Gives the first match or a null node. pugixml answers queries on a null node with empty results,
// so callers chain lookups without checking each step.
pugi::xml_node child(const pugi::xml_node& node, const char* name) {
    for (auto c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && named(c, name))
            return c;
    return {};
}

// Joins text and CDATA pieces, since a URL is often wrapped in CDATA with line breaks around it.
std::string textOf(const pugi::xml_node& node) {
    std::string text;
    for (auto c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            text += c.value();
    return trimmed(text);
}

// Drops empty and overlong URLs, and further ones once the list is full, without reporting it.
void addUrl(std::vector<std::string>& list, const pugi::xml_node& node) {
    auto url = textOf(node);
    if (!url.empty() && url.size() <= VastLimits::maxUrlLength &&
        list.size() < VastLimits::maxUrlsPerList)
        list.push_back(std::move(url));
}

// Zero stands for missing, malformed, negative or too large: "640" gives 640, while "640px" and
// "-5" give 0.
int intAttribute(const pugi::xml_node& node, const char* name) {
    const std::string text = trimmed(node.attribute(name).value());
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0)
        return 0;
    return value;
}

// Walks with its own stack, so deep nesting cannot exhaust the call stack. The document node
// counts as 0 and its root element as 1.
int depthOf(const pugi::xml_node& root) {
    int deepest = 0;
    std::vector<std::pair<pugi::xml_node, int>> stack{{root, 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        // One element past the limit settles the matter, so the rest of the tree is not walked.
        if (deepest > VastLimits::maxElementDepth)
            return deepest;
        for (auto c = node.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element)
                stack.emplace_back(c, depth + 1);
    }
    return deepest;
}

// Reads a share or a clock time: "25%" gives percent 25, "00:00:05" gives 5 seconds, and "120%"
// gives nothing.
std::optional<VastOffset> readOffset(std::string_view text) {
    const auto value = trimmed(text);
    if (value.empty())
        return std::nullopt;
    if (value.back() == '%') {
        double percent = 0.0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size() - 1, percent);
        // The negated comparison also refuses NaN, which std::from_chars can accept as text.
        if (ec != std::errc() || end != value.data() + value.size() - 1 || !(percent >= 0.0) ||
            percent > 100.0)
            return std::nullopt;
        return VastOffset{0.0, percent};
    }
    if (auto seconds = parseVastTime(value))
        return VastOffset{*seconds, std::nullopt};
    return std::nullopt;
}

std::optional<VastLinear> readLinear(const pugi::xml_node& creatives) {
    std::optional<VastLinear> found;
    eachChild(creatives, "Creative", [&](const pugi::xml_node& creative) {
        // The first creative with a Linear element wins; later ones are ignored.
        if (found)
            return;
        const auto linearNode = child(creative, "Linear");
        if (!linearNode)
            return;
        VastLinear linear;
        // A missing or unreadable duration becomes 0, which the player treats as unknown.
        linear.duration = parseVastTime(textOf(child(linearNode, "Duration"))).value_or(0.0);
        linear.skipOffset = readOffset(linearNode.attribute("skipoffset").value());
        eachChild(child(linearNode, "MediaFiles"), "MediaFile", [&](const pugi::xml_node& file) {
            if (linear.mediaFiles.size() >= VastLimits::maxMediaFiles)
                return;
            VastMediaFile media;
            media.url = textOf(file);
            if (media.url.empty() || media.url.size() > VastLimits::maxUrlLength)
                return;
            media.type = trimmed(file.attribute("type").value());
            media.delivery = trimmed(file.attribute("delivery").value());
            media.bitrate = intAttribute(file, "bitrate");
            media.width = intAttribute(file, "width");
            media.height = intAttribute(file, "height");
            media.apiFramework = trimmed(file.attribute("apiFramework").value());
            linear.mediaFiles.push_back(std::move(media));
        });
        eachChild(child(linearNode, "TrackingEvents"), "Tracking", [&](const pugi::xml_node& t) {
            const std::string event = trimmed(t.attribute("event").value());
            if (event == "progress") {
                // A progress beacon without its moment cannot be placed.
                const auto offset = readOffset(t.attribute("offset").value());
                const auto url = textOf(t);
                if (offset && !url.empty() && url.size() <= VastLimits::maxUrlLength &&
                    linear.progress.size() < VastLimits::maxUrlsPerList)
                    linear.progress.push_back({*offset, url});
                return;
            }
            // The limit counts distinct event names: a new name is refused when the map is full,
            // but a known one still gets more URLs through addUrl().
            if (event.empty() || (linear.tracking.size() >= VastLimits::maxUrlsPerList &&
                                  !linear.tracking.contains(event)))
                return;
            addUrl(linear.tracking[event], t);
        });
        const auto clicks = child(linearNode, "VideoClicks");
        // An overlong address is left out whole, as cutting it would lead somewhere else;
        // clickThrough then stays empty.
        if (auto through = textOf(child(clicks, "ClickThrough"));
            through.size() <= VastLimits::maxUrlLength)
            linear.clickThrough = std::move(through);
        eachChild(clicks, "ClickTracking",
                  [&](const pugi::xml_node& c) { addUrl(linear.clickTracking, c); });
        found = std::move(linear);
    });
    return found;
}

bool hasNonLinear(const pugi::xml_node& creatives) {
    bool found = false;
    eachChild(creatives, "Creative", [&](const pugi::xml_node& creative) {
        if (child(creative, "NonLinearAds"))
            found = true;
    });
    return found;
}

// Appends to the caller's list, so the limit covers the ad's own verifications and those from its
// extensions together.
void readVerifications(const pugi::xml_node& adVerifications, std::vector<VastVerification>& to) {
    eachChild(adVerifications, "Verification", [&](const pugi::xml_node& node) {
        if (to.size() >= VastLimits::maxUrlsPerList)
            return;
        const bool listsScript = !textOf(child(node, "JavaScriptResource")).empty() ||
                                 !textOf(child(node, "ExecutableResource")).empty();
        // An entry without a script resource had nothing to run, so no "not executed" beacon is
        // kept for it.
        if (!listsScript)
            return;
        VastVerification verification;
        verification.vendor = trimmed(node.attribute("vendor").value());
        eachChild(child(node, "TrackingEvents"), "Tracking", [&](const pugi::xml_node& t) {
            if (trimmed(t.attribute("event").value()) == "verificationNotExecuted")
                addUrl(verification.notExecutedTracking, t);
        });
        to.push_back(std::move(verification));
    });
}

/// VAST 4.1 lists verifications in the ad itself; older documents in an extension.
std::vector<VastVerification> readAdVerifications(const pugi::xml_node& body) {
    std::vector<VastVerification> verifications;
    readVerifications(child(body, "AdVerifications"), verifications);
    eachChild(child(body, "Extensions"), "Extension", [&](const pugi::xml_node& extension) {
        if (trimmed(extension.attribute("type").value()) == "AdVerifications")
            readVerifications(child(extension, "AdVerifications"), verifications);
    });
    return verifications;
}

/// A wrapper without a linear creative still carries tracking for the ads it leads to.
VastLinear readWrapperLinear(const pugi::xml_node& creatives) {
    return readLinear(creatives).value_or(VastLinear{});
}

} // namespace

// Reads H:MM:SS with an optional fraction: "00:01:30.5" is 0 + 60 + 30.5, so 90.5 seconds. "01:30"
// fails because the second colon is missing.
std::optional<double> parseVastTime(std::string_view text) {
    const auto value = trimmed(text);
    int hours = 0, minutes = 0;
    double seconds = 0.0;
    const char* p = value.data();
    const char* end = value.data() + value.size();
    // Moves p past the digits only on success, so the checks that follow look at the character
    // right behind the number.
    auto number = [&](int& out) {
        auto [next, ec] = std::from_chars(p, end, out);
        if (ec != std::errc() || next == p || out < 0)
            return false;
        p = next;
        return true;
    };
    if (!number(hours) || p == end || *p++ != ':' || !number(minutes) || minutes > 59 || p == end ||
        *p++ != ':')
        return std::nullopt;
    // The fixed format refuses exponents such as "1e1", and the text must end with the seconds.
    auto [next, ec] = std::from_chars(p, end, seconds, std::chars_format::fixed);
    if (ec != std::errc() || next != end || !(seconds >= 0.0) || seconds >= 60.0 || hours > 99999)
        return std::nullopt;
    return hours * 3600.0 + minutes * 60.0 + seconds;
}

std::variant<VastDocument, VastReadError> readVast(std::string_view text) {
    // Checked before parsing, so an oversized text costs no parser memory.
    if (text.size() > VastLimits::maxDocumentBytes)
        return VastReadError{100, "the document is too large"};
    pugi::xml_document xml;
    // Without this conversion, tabs and line breaks in attribute values stay as written; trimmed()
    // removes those at the ends.
    const auto parsed = xml.load_buffer(text.data(), text.size(),
                                        pugi::parse_default & ~pugi::parse_wconv_attribute);
    if (!parsed)
        return VastReadError{100, std::string("XML: ") + parsed.description()};
    // Done before the tree is read, so the element helpers work only on documents within the
    // limit.
    if (depthOf(xml) > VastLimits::maxElementDepth)
        return VastReadError{100, "the document is nested too deeply"};
    const auto root = xml.document_element();
    if (named(root, "VideoAdServingTemplate"))
        return VastReadError{102, "VAST 1 is not supported"};
    if (!named(root, "VAST"))
        return VastReadError{101, "the document is no VAST"};
    VastDocument document;
    document.version = trimmed(root.attribute("version").value());
    if (!document.version.empty()) {
        // The leading digit decides: "4.2" is accepted and "5.0" gives error 102. A document
        // without a version is read as well.
        const char major = document.version.front();
        if (major < '2' || major > '4')
            return VastReadError{102, "VAST version " + document.version + " is not supported"};
    }
    eachChild(root, "Error", [&](const pugi::xml_node& e) { addUrl(document.errors, e); });
    // Remembers an unusable ad without giving up, since the other ads may still be good.
    bool schemaFault = false;
    eachChild(root, "Ad", [&](const pugi::xml_node& adNode) {
        if (document.ads.size() >= VastLimits::maxAds)
            return;
        VastAd ad;
        ad.id = trimmed(adNode.attribute("id").value());
        if (const auto sequence = trimmed(adNode.attribute("sequence").value()); !sequence.empty())
            if (int value = intAttribute(adNode, "sequence"); value > 0)
                ad.sequence = value;
        // InLine is preferred; Wrapper is looked up only when it is absent.
        auto body = child(adNode, "InLine");
        if (!body) {
            body = child(adNode, "Wrapper");
            if (!body) {
                schemaFault = true;
                return;
            }
            ad.isWrapper = true;
            ad.adTagUri = textOf(child(body, "VASTAdTagURI"));
            // A wrapper without a usable tag address leads nowhere, so it is left out.
            if (ad.adTagUri.empty() || ad.adTagUri.size() > VastLimits::maxUrlLength) {
                schemaFault = true;
                return;
            }
        }
        eachChild(body, "Impression", [&](const pugi::xml_node& i) { addUrl(ad.impressions, i); });
        eachChild(body, "Error", [&](const pugi::xml_node& e) { addUrl(ad.errors, e); });
        const auto creatives = child(body, "Creatives");
        // A wrapper gets a linear part even if it is empty, while an inline ad without one keeps
        // none, which tells the two cases apart.
        ad.linear =
            ad.isWrapper ? std::optional(readWrapperLinear(creatives)) : readLinear(creatives);
        ad.hasNonLinear = hasNonLinear(creatives);
        ad.verifications = readAdVerifications(body);
        document.ads.push_back(std::move(ad));
    });
    // One readable ad is enough to accept the document. A document with no ads at all is no error
    // either and returns with an empty list, together with its error URLs.
    if (document.ads.empty() && schemaFault)
        return VastReadError{101, "an ad is neither inline nor a wrapper with an ad tag"};
    return document;
}

} // namespace zel::platform::ads
