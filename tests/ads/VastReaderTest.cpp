/*
 * Feeds VAST responses written out as text to readVast and checks the document or error code that
 * comes back, then checks time parsing and media file choice. readVast returns a variant: tests
 * that expect a document mostly unwrap it through document(), which reports an error as a test
 * failure, while the refusal test looks at the variant itself. The sample response at the top
 * serves both the first and the last test.
 */
#include "zel/platform/ads/VastDocument.hpp"

#include <gtest/gtest.h>

using namespace zel::platform::ads;

namespace {

// Unwraps a successful read. ADD_FAILURE marks the test as failed without returning, so the caller
// runs on with an empty document. Callers therefore assert the number of ads before indexing, or
// use at(0), which throws on an empty list.
VastDocument document(const std::variant<VastDocument, VastReadError>& result) {
    if (auto* error = std::get_if<VastReadError>(&result)) {
        ADD_FAILURE() << "read error " << error->code << ": " << error->message;
        return {};
    }
    return std::get<VastDocument>(result);
}

// The companion creative comes before the linear one, so a reader that stopped at the first
// creative would find nothing to play. The streaming file has no bitrate and must stay second: the
// media picking test erases index 1 to drop it.
constexpr const char* inlineAd = R"(<?xml version="1.0" encoding="UTF-8"?>
<VAST version="3.0">
  <Ad id="a1">
    <InLine>
      <AdSystem>Test</AdSystem>
      <AdTitle>One</AdTitle>
      <Impression><![CDATA[ https://t.example/imp?cb=[CACHEBUSTING] ]]></Impression>
      <Error>https://t.example/err?code=[ERRORCODE]</Error>
      <Creatives>
        <Creative><CompanionAds><Companion width="300" height="250"/></CompanionAds></Creative>
        <Creative>
          <Linear skipoffset="00:00:05.500">
            <Duration>00:00:15.250</Duration>
            <TrackingEvents>
              <Tracking event="start">https://t.example/start</Tracking>
              <Tracking event="complete">https://t.example/complete</Tracking>
              <Tracking event="complete">https://t.example/complete2</Tracking>
            </TrackingEvents>
            <MediaFiles>
              <MediaFile delivery="progressive" type="video/mp4" bitrate="500" width="640" height="360">https://m.example/low.mp4</MediaFile>
              <MediaFile delivery="streaming" type="application/x-mpegURL">https://m.example/ad.m3u8</MediaFile>
              <MediaFile delivery="progressive" type="video/mp4" bitrate="2500">https://m.example/high.mp4</MediaFile>
            </MediaFiles>
          </Linear>
        </Creative>
      </Creatives>
    </InLine>
  </Ad>
</VAST>)";

} // namespace

TEST(VastReaderTest, ReadsAnInlineLinearAd) {
    const auto doc = document(readVast(inlineAd));
    EXPECT_EQ(doc.version, "3.0");
    ASSERT_EQ(doc.ads.size(), 1u);
    const auto& ad = doc.ads[0];
    EXPECT_EQ(ad.id, "a1");
    EXPECT_FALSE(ad.isWrapper);
    EXPECT_FALSE(ad.sequence);
    // The padding inside the CDATA is gone, while the macro stays as written: reading does not
    // fill it in.
    EXPECT_EQ(ad.impressions, std::vector<std::string>{"https://t.example/imp?cb=[CACHEBUSTING]"});
    EXPECT_EQ(ad.errors, std::vector<std::string>{"https://t.example/err?code=[ERRORCODE]"});
    ASSERT_TRUE(ad.linear);
    EXPECT_DOUBLE_EQ(ad.linear->duration, 15.25);
    ASSERT_TRUE(ad.linear->skipOffset);
    EXPECT_DOUBLE_EQ(ad.linear->skipOffset->seconds, 5.5);
    ASSERT_EQ(ad.linear->mediaFiles.size(), 3u);
    EXPECT_EQ(ad.linear->mediaFiles[0].bitrate, 500);
    EXPECT_EQ(ad.linear->mediaFiles[0].width, 640);
    EXPECT_EQ(ad.linear->mediaFiles[1].type, "application/x-mpegURL");
    // Repeated events gather in one list under their name, so the second complete URL does not
    // replace the first.
    EXPECT_EQ(ad.linear->tracking.at("complete").size(), 2u);
}

TEST(VastReaderTest, ReadsWrappersPodsAndEmptyResponses) {
    const auto doc = document(readVast(R"(<VAST version="4.1" xmlns="http://www.iab.com/VAST">
      <Ad id="w" sequence="2"><Wrapper>
        <VASTAdTagURI>  https://ads.example/next.xml </VASTAdTagURI>
        <Impression>https://t.example/wimp</Impression>
        <Creatives><Creative><Linear><TrackingEvents>
          <Tracking event="start">https://t.example/wstart</Tracking>
        </TrackingEvents></Linear></Creative></Creatives>
      </Wrapper></Ad>
      <Ad id="i" sequence="1"><InLine><Creatives><Creative><Linear>
        <Duration>00:00:03</Duration><MediaFiles/>
      </Linear></Creative></Creatives></InLine></Ad>
      <Ad id="nl"><InLine><Creatives><Creative><NonLinearAds/></Creative></Creatives></InLine></Ad>
    </VAST>)"));
    // Ads stay in document order, sequence 2 before sequence 1; reading does not sort a pod.
    ASSERT_EQ(doc.ads.size(), 3u);
    EXPECT_TRUE(doc.ads[0].isWrapper);
    EXPECT_EQ(doc.ads[0].sequence, 2);
    EXPECT_EQ(doc.ads[0].adTagUri, "https://ads.example/next.xml");
    ASSERT_TRUE(doc.ads[0].linear);
    EXPECT_EQ(doc.ads[0].linear->tracking.at("start"),
              std::vector<std::string>{"https://t.example/wstart"});
    EXPECT_EQ(doc.ads[1].sequence, 1);
    EXPECT_FALSE(doc.ads[2].linear); // non-linear only: nothing to play

    // A response without ads is a successful read, not an error, and the error URL under the root
    // is kept on the document.
    const auto empty = document(readVast(
        R"(<VAST version="2.0"><Error>https://t.example/none?e=[ERRORCODE]</Error></VAST>)"));
    EXPECT_TRUE(empty.ads.empty());
    EXPECT_EQ(empty.errors.size(), 1u);
}

TEST(VastReaderTest, ReadsClicksProgressAndVerifications) {
    // A CDATA section closes at the first two brackets followed by a greater-than sign, so of the
    // three brackets after REASON the first still belongs to the URL. One of the three
    // verifications has no script and is left out; the one under Extensions is added after the
    // ad's own.
    const auto doc = document(readVast(R"(<VAST version="4.1">
      <Ad id="a"><InLine>
        <AdVerifications>
          <Verification vendor="v.example-omid">
            <JavaScriptResource apiFramework="omid" browserOptional="true"><![CDATA[https://v.example/a.js]]></JavaScriptResource>
            <TrackingEvents>
              <Tracking event="verificationNotExecuted"><![CDATA[https://t.example/vne?r=[REASON]]]></Tracking>
              <Tracking event="other">https://t.example/other</Tracking>
            </TrackingEvents>
          </Verification>
          <Verification vendor="no-script"><TrackingEvents>
            <Tracking event="verificationNotExecuted">https://t.example/never</Tracking>
          </TrackingEvents></Verification>
        </AdVerifications>
        <Extensions><Extension type="AdVerifications"><AdVerifications>
          <Verification vendor="ext"><ExecutableResource apiFramework="omid" type="x">id</ExecutableResource></Verification>
        </AdVerifications></Extension></Extensions>
        <Creatives>
          <Creative><NonLinearAds><NonLinear/></NonLinearAds></Creative>
          <Creative><Linear>
            <Duration>00:00:20</Duration>
            <TrackingEvents>
              <Tracking event="progress" offset="00:00:05">https://t.example/p5</Tracking>
              <Tracking event="progress" offset=" 10% "><![CDATA[ https://t.example/p10 ]]></Tracking>
              <Tracking event="progress">https://t.example/no-offset</Tracking>
              <Tracking event="progress" offset="later">https://t.example/bad-offset</Tracking>
              <Tracking event="start">https://t.example/start</Tracking>
            </TrackingEvents>
            <VideoClicks>
              <ClickThrough><![CDATA[
                https://adv.example/landing?x=1&y=2
              ]]></ClickThrough>
              <ClickTracking>https://t.example/c1</ClickTracking>
              <ClickTracking><![CDATA[https://t.example/c2]]></ClickTracking>
              <CustomClick>https://t.example/custom</CustomClick>
            </VideoClicks>
            <MediaFiles>
              <MediaFile type="application/javascript" apiFramework=" VPAID ">https://m.example/v.js</MediaFile>
            </MediaFiles>
          </Linear></Creative>
        </Creatives>
      </InLine></Ad>
    </VAST>)"));
    ASSERT_EQ(doc.ads.size(), 1u);
    const auto& ad = doc.ads[0];
    EXPECT_TRUE(ad.hasNonLinear);
    ASSERT_TRUE(ad.linear);
    const auto& linear = *ad.linear;
    EXPECT_EQ(linear.clickThrough, "https://adv.example/landing?x=1&y=2");
    EXPECT_EQ(linear.clickTracking,
              (std::vector<std::string>{"https://t.example/c1", "https://t.example/c2"}));
    // Entries without a readable offset are dropped: four go in, and the ones at 5 seconds and 10%
    // come out.
    ASSERT_EQ(linear.progress.size(), 2u);
    EXPECT_EQ(linear.progress[0].url, "https://t.example/p5");
    EXPECT_DOUBLE_EQ(linear.progress[0].offset.seconds, 5.0);
    EXPECT_FALSE(linear.progress[0].offset.percent);
    EXPECT_EQ(linear.progress[1].url, "https://t.example/p10");
    // Percentages are kept on a scale of 100, so the padded value reads as 10.0 and not 0.1.
    EXPECT_EQ(linear.progress[1].offset.percent, 10.0);
    // Progress entries live in their own list with their offsets; the dropped ones do not fall
    // back into the map by event name.
    EXPECT_FALSE(linear.tracking.contains("progress"));
    EXPECT_EQ(linear.tracking.at("start").size(), 1u);
    ASSERT_EQ(linear.mediaFiles.size(), 1u);
    EXPECT_EQ(linear.mediaFiles[0].apiFramework, "VPAID");
    ASSERT_EQ(ad.verifications.size(), 2u);
    EXPECT_EQ(ad.verifications[0].vendor, "v.example-omid");
    EXPECT_EQ(ad.verifications[0].notExecutedTracking,
              std::vector<std::string>{"https://t.example/vne?r=[REASON]"});
    EXPECT_EQ(ad.verifications[1].vendor, "ext");
    EXPECT_TRUE(ad.verifications[1].notExecutedTracking.empty());
}

TEST(VastReaderTest, RefusesDocumentsItCannotRead) {
    // The tags balance and the root names a supported version, so what gets this text refused is
    // its depth of 100 nested elements.
    const std::string deep = [] {
        std::string text = "<VAST version=\"3.0\">";
        for (int i = 0; i < 100; ++i)
            text += "<x>";
        for (int i = 0; i < 100; ++i)
            text += "</x>";
        return text + "</VAST>";
    }();
    // Code 100 is for text that cannot be read as XML within the limits, 101 for XML that is no
    // usable VAST response, such as a wrapper naming no next tag, and 102 for an unsupported
    // version. The older root element VideoAdServingTemplate counts as a version problem, with or
    // without a prefix.
    const std::pair<std::string, int> cases[] = {
        {"<VAST version=\"3.0\"><Ad><InLine>", 100},
        {"not xml at all", 100},
        {"", 100},
        {std::string(VastLimits::maxDocumentBytes + 1, ' '), 100},
        {deep, 100},
        {"<html><body/></html>", 101},
        {"<VAST version=\"3.0\"><Ad id=\"x\"><Wrapper/></Ad></VAST>", 101},
        {"<VAST version=\"1.0\"/>", 102},
        {"<VideoAdServingTemplate><Ad id=\"a\"><InLine/></Ad></VideoAdServingTemplate>", 102},
        {"<v:VideoAdServingTemplate xmlns:v=\"urn:x\"/>", 102},
        {"<VAST version=\"5.0\"/>", 102},
    };
    for (const auto& [text, code] : cases) {
        auto result = readVast(text);
        ASSERT_TRUE(std::holds_alternative<VastReadError>(result)) << text.substr(0, 60);
        EXPECT_EQ(std::get<VastReadError>(result).code, code) << text.substr(0, 60);
    }
}

TEST(VastReaderTest, KeepsListsWithinTheirBounds) {
    std::string text = "<VAST version=\"3.0\">";
    // This count has to stay above maxAds for the bound to be reached. The surplus ads are cut off
    // and the read still succeeds.
    for (int i = 0; i < 100; ++i)
        text += "<Ad><InLine><Impression>https://t.example/" + std::to_string(i) +
                "</Impression></InLine></Ad>";
    text += "</VAST>";
    const auto doc = document(readVast(text));
    EXPECT_EQ(doc.ads.size(), VastLimits::maxAds);
}

TEST(VastReaderTest, ReadsTimesAndOffsets) {
    // 01:02:03.5 is 3600 + 120 + 3.5 = 3723.5 seconds. 61 minutes or 60 seconds are out of range,
    // a bare number is no time, and an empty optional stands for refused text.
    const std::pair<const char*, std::optional<double>> times[] = {
        {"00:00:05", 5.0}, {"01:02:03.5", 3723.5}, {" 00:00:30.000 ", 30.0}, {"00:61:00", {}},
        {"5", {}},         {"00:00:-1", {}},       {"aa:bb:cc", {}},         {"00:00:60", {}},
        {"", {}}};
    for (const auto& [text, seconds] : times)
        EXPECT_EQ(parseVastTime(text), seconds) << text;

    // Builds a minimal ad around the offset. linear is dereferenced for bad values too, so an
    // unreadable offset may cost the ad its skip offset but not the whole linear part.
    auto offsetOf = [](const char* offset) {
        const auto text = std::string("<VAST version=\"3.0\"><Ad><InLine><Creatives><Creative>"
                                      "<Linear skipoffset=\"") +
                          offset + "\"/></Creative></Creatives></InLine></Ad></VAST>";
        return std::get<VastDocument>(readVast(text)).ads.at(0).linear->skipOffset;
    };
    EXPECT_EQ(offsetOf("25%")->percent, 25.0);
    EXPECT_DOUBLE_EQ(offsetOf("00:00:07")->seconds, 7.0);
    EXPECT_FALSE(offsetOf("150%"));
    EXPECT_FALSE(offsetOf("soon"));
}

TEST(VastReaderTest, PicksAPlayableMediaFileNearestTheBitrate) {
    // Held by value: a reference into the temporary document's list would dangle after this
    // statement.
    const auto ad = document(readVast(inlineAd)).ads.at(0);
    VastLinear mp4Only = *ad.linear;
    mp4Only.mediaFiles.erase(mp4Only.mediaFiles.begin() + 1);
    // The mp4 files have bitrates 500 and 2500. For 1600 the distances are 1100 and 900, so the
    // higher one wins; for 400 the lower one is only 100 away and still loses to the streaming
    // file.
    const std::tuple<const VastLinear*, int, const char*> cases[] = {
        {&mp4Only, 400, "https://m.example/low.mp4"},
        {&mp4Only, 3000, "https://m.example/high.mp4"},
        {&mp4Only, 1600, "https://m.example/high.mp4"},
        {&*ad.linear, 400, "https://m.example/ad.m3u8"}, // adaptive: as good as exact
    };
    for (const auto& [linear, bitrate, url] : cases)
        EXPECT_EQ(pickMediaFile(*linear, bitrate).value().url, url) << bitrate;

    // Each entry has one thing that rules it out: the webm type, the file scheme, the ftp scheme,
    // or an API framework. The bitrate matches exactly, so it cannot be the cause.
    VastLinear unplayable;
    unplayable.mediaFiles = {
        {"https://m.example/a.webm", "video/webm", "progressive", 500, 0, 0, ""},
        {"file:///etc/passwd", "video/mp4", "progressive", 500, 0, 0, ""},
        {"ftp://m.example/a.mp4", "video/mp4", "progressive", 500, 0, 0, ""},
        {"https://m.example/v.mp4", "video/mp4", "progressive", 500, 0, 0, "VPAID"}};
    EXPECT_FALSE(pickMediaFile(unplayable, 500));
}
